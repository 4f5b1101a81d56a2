// Convolver and FFT timings at 48 kHz with one 32768-tap response: our zero-latency partitioned
// convolver (with the start phases the engine gives its minimum-phase left convolver) against
// juce::dsp::Convolution in its zero-latency mode, and our FFT against FFTW at every size the
// convolver uses, with each set of our passes (the fastest this processor runs, the AVX2 ones where
// it has them, also under AVX-512, the portable ones and FFTPACK's). After the Google Benchmark table a summary prints the figures that matter for
// the product. The summary's times are the benchmark thread's CPU time, so that other work on a
// busy machine (preemption) does not count; the worst block is also given in wall-clock time.

#include "engine/ConvolverSchedule.h"
#include "engine/Fft.h"
#include "engine/PartitionedConvolver.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int responseLength = 32768;
constexpr uint32_t tailLength = 65536; // the 48 kHz design size
constexpr int hostBlocks[] = { 32, 64, 256, 1024, 4096 };
constexpr int fftSizes[] = { 512, 1024, 2048, 4096, 8192, 16384 };

using WallClock = std::chrono::steady_clock;

/** This thread's CPU time. */
struct Clock
{
    struct TimePoint
    {
        double ns;
    };

    static TimePoint now() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return { double (t.tv_sec) * 1e9 + double (t.tv_nsec) };
    }
};

struct Nanoseconds
{
    double value;
    double count() const noexcept { return value; }
};

Nanoseconds operator- (Clock::TimePoint a, Clock::TimePoint b) noexcept
{
    return { a.ns - b.ns };
}

std::vector<double> makeResponse (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> dist (0.0, 1.0);
    std::vector<double> h ((size_t) length);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = dist (rng) * std::exp (-6.0 * double (i) / double (length)) * 0.05;
    return h;
}

std::vector<double> makeInput (size_t count)
{
    std::mt19937 rng (99);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (count);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

const std::vector<double>& input()
{
    static const auto x = makeInput (1 << 18);
    return x;
}

/** name ("ours/32", "juce/1024", "fftw/4096", "avx2/512" ...) -> ns per sample (or per transform
    pair), one entry per repetition (--benchmark_repetitions), taken from the reported runs. */
std::map<std::string, std::vector<double>> results;
/** The same, when only Google Benchmark's median of the repetitions is reported. */
std::map<std::string, std::vector<double>> medians;

/** The console's table, and each finished repetition's figure into `results` (the benchmark
    functions also run for Google Benchmark's choice of the iteration count, which is not kept). */
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // The repetitions themselves, or only their median with --benchmark_report_aggregates_only.
            const bool repetition = run.run_type == Run::RT_Iteration;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.report_label.empty() || ! (repetition || median))
                continue;
            for (const char* counter : { "ns_per_sample", "ns_per_pair" })
            {
                const auto found = run.counters.find (counter);
                if (found != run.counters.end())
                    (repetition ? results : medians)[run.report_label].push_back (found->second.value);
            }
        }
        ConsoleReporter::ReportRuns (runs);
    }
};

/** The median over the repetitions (--benchmark_repetitions) of one result; 0 when there is none. */
double medianResult (const std::string& name)
{
    auto found = results.find (name);
    if (found == results.end() || found->second.empty())
    {
        const auto median = medians.find (name);
        return median != medians.end() && ! median->second.empty() ? median->second.back() : 0.0;
    }
    auto v = found->second;
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/** Runs a block through a convolver, or through its head or tail: with their block call where they
    have one, else sample by sample (so that this benchmark also builds against a convolver that
    only runs single samples, for before-and-after figures). input and output may be the same. */
template <typename Part>
auto runBlock (Part& part, const double* input, double* output, uint32_t count, int)
    -> decltype (part.process (input, output, count), void())
{
    part.process (input, output, count);
}

template <typename Part>
void runBlock (Part& part, const double* input, double* output, uint32_t count, long)
{
    for (uint32_t i = 0; i < count; ++i)
        output[i] = part.processSample (input[i]);
}

template <typename Part>
void runBlock (Part& part, const double* input, double* output, uint32_t count)
{
    runBlock (part, input, output, count, 0);
}

std::unique_ptr<PartitionedConvolver> makeOurs (int length)
{
    auto convolver = std::make_unique<PartitionedConvolver>();
    convolver->tail.configure (tailLength);
    convolver->setStartPhases (ConvolverSchedule::startPhases (ConvolverSchedule::minimumPhaseLeft));
    convolver->setQuietSlots (ConvolverSchedule::quietSlots);
    const auto h = makeResponse (length, 1);
    convolver->setImpulseResponse (h.data(), length, false);
    return convolver;
}

struct JuceConvolver
{
    juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 0 } };

    explicit JuceConvolver (int blockSize)
    {
        convolution.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
        const auto h = makeResponse (responseLength, 1);
        juce::AudioBuffer<float> buffer (1, responseLength);
        for (int i = 0; i < responseLength; ++i)
            buffer.setSample (0, i, (float) h[(size_t) i]);
        convolution.loadImpulseResponse (std::move (buffer), sampleRate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

        // The response is installed on a background thread and taken over, with a fade, in process.
        std::vector<float> scratch ((size_t) blockSize, 0.0f);
        for (int attempt = 0; attempt < 20000 && convolution.getCurrentIRSize() != responseLength; ++attempt)
        {
            process (scratch.data(), blockSize);
            juce::Thread::sleep (1);
        }
        for (int i = 0; i < 200; ++i)
            process (scratch.data(), blockSize);
    }

    void process (float* data, int count)
    {
        float* channels[] = { data };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) count);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
};

//==============================================================================

void oursAtBlockSize (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto convolver = makeOurs (responseLength);
    const auto& x = input();
    std::vector<double> block ((size_t) blockSize);
    size_t offset = 0, samples = 0;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        if (offset + (size_t) blockSize > x.size())
            offset = 0;
        std::copy_n (x.begin() + (std::ptrdiff_t) offset, blockSize, block.begin());
        runBlock (*convolver, block.data(), block.data(), (uint32_t) blockSize);
        benchmark::DoNotOptimize (block.data());
        offset += (size_t) blockSize;
        samples += (size_t) blockSize;
    }

    const double ns = (Clock::now() - start).count() / double (samples);
    state.counters["ns_per_sample"] = ns;
    state.SetLabel ("ours/" + std::to_string (blockSize));
}

void juceAtBlockSize (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    JuceConvolver convolver (blockSize);
    const auto& x = input();
    std::vector<float> block ((size_t) blockSize);
    size_t offset = 0, samples = 0;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        if (offset + (size_t) blockSize > x.size())
            offset = 0;
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = (float) x[offset + (size_t) i];
        convolver.process (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        offset += (size_t) blockSize;
        samples += (size_t) blockSize;
    }

    const double ns = (Clock::now() - start).count() / double (samples);
    state.counters["ns_per_sample"] = ns;
    state.SetLabel ("juce/" + std::to_string (blockSize));
}

/** FftKernels::avx512, by its number: the benchmark also builds against the engine from before
    that set existed (for before-and-after figures). */
constexpr int avx512Kernels = 4;

const char* kernelName (FftKernels kernels)
{
    if ((int) kernels == avx512Kernels)
        return "avx512";
    switch (kernels)
    {
        case FftKernels::automatic: return "ourfft";
        case FftKernels::reference: return "fftpack";
        case FftKernels::portable: return "portable";
        case FftKernels::avx2: return "avx2";
    }
    return "";
}

/** Args: size, passes (FftKernels). */
void ourFft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto kernels = (FftKernels) state.range (1);
    FftSetupPtr setup (fftNewSetupWith (n, fftKindReal, kernels));
    if (setup == nullptr)
    {
        state.SkipWithError ("passes not available");
        return;
    }
    auto data = makeInput ((size_t) n);
    AlignedBlock a ((size_t) n), b ((size_t) n), scratch ((size_t) n);
    std::copy (data.begin(), data.end(), a.begin());
    const double scale = 1.0 / n;
    size_t count = 0;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        fftTransform (setup.get(), a.data(), b.data(), scratch.data(), fftForward, 0);
        fftTransform (setup.get(), b.data(), a.data(), scratch.data(), fftBackward, 0);
        a[0] *= scale; // keeps the data bounded without a full pass
        benchmark::DoNotOptimize (a.data());
        ++count;
    }

    const double ns = (Clock::now() - start).count() / double (count);
    state.counters["ns_per_pair"] = ns;
    state.SetLabel (std::string (kernelName (kernels)) + "/" + std::to_string (n));
}

void fftwFft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    auto* time = fftw_alloc_real ((size_t) n);
    auto* freq = fftw_alloc_complex ((size_t) n / 2 + 1);
    auto forward = fftw_plan_dft_r2c_1d (n, time, freq, FFTW_MEASURE);
    auto backward = fftw_plan_dft_c2r_1d (n, freq, time, FFTW_MEASURE);
    const auto data = makeInput ((size_t) n);
    std::copy (data.begin(), data.end(), time);
    const double scale = 1.0 / n;
    size_t count = 0;
    const auto start = Clock::now();

    for (auto _ : state)
    {
        fftw_execute (forward);
        fftw_execute (backward);
        time[0] *= scale;
        benchmark::DoNotOptimize (time);
        ++count;
    }

    const double ns = (Clock::now() - start).count() / double (count);
    state.counters["ns_per_pair"] = ns;
    state.SetLabel ("fftw/" + std::to_string (n));
    fftw_destroy_plan (forward);
    fftw_destroy_plan (backward);
    fftw_free (time);
    fftw_free (freq);
}

void hostBlockArguments (benchmark::internal::Benchmark* b)
{
    for (int blockSize : hostBlocks)
        b->Arg (blockSize);
}

BENCHMARK (oursAtBlockSize)->Apply (hostBlockArguments)->MinTime (1.0);
BENCHMARK (juceAtBlockSize)->Apply (hostBlockArguments)->MinTime (1.0);
void fftSizeArguments (benchmark::internal::Benchmark* b)
{
    for (int n : fftSizes)
        b->Arg (n);
}

void ourFftArguments (benchmark::internal::Benchmark* b)
{
    for (auto kernels : { FftKernels::automatic, FftKernels::avx2, FftKernels::portable, FftKernels::reference })
        for (int n : fftSizes)
            b->Args ({ n, (int64_t) kernels });
}

BENCHMARK (ourFft)->Apply (ourFftArguments);
BENCHMARK (fftwFft)->Apply (fftSizeArguments);

//==============================================================================
// Figures measured outside Google Benchmark's loop.

struct WorstBlock
{
    double cpuMicroseconds, wallMicroseconds;
    /** The structural worst block: per position of a block in the 8192-sample transform cycle the
        median over all cycles, the largest of those; without the outliers a busy machine adds. */
    double cycleMedianMicroseconds;
    double meanMicroseconds;
};

/** Worst time of one 64-sample block over `seconds` of audio. */
WorstBlock worstBlock (double seconds)
{
    auto convolver = makeOurs (responseLength);
    const auto& x = input();
    constexpr int blockSize = 64;
    const size_t blocks = size_t (seconds * sampleRate / blockSize);
    std::vector<double> block (blockSize);
    WorstBlock worst { 0, 0, 0, 0 };
    constexpr size_t positions = 8192 / blockSize;
    std::vector<std::vector<double>> byPosition (positions);
    double total = 0;
    size_t offset = 0;

    for (size_t b = 0; b < blocks; ++b)
    {
        if (offset + blockSize > x.size())
            offset = 0;
        std::copy_n (x.begin() + (std::ptrdiff_t) offset, blockSize, block.begin());
        const auto wallStart = WallClock::now();
        const auto start = Clock::now();
        runBlock (*convolver, block.data(), block.data(), (uint32_t) blockSize);
        const double us = (Clock::now() - start).count() * 1e-3;
        const double wallUs = std::chrono::duration<double, std::micro> (WallClock::now() - wallStart).count();
        benchmark::DoNotOptimize (block.data());
        worst.cpuMicroseconds = std::max (worst.cpuMicroseconds, us);
        worst.wallMicroseconds = std::max (worst.wallMicroseconds, wallUs);
        byPosition[b % positions].push_back (us);
        total += us;
        offset += blockSize;
    }

    for (auto& same : byPosition)
    {
        std::nth_element (same.begin(), same.begin() + (long) same.size() / 2, same.end());
        worst.cycleMedianMicroseconds = std::max (worst.cycleMedianMicroseconds, same[same.size() / 2]);
    }
    worst.meanMicroseconds = total / double (blocks);
    return worst;
}

/** Forward + backward pairs of one size, ours (each set of passes) and FFTW's, timed in
    alternating batches so that all of them see the same load; the median batch of each, in ns
    per pair, and each one's ratio to FFTW as the median of the ratios of the batches of one round
    (a round's batches follow each other within a few milliseconds, so a change in the machine's
    speed between rounds, which a shared machine shows, cancels). */
struct FftRace
{
    double ours, avx2, portable, fftpack, fftw; ///< avx2: 0 when the processor lacks it
    double oursRatio, avx2Ratio, portableRatio, fftpackRatio;
};

FftRace raceFfts (int n)
{
    struct Contender
    {
        std::function<void()> pair;
        std::vector<double> batches;
    };

    const auto data = makeInput ((size_t) n);
    std::vector<FftSetupPtr> setups;
    std::vector<std::unique_ptr<AlignedBlock[]>> work;
    std::vector<Contender> contenders;
    for (auto kernels : { FftKernels::automatic, FftKernels::avx2, FftKernels::portable, FftKernels::reference })
    {
        setups.emplace_back (fftNewSetupWith (n, fftKindReal, kernels));
        if (setups.back() == nullptr)
        {
            contenders.push_back ({ [] {}, {} });
            continue;
        }
        work.emplace_back (
            new AlignedBlock[3] { AlignedBlock ((size_t) n), AlignedBlock ((size_t) n), AlignedBlock ((size_t) n) });
        auto* setup = setups.back().get();
        auto* w = work.back().get();
        std::copy (data.begin(), data.end(), w[0].begin());
        contenders.push_back ({ [setup, w, n] {
                                   fftTransform (setup, w[0].data(), w[1].data(), w[2].data(), fftForward, 0);
                                   fftTransform (setup, w[1].data(), w[0].data(), w[2].data(), fftBackward, 0);
                                   w[0][0] *= 1.0 / n;
                                   benchmark::DoNotOptimize (w[0].data());
                               },
                                {} });
    }

    auto* time = fftw_alloc_real ((size_t) n);
    auto* freq = fftw_alloc_complex ((size_t) n / 2 + 1);
    auto forward = fftw_plan_dft_r2c_1d (n, time, freq, FFTW_MEASURE);
    auto backward = fftw_plan_dft_c2r_1d (n, freq, time, FFTW_MEASURE);
    std::copy (data.begin(), data.end(), time);
    contenders.push_back ({ [=] {
                               fftw_execute (forward);
                               fftw_execute (backward);
                               time[0] *= 1.0 / n;
                               benchmark::DoNotOptimize (time);
                           },
                            {} });

    const int pairsPerBatch = std::max (2, 50000 / n);
    for (int round = 0; round < 201; ++round)
    {
        for (auto& c : contenders)
        {
            const auto start = Clock::now();
            for (int i = 0; i < pairsPerBatch; ++i)
                c.pair();
            c.batches.push_back ((Clock::now() - start).count() / pairsPerBatch);
        }
    }

    fftw_destroy_plan (forward);
    fftw_destroy_plan (backward);
    fftw_free (time);
    fftw_free (freq);

    auto median = [] (std::vector<double> v) {
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    auto ratioToFftw = [&] (const Contender& c) {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < c.batches.size(); ++round)
            ratios.push_back (c.batches[round] / contenders[4].batches[round]);
        return median (ratios);
    };
    return { median (contenders[0].batches),
             setups[1] != nullptr ? median (contenders[1].batches) : 0.0,
             median (contenders[2].batches),
             median (contenders[3].batches),
             median (contenders[4].batches),
             ratioToFftw (contenders[0]),
             ratioToFftw (contenders[1]),
             ratioToFftw (contenders[2]),
             ratioToFftw (contenders[3]) };
}

/** Thread CPU time per sample of `process (x, y, n)` run over `samples` samples in blocks of
    `blockSize`. */
template <typename Fn>
double nanosecondsPerSample (size_t samples, int blockSize, Fn&& process)
{
    const auto& x = input();
    std::vector<double> y ((size_t) blockSize);
    double sink = 0;
    size_t offset = 0;
    const auto start = Clock::now();
    for (size_t done = 0; done < samples; done += (size_t) blockSize)
    {
        if (offset + (size_t) blockSize > x.size())
            offset = 0;
        process (x.data() + offset, y.data(), (uint32_t) blockSize);
        sink += y[0];
        offset += (size_t) blockSize;
    }
    const double ns = (Clock::now() - start).count() / double (samples);
    benchmark::DoNotOptimize (sink);
    return ns;
}

struct Split
{
    double direct, segments, tail, crossfades;
};

/** Where the time goes at one host block size. */
Split timeSplit (int blockSize)
{
    const size_t samples = 48000 * 10;

    // Direct part alone: a 256-tap response leaves the segments and the tail idle.
    auto directOnly = makeOurs (256);
    const double direct = nanosecondsPerSample (
        samples, blockSize, [&] (const double* x, double* y, uint32_t n) { runBlock (directOnly->head, x, y, n); });

    auto full = makeOurs (responseLength);
    const double head = nanosecondsPerSample (
        samples, blockSize, [&] (const double* x, double* y, uint32_t n) { runBlock (full->head, x, y, n); });
    const double tail = nanosecondsPerSample (
        samples, blockSize, [&] (const double* x, double* y, uint32_t n) { runBlock (full->tail, x, y, n); });

    // Crossfades: a new response (with fade) every 8192 samples, its kernels built outside the timing.
    auto fading = makeOurs (responseLength);
    const auto a = makeResponse (responseLength, 1), b = makeResponse (responseLength, 2);
    PartitionedConvolver::KernelSet set;
    const auto& x = input();
    double fadingNs = 0, steadyNs = 0, sink = 0;
    const size_t period = 8192, rounds = samples / period;
    std::vector<double> y ((size_t) blockSize);

    for (size_t r = 0; r < rounds; ++r)
    {
        fading->buildKernelSet (set, (r % 2 == 0) ? b.data() : a.data(), responseLength);
        const auto start = Clock::now();
        fading->installKernelSet (set, true);
        for (size_t n = 0; n < period; n += (size_t) blockSize)
        {
            const auto count = (uint32_t) std::min (period - n, (size_t) blockSize);
            runBlock (*fading, x.data() + (r * period + n) % (x.size() - period), y.data(), count);
            sink += y[0];
        }
        fadingNs += (Clock::now() - start).count();
    }
    for (size_t r = 0; r < rounds; ++r)
    {
        const auto start = Clock::now();
        for (size_t n = 0; n < period; n += (size_t) blockSize)
        {
            const auto count = (uint32_t) std::min (period - n, (size_t) blockSize);
            runBlock (*full, x.data() + (r * period + n) % (x.size() - period), y.data(), count);
            sink += y[0];
        }
        steadyNs += (Clock::now() - start).count();
    }
    benchmark::DoNotOptimize (sink);

    return { direct, head - direct, tail, (fadingNs - steadyNs) / double (rounds * period) };
}

std::string loadAverage()
{
    std::FILE* file = std::fopen ("/proc/loadavg", "r");
    double a = 0, b = 0, c = 0;
    if (file != nullptr)
    {
        if (std::fscanf (file, "%lf %lf %lf", &a, &b, &c) != 3)
            a = b = c = 0;
        std::fclose (file);
    }
    char text[64];
    std::snprintf (text, sizeof (text), "%.2f %.2f %.2f", a, b, c);
    return text;
}

void printSummary()
{
    std::printf ("\n=== Summary (48 kHz, %d-tap response, one channel; load average %s) ===\n", responseLength,
                 loadAverage().c_str());
    std::printf ("ns per sample per channel (mean, thread CPU time; median of %zu repetitions):\n",
                 results.count ("ours/32") != 0 ? results["ours/32"].size() : size_t (medians.count ("ours/32")));
    std::printf ("  block   ours      JUCE zero-latency   ours/JUCE\n");
    for (int blockSize : hostBlocks)
    {
        const double ours = medianResult ("ours/" + std::to_string (blockSize));
        const double juceNs = medianResult ("juce/" + std::to_string (blockSize));
        std::printf ("  %5d   %7.1f   %7.1f             %.3f\n", blockSize, ours, juceNs,
                     juceNs > 0 ? ours / juceNs : 0.0);
    }

    const double periodUs = 64.0 / sampleRate * 1e6;
    const auto worst = worstBlock (20.0);
    std::printf ("64-sample blocks over 20 s: mean %.1f us CPU = %.1f %% of its %.0f us period\n",
                 worst.meanMicroseconds, 100.0 * worst.meanMicroseconds / periodUs, periodUs);
    std::printf ("  structural worst (largest per-position median in the 8192-sample cycle): %.1f us CPU = %.1f %%"
                 " = %.1f x the mean block\n",
                 worst.cycleMedianMicroseconds, 100.0 * worst.cycleMedianMicroseconds / periodUs,
                 worst.meanMicroseconds > 0 ? worst.cycleMedianMicroseconds / worst.meanMicroseconds : 0.0);
    std::printf ("  single worst: %.1f us CPU = %.1f %% (wall clock %.1f us)\n", worst.cpuMicroseconds,
                 100.0 * worst.cpuMicroseconds / periodUs, worst.wallMicroseconds);

    FftSetupPtr probe (fftNewSetup (512, fftKindReal));
    std::printf ("real FFT, forward + backward, unordered layout, vs FFTW's r2c + c2r (FFTW_MEASURE), raced in\n"
                 "alternating batches (median batch; ratios: median over the rounds of each round's ratio); ours = %s passes:\n",
                 (int) probe->kernels == avx512Kernels    ? "AVX-512"
                 : probe->kernels == FftKernels::avx2     ? "AVX2/FMA"
                 : probe->kernels == FftKernels::portable ? "portable"
                                                          : "FFTPACK");
    std::printf ("      N   ours ns   AVX2 ns   portable ns   FFTPACK ns    FFTW ns   ours/FFTW   AVX2/FFTW   "
                 "portable/FFTW   FFTPACK/FFTW\n");
    for (int n : fftSizes)
    {
        const auto race = raceFfts (n);
        std::printf ("  %5d  %8.0f  %8.0f  %12.0f  %11.0f  %9.0f   %9.2f   %9.2f   %13.2f   %12.2f\n", n, race.ours,
                     race.avx2, race.portable, race.fftpack, race.fftw, race.oursRatio, race.avx2Ratio,
                     race.portableRatio, race.fftpackRatio);
    }

    std::printf ("where the time goes (ns per sample; crossfades: one new response per 8192 samples):\n");
    for (int blockSize : { 1, 32, 1024 })
    {
        const auto split = timeSplit (blockSize);
        std::printf ("  host block %4d: direct head %.1f, segments %.1f, tail %.1f, crossfades %.1f\n", blockSize,
                     split.direct, split.segments, split.tail, split.crossfades);
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    printSummary();
    return 0;
}
