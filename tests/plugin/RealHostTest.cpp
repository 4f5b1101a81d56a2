// The built VST3 and LV2 bundles loaded through JUCE's own plug-in hosting, as a DAW loads them.

#include "PluginHost.h"
#include "PluginMakerFields.h"
#include "framework/UpdateCheck.h"
#include "overlays/SettingsTexts.h"
#include "support/WaitUntil.h"
#include "support/ProductParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
struct Format
{
    const char* name;
    juce::File bundle;
};

std::vector<Format> formats()
{
    return { { "VST3", juce::File (GRAVLOW_VST3_BUNDLE) },
             { "LV2", juce::File (GRAVLOW_LV2_SO).getParentDirectory() } };
}

class RealHost : public ::testing::TestWithParam<int>
{
protected:
    const Format format = formats()[(size_t) GetParam()];

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto plugin = gravlow::host::loadPlugin (format.name, format.bundle, rate, block, error);
        EXPECT_NE (plugin, nullptr) << format.name << ": " << error;
        return plugin;
    }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    /** A tone with rumble and DC, as the demonstration plays it. */
    static juce::AudioBuffer<float> testSignal (int channels, int samples, double rate)
    {
        juce::AudioBuffer<float> audio (channels, samples);
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const double v = 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)
                             + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 * t) + 0.2;
            for (int c = 0; c < channels; ++c)
                audio.setSample (c, i, (float) (c == 0 ? v : -v));
        }
        return audio;
    }
};

using gravlow::test::productParameterNames;
} // namespace

TEST_P (RealHost, FifteenParametersWithNamesAndTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "KZR Gravlow");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // The fifteen product parameters, each once; a format may add one of its own (the VST3
    // program list, the LV2 enable port, which JUCE names after the bypass parameter).
    const auto& all = plugin->getParameters();
    EXPECT_GE (all.size(), 15);
    EXPECT_LE (all.size(), 16);
    for (const char* name : productParameterNames)
    {
        int found = 0;
        for (auto* p : all)
            found += p->getName (100) == name ? 1 : 0;
        const bool lv2EnablePort = juce::String (format.name) == "LV2" && juce::String (name) == "Bypass";
        EXPECT_EQ (found, lv2EnablePort ? (int) all.size() - 14 : 1) << name;
    }
    // JUCE's LV2 hosting shows the texts of enumerated parameters (the manifest's scale points)
    // and numbers for the others.
    if (juce::String (format.name) == "VST3")
    {
        EXPECT_EQ (findParameter (*plugin, "Frequency")->getCurrentValueAsText(), "20.0");
        EXPECT_EQ (findParameter (*plugin, "Slope")->getCurrentValueAsText(), "50.0");
        EXPECT_EQ (findParameter (*plugin, "Frequency")->getLabel(), "Hz");
        EXPECT_EQ (findParameter (*plugin, "Slope")->getLabel(), "%");
    }
    EXPECT_EQ (findParameter (*plugin, "Phase")->getCurrentValueAsText(), "Min. Phase");
    EXPECT_EQ (findParameter (*plugin, "Filtered Energy Factor")->getCurrentValueAsText(), "100");
    EXPECT_EQ (findParameter (*plugin, "Analyzer Smoothing")->getCurrentValueAsText(), "1/12 oct");
    EXPECT_EQ (findParameter (*plugin, "Bypass")->getCurrentValueAsText(), "Off");
}

TEST_P (RealHost, TheMakerComesWithTheSiteAndAddressOfTheSettingsWindow)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Morvelt Labs");

    // The build's own site, as a user's settings window shows it (no override from the tests).
    ::unsetenv (UpdateCheck::makerUrlVariable);
    const auto site = UpdateCheck::getMakerUrl();
    const auto address = SettingsTexts::getSupportAddress();
    ASSERT_TRUE (site.startsWith ("https://")) << site;

    // An LV2 manifest names the maker's mailbox by a mailto: IRI; a VST3 factory by the address.
    const bool vst3 = juce::String (format.name) == "VST3";
    juce::String error;
    const auto maker = vst3 ? gravlow::test::readVst3Maker (format.bundle, error)
                            : gravlow::test::readLv2Maker (format.bundle, gravlow::host::lv2Uri, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (maker.name, "Morvelt Labs");
    EXPECT_EQ (maker.homepage, site);
    EXPECT_EQ (maker.email, vst3 ? address : "mailto:" + address);
}

TEST_P (RealHost, ProgramsAreThePresets)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // LV2 hosts list the presets of the manifest in an order of their own: look them up by name.
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    EXPECT_EQ (names.size(), 39);
    for (const char* name : { "Default", "Witness the Fitness", "Hot Butter", "Inclined Plane",
                              "Sub Harmonic Replacement", "Crime Scene Cleaner (Mixed Phase)", "Weed Out (Mixed Phase)",
                              "DC Killer (Mixed Phase)", "Clear Cut (Mixed Phase)" })
        EXPECT_TRUE (names.contains (name)) << name;
    if (juce::String (format.name) == "VST3")
        EXPECT_EQ (names[1], "Witness the Fitness");

    const int hotButter = names.indexOf ("Hot Butter"); // 40 Hz, 100 %, even harmonics
    ASSERT_GE (hotButter, 0);
    plugin->prepareToPlay (48000.0, 512);
    plugin->setCurrentProgram (hotButter);
    // Hosts hand program and parameter changes over while processing.
    auto audio = testSignal (2, 2048, 48000.0);
    gravlow::host::processInBlocks (*plugin, audio, { 512 });
    EXPECT_EQ (plugin->getCurrentProgram(), hotButter);
    // The host's view of the parameters follows the program (the plug-in tells it from its own
    // message loop, which runs on a thread of its own here).
    ASSERT_TRUE (gravlow::test::waitUntil ([&] { return findParameter (*plugin, "Even")->getValue() > 0.5f; }))
        << "the host never saw the program's values";
    EXPECT_NEAR (findParameter (*plugin, "Frequency")->getValue(), std::log (40.0 / 5.0) / std::log (10.0), 1e-4);
    EXPECT_EQ (findParameter (*plugin, "Even")->getCurrentValueAsText(), "On");
    plugin->releaseResources();
}

TEST_P (RealHost, StateRoundTripBetweenTwoInstances)
{
    auto a = load();
    auto b = load();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    findParameter (*a, "Frequency")->setValueNotifyingHost (0.7f);
    findParameter (*a, "Mix")->setValueNotifyingHost (0.25f);
    findParameter (*a, "Odd")->setValueNotifyingHost (1.0f);
    a->prepareToPlay (48000.0, 512);
    auto audio = testSignal (2, 2048, 48000.0);
    gravlow::host::processInBlocks (*a, audio, { 512 });
    juce::MemoryBlock stateA;
    a->getStateInformation (stateA);
    ASSERT_GT (stateA.getSize(), 0u);

    b->setStateInformation (stateA.getData(), (int) stateA.getSize());
    juce::MemoryBlock stateB;
    b->getStateInformation (stateB);
    EXPECT_EQ (stateA, stateB);
    // A VST3 host reads the values again after a restore. An LV2 host does not ask: the plug-in
    // announces them (patch:Set messages) with its next block.
    if (juce::String (format.name) == "LV2")
    {
        b->prepareToPlay (48000.0, 512);
        auto block = testSignal (2, 512, 48000.0);
        gravlow::host::processInBlocks (*b, block, { 512 });
    }
    for (const char* name : { "Frequency", "Mix", "Odd" }) // the state holds the digits shown
        EXPECT_NEAR (findParameter (*b, name)->getValue(), findParameter (*a, name)->getValue(), 1e-3) << name;
    EXPECT_EQ (findParameter (*b, "Odd")->getCurrentValueAsText(), "On");
}

TEST_P (RealHost, LatencyPerRate)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 44100, 8192 }, { 48000, 8192 }, { 96000, 16384 } };
    for (const auto& c : cases)
    {
        auto plugin = load (c.rate, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.rate, 512);
        EXPECT_EQ (plugin->getLatencySamples(), 0) << c.rate;

        // The change reaches the plug-in while it processes; the host then prepares it again.
        findParameter (*plugin, "Phase")->setValueNotifyingHost (1.0f);
        auto audio = testSignal (2, 2048, c.rate);
        gravlow::host::processInBlocks (*plugin, audio, { 512 });
        plugin->releaseResources();
        plugin->prepareToPlay (c.rate, 512);
        // LV2 reports latency through a port that is written while processing.
        gravlow::host::processInBlocks (*plugin, audio, { 512 });
        EXPECT_EQ (plugin->getLatencySamples(), c.latency) << c.rate;
        if (juce::String (format.name) == "VST3") // LV2 has no tail report
            EXPECT_NEAR (plugin->getTailLengthSeconds(), c.latency / c.rate, 1e-3) << c.rate;
        plugin->releaseResources();
    }
}

TEST_P (RealHost, MonoAndStereoLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    // An LV2 bundle has fixed ports (the default stereo layout); VST3 hosts may choose mono.
    const bool lv2 = juce::String (format.name) == "LV2";
    for (const auto& set : { Set::mono(), Set::stereo() })
    {
        if (lv2 && set == Set::mono())
            continue;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (plugin->setBusesLayout (layout)) << set.getDescription();
        plugin->prepareToPlay (48000.0, 256);
        auto audio = testSignal (set.size(), 48000, 48000.0);
        gravlow::host::processInBlocks (*plugin, audio, { 256 });
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << set.getDescription();

        // Default settings (20 Hz, 12 dB/oct, full cut): over the last half second the DC offset
        // is gone and the 1 kHz tone passes at its level.
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const int start = 24000, count = 24000;
            double sum = 0.0, re = 0.0, im = 0.0;
            for (int i = start; i < start + count; ++i)
            {
                const double x = audio.getSample (c, i);
                const double w = 2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0;
                sum += x;
                re += x * std::cos (w);
                im += x * std::sin (w);
            }
            EXPECT_LT (std::abs (sum / count), 1e-3) << set.getDescription() << " channel " << c;
            EXPECT_NEAR (2.0 * std::sqrt (re * re + im * im) / count, 0.25, 0.01)
                << set.getDescription() << " channel " << c;
        }
        plugin->releaseResources();
    }

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (Set::mono());
    monoToStereo.outputBuses.add (Set::stereo());
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (monoToStereo));
}

TEST_P (RealHost, BlockSizesFromOneTo4096GiveTheSameOutput)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int samples = (int) rate; // one second
        juce::AudioBuffer<float> reference;
        bool first = true;
        for (const auto& sizes : { std::vector<int> { 512 }, std::vector<int> { 1 }, std::vector<int> { 4096 },
                                   std::vector<int> { 1, 7, 32, 33, 100, 4096, 511, 2, 1024 } })
        {
            auto plugin = load (rate, 4096);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, 4096);
            auto audio = testSignal (2, samples, rate);
            gravlow::host::processInBlocks (*plugin, audio, sizes);
            plugin->releaseResources();

            if (first)
            {
                reference = audio;
                first = false;
                continue;
            }
            double worst = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < samples; ++i)
                    worst = std::max (worst, (double) std::abs (audio.getSample (c, i) - reference.getSample (c, i)));
            EXPECT_LT (worst, 1e-6) << "block sizes starting " << sizes.front();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, RealHost, ::testing::Values (0, 1),
                          [] (const auto& info) { return std::string (formats()[(size_t) info.param].name); });
