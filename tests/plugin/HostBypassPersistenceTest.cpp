// The host's bypass switch through a saved and restored session, as a plug-in validator checks it:
// on, state saved, off, state restored, and the host and the audio find it on again. A VST3 host
// leaves its bypass to the plug-in's state; an LV2 host keeps its lv2:enabled port in its own.

#include "BuiltBundles.h"
#include "PluginHost.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using gravlow::test::hostBlock;
using gravlow::test::hostFormat;
using gravlow::test::hostRate;
using gravlow::test::hostSecond;
using gravlow::test::noise;

/** Sets the host's bypass as a host does and lets one block hand it to the plug-in. */
void switchBypass (juce::AudioPluginInstance& plugin, bool on)
{
    plugin.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
    juce::AudioBuffer<float> silence (2, hostBlock);
    silence.clear();
    gravlow::host::processInBlocks (plugin, silence, { hostBlock });
}

/** True when the plug-in passes its input bit-exactly (bypassed) once the bypass fade of
    fs + 8192 samples is over. */
bool passesTheInput (juce::AudioPluginInstance& plugin)
{
    auto settle = noise (hostSecond + 8192 + 4096, 1);
    gravlow::host::processInBlocks (plugin, settle, { hostBlock });
    const auto input = noise (hostSecond / 4, 2);
    auto audio = input;
    gravlow::host::processInBlocks (plugin, audio, { hostBlock });
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < audio.getNumSamples(); ++t)
            if (audio.getSample (c, t) != input.getSample (c, t))
                return false;
    return true;
}

/** A VST3 host state (JUCE's: the component's state in base64) with the plug-in's state element
    changed by edit; the bytes after the element (the VST3 client's own trailer) stay as they were.
    Empty when the state does not read. */
juce::MemoryBlock withPluginElement (const juce::MemoryBlock& hostState,
                                     const std::function<void (juce::XmlElement&)>& edit)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock chunk;
    if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()) || chunk.getSize() < 9)
        return {};

    // The plug-in's chunk: magic number, 32-bit length, the XML text and a zero byte.
    const auto* bytes = static_cast<const char*> (chunk.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (chunk.getSize() < 9 + length)
        return {};
    auto element = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
    if (element == nullptr)
        return {};
    edit (*element);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*element, edited);
    edited.append (bytes + 9 + length, chunk.getSize() - 9 - length);
    component->deleteAllTextElements();
    component->addTextElement (edited.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

/** The plug-in of a format, loaded and prepared; null (with a failure) when it does not load or
    the host finds no bypass. */
std::unique_ptr<juce::AudioPluginInstance> load (const gravlow::test::HostFormat& format)
{
    juce::String error;
    auto plugin = gravlow::host::loadPlugin (format.name, format.bundle, hostRate, hostBlock, error);
    EXPECT_NE (plugin, nullptr) << format.name << ": " << error;
    if (plugin == nullptr)
        return {};
    EXPECT_NE (plugin->getBypassParameter(), nullptr) << "the host finds no bypass";
    if (plugin->getBypassParameter() == nullptr)
        return {};
    plugin->prepareToPlay (hostRate, hostBlock);
    return plugin;
}

/** The state of an instance whose host bypass is on. */
juce::MemoryBlock bypassedState (juce::AudioPluginInstance& plugin)
{
    switchBypass (plugin, true);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

class HostBypass : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load() { return ::load (hostFormat (GetParam())); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, HostBypass, ::testing::Values (0, 1),
                          [] (const auto& info) { return std::string (hostFormat (info.param).name); });

TEST_P (HostBypass, TheRestoredStateBringsBackTheHostsBypass)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    const auto state = bypassedState (*plugin);
    ASSERT_GT (state.getSize(), 0u);

    // The validator's order: off after the save, then the saved state back.
    switchBypass (*plugin, false);
    ASSERT_FLOAT_EQ (bypass->getValue(), 0.0f);
    ASSERT_FALSE (passesTheInput (*plugin)) << "the plug-in should filter with its bypass off";
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f) << "what the host reads";
    EXPECT_TRUE (passesTheInput (*plugin)) << "what the plug-in does";
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f) << "the plug-in's blocks keep it";

    // A session opened again: a fresh instance from the same state.
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (reopened->getBypassParameter()->getValue(), 1.0f);
    EXPECT_TRUE (passesTheInput (*reopened));

    // And the way back: a state saved with bypass off turns it off.
    switchBypass (*reopened, false);
    juce::MemoryBlock active;
    reopened->getStateInformation (active);
    switchBypass (*reopened, true);
    reopened->setStateInformation (active.getData(), (int) active.getSize());
    EXPECT_FLOAT_EQ (reopened->getBypassParameter()->getValue(), 0.0f);
    EXPECT_FALSE (passesTheInput (*reopened));

    plugin->releaseResources();
    reopened->releaseResources();
}

// (An LV2 session keeps the host's switch in the host's part of the state, as it always did.)
TEST (HostBypassVst3, AStateWrittenBeforeTheSwitchWasKeptRestoresItOff)
{
    auto plugin = load (hostFormat (0));
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();

    // The same session as an earlier build wrote it: the plug-in's element without the switch.
    const auto state = bypassedState (*plugin);
    bool hadSwitch = false;
    const auto earlier = withPluginElement (state, [&] (juce::XmlElement& element) {
        hadSwitch = element.getIntAttribute ("_HostBypass_") == 1;
        element.removeAttribute ("_HostBypass_");
        element.setAttribute ("mix", "40.0");
    });
    ASSERT_GT (earlier.getSize(), 0u) << "the host's state does not read";
    ASSERT_TRUE (hadSwitch) << "the bypassed state names the switch";

    plugin->setStateInformation (earlier.getData(), (int) earlier.getSize());
    EXPECT_FLOAT_EQ (bypass->getValue(), 0.0f) << "what the host reads";
    EXPECT_FALSE (passesTheInput (*plugin)) << "what the plug-in does";
    juce::AudioProcessorParameter* mix = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Mix")
            mix = p;
    ASSERT_NE (mix, nullptr);
    EXPECT_NEAR (mix->getValue(), 0.4f, 1e-4) << "the rest of the earlier state is restored";
    plugin->releaseResources();
}
