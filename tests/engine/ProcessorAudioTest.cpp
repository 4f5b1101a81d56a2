// The product processor's audio road as a host drives it: float blocks through processBlock,
// parameters set as the host or the editor set them and dispatched by the framework.

#include "AllocationCounter.h"

#include "engine/KzrHighmereAudioProcessor.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace
{
using Processor = KzrHighmereAudioProcessor;
using P = KzrHighmereParameters;

constexpr double audioFs = 48000.0;
// In samples, about 171 ms at 48 kHz. The tests expect this figure from getLatencySamples with
// mixed phase or fixed latency on, and reuse it as the shift when comparing outputs.
constexpr int audioLatency = 8192;
constexpr int audioSecond = 48000;

class ProcessorAudio : public ::testing::TestWithParam<int> // channels: 2 stereo, 1 mono
{
protected:
    void SetUp() override
    {
        // The shared settings document and the maker folder both outlive a processor, so both are
        // dropped before each test; otherwise one test's settings could reach the next.
        ProductSettings::releaseSettingsDocument();
        juce::File (getMakerFolderPath()).deleteRecursively();
    }
    void TearDown() override { ProductSettings::releaseSettingsDocument(); }

    int channels() const { return GetParam(); }

    /** A processor on the mono or stereo layout with the given parameter values, prepared at 48 kHz
        (the first design runs inside prepareToPlay). */
    std::unique_ptr<Processor> make (std::initializer_list<std::pair<int, double>> values = {}, int maxBlock = 4096)
    {
        auto p = std::make_unique<Processor>();
        const auto set = channels() == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        EXPECT_TRUE (p->setBusesLayout ({ { set }, { set } }));
        // Values are in each parameter's own units, such as 50.0 for mix or an index for the
        // energy factor, not normalised to 0..1. They must go in before prepareToPlay so that the
        // first design uses them.
        for (const auto& [index, value] : values)
            p->getProductParameter (index).setValue (true, value);
        p->prepareToPlay (audioFs, maxBlock);
        return p;
    }
};

using Signal = juce::AudioBuffer<float>;

// f is called as f (frame, channel), one whole channel after another. A stateful f therefore sees
// all of channel 0 before channel 1.
template <typename F>
Signal makeBuffer (int channels, int frames, F f)
{
    Signal s (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < frames; ++t)
            s.setSample (c, t, (float) f (t, c));
    return s;
}

// The phase is zero at frame 0, the same origin that measureBufferTone uses, so the input itself
// measures as phase 0.
Signal sineBuffer (int channels, int frames, double hz, double amplitude = 0.5)
{
    return makeBuffer (channels, frames,
                       [=] (int t, int) { return amplitude * std::sin (2.0 * M_PI * hz * t / audioFs); });
}

// The generator runs on from one channel to the next, so the channels differ and a left/right
// mix-up shows. The same seed, channel count and length give the same signal again.
Signal noiseBuffer (int channels, int frames, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-0.3, 0.3);
    return makeBuffer (channels, frames, [&] (int, int) { return d (rng); });
}

/** Runs the signal through processBlock in host blocks whose sizes cycle through `sizes`. */
Signal run (Processor& p, const Signal& in, std::vector<int> sizes = { 512 }, bool hostBypass = false)
{
    Signal out (in);
    juce::MidiBuffer midi;
    int pos = 0;
    // The last block is cut to what remains: 1200 frames at { 512 } run as 512, 512, 176. `sizes`
    // must hold positive values no larger than the block size given to make(). The processor keeps
    // its state, so a second run continues the first.
    for (size_t k = 0; pos < in.getNumSamples(); ++k)
    {
        const int n = std::min (sizes[k % sizes.size()], in.getNumSamples() - pos);
        // The view refers to out's own memory from frame pos, so processing in place leaves the
        // result in `out` without a copy.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        if (hostBypass)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
        pos += n;
    }
    return out;
}

struct BufferTone
{
    double amplitude, phase;
};

// Correlates the channel with a sine and a cosine. For A sin (w + phi) the sums are s = A cos
// (phi) length / 2 and c = A sin (phi) length / 2, which give back A and phi. The window must hold
// whole cycles: one second does for every integer frequency. Because t counts from the buffer's
// start, phases from different buffers can be subtracted.
BufferTone measureBufferTone (const Signal& x, int channel, double hz, int start, int length)
{
    double s = 0.0, c = 0.0;
    for (int t = start; t < start + length; ++t)
    {
        const double w = 2.0 * M_PI * hz * t / audioFs;
        s += x.getSample (channel, t) * std::sin (w);
        c += x.getSample (channel, t) * std::cos (w);
    }
    return { 2.0 * std::hypot (s, c) / length, std::atan2 (c, s) };
}

double decibels (double g)
{
    return 20.0 * std::log10 (g);
}

// Checks a[t] == b[t - delay], so `a` is the later signal and its first `delay` frames go
// unchecked. A failed ASSERT leaves only this helper; the calling test carries on, including any
// clean-up after the call.
void expectIdentical (const Signal& a, const Signal& b, int delay = 0)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int t = delay; t < a.getNumSamples(); ++t)
            ASSERT_EQ (a.getSample (c, t), b.getSample (c, t - delay)) << "channel " << c << " frame " << t;
}
/** The tests in which the audio thread and the editor run at once (ThreadSanitizer runs them). */
class ProcessorAudioThreading : public ProcessorAudio
{};

std::string layoutName (const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "Stereo" : "Mono";
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorAudio, ::testing::Values (2, 1), layoutName);
// GoogleTest instantiates each parameterised suite by its own name, so the derived fixture needs
// this line although it inherits everything else.
INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorAudioThreading, ::testing::Values (2, 1), layoutName);

TEST_P (ProcessorAudio, SilenceGivesExactZerosWithEveryStageInEveryMode)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        // Bit 0 of mode selects the phase and bit 1 the fixed latency, so mode 2 is phase 0 with
        // fixed latency on.
        auto p = make ({ { P::phase, (double) (mode & 1) },
                         { P::fixedLatency, (double) (mode >> 1) },
                         { P::dynamic, 1.0 },
                         { P::sub, 1.0 },
                         { P::even, 1.0 },
                         { P::odd, 1.0 },
                         { P::filterEnergyFactor, 6.0 } });
        // The length exceeds twice the latency, so the check goes well past the delay and also
        // covers what the stages produce from silence.
        const auto out = run (*p, makeBuffer (channels(), 2 * audioLatency + 500, [] (int, int) { return 0.0; }));
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int t = 0; t < out.getNumSamples(); ++t)
                ASSERT_EQ (out.getSample (c, t), 0.0f) << t;
    }
}

TEST_P (ProcessorAudio, DefaultsRemoveDcAndPassTheMidBandUndelayed)
{
    auto p = make();
    EXPECT_EQ (p->getLatencySamples(), 0);
    const auto dc = run (*p, makeBuffer (channels(), 2 * audioSecond, [] (int, int) { return 0.5; }));
    // The first 1.5 s are left for the DC step to decay. The bound is one millionth of the 0.5
    // input, or -120 dB.
    for (int t = audioSecond + audioSecond / 2; t < 2 * audioSecond; ++t)
        ASSERT_LT (std::abs (dc.getSample (0, t)), 0.5e-6) << t;

    // 20 Hz is expected at the half-power point, -3.01 dB. Each tone gets a new processor and is
    // measured in its third second, after the onset has died away.
    for (const auto [hz, expected, tolerance] : { std::tuple { 1000.0, 0.0, 0.05 }, std::tuple { 20.0, -3.01, 0.5 } })
    {
        auto q = make();
        const auto in = sineBuffer (channels(), 3 * audioSecond, hz);
        const auto out = run (*q, in);
        const BufferTone x = measureBufferTone (in, 0, hz, 2 * audioSecond, audioSecond),
                         y = measureBufferTone (out, 0, hz, 2 * audioSecond, audioSecond);
        EXPECT_NEAR (decibels (y.amplitude / x.amplitude), expected, tolerance) << hz;
        // One sample of delay at 1 kHz is 2 pi / 48 = 0.13 rad, so the 0.05 tolerance catches even
        // that. A delay of exactly 48 samples would be a full turn and go unseen here.
        if (hz == 1000.0)
            EXPECT_NEAR (std::remainder (y.phase - x.phase, 2.0 * M_PI), 0.0, 0.05);
    }
}

TEST_P (ProcessorAudio, MixZeroPassesTheInputAndFiftyPercentFloorsAtMinusForty)
{
    auto dry = make ({ { P::mix, 0.0 } });
    const auto in = noiseBuffer (channels(), audioSecond, 3);
    const auto out = run (*dry, in);
    for (int c = 0; c < channels(); ++c)
        for (int t = 0; t < in.getNumSamples(); ++t)
            ASSERT_NEAR (out.getSample (c, t), in.getSample (c, t), 1e-6) << t;

    auto half = make ({ { P::mix, 50.0 } });
    const auto dc = run (*half, makeBuffer (channels(), 2 * audioSecond, [] (int, int) { return 0.5; }));
    // -40 dB means that the 0.5 input settles near 0.005. Only the last frame is read, after two
    // seconds of settling.
    EXPECT_NEAR (decibels (dc.getSample (0, 2 * audioSecond - 1) / 0.5), -40.0, 0.5);
}

TEST_P (ProcessorAudio, MixedPhaseDelaysByTheReportedLatency)
{
    auto minimum = make();
    auto mixed = make ({ { P::phase, 1.0 } });
    EXPECT_EQ (mixed->getLatencySamples(), audioLatency);
    for (double hz : { 50.0, 1000.0 })
    {
        const auto in = sineBuffer (channels(), 3 * audioSecond, hz);
        const auto a = run (*minimum, in), b = run (*mixed, in);
        const BufferTone ya = measureBufferTone (a, 0, hz, 2 * audioSecond, audioSecond),
                         yb = measureBufferTone (b, 0, hz, 2 * audioSecond, audioSecond);
        const BufferTone x = measureBufferTone (in, 0, hz, 2 * audioSecond, audioSecond);
        // At 50 Hz the delay is 8.53 cycles and at 1 kHz 170.67, hence the wrapping by
        // std::remainder below. Level is compared with the default processor, but phase with the
        // input, since the mixed output may add nothing beyond the pure delay.
        const double delayPhase = -2.0 * M_PI * hz * audioLatency / audioFs;
        EXPECT_NEAR (decibels (yb.amplitude / ya.amplitude), 0.0, 0.05) << hz;
        EXPECT_NEAR (std::remainder (yb.phase - x.phase - delayPhase, 2.0 * M_PI), 0.0, 0.05) << hz;
    }
}

TEST_P (ProcessorAudio, FixedLatencyIsTheNormalOutputDelayedExactly)
{
    auto normal = make(), delayed = make ({ { P::fixedLatency, 1.0 } });
    EXPECT_EQ (delayed->getLatencySamples(), audioLatency);
    const auto in = noiseBuffer (channels(), 3 * audioLatency, 5);
    expectIdentical (run (*delayed, in), run (*normal, in), audioLatency);
}

TEST_P (ProcessorAudio, BypassPassesTheInputBitExactlyAfterItsFade)
{
    struct Case
    {
        const char* name;
        // The list's backing array lives as long as `cases`, through the aggregate initialisation.
        // A Case copied somewhere longer-lived would hold a dangling list.
        std::initializer_list<std::pair<int, double>> values;
        bool host;
        int delay;
    };
    const Case cases[] = {
        { "bypass parameter", { { P::bypass, 1.0 } }, false, 0 },
        { "host bypass", {}, true, 0 },
        { "bypass all", { { P::bypassAll, 1.0 } }, false, 0 },
        { "bypass, mixed phase", { { P::bypass, 1.0 }, { P::phase, 1.0 } }, false, audioLatency },
        { "bypass, fixed latency, every stage",
          { { P::bypass, 1.0 }, { P::fixedLatency, 1.0 }, { P::dynamic, 1.0 }, { P::sub, 1.0 }, { P::even, 1.0 } },
          false,
          audioLatency },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = make (c.values);
        // 1.2 s covers the fade of a bypass switched on while running (length fs + latency).
        run (*p, noiseBuffer (channels(), audioSecond + audioLatency + 1000, 7), { 512 }, c.host);
        // A different seed makes leftovers of the settling noise visible. With latency, the first
        // `delay` output frames still belong to that earlier noise, and expectIdentical skips
        // them.
        const auto in = noiseBuffer (channels(), 2 * audioLatency, 8);
        expectIdentical (run (*p, in, { 512 }, c.host), in, c.delay);
        p->getProductParameter (P::bypassAll).setValue (true, 0.0);
        p->prepareToPlay (audioFs, 4096); // hands the change over (and clears the shared flag)
    }
}

TEST_P (ProcessorAudio, OutOfRangeInputSilencesItsSubBlockOnly)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), 1.0e5f, -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        const std::initializer_list<std::pair<int, double>> stages = { { P::dynamic, 1.0 },
                                                                       { P::sub, 1.0 },
                                                                       { P::odd, 1.0 } };
        auto hit = make (stages), reference = make (stages);
        auto in = noiseBuffer (channels(), 4 * audioLatency, 9);
        auto zeroed = in;
        // 1088 = 34 * 32, the start of a 32-frame sub-block; the bad sample sits at frame 19
        // inside it.
        const int first = 1024 + 64; // sub-block 34 of the first host block of 4096
        in.setSample (0, first + 19, bad);
        // All channels are cleared although only channel 0 gets the bad value: the whole sub-block
        // is expected to fall silent. Comparing the full length then shows that no later filter
        // state was disturbed.
        for (int c = 0; c < channels(); ++c)
            zeroed.clear (c, first, 32);
        const auto a = run (*hit, in, { 4096 }), b = run (*reference, zeroed, { 4096 });
        expectIdentical (a, b);
        for (int t = 0; t < a.getNumSamples(); ++t)
            ASSERT_TRUE (std::isfinite (a.getSample (0, t)));
    }
}

TEST_P (ProcessorAudio, HostBlockSizeNeverChangesTheOutput)
{
    const std::initializer_list<std::pair<int, double>> values = {
        { P::phase, 1.0 }, { P::dynamic, 1.0 }, { P::sub, 1.0 }, { P::even, 1.0 }, { P::odd, 1.0 }
    };
    const auto in = noiseBuffer (channels(), 3 * audioLatency + 777, 13);
    auto referenceProcessor = make (values);
    const auto reference = run (*referenceProcessor, in, { 4096 });
    // 31 and 33 straddle the 32-frame sub-block, and the mixed pattern keeps shifting the block
    // edges. The signal's 25353 frames are no multiple of 32 either, so every run ends inside a
    // sub-block.
    const std::vector<std::vector<int>> patterns = { { 1 },   { 7 },   { 32 },
                                                     { 100 }, { 512 }, { 3, 64, 1000, 31, 33, 2048, 1 } };
    for (const auto& sizes : patterns)
    {
        SCOPED_TRACE (sizes.size() == 1 ? sizes[0] : -1);
        auto p = make (values);
        expectIdentical (run (*p, in, sizes), reference);
    }
}

TEST_P (ProcessorAudio, SubOctaveDoublesWithTheEnergyFactor)
{
    // Feeds 30 Hz and measures an octave lower. Both tones complete whole cycles in the one-second
    // window, so the 30 Hz part does not leak into the 15 Hz reading.
    auto subAt = [&] (double factorIndex) {
        auto p = make ({ { P::sub, 1.0 }, { P::filterEnergyFactor, factorIndex } });
        return measureBufferTone (run (*p, sineBuffer (channels(), 3 * audioSecond, 30.0)), 0, 15.0, 2 * audioSecond,
                                  audioSecond)
            .amplitude;
    };
    const double at100 = subAt (3.0), at200 = subAt (6.0);
    // Guards the ratio below, which would mean nothing if the stage produced next to no output.
    EXPECT_GT (at100, 1e-3);
    EXPECT_NEAR (at200 / at100, 2.0, 0.04);
}

TEST_P (ProcessorAudioThreading, AudioThreadNeverAllocatesWhileTheEditorPollsItsItems)
{
    auto p = make ({ { P::phase, 1.0 }, { P::dynamic, 1.0 }, { P::sub, 1.0 }, { P::analyserIn, 1.0 } }, 512);
    const int n = p->getNumDataItems();
    constexpr int blocksNeeded = 100, framesNeeded = 100;
    std::atomic<bool> running { true };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        Signal block = noiseBuffer (channels(), 512, 17);
        juce::MidiBuffer midi;
        // As a host's audio callback: the callback lock is held around every block, so the
        // editor's requests are mostly answered here, between sub-blocks.
        auto processOne = [&] {
            const juce::ScopedLock sl (p->getCallbackLock());
            p->processBlock (block, midi);
        };
        for (int i = 0; i < 20; ++i) // first blocks: allowed to settle
            processOne();
        // Created after the settling blocks so that their allocations stay out of the count, and
        // read below before it goes out of scope.
        gravlow::test::ScopedAllocationCounter counter;
        while (running.load())
        {
            processOne();
            blocks.fetch_add (1);
            // The pause is outside the callback lock, which gives the editor thread a chance to
            // take it.
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        allocations = counter.getCount();
    });

    // The editor's frame every 10 ms: ask for every item, collect the answers; it goes on until
    // the audio thread has played its blocks while the editor polled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    int frames = 0, answered = 0;
    for (; frames < framesNeeded || blocks.load() < blocksNeeded; ++frames)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the audio thread played only " << blocks.load() << " of " << blocksNeeded
                          << " blocks in two minutes";
            // Leaves by break, not by a fatal assertion: returning here would destroy a joinable
            // std::thread and terminate the program.
            break;
        }
        for (int i = 0; i < n; ++i)
            p->requestItem (i);
        p->pollRemoteData();
        for (int i = 0; i < n; ++i)
            answered += p->hasItemValue (i) ? 1 : 0;
        // Cleared after counting, so that an answer is not counted again in the next frame.
        p->clearAllItemValueFlags();
        // Parameter changes the audio thread hands over itself.
        p->getProductParameter (P::bypassAll).setValue (true, (frames / 10) % 2);
        // The switches flip every 10 and every 7 frames, so they drift apart and all four
        // combinations occur: frames 0, 7, 10 and 14 give off/off, off/on, on/on and on/off.
        p->getProductParameter (P::dynamic).setValue (true, (frames / 7) % 2);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // The thread uses p and the locals by reference, so it must be stopped and joined before they
    // go. The join also makes the final allocation count available.
    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), blocksNeeded);
    EXPECT_GE (answered, framesNeeded) << "of " << frames << " frames of " << n << " items";
    EXPECT_EQ (allocations.load(), 0u);
}
