// Cost of the audio path without the processor around it: the sub-block chain on a prepared engine
// at 48 kHz, stage by stage, so that the processor benchmark's figures can be split into where
// the time goes.

#include "engine/Gravlow.h"
#include "engine/SubBlockChain.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <random>
#include <ctime>

namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

enum class Stages
{
    defaults,     ///< minimum phase, nothing else
    fixedLatency, ///< minimum phase through the delay lines
    mixedPhase,   ///< the all-pass stage
    exciter,      ///< minimum phase with sub, even and odd
    dynamic,      ///< minimum phase with the dynamic stage
    everything,   ///< mixed phase with every stage
    bypassed,     ///< settled bypass in mixed phase (convolvers primed only)
};

const char* stageName (Stages s)
{
    switch (s)
    {
        case Stages::defaults: return "defaults";
        case Stages::fixedLatency: return "fixed_latency";
        case Stages::mixedPhase: return "mixed_phase";
        case Stages::exciter: return "exciter";
        case Stages::dynamic: return "dynamic";
        case Stages::everything: return "everything";
        case Stages::bypassed: return "bypassed";
    }
    return "";
}

template <typename T>
void setUp (Gravlow<T>& e, Stages s)
{
    e.prepare (48000.0);
    const bool mixed = s == Stages::mixedPhase || s == Stages::everything || s == Stages::bypassed;
    const bool excite = s == Stages::exciter || s == Stages::everything;
    e.setMixedPhase (mixed);
    e.fixedLatency = s == Stages::fixedLatency;
    e.subOn = e.evenOn = e.oddOn = excite;
    e.harmonicsRamp.off = ! excite;
    e.dynamicRamp.off = ! (s == Stages::dynamic || s == Stages::everything);
    e.bypass = s == Stages::bypassed;
    e.bypassRamp.off = e.bypass;
    e.designFilter (20.0, 0.5, 0.0);
    for (auto* r : { &e.bypassRamp, &e.phaseRamp, &e.dynamicRamp, &e.harmonicsRamp })
        r->moveToEnd();
}

/** Ten seconds of noise through the chain in sub-blocks of 32; CPU per second of audio. */
template <typename T>
void BM_Chain (benchmark::State& state)
{
    const auto stages = (Stages) state.range (0);
    state.SetLabel (stageName (stages));
    Gravlow<T> engine;
    setUp (engine, stages);
    const juce::ScopedNoDenormals noDenormals;

    constexpr int frames = 48000;
    std::vector<std::vector<double>> buffer ((size_t) laneCount<T>, std::vector<double> (frames));
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> d (-0.3, 0.3);
    for (auto& ch : buffer)
        for (auto& v : ch)
            v = d (rng);
    std::vector<double*> channels;
    for (auto& ch : buffer)
        channels.push_back (ch.data());

    SubBlockFlags flags;
    double cpu = 0.0, audioSeconds = 0.0;
    // Sub-block costs by position in the 8192-frame cycle over which the convolvers' transforms
    // repeat (frames per second, 48000, is not a multiple of 8192, so count frames directly).
    constexpr int positions = 8192 / 32;
    std::vector<std::vector<double>> byPosition (positions);
    long subBlock = 0;
    for (auto _ : state)
    {
        for (int pos = 0; pos < frames; pos += 32)
        {
            const double t0 = threadCpuSeconds();
            SubBlockChain<T>::process (engine, channels.data(), (int) channels.size(), channels.data(),
                                       (int) channels.size(), pos, 32, flags);
            const double t1 = threadCpuSeconds();
            cpu += t1 - t0;
            byPosition[(size_t) (subBlock++ % positions)].push_back (1e6 * (t1 - t0));
        }
        audioSeconds += 1.0;
    }
    double worstMedian = 0.0;
    for (auto& v : byPosition)
    {
        if (v.empty())
            continue;
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        worstMedian = std::max (worstMedian, v[v.size() / 2]);
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / audioSeconds;
    // The structural worst sub-block: per cycle position the median, the largest of those; and
    // that as a multiple of the mean sub-block.
    state.counters["worst_sub_block_us"] = worstMedian;
    const double meanSubBlockUs = subBlock > 0 ? 1e6 * cpu / (double) subBlock : 0.0;
    state.counters["worst_sub_block_x_mean"] = meanSubBlockUs > 0.0 ? worstMedian / meanSubBlockUs : 0.0;
}
BENCHMARK_TEMPLATE (BM_Chain, S_Sample)->DenseRange (0, 6)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_Chain, double)->DenseRange (0, 6)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
