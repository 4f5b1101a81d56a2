// A session of many instances, as a DAW's render thread runs it: N = 1, 16 and 64 product
// processors in one process, each prepared for 64-frame stereo blocks at 48 kHz, their blocks
// processed in turn on one thread, paced at real time (the thread sleeps until each 64-frame
// period is due, on absolute deadlines), and the same blocks back to back: the two alternate in
// turns of one transform cycle (128 blocks), so that both meet the same load of the machine (a
// back-to-back turn runs its cycle over at least 30 ms before the one it measures).
// Every instance's design and analyser threads run as they do in a host.
//
// Per instance, the counters:
//   resident_mb            growth of the resident set (/proc/self/statm) over constructing and
//                          preparing the N instances, divided by N
//   heap_mb                growth of the heap in use (mallinfo2) over the same, divided by N
//   create_prepare_ms      construction and prepareToPlay, wall clock, divided by N
//   create_prepare_cpu_ms  the same in CPU time of the constructing thread (the memory's first
//                          touch dominates it; on a loaded machine the wall clock adds the waits)
//   paced_cpu_percent      audio-thread CPU of one instance's blocks while paced at real time
//                          (thread CPU time per block / block duration x 100)
//   back_to_back_percent   the same with the blocks run back to back, as bench/ProcessorBench does
//   paced_x_back_to_back   the two in one run
//   worst_cycle_block_us   the structural worst block: per position of a block in the convolvers'
//                          8192-frame transform cycle the median over the cycles run (paced), the
//                          largest of those, averaged over the instances (thread CPU time)
// At N = 64 the blocks of one period cost more than the period: the paced run then falls behind
// and runs its blocks back to back until it catches up (it never does); the figures stay per block.
//
// Then stand-in blocks of a fixed amount of work (arithmetic only, and the same with a sweep over
// 256 KiB or 1 MiB) in the same paced and back-to-back turns: what the machine itself adds to a
// block that follows a wait (its caches emptied by other work, its clock and its page tables),
// against which the session's paced/b2b reads.
//
// The reference, the same session through a small JUCE host of ours (the peers' LV2 bundles in the
// same host, 2 cores of a loaded 8-core machine), per instance:
//                                     this plug-in        LSP para-equalizer x16   x42-fil4
//                                     (before)            (FIR, high-pass x4)      (high-pass)
//   resident memory, 16 instances     65 MB (77 for one)  3.2 MB                   0.55 MB
//   create and prepare, 16 instances  0.23 s              0.03 s                   0.01 s
//   threads                           5                   0.06                     0.06
//   audio-thread CPU, paced, 4 inst.  about 4.2 %         within the host's cost   within the host's cost
//   audio-thread CPU, back to back    2.35 %
// The aims: resident memory at most 32 MB per instance and the same from 1 to 64 instances, create
// and prepare within 100 ms, paced CPU at N = 16 within 1.2 x that at N = 1, and at N = 1 within
// 1.3 x back to back.

#include "BenchMain.h"
#include "engine/KzrHighmereAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 64;
constexpr int warmUpBlocks = 750; // 1 s
constexpr int cycleBlocks = 8192 / blockFrames;
constexpr int measuredCycles = 18; // 3.1 s paced
constexpr auto backToBackWarmUp = std::chrono::milliseconds (30);

using benchmain::threadCpuSeconds;

double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

struct SessionFigures
{
    double residentMb = 0.0, heapMb = 0.0, createPrepareMs = 0.0, createPrepareCpuMs = 0.0;
    double pacedPercent = 0.0, backToBackPercent = 0.0, worstCycleUs = 0.0;
};

std::map<int, SessionFigures>& sessionFigures()
{
    static std::map<int, SessionFigures> figures;
    return figures;
}

/** Runs `blocks` periods of `block` (): paced, on absolute deadlines from one period after now, so
    that the first block too follows a wait (and not the caches a back-to-back turn left warm);
    otherwise back to back. */
template <typename Block>
void runPeriods (int blocks, bool paced, Block&& block)
{
    const auto period =
        std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockFrames / sampleRate));
    auto due = Clock::now() + period;
    for (int b = 0; b < blocks; ++b)
    {
        if (paced)
        {
            std::this_thread::sleep_until (due);
            due += period;
        }
        block();
    }
}

/** The measured turns, so that paced and back-to-back blocks meet the same load of the machine:
    per cycle `turn (paced, measured)` runs one paced cycle, then back-to-back cycles for at least
    backToBackWarmUp (they bring the caches and the clock back to where a long back-to-back run has
    them after the paced turn's waits), then the back-to-back cycle it measures. */
template <typename Turn>
void alternateTurns (Turn&& turn)
{
    for (int cycle = 0; cycle < measuredCycles; ++cycle)
    {
        turn (true, true);
        for (const auto warmStart = Clock::now(); Clock::now() - warmStart < backToBackWarmUp;)
            turn (false, false);
        turn (false, true);
    }
}

/** Runs `blocks` periods of every instance's block in turn, from `sourcePosition` in the source
    (advanced); block costs per instance and block go to cost (microseconds of thread CPU time)
    unless it is null. */
void runSession (std::vector<std::unique_ptr<KzrHighmereAudioProcessor>>& processors,
                 std::vector<juce::AudioBuffer<float>>& buffers, const juce::AudioBuffer<float>& source,
                 int& sourcePosition, int blocks, bool paced, std::vector<std::vector<double>>* cost)
{
    juce::MidiBuffer midi;
    runPeriods (blocks, paced, [&] {
        for (size_t i = 0; i < processors.size(); ++i)
        {
            auto& buffer = buffers[i];
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, sourcePosition, blockFrames);
            const double c0 = threadCpuSeconds();
            processors[i]->processBlock (buffer, midi);
            const double c1 = threadCpuSeconds();
            if (cost != nullptr)
                (*cost)[i].push_back (1e6 * (c1 - c0));
        }
        sourcePosition = (sourcePosition + blockFrames) % (source.getNumSamples() - blockFrames);
    });
}

/** Mean block cost over every instance and block, microseconds. */
double meanMicroseconds (const std::vector<std::vector<double>>& cost)
{
    double sum = 0.0, count = 0.0;
    for (const auto& c : cost)
        for (double us : c)
        {
            sum += us;
            count += 1.0;
        }
    return count > 0.0 ? sum / count : 0.0;
}

double meanPercent (const std::vector<std::vector<double>>& cost)
{
    return 100.0 * meanMicroseconds (cost) / (1e6 * blockFrames / sampleRate);
}

/** Per instance the largest over the cycle's positions of the median over cycles; their mean. */
double structuralWorstUs (const std::vector<std::vector<double>>& cost)
{
    double sum = 0.0;
    for (const auto& c : cost)
        sum += benchmain::structuralWorstBlock (c, cycleBlocks);
    return cost.empty() ? 0.0 : sum / (double) cost.size();
}

/** Arg: the number of instances. */
void BM_Session (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::AudioBuffer<float> source (2, (int) sampleRate);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, noise (rng));

    SessionFigures f;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<KzrHighmereAudioProcessor>> processors;
        std::vector<juce::AudioBuffer<float>> buffers ((size_t) count, juce::AudioBuffer<float> (2, blockFrames));
        processors.reserve ((size_t) count);

        malloc_trim (0);
        const double resident0 = residentBytes(), heap0 = heapBytes();
        const double cpu0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        for (int i = 0; i < count; ++i)
        {
            auto processor = std::make_unique<KzrHighmereAudioProcessor>();
            processor->setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } });
            processor->prepareToPlay (sampleRate, blockFrames);
            processors.push_back (std::move (processor));
        }
        const auto t1 = Clock::now();
        f.createPrepareCpuMs = 1e3 * (threadCpuSeconds() - cpu0) / count;
        f.residentMb = (residentBytes() - resident0) / count / 1048576.0;
        f.heapMb = (heapBytes() - heap0) / count / 1048576.0;
        f.createPrepareMs = std::chrono::duration<double, std::milli> (t1 - t0).count() / count;

        // Warm up paced (the first designs settle), then the paced and the back-to-back run in
        // turns of one transform cycle, so that both see the same load of the machine, the same
        // positions in the cycle and the same input.
        int sourcePosition = 0;
        runSession (processors, buffers, source, sourcePosition, warmUpBlocks, true, nullptr);
        std::vector<std::vector<double>> paced ((size_t) count), backToBack ((size_t) count);
        for (auto* c : { &paced, &backToBack })
            for (auto& v : *c)
                v.reserve ((size_t) measuredCycles * cycleBlocks);
        int turnStart = sourcePosition;
        alternateTurns ([&] (bool isPaced, bool measured) {
            // Every turn of a cycle runs over the same input and cycle positions.
            if (isPaced)
                turnStart = sourcePosition;
            else
                sourcePosition = turnStart;
            runSession (processors, buffers, source, sourcePosition, cycleBlocks, isPaced,
                        measured ? (isPaced ? &paced : &backToBack) : nullptr);
        });

        f.pacedPercent = meanPercent (paced);
        f.backToBackPercent = meanPercent (backToBack);
        f.worstCycleUs = structuralWorstUs (paced);
    }

    state.counters["resident_mb"] = f.residentMb;
    state.counters["heap_mb"] = f.heapMb;
    state.counters["create_prepare_ms"] = f.createPrepareMs;
    state.counters["create_prepare_cpu_ms"] = f.createPrepareCpuMs;
    state.counters["paced_cpu_percent"] = f.pacedPercent;
    state.counters["back_to_back_percent"] = f.backToBackPercent;
    state.counters["paced_x_back_to_back"] = f.backToBackPercent > 0.0 ? f.pacedPercent / f.backToBackPercent : 0.0;
    state.counters["worst_cycle_block_us"] = f.worstCycleUs;
    sessionFigures()[count] = f;
}
BENCHMARK (BM_Session)->Arg (1)->Arg (16)->Arg (64)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

/** The machine's own share of the paced cost: stand-in blocks that do the same work paced and back
    to back, in the session's turns (one cycle paced, back-to-back warm-up, one cycle measured):
    arithmetic only, and a read and write of every cache line of a working set of `bytes`. */
struct StandInFigures
{
    std::size_t bytes = 0;
    double pacedUs = 0.0, backToBackUs = 0.0;
};

std::vector<StandInFigures>& standInFigures()
{
    static std::vector<StandInFigures> figures;
    return figures;
}

StandInFigures measureStandIn (std::size_t bytes)
{
    std::vector<double> memory (std::max<std::size_t> (bytes / sizeof (double), 8), 1.0);
    volatile double sink = 0.0;
    const auto block = [&] {
        // A few microseconds of dependent multiply-adds, then the sweep.
        double x = sink + 1.0;
        for (int i = 0; i < 4000; ++i)
            x = x * 1.0000001 + 1e-9;
        if (bytes != 0)
            for (std::size_t i = 0; i < memory.size(); i += 8)
                memory[i] = memory[i] * 0.5 + x;
        sink = x;
    };
    std::vector<std::vector<double>> paced (1), backToBack (1);
    alternateTurns ([&] (bool isPaced, bool measured) {
        auto* cost = measured ? (isPaced ? &paced[0] : &backToBack[0]) : nullptr;
        runPeriods (cycleBlocks, isPaced, [&] {
            const double c0 = threadCpuSeconds();
            block();
            if (cost != nullptr)
                cost->push_back (1e6 * (threadCpuSeconds() - c0));
        });
    });
    return { bytes, meanMicroseconds (paced), meanMicroseconds (backToBack) };
}

/** The stand-ins: arithmetic only, 256 KiB and 1 MiB (both within the second-level cache of most
    processors). */
void BM_PacedStandIn (benchmark::State& state)
{
    for (auto _ : state)
        standInFigures().push_back (measureStandIn ((std::size_t) state.range (0)));
}
BENCHMARK (BM_PacedStandIn)
    ->Arg (0)
    ->Arg (256 << 10)
    ->Arg (1 << 20)
    ->Iterations (1)
    ->Unit (benchmark::kSecond)
    ->UseRealTime();

void printStandIns()
{
    if (standInFigures().empty())
        return;
    std::printf ("  this machine's own cost of the wait, stand-in blocks paced and back to back in the same turns:\n");
    for (const auto& f : standInFigures())
    {
        const auto name = f.bytes == 0 ? std::string ("arithmetic only")
                                       : "with a sweep of " + std::to_string (f.bytes >> 10) + " KiB";
        std::printf ("    %-28s paced %6.1f us  back to back %6.1f us  paced/b2b %5.2f\n", name.c_str(), f.pacedUs,
                     f.backToBackUs, f.backToBackUs > 0.0 ? f.pacedUs / f.backToBackUs : 0.0);
    }
}

void printSummary()
{
    if (sessionFigures().empty())
    {
        printStandIns();
        return;
    }
    double load[3] = {};
    getloadavg (load, 3);
    std::printf ("\n=== Session, per instance (48 kHz stereo, 64-frame blocks; load average %.2f %.2f %.2f) ===\n",
                 load[0], load[1], load[2]);
    std::printf ("  N    resident MB  heap MB  create+prepare ms (CPU)  paced CPU %%  back to back %%  paced/b2b  "
                 "worst cycle block us\n");
    for (const auto& [n, f] : sessionFigures())
        std::printf ("  %-3d  %11.1f  %7.1f  %17.1f (%5.1f)  %11.2f  %14.2f  %9.2f  %20.1f\n", n, f.residentMb,
                     f.heapMb, f.createPrepareMs, f.createPrepareCpuMs, f.pacedPercent, f.backToBackPercent,
                     f.backToBackPercent > 0.0 ? f.pacedPercent / f.backToBackPercent : 0.0, f.worstCycleUs);
    printStandIns();
}
} // namespace

int main (int argc, char** argv)
{
    return benchmain::runThenSummarise (argc, argv, printSummary);
}
