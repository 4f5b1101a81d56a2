// The host's bypass switch in the host state: kept by the state, passed over by presets, A/B,
// undo and pasted states, left to the host under LV2.

#include <gtest/gtest.h>

#include "framework/SettingsXml.h"
#include "support/TestProcessor.h"

#include <functional>

using namespace gravlow::test;

namespace
{
// Puts the XML into the binary form that setStateInformation takes. JUCE writes an 8-byte header
// before the text and a null byte after it, and textOf counts on exactly that layout.
juce::MemoryBlock chunkOf (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

// Undoes the framing of copyXmlToBinary: 8 header bytes are skipped and the closing null is
// dropped, so a block of 100 bytes gives 91 bytes of text. The block must hold at least those 9
// framing bytes, or the length turns negative.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

void setHostSwitch (TestProcessor& p, bool on)
{
    // Written straight to the parameter in its normalised range, 1.0 for on and 0.0 for off, the
    // way a host sets it.
    p.getBypassParameter()->setValue (on ? 1.0f : 0.0f);
}

/** What the host and the audio path see of the switch. */
void expectHostSwitch (TestProcessor& p, bool on)
{
    EXPECT_EQ (p.hostBypass.load(), on);
    EXPECT_FLOAT_EQ (p.getBypassParameter()->getValue(), on ? 1.0f : 0.0f);
    // A silent block has to run before lastBypassed is checked, because that value tells what the
    // audio path was last given and not what the parameter holds now.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    {
        // The callback lock is held just around the block, as the JUCE plug-in wrappers do, and is
        // released before the check.
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
    }
    EXPECT_EQ (p.lastBypassed.load(), on);
}

/** A processor made for a given plug-in format. */
std::unique_ptr<TestProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    // The AudioProcessor constructor picks up this type, so it must be set before the instance is
    // made. It is put back to undefined right after, or processors made later on this thread would
    // take the same format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TestProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (48000.0, 64);
    return p;
}
} // namespace

TEST (HostBypassState, TheStateKeepsTheHostsSwitch)
{
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "saved on" : "saved off");
        TestProcessor source;
        source.prepareToPlay (48000.0, 64);
        setHostSwitch (source, on);
        const auto block = stateOf (source);
        // Only a switch that is on may appear as "1". For a switch that is off the check accepts
        // both a missing attribute and another value.
        EXPECT_EQ (textOf (block).contains ("_HostBypass_=\"1\""), on) << textOf (block);
        EXPECT_TRUE (textOf (block).contains ("bypass=\"Off\"")) << "the product's own switch stays off";

        // Restored over the opposite switch, in the same instance and in a fresh one.
        setHostSwitch (source, ! on);
        // The switch holds the opposite value at this point, so a restore that leaves it alone
        // fails the check in both rounds.
        source.setStateInformation (block.getData(), (int) block.getSize());
        expectHostSwitch (source, on);

        TestProcessor fresh;
        fresh.prepareToPlay (48000.0, 64);
        setHostSwitch (fresh, ! on);
        fresh.setStateInformation (block.getData(), (int) block.getSize());
        expectHostSwitch (fresh, on);
        EXPECT_DOUBLE_EQ (fresh.getProductParameter (bypassIndex).getValue(), 0.0);
        EXPECT_FALSE (fresh.stateManager.modified.load()) << "the switch is no preset value";
        EXPECT_TRUE (fresh.stateManager.abEqual.load());
    }
}

TEST (HostBypassState, StatesWithoutTheSwitchRestoreItOffAndRefusedOnesLeaveIt)
{
    // A state as written before the switch was kept: the parameters' texts only.
    juce::XmlElement earlier ("KZRGravlow");
    for (const auto& [key, text] : { std::pair { "gain", "25.0" },
                                     { "mode", "High" },
                                     { "bypass", "Off" },
                                     { "meter", "0" },
                                     { "rate", "100" },
                                     { "depth", "5.00" } })
        earlier.setAttribute (key, text);
    // A foreign root carrying the switch as 1. Tried with the switch off it shows whether the
    // attribute is taken over, and with the switch on whether a refused state resets it.
    juce::XmlElement foreign ("OtherProduct");
    foreign.setAttribute ("_HostBypass_", 1);
    const auto good = chunkOf (earlier);

    // "before" is the switch when the state arrives and "after" what must be left. Only the
    // readable state without the attribute turns an on switch off; the empty, truncated and
    // foreign ones keep what was there.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        bool before, after;
    } cases[] = {
        { "earlier state", good, true, false },
        { "earlier state, switch off", good, false, false },
        { "empty", {}, true, true },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2), true, true },
        { "foreign tag", chunkOf (foreign), false, false },
        { "foreign tag, switch on", chunkOf (foreign), true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProcessor p;
        p.prepareToPlay (48000.0, 64);
        setHostSwitch (p, c.before);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        expectHostSwitch (p, c.after);
        // The gain tells whether the state was applied at all: 25.0 comes from the good block,
        // while 50.0 is the untouched value of a new processor. The blocks are compared by
        // content, so the truncated half counts as refused.
        EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), c.block == good ? 25.0 : 50.0);
    }
}

TEST (HostBypassState, PresetsAbAndUndoNeitherCarryNorChangeTheSwitch)
{
    // Removes settings stored earlier, so the presets and the file checked below come from this
    // test alone.
    juce::File (getMakerFolderPath ("KZR Gravlow.conf")).deleteFile();
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "switch on" : "switch off");
        TestProcessor p;
        p.prepareToPlay (48000.0, 64);
        auto& sm = p.stateManager;
        auto& pm = sm.getParamManager();
        setHostSwitch (p, on);

        // The steps run in this order on one processor and build on each other: undo needs the
        // edits before it, and redo needs the undo. The switch is checked after each one, so a
        // failure names its step.
        const std::pair<const char*, std::function<void()>> steps[] = {
            { "preset chosen", [&] { sm.selectPreset (1); } },
            { "value edited", [&] { p.setParameterWithHistory (gainIndex, 0.9f); } },
            { "B", [&] { sm.switchABState (true); } },
            { "copy B>A", [&] { sm.copyABState (false); } },
            { "A", [&] { sm.switchABState (false); } },
            { "undo", [&] { sm.undo(); } },
            { "redo", [&] { sm.redo(); } },
            { "preset restored", [&] { sm.restorePresetValues(); } },
            { "program chosen", [&] { p.setCurrentProgram (2); } },
            { "user preset saved",
              [&] {
                  // Saving goes to the current index, which is therefore moved past the factory
                  // presets first.
                  pm.currentIndex = testFactoryCount;
                  // ASSERT_TRUE returns from this lambda only, so the loop still goes on to check
                  // the switch after a failed save.
                  ASSERT_TRUE (sm.saveUserPreset());
              } },
        };
        for (const auto& [name, step] : steps)
        {
            SCOPED_TRACE (name);
            step();
            expectHostSwitch (p, on);
        }
        // Finding "gain=" first shows that values really were written; without it the missing
        // switch could just mean an empty or absent file.
        const auto file = juce::File (getMakerFolderPath (sm.settingsFileName)).loadFileAsString();
        EXPECT_TRUE (file.contains ("gain=")) << file;
        EXPECT_FALSE (file.contains ("HostBypass")) << file;

        // The writer that copying and sharing use leaves it out; a pasted state with it changes nothing.
        juce::XmlElement copied ("KZRGravlow");
        sm.writeCurrentStateXml (copied);
        EXPECT_FALSE (copied.hasAttribute ("_HostBypass_"));
        // The pasted value is the reverse of the present one, so applying it would show in either
        // round.
        copied.setAttribute ("_HostBypass_", on ? 0 : 1);
        sm.applyStateXml (copied);
        expectHostSwitch (p, on);
        juce::File (getMakerFolderPath (sm.settingsFileName)).deleteFile();
    }
}

TEST (HostBypassState, UnderLv2TheHostKeepsItsSwitch)
{
    juce::XmlElement carrying ("KZRGravlow");
    carrying.setAttribute ("gain", "25.0");
    carrying.setAttribute ("_HostBypass_", 1);
    const auto block = chunkOf (carrying);

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "switch on" : "switch off");
        auto lv2 = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
        // The state carries 1, so the round with the switch off catches a restore, and the round
        // with it on catches a reset.
        setHostSwitch (*lv2, on);
        EXPECT_FALSE (textOf (stateOf (*lv2)).contains ("HostBypass"));
        lv2->setStateInformation (block.getData(), (int) block.getSize());
        expectHostSwitch (*lv2, on);
        // The gain must still arrive: under LV2 only the switch is passed over, not the whole
        // state.
        EXPECT_DOUBLE_EQ (lv2->getProductParameter (gainIndex).getValue(), 25.0);
    }

    // The same state restores the switch in a VST3 instance.
    auto vst3 = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The counterpart to the loop: the block is the same, so the difference lies in the format the
    // instance was made for.
    vst3->setStateInformation (block.getData(), (int) block.getSize());
    expectHostSwitch (*vst3, true);
}

namespace
{
/** The test product with its bypass parameter unflagged: the host gets no bypass of its own. */
class NoBypassProcessor : public MorveltLabsAudioProcessor
{
public:
    // makeManager is static, so it can be called here before the base class is constructed.
    NoBypassProcessor() : MorveltLabsAudioProcessor (makeManager(), TestProcessor::stereoBuses(), {}) {}

    void parameterChanged (int) override {}
    void processBlockInternal (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool bypassed) override
    {
        lastBypassed = bypassed;
    }

    bool lastBypassed = false;

private:
    static ParamManager* makeManager()
    {
        auto* pm = makeTestParamManager();
        // Takes the place of the entry that makeTestParamManager set at bypassIndex; the index
        // stays valid, but the parameter is no longer offered as the host's bypass.
        pm->setParameter (bypassIndex, new BooleanParameter ("bypass", "Bypass", "Off|On", 0.0, 0));
        return pm;
    }
};
} // namespace

TEST (HostBypassState, AProductWithoutABypassParameterTakesNoSwitchFromAState)
{
    juce::XmlElement carrying ("KZRGravlow");
    carrying.setAttribute ("_HostBypass_", 1);
    const auto block = chunkOf (carrying);

    NoBypassProcessor p;
    // The rest of the test means something only if there is no such parameter, so it stops here
    // otherwise.
    ASSERT_EQ (p.getBypassParameter(), nullptr);
    p.prepareToPlay (48000.0, 64);
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
    }
    EXPECT_FALSE (p.lastBypassed) << "the host would have no way to turn it off";
}
