// What the built plug-in does to audio when a real host (JUCE's own VST3 and LV2 hosting) loads
// it: exact silence, the default high-pass, bypass, input that is not a number, host block sizes.

#include "BuiltBundles.h"
#include "PluginHost.h"
#include "support/TestSignals.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>

namespace
{
using gravlow::test::hostFormat;
using gravlow::test::hostRate;
using gravlow::test::hostSecond;
using gravlow::test::noise;

class HostAudio : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (int maxBlock = 4096)
    {
        const auto f = hostFormat (GetParam());
        juce::String error;
        auto plugin = gravlow::host::loadPlugin (f.name, f.bundle, hostRate, maxBlock, error);
        EXPECT_NE (plugin, nullptr) << f.name << ": " << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (hostRate, maxBlock);
        return plugin;
    }

    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }
};

double toneAmplitude (const juce::AudioBuffer<float>& x, int channel, double hz, int start, int length)
{
    double s = 0.0, c = 0.0;
    for (int t = start; t < start + length; ++t)
    {
        const double w = 2.0 * M_PI * hz * t / hostRate;
        s += x.getSample (channel, t) * std::sin (w);
        c += x.getSample (channel, t) * std::cos (w);
    }
    return 2.0 * std::hypot (s, c) / length;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, HostAudio, ::testing::Values (0, 1),
                          [] (const auto& info) { return std::string (hostFormat (info.param).name); });

TEST_P (HostAudio, SilenceStaysExactlySilent)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    juce::AudioBuffer<float> audio (2, hostSecond);
    audio.clear();
    gravlow::host::processInBlocks (*plugin, audio, { 512 });
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < audio.getNumSamples(); ++t)
            ASSERT_EQ (audio.getSample (c, t), 0.0f) << t;
    plugin->releaseResources();
}

TEST_P (HostAudio, DefaultsRemoveDcAndRumbleAndKeepTheTone)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    juce::AudioBuffer<float> audio (2, 3 * hostSecond), input (2, 3 * hostSecond);
    for (int t = 0; t < audio.getNumSamples(); ++t)
    {
        const double v = 0.2 + 0.25 * std::sin (2.0 * M_PI * 1000.0 * t / hostRate)
                         + 0.25 * std::sin (2.0 * M_PI * 5.0 * t / hostRate);
        for (int c = 0; c < 2; ++c)
        {
            audio.setSample (c, t, (float) v);
            input.setSample (c, t, (float) v);
        }
    }
    gravlow::host::processInBlocks (*plugin, audio, { 512 });

    double mean = 0.0;
    for (int t = 2 * hostSecond; t < 3 * hostSecond; ++t)
        mean += audio.getSample (0, t) / hostSecond;
    // clang-format off
    EXPECT_LT (std::abs (mean), 1e-5);
    const double tone = toneAmplitude (audio, 0, 1000.0, 2 * hostSecond, hostSecond) / toneAmplitude (input, 0, 1000.0, 2 * hostSecond, hostSecond);
    const double rumble = toneAmplitude (audio, 0, 5.0, 2 * hostSecond, hostSecond) / toneAmplitude (input, 0, 5.0, 2 * hostSecond, hostSecond);
    EXPECT_NEAR (20.0 * std::log10 (tone), 0.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (rumble), -24.1, 1.0);
    plugin->releaseResources();
    // clang-format on
}

TEST_P (HostAudio, BypassPassesTheInputBitExactlyOnceFaded)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    if (bypass == nullptr)
        bypass = parameter (*plugin, "Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    // The change reaches the engine within a few hundred samples; the fade lasts fs + 8192.
    auto settle = noise (hostSecond + 8192 + 4096, 1);
    gravlow::host::processInBlocks (*plugin, settle, { 512 });
    const auto input = noise (hostSecond / 2, 2);
    auto audio = input;
    gravlow::host::processInBlocks (*plugin, audio, { 512 });
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < audio.getNumSamples(); ++t)
            ASSERT_EQ (audio.getSample (c, t), input.getSample (c, t)) << t;
    plugin->releaseResources();
}

TEST_P (HostAudio, NotANumberSilencesOneSubBlockAndNothingElse)
{
    auto hit = load(), reference = load();
    ASSERT_NE (hit, nullptr);
    ASSERT_NE (reference, nullptr);
    auto a = noise (2 * hostSecond, 3), b = a;
    a.setSample (1, 4096 + 100, std::numeric_limits<float>::quiet_NaN());
    for (int c = 0; c < 2; ++c)
        b.clear (c, 4096 + 96, 32);
    gravlow::host::processInBlocks (*hit, a, { 512 });
    gravlow::host::processInBlocks (*reference, b, { 512 });
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < a.getNumSamples(); ++t)
            ASSERT_EQ (a.getSample (c, t), b.getSample (c, t)) << t;
    hit->releaseResources();
    reference->releaseResources();
}

TEST_P (HostAudio, HostBlockSizesGiveIdenticalOutput)
{
    const auto input = noise (hostSecond, 4);
    juce::AudioBuffer<float> reference;
    for (const std::vector<int>& sizes :
         std::vector<std::vector<int>> { { 4096 }, { 1 }, { 7 }, { 32 }, { 100 }, { 512 }, { 5, 64, 1000, 33 } })
    {
        SCOPED_TRACE (sizes[0]);
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        auto audio = input;
        gravlow::host::processInBlocks (*plugin, audio, sizes);
        if (reference.getNumSamples() == 0)
            reference = audio;
        else
            for (int c = 0; c < 2; ++c)
                for (int t = 0; t < audio.getNumSamples(); ++t)
                    ASSERT_EQ (audio.getSample (c, t), reference.getSample (c, t)) << t;
        plugin->releaseResources();
    }
}

namespace
{
/** Sets a parameter as a host does and lets one block hand it to the plug-in. */
void setParameter (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& p, float normalised)
{
    p.setValueNotifyingHost (normalised);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    gravlow::host::processInBlocks (plugin, block, { 512 });
}

/** Calls played() (which plays audio through the plug-in and looks at it) until it returns true,
    running the host's message loop in between as a host does (a VST3 plug-in reports a new latency
    from it). The host plays in real time, so a parameter's new filter is designed on the plug-in's
    own thread and comes into use some time later. False after a generous deadline. */
bool playUntil (const std::function<bool()>& played)
{
    return gravlow::test::waitUntil (played, gravlow::test::generousTimeoutMs, [] { gravlow::test::pumpMessages (5); });
}

juce::AudioBuffer<float> sine (int frames, double hz, double amplitude)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < frames; ++t)
            b.setSample (c, t, (float) (amplitude * std::sin (2.0 * M_PI * hz * t / hostRate)));
    return b;
}

/** The complex amplitude of a tone over [start, start + length). */
std::complex<double> tonePhasor (const juce::AudioBuffer<float>& x, int channel, double hz, int start, int length)
{
    std::complex<double> sum;
    for (int t = start; t < start + length; ++t)
        sum += (double) x.getSample (channel, t) * std::polar (1.0, -2.0 * M_PI * hz * (t - start) / hostRate);
    return 2.0 * sum / (double) length;
}

/** The largest difference between two buffers from sample `from` on. */
double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    double largest = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int t = from; t < a.getNumSamples(); ++t)
            largest = std::max (largest, (double) std::abs (a.getSample (c, t) - b.getSample (c, t)));
    return largest;
}
} // namespace

TEST_P (HostAudio, MixAtZeroPassesTheInput)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* mix = parameter (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);
    setParameter (*plugin, *mix, 0.0f);

    const auto input = noise (hostSecond / 2, 6);
    auto audio = input;
    // Past the first 8192 samples the filter no longer holds any of the audio played before.
    const auto passesTheInput = [&] {
        audio = input;
        gravlow::host::processInBlocks (*plugin, audio, { 512 });
        return largestDifference (audio, input, 8192) <= 1e-5;
    };
    ASSERT_TRUE (playUntil (passesTheInput))
        << "the output still differs from the input by " << largestDifference (audio, input, 8192);
    for (int c = 0; c < 2; ++c)
        for (int t = 8192; t < audio.getNumSamples(); ++t)
            ASSERT_NEAR (audio.getSample (c, t), input.getSample (c, t), 1e-5) << t;
    plugin->releaseResources();
}

TEST_P (HostAudio, MixedPhaseDelaysTonesByTheLatencyAndKeepsTheirLevel)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* phase = parameter (*plugin, "Phase");
    ASSERT_NE (phase, nullptr);
    setParameter (*plugin, *phase, 1.0f);

    // What the host learns, through the format's own latency report.
    juce::AudioBuffer<float> silence (2, 512);
    ASSERT_TRUE (playUntil ([&] {
        silence.clear();
        gravlow::host::processInBlocks (*plugin, silence, { 512 });
        return plugin->getLatencySamples() > 0;
    })) << "mixed phase reports no latency";
    const int latency = plugin->getLatencySamples();

    // Output over [3 s, 3.5 s) against the input `latency` samples earlier.
    const auto delayedTone = [&] (double hz) {
        const auto input = sine (4 * hostSecond, hz, 0.25);
        auto audio = input;
        gravlow::host::processInBlocks (*plugin, audio, { 512 });
        const int start = 3 * hostSecond, length = hostSecond / 2;
        return tonePhasor (audio, 0, hz, start, length) / tonePhasor (input, 0, hz, start - latency, length);
    };
    // The all-pass cancels the minimum phase to within about 0.05 rad; one sample off would be
    // 0.13 rad at 1 kHz.
    const auto delayedByTheLatency = [] (std::complex<double> ratio) {
        return std::abs (20.0 * std::log10 (std::abs (ratio))) <= 0.05 && std::abs (std::arg (ratio)) <= 0.05;
    };
    ASSERT_TRUE (playUntil ([&] { return delayedByTheLatency (delayedTone (1000.0)); }))
        << "a 1 kHz tone never came out delayed by the reported " << latency << " samples";

    for (double hz : { 100.0, 1000.0 })
    {
        SCOPED_TRACE (hz);
        const auto ratio = delayedTone (hz);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (ratio)), 0.0, 0.05);
        EXPECT_NEAR (std::arg (ratio), 0.0, 0.05) << "delayed by exactly the latency";
    }
    plugin->releaseResources();
}
