// Costs of the filter engine: redesign time, how long a redesign keeps the audio thread waiting
// on the process lock, the analyser's cost per bin and the idle cost of many instances.

#include "engine/Gravlow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <ctime>

namespace
{
using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

/** CPU of the whole process while the benchmark thread sleeps 2 s per iteration, as a
    percentage of one core: what idle threads cost. */
double idleCpuPercentOverTwoSeconds (benchmark::State& state)
{
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double c0 = processCpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (2));
        wall += std::chrono::duration<double> (Clock::now() - t0).count();
        cpu += processCpuSeconds() - c0;
    }
    return wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}

/** Redesign time, mixed phase (minimum-phase response and all-pass), sweeping the cutoff. */
void BM_Redesign (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    Gravlow<S_Sample> engine;
    engine.prepare (fs);
    engine.setMixedPhase (true);
    engine.designFilter (20.0, 0.5, 0.0); // first design sizes the kernel sets

    double cutoff = 5.0, seconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        engine.designFilter (cutoff, 0.75, 0.0);
        seconds += std::chrono::duration<double> (Clock::now() - t0).count();
        cutoff = cutoff >= 50.0 ? 5.0 : cutoff + 1.0;
    }
    state.counters["ms_per_design"] = 1e3 * seconds / (double) state.iterations();
}
BENCHMARK (BM_Redesign)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->UseRealTime();

/** What the audio thread sees: a thread that takes the process lock in a loop records the
    longest and the mean wait while the design thread redesigns during a cutoff sweep. */
void BM_ProcessLockWaitDuringRedesign (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    Gravlow<S_Sample> engine;
    engine.prepare (fs);
    engine.setMixedPhase (true);
    engine.designFilter (20.0, 0.5, 0.0);

    std::atomic<bool> running { true };
    std::vector<double> waitsUs;
    waitsUs.reserve (1 << 22);
    std::thread prober ([&] {
        while (running.load())
        {
            const auto t0 = Clock::now();
            {
                const juce::ScopedLock pl (engine.processLock);
                if (waitsUs.size() < waitsUs.capacity())
                    waitsUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
            }
            std::this_thread::sleep_for (std::chrono::microseconds (20)); // leaves the lock free between takes
        }
    });

    double cutoff = 5.0;
    long designs = 0;
    for (auto _ : state)
    {
        engine.designFilter (cutoff, 0.75, 0.0);
        cutoff = cutoff >= 50.0 ? 5.0 : cutoff + 1.0;
        ++designs;
    }
    running.store (false);
    prober.join();
    // The longest waits include the lock holder being preempted on a busy machine; the 99.9th
    // percentile shows the usual hold.
    std::sort (waitsUs.begin(), waitsUs.end());
    auto percentile = [&] (double p) {
        return waitsUs.empty() ? 0.0 : waitsUs[(size_t) (p * (double) (waitsUs.size() - 1))];
    };
    state.counters["lock_wait_max_us"] = percentile (1.0);
    state.counters["lock_wait_p999_us"] = percentile (0.999);
    state.counters["lock_wait_p99_us"] = percentile (0.99);
    state.counters["designs"] = (double) designs;
}
BENCHMARK (BM_ProcessLockWaitDuringRedesign)
    ->Arg (48000)
    ->Arg (96000)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (3.0);

/** Analyser cost per 32-frame block at 48 kHz. */
template <typename T>
void BM_Analyser (benchmark::State& state)
{
    SDFTAnalyzer<T> analyser;
    analyser.prepare (48000.0);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<FrameBlock<T>> blocks (64);
    for (auto& b : blocks)
    {
        b.count = 32;
        for (auto& s : b.samples)
            for (int l = 0; l < laneCount<T>; ++l)
                lane (s, l) = u (rng);
    }
    const juce::ScopedLock sl (analyser.getLock());
    size_t i = 0;
    for (auto _ : state)
    {
        analyser.analyseBlock (blocks[i]);
        i = (i + 1) % blocks.size();
    }
    const double frames = 32.0 * (double) state.iterations();
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_bin_per_sample"] =
        benchmark::Counter (frames * 251.0 * laneCount<T>, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// clang-format off
void BM_AnalyserMono (benchmark::State& s) { BM_Analyser<double> (s); }
void BM_AnalyserStereo (benchmark::State& s) { BM_Analyser<S_Sample> (s); }
// clang-format on
BENCHMARK (BM_AnalyserMono);
BENCHMARK (BM_AnalyserStereo);

/** Process CPU of 16 idle instances (five worker threads each) against the same time asleep. */
void BM_IdleCpuOf16Instances (benchmark::State& state)
{
    std::vector<std::unique_ptr<GravlowEngines>> instances;
    for (int i = 0; i < 16; ++i)
    {
        instances.push_back (std::make_unique<GravlowEngines>());
        instances.back()->prepare (44100.0);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    state.counters["cpu_percent_of_one_core"] = idleCpuPercentOverTwoSeconds (state);
    state.counters["worker_threads"] = 16.0 * 5.0;
}
BENCHMARK (BM_IdleCpuOf16Instances)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

/** Reference: 80 bare threads that poll every 10 ms, the cost of a timed idle wait. */
void BM_IdleCpuOf80PollingThreads (benchmark::State& state)
{
    struct Poller : juce::Thread
    {
        Poller() : juce::Thread ("poller") {}
        void run() override
        {
            while (! threadShouldExit())
                wait (10);
        }
    };
    std::vector<std::unique_ptr<Poller>> threads;
    for (int i = 0; i < 80; ++i)
    {
        threads.push_back (std::make_unique<Poller>());
        threads.back()->startThread();
    }
    state.counters["cpu_percent_of_one_core"] = idleCpuPercentOverTwoSeconds (state);
    for (auto& t : threads)
        t->stopThread (-1);
}
BENCHMARK (BM_IdleCpuOf80PollingThreads)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
