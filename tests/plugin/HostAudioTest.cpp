// What the built plug-in does to audio when a real host (JUCE's own VST3 and LV2 hosting) loads
// it: exact silence, the default high-pass, bypass, input that is not a number, host block sizes.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

struct HostFormat
{
    const char* name;
    juce::File bundle;
};

HostFormat hostFormat (int i)
{
    return i == 0 ? HostFormat { "VST3", juce::File (GRAVLOW_VST3_BUNDLE) }
                  : HostFormat { "LV2", juce::File (GRAVLOW_LV2_SO).getParentDirectory() };
}

class HostAudio : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (int maxBlock = 4096)
    {
        const auto f = hostFormat (GetParam());
        juce::String error;
        auto plugin = gravlow::host::loadPlugin (f.name, f.bundle, rate, maxBlock, error);
        EXPECT_NE (plugin, nullptr) << f.name << ": " << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, maxBlock);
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

juce::AudioBuffer<float> noise (int frames, unsigned seed)
{
    juce::AudioBuffer<float> b (2, frames);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < frames; ++t)
            b.setSample (c, t, d (rng));
    return b;
}

double toneAmplitude (const juce::AudioBuffer<float>& x, int channel, double hz, int start, int length)
{
    double s = 0.0, c = 0.0;
    for (int t = start; t < start + length; ++t)
    {
        const double w = 2.0 * M_PI * hz * t / rate;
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
    juce::AudioBuffer<float> audio (2, second);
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
    juce::AudioBuffer<float> audio (2, 3 * second), input (2, 3 * second);
    for (int t = 0; t < audio.getNumSamples(); ++t)
    {
        const double v = 0.2 + 0.25 * std::sin (2.0 * M_PI * 1000.0 * t / rate) + 0.25 * std::sin (2.0 * M_PI * 5.0 * t / rate);
        for (int c = 0; c < 2; ++c)
        {
            audio.setSample (c, t, (float) v);
            input.setSample (c, t, (float) v);
        }
    }
    gravlow::host::processInBlocks (*plugin, audio, { 512 });

    double mean = 0.0;
    for (int t = 2 * second; t < 3 * second; ++t)
        mean += audio.getSample (0, t) / second;
    EXPECT_LT (std::abs (mean), 1e-5);
    const double tone = toneAmplitude (audio, 0, 1000.0, 2 * second, second) / toneAmplitude (input, 0, 1000.0, 2 * second, second);
    const double rumble = toneAmplitude (audio, 0, 5.0, 2 * second, second) / toneAmplitude (input, 0, 5.0, 2 * second, second);
    EXPECT_NEAR (20.0 * std::log10 (tone), 0.0, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (rumble), -24.1, 1.0);
    plugin->releaseResources();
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
    auto settle = noise (second + 8192 + 4096, 1);
    gravlow::host::processInBlocks (*plugin, settle, { 512 });
    const auto input = noise (second / 2, 2);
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
    auto a = noise (2 * second, 3), b = a;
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
    const auto input = noise (second, 4);
    juce::AudioBuffer<float> reference;
    for (const std::vector<int>& sizes : std::vector<std::vector<int>> { { 4096 }, { 1 }, { 7 }, { 32 }, { 100 }, { 512 }, { 5, 64, 1000, 33 } })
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
/** Sets a parameter as a host does, lets one block dispatch it and gives the design thread time
    to make the new filter (the host plays in real time, so designs are asynchronous). */
void setAndWaitForTheDesign (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& p, float normalised)
{
    p.setValueNotifyingHost (normalised);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    gravlow::host::processInBlocks (plugin, block, { 512 });
    juce::Thread::sleep (1500);
}

juce::AudioBuffer<float> sine (int frames, double hz, double amplitude)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < frames; ++t)
            b.setSample (c, t, (float) (amplitude * std::sin (2.0 * M_PI * hz * t / rate)));
    return b;
}

/** The complex amplitude of a tone over [start, start + length). */
std::complex<double> tonePhasor (const juce::AudioBuffer<float>& x, int channel, double hz, int start, int length)
{
    std::complex<double> sum;
    for (int t = start; t < start + length; ++t)
        sum += (double) x.getSample (channel, t) * std::polar (1.0, -2.0 * M_PI * hz * (t - start) / rate);
    return 2.0 * sum / (double) length;
}
} // namespace

TEST_P (HostAudio, MixAtZeroPassesTheInput)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* mix = parameter (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);
    setAndWaitForTheDesign (*plugin, *mix, 0.0f);

    auto settle = noise (2 * second, 5);
    gravlow::host::processInBlocks (*plugin, settle, { 512 });
    const auto input = noise (second / 2, 6);
    auto audio = input;
    gravlow::host::processInBlocks (*plugin, audio, { 512 });
    for (int c = 0; c < 2; ++c)
        for (int t = 8192; t < audio.getNumSamples(); ++t) // past the history of the noise before
            ASSERT_NEAR (audio.getSample (c, t), input.getSample (c, t), 1e-5) << t;
    plugin->releaseResources();
}

TEST_P (HostAudio, MixedPhaseDelaysTonesByTheLatencyAndKeepsTheirLevel)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* phase = parameter (*plugin, "Phase");
    ASSERT_NE (phase, nullptr);
    setAndWaitForTheDesign (*plugin, *phase, 1.0f);

    constexpr int latency = 8192; // design size / 8 at 48 kHz
    for (double hz : { 100.0, 1000.0 })
    {
        SCOPED_TRACE (hz);
        const auto input = sine (4 * second, hz, 0.25);
        auto audio = input;
        gravlow::host::processInBlocks (*plugin, audio, { 512 });

        const int start = 3 * second, length = second / 2;
        const auto out = tonePhasor (audio, 0, hz, start, length);
        const auto in = tonePhasor (input, 0, hz, start - latency, length);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (out) / std::abs (in)), 0.0, 0.05);
        // The all-pass cancels the minimum phase to within about 0.05 rad; one sample off would
        // be 0.13 rad at 1 kHz.
        EXPECT_NEAR (std::arg (out / in), 0.0, 0.05) << "delayed by exactly the latency";
    }
    plugin->releaseResources();
}
