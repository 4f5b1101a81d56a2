// The whole product processor on the audio thread at 48 kHz, as a host drives it (float blocks):
// CPU per second of audio as a share of one core for the stereo and the mono engine, host blocks
// of 64, 256 and 1024 frames, with the default settings, with mixed phase and with every stage on;
// the worst single 64-frame block; and the same minimum-phase response run by
// juce::dsp::Convolution (zero latency) as the side-by-side reference.
//
// Each benchmark runs 10 s of noise after 1 s of warm-up; the counters hold the figures:
//   cpu_percent_of_one_core   thread CPU time / audio time x 100
//   worst_block_cpu_us        longest processBlock call in thread CPU time, in microseconds
//   worst_block_cpu_percent   the same as a share of the block's period
//   worst_block_wall_us       longest call by the wall clock (includes preemption by other
//                             processes, so only meaningful on an otherwise idle machine)
//   worst_cycle_block_us      the structural worst block: per position of the block in the
//                             8192-frame transform cycle the median over all cycles, the largest
//                             of those (thread CPU time; robust on a shared machine)
//   worst_cycle_block_percent the same as a share of the block's period
//   worst_cycle_block_x_mean  the structural worst block as a multiple of the mean block
//   ratio_to_juce             our CPU / juce::dsp::Convolution's CPU for the same response,
//                             channels and block size (defaults only)
//
// After the table a summary puts the figures side by side: per configuration the mean CPU at each
// block size and the structural worst 64-frame block, with the machine's load average (the
// figures are thread CPU time, so preemption does not count, but a loaded machine's caches and
// memory still slow everything down).

#include "BenchMain.h"
#include "engine/KzrHighmereAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <ctime>
#include <map>
#include <random>

namespace
{
using Processor = KzrHighmereAudioProcessor;
using P = KzrHighmereParameters;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int warmUpSeconds = 1;
constexpr int measuredSeconds = 10;

using benchmain::threadCpuSeconds;

enum Config
{
    defaults = 0,
    mixedPhase = 1,
    everything = 2, ///< mixed phase, dynamic, sub, even, odd, energy factor 200 %
};

const char* configName (int c)
{
    return c == defaults ? "defaults" : c == mixedPhase ? "mixed_phase" : "everything_on_mixed_phase";
}

struct Figures
{
    double cpuPercent = 0.0;
    double worstBlockUs = 0.0;    ///< wall clock: includes any preemption by other processes
    double worstBlockCpuUs = 0.0; ///< thread CPU time: the work of the block itself
    /** The convolvers' transforms repeat every 8192 frames, so the block costs repeat with that
        cycle. For each position of a block in the cycle the median over all cycles, then the
        largest of those: the structural worst block, free of the preemption and steal time of a
        shared machine. Microseconds of thread CPU time. */
    double worstCycleMedianUs = 0.0;
    /** Mean thread CPU time of one block, microseconds. */
    double meanBlockUs = 0.0;
};

constexpr int transformCycleFrames = 8192;

juce::AudioBuffer<float> makeNoise (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (-0.3f, 0.3f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, d (rng));
    return b;
}

/** Runs warm-up plus measured audio through `process` (one host block per call) and times it. */
template <typename Fn>
Figures measure (int channels, int blockSize, Fn&& process)
{
    const int period = (int) sampleRate;
    const auto source = makeNoise (channels, period);
    juce::AudioBuffer<float> block (channels, blockSize);

    Figures f;
    double cpu = 0.0;
    std::vector<double> blockCpuUs;
    blockCpuUs.reserve ((size_t) (measuredSeconds * period / blockSize + 1));
    for (int second = 0; second < warmUpSeconds + measuredSeconds; ++second)
    {
        const bool measured = second >= warmUpSeconds;
        for (int pos = 0; pos + blockSize <= period; pos += blockSize)
        {
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, source, c, pos, blockSize);
            const double c0 = threadCpuSeconds();
            const auto t0 = Clock::now();
            process (block);
            const auto t1 = Clock::now();
            const double c1 = threadCpuSeconds();
            if (measured)
            {
                cpu += c1 - c0;
                f.worstBlockCpuUs = std::max (f.worstBlockCpuUs, 1e6 * (c1 - c0));
                blockCpuUs.push_back (1e6 * (c1 - c0));
                f.worstBlockUs = std::max (f.worstBlockUs, std::chrono::duration<double, std::micro> (t1 - t0).count());
            }
        }
    }
    // Blocks are numbered from the start of the measurement, which begins on a whole second
    // (a whole number of cycles at 48 kHz is not needed: positions repeat every cycle).
    f.worstCycleMedianUs = benchmain::structuralWorstBlock (blockCpuUs, std::max (1, transformCycleFrames / blockSize));
    f.cpuPercent =
        100.0 * cpu / (double) measuredSeconds * ((double) period / (double) (period / blockSize * blockSize));
    f.meanBlockUs = blockCpuUs.empty() ? 0.0 : 1e6 * cpu / (double) blockCpuUs.size();
    return f;
}

void configure (Processor& processor, int config)
{
    auto set = [&] (int index, double v) { processor.getProductParameter (index).setValue (true, v); };
    if (config != defaults)
        set (P::phase, 1.0);
    if (config == everything)
    {
        for (int i : { P::dynamic, P::sub, P::even, P::odd })
            set (i, 1.0);
        set (P::filterEnergyFactor, 6.0);
    }
}

std::unique_ptr<Processor> makeProcessor (int channels, int config, int blockSize)
{
    auto processor = std::make_unique<Processor>();
    const auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    processor->setBusesLayout ({ { set }, { set } });
    configure (*processor, config);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** juce::dsp::Convolution with zero latency on the processor's minimum-phase response. */
Figures measureJuce (int channels, int blockSize)
{
    Processor processor;
    const auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    processor.setBusesLayout ({ { set }, { set } });
    processor.prepareToPlay (sampleRate, blockSize);
    auto& engine = processor.engines.stereo;

    // The designed response without its zero tail.
    int length = (int) engine.designSize;
    while (length > 1 && engine.impulseResponse[(uint32_t) length - 1] == 0.0)
        --length;
    juce::AudioBuffer<float> response (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            response.setSample (c, i, (float) engine.impulseResponse[(uint32_t) i]);

    juce::dsp::Convolution convolution; // zero latency
    convolution.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
    convolution.loadImpulseResponse (std::move (response), sampleRate,
                                     channels == 2 ? juce::dsp::Convolution::Stereo::yes
                                                   : juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    juce::AudioBuffer<float> scratch (channels, blockSize);
    for (int attempt = 0; attempt < 5000 && convolution.getCurrentIRSize() != length; ++attempt)
    {
        scratch.clear();
        juce::dsp::AudioBlock<float> b (scratch);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        juce::Thread::sleep (1);
    }
    if (convolution.getCurrentIRSize() != length)
        return {};

    return measure (channels, blockSize, [&] (juce::AudioBuffer<float>& block) {
        juce::dsp::AudioBlock<float> b (block);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
    });
}

std::map<std::pair<int, int>, Figures>& juceFigures()
{
    static std::map<std::pair<int, int>, Figures> figures;
    return figures;
}

/** Our figures by (channels, configuration, block size), for the summary. */
std::map<std::tuple<int, int, int>, Figures>& ourFigures()
{
    static std::map<std::tuple<int, int, int>, Figures> figures;
    return figures;
}

std::string loadAverage()
{
    juce::String text = juce::File ("/proc/loadavg").loadFileAsString();
    return juce::StringArray::fromTokens (text, " ", "").joinIntoString (" ", 0, 3).toStdString();
}

/** Args: channels (2 or 1), configuration, host block size. */
void BM_Processor (benchmark::State& state)
{
    const int channels = (int) state.range (0), config = (int) state.range (1), blockSize = (int) state.range (2);
    state.SetLabel ((juce::String (channels == 2 ? "stereo " : "mono ") + configName (config) + " block "
                     + juce::String (blockSize))
                        .toStdString());
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = makeProcessor (channels, config, blockSize);
    juce::MidiBuffer midi;

    Figures f;
    for (auto _ : state)
        f = measure (channels, blockSize,
                     [&] (juce::AudioBuffer<float>& block) { processor->processBlock (block, midi); });

    state.counters["cpu_percent_of_one_core"] = f.cpuPercent;
    const double periodUs = 1e6 * blockSize / sampleRate;
    state.counters["worst_block_cpu_us"] = f.worstBlockCpuUs;
    state.counters["worst_block_cpu_percent"] = 100.0 * f.worstBlockCpuUs / periodUs;
    state.counters["worst_block_wall_us"] = f.worstBlockUs;
    state.counters["worst_cycle_block_us"] = f.worstCycleMedianUs;
    state.counters["worst_cycle_block_percent"] = 100.0 * f.worstCycleMedianUs / periodUs;
    state.counters["worst_cycle_block_x_mean"] = f.meanBlockUs > 0.0 ? f.worstCycleMedianUs / f.meanBlockUs : 0.0;
    ourFigures()[{ channels, config, blockSize }] = f;
    if (config == defaults)
    {
        auto& reference = juceFigures()[{ channels, blockSize }];
        if (reference.cpuPercent == 0.0)
            reference = measureJuce (channels, blockSize);
        state.counters["juce_cpu_percent"] = reference.cpuPercent;
        state.counters["juce_worst_block_cpu_us"] = reference.worstBlockCpuUs;
        if (reference.cpuPercent > 0.0)
            state.counters["ratio_to_juce"] = f.cpuPercent / reference.cpuPercent;
    }
}

void arguments (benchmark::internal::Benchmark* b)
{
    for (int channels : { 2, 1 })
        for (int config : { defaults, mixedPhase, everything })
            for (int block : { 64, 256, 1024 })
                b->Args ({ channels, config, block });
}
BENCHMARK (BM_Processor)->Apply (arguments)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

void printSummary()
{
    if (ourFigures().empty())
        return;

    // clang-format off
    std::printf ("\n=== Summary (48 kHz, thread CPU time; load average %s) ===\n", loadAverage().c_str());
    std::printf ("                                      mean CPU, %% of one core      structural worst 64-frame block\n");
    std::printf ("  configuration                       block 64   256      1024      us       %% of period  x mean block\n");
    for (int channels : { 2, 1 })
    // clang-format on
    {
        for (int config : { defaults, mixedPhase, everything })
        {
            const auto name = std::string (channels == 2 ? "stereo " : "mono ") + configName (config);
            std::printf ("  %-34s", name.c_str());
            for (int block : { 64, 256, 1024 })
            {
                const auto found = ourFigures().find ({ channels, config, block });
                if (found != ourFigures().end())
                    std::printf ("  %7.2f", found->second.cpuPercent);
                else
                    std::printf ("  %7s", "-");
            }
            const auto found = ourFigures().find ({ channels, config, 64 });
            if (found != ourFigures().end())
            {
                const auto& f = found->second;
                const double periodUs = 1e6 * 64 / sampleRate;
                std::printf ("   %7.1f   %8.1f     %7.1f", f.worstCycleMedianUs,
                             100.0 * f.worstCycleMedianUs / periodUs,
                             f.meanBlockUs > 0.0 ? f.worstCycleMedianUs / f.meanBlockUs : 0.0);
            }
            std::printf ("\n");
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    return benchmain::runThenSummarise (argc, argv, printSummary);
}
