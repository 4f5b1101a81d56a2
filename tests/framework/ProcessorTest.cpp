/*
 * Tests the plug-in processor from the host's side: a TestProcessor is built, driven through the
 * JUCE calls a host makes, and checked through its counters, flags and stored values. Two paths
 * recur. A changed parameter is marked for a reader (dsp, editor or host) and the mark is cleared
 * once the change is handed over, either by dispatchParameterChanges or by the rotation inside
 * processBlock. State travels through the binary chunk, the settings files and the registry of
 * open instances, which the instances in the process share, so several tests reset files or
 * destroy instances in a set order.
 */
#include <gtest/gtest.h>

#include "FakeReaperHost.h"
#include "framework/ProcessorRegistry.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"
#include "support/GlobalSettingIds.h"

#include <random>
#include <thread>

using namespace gravlow::test;

namespace
{
// The offset counts bytes and is not checked, so the block must hold at least offset + 4 bytes.
// The value is put together byte by byte, which makes it independent of the machine's own byte
// order.
uint32_t readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

/** Records what the framework tells the host. */
struct HostListener : juce::AudioProcessorListener
{
    // The index is the host slot, which differs from the product's parameter index once a host
    // order is in use.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    // clang-format off
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }
    // Begin and end share one list so that their order can be checked. An end is stored as -1 -
    // index, which keeps slot 0 distinct: it begins as 0 and ends as -1, where a plain minus sign
    // would give 0 twice.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestures.push_back (-1 - index); }
    // clang-format on

    std::vector<std::pair<int, float>> changes;
    std::vector<int> gestures;
    int displayUpdates = 0;
};

// Sets the dsp mark directly without touching the values, so a test can ask for a full hand-over
// while the parameters stay at their settings.
void markAllForDsp (TestProcessor& p)
{
    for (int i = 0; i < numTestParameters; ++i)
        p.getProductParameter (i).markChanged (Parameter::dsp);
}

// Counts the parameters whose change still waits for a hand-over. Tests compare it before and
// after a dispatch or an audio block to see how far that one got.
int pendingForDsp (TestProcessor& p)
{
    int n = 0;
    for (int i = 0; i < numTestParameters; ++i)
        n += p.getProductParameter (i).hasChanged (Parameter::dsp) ? 1 : 0;
    return n;
}

void runBlock (TestProcessor& p, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new JUCE buffer holds undefined samples, so it is silenced before the product reads it.
    buffer.clear();
    juce::MidiBuffer midi;
    // JUCE's plug-in wrappers hold the callback lock around processBlock, so the tests call it
    // under the same condition.
    const juce::ScopedLock sl (p.getCallbackLock());
    p.processBlock (buffer, midi);
}
} // namespace

//==============================================================================
TEST (Processor, BusesNameAndMidi)
{
    TestProcessor p;
    EXPECT_EQ (p.getName(), "KZR Gravlow");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());

    // clang-format off
    struct Case { juce::AudioChannelSet in, out; bool supported; };
    // clang-format on
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };
    // Input and output must match and be mono or stereo. The 5.1 case matches on both sides and is
    // still refused, so equal layouts alone are not enough.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " > " << c.out.getDescription();
    }
}

TEST (Processor, StateChunkIsBinaryXmlOfTheStateElement)
{
    TestProcessor p;
    // 0.25 is the normalised position; on the gain's scale of 0 to 100 it is stored as 25.0, the
    // text looked for further down.
    p.setParameterWithHistory (gainIndex, 0.25f);
    const auto block = stateOf (p);

    // The smallest chunk is 9 bytes: a 4-byte magic number, a 4-byte length and the closing zero.
    // The reads below rely on this, hence an ASSERT that leaves the test.
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (readLittleEndian (block, 0), 0x21324356u);
    // The length field counts the XML text alone, without the 8 header bytes and the final zero
    // byte.
    EXPECT_EQ (readLittleEndian (block, 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_TRUE (text.contains ("<KZRGravlow ")) << text;
    EXPECT_TRUE (text.contains ("gain=\"25.0\"")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    // Round trip into a fresh instance.
    TestProcessor q;
    q.setStateInformation (block.getData(), (int) block.getSize());
    // A new instance starts with gain at 50.0, so 25.0 can only have come from the chunk.
    EXPECT_DOUBLE_EQ (q.getProductParameter (gainIndex).getValue(), 25.0);
    auto& pm = q.stateManager.getParamManager();
    EXPECT_EQ (pm.currentIndex, 0);
    EXPECT_TRUE (pm.abCoupled);
    // With A and B coupled, the restored values land in B as well as in the live state, so a later
    // switch to B would find 25.0 too.
    EXPECT_DOUBLE_EQ (pm.stateB.values[gainIndex], 25.0);
    EXPECT_NE (q.stateManager.changeFlags.load() & StateManager::stateRestored, 0);
}

// Whatever is wrong with the chunk, the result must be the same: slot 0 with its default values, A
// active and B coupled to it. Nothing may be half restored or left over from before the call.
TEST (Processor, BadStateChunksRestoreTheDefaultPreset)
{
    TestProcessor source;
    const auto good = stateOf (source);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "8 bytes", juce::MemoryBlock (good.getData(), 8) });
    auto wrongMagic = good;
    // The magic number is stored low byte first, so this changes 0x56 to 0x03 and leaves the rest
    // of the chunk valid.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;
    cases.push_back ({ "wrong magic", wrongMagic });
    auto zeroLength = good;
    // The second 32-bit word is the length field; the text behind it stays intact.
    static_cast<uint32_t*> (zeroLength.getData())[1] = 0;
    cases.push_back ({ "zero length", zeroLength });
    {
        juce::XmlElement foreign ("OtherProduct");
        foreign.setAttribute ("gain", "10.0");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (foreign, block);
        cases.push_back ({ "foreign tag", block });
    }
    // The length field still announces the whole text, while only half of the chunk is handed
    // over.
    cases.push_back ({ "truncated xml", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    {
        // Whole XML of other values, under a length beyond the bytes handed over.
        TestProcessor other;
        // Gain 25.0 makes a wrong success visible: if the length were quietly cut to fit, the XML
        // would parse and the check for 50.0 below would fail.
        other.setParameterWithHistory (gainIndex, 0.25f);
        auto longer = stateOf (other);
        // Behind the 8-byte header lie size - 8 bytes, the closing zero included. One more is the
        // smallest length that reaches past the end.
        static_cast<uint32_t*> (longer.getData())[1] = (uint32_t) longer.getSize() - 8 + 1;
        cases.push_back ({ "length one byte beyond the chunk", longer });
        // This is the largest signed 32-bit number. Adding the 8 header bytes to it in an int
        // would overflow, so a bounds check has to be written without that sum.
        static_cast<uint32_t*> (longer.getData())[1] = 0x7fffffff;
        cases.push_back ({ "length of 2 GB", longer });
    }
    {
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        std::mt19937 random (1234);
        juce::MemoryBlock noise (300);
        for (size_t i = 0; i < noise.getSize(); ++i)
            static_cast<unsigned char*> (noise.getData())[i] = (unsigned char) random();
        cases.push_back ({ "random bytes", noise });
        auto headerThenNoise = noise;
        // The magic number and length now come from a good chunk, so this noise gets past the
        // magic check that stops the case before it.
        std::memcpy (headerThenNoise.getData(), good.getData(), 8);
        cases.push_back ({ "header then random bytes", headerThenNoise });
    }

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        TestProcessor p;
        // The instance is moved away from its defaults first. Preset 2 and the depth change would
        // show through the checks below if a rejected chunk left the state alone instead of
        // restoring slot 0.
        p.stateManager.selectPreset (2);
        p.setParameterWithHistory (depthIndex, 0.9f);
        p.setStateInformation (block.getData(), (int) block.getSize());

        auto& pm = p.stateManager.getParamManager();
        EXPECT_EQ (pm.currentIndex, 0);
        EXPECT_FALSE (pm.bActive);
        EXPECT_TRUE (pm.abCoupled);
        EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), 50.0);
        EXPECT_DOUBLE_EQ (p.getProductParameter (depthIndex).getValue(), 5.0);
        EXPECT_TRUE (pm.presetIndexChanged);
    }
}

// Three versions of the presets compete here: those in the chunk, those in memory and those in the
// file. After a restore the user slots must follow the file, while the live parameter values
// follow the chunk.
TEST (Processor, RestoringAHostStateKeepsTheUserPresetsSavedOnDisk)
{
    // Presets left by an earlier run would change the number that loadUserPresets returns below.
    juce::File (getMakerFolderPath ("KZR Gravlow.conf")).deleteFile();
    TestProcessor p;
    auto& sm = p.stateManager;
    auto& pm = sm.getParamManager();

    // Slot 4 saved, read back as at start-up, then deleted from the file.
    pm.currentIndex = 4;
    pm.presets[4].name = "Gone";
    sm.saveUserPreset();
    // Slot 3 saved in this session (the stored copies know nothing of it).
    pm.currentIndex = 3;
    pm.presets[3].name = "My Saved";
    p.getProductParameter (gainIndex).setValue (true, 12.0);
    sm.saveUserPreset();
    // Two presets are read back, slots 3 and 4. Slot 4 has to exist in the file before its
    // deletion can be tested.
    ASSERT_EQ (pm.loadUserPresets (sm.settingsFileName), 2);
    ASSERT_TRUE (pm.deleteUserPreset (sm.settingsFileName, 4));
    ASSERT_TRUE (pm.presets[4].defined) << "deleting leaves the slot to the editor";
    // An edit of slot 3 that was never saved.
    pm.presets[3].name = "Edited";
    // The file still holds 12.0 for this slot. The value 99.0 exists in memory and also in the
    // chunk's source instance, so seeing it after the restore would mean the file was not
    // consulted.
    pm.presets[3].values[gainIndex] = 99.0;

    const auto block = stateOf (p);
    // Both flags are cleared so that the checks below see what the restore itself sets, not what
    // the saves and the deletion left behind.
    pm.presetListChanged = false;
    pm.presetIndexChanged = false;
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (pm.presets[3].defined);
    EXPECT_EQ (p.getProgramName (3), "My Saved");
    EXPECT_EQ (pm.presets[3].values[gainIndex], 12.0) << "the preset as saved";
    EXPECT_FALSE (pm.presets[4].defined) << "deleted from the file";
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProductParameter (gainIndex).getValue(), 12.0) << "the live state of the block";
    EXPECT_TRUE (pm.presetListChanged);
    EXPECT_TRUE (pm.presetIndexChanged);
    EXPECT_TRUE (sm.abEqual.load()) << "A and B coupled";

    // The saved preset can be selected as a program afterwards, the deleted one cannot.
    p.setCurrentProgram (4);
    // Slot 4 is no longer defined, so the request is ignored and the program stays at 0.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 3);
}

TEST (Processor, ProgramsAreThePresetSlots)
{
    TestProcessor p;
    auto& pm = p.stateManager.getParamManager();
    // Valid program numbers run from 0 to 4. Numbers outside that range are ignored when selecting
    // or renaming and give an empty name when asked for.
    EXPECT_EQ (p.getNumPrograms(), 5);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    p.setCurrentProgram (2);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), 80.0);

    // An undefined user slot selects nothing but still dispatches pending changes.
    p.clearLog();
    // The marks are set before the refused selection, so that finding none afterwards proves the
    // dispatch took place although the program stayed at 2.
    markAllForDsp (p);
    p.setCurrentProgram (4);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (pendingForDsp (p), 0);

    p.setCurrentProgram (-1);
    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 2);

    EXPECT_EQ (p.getProgramName (1), "Factory 1");
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (5), "");
    p.changeProgramName (7, "Nowhere");
    p.changeProgramName (2, "Loud");
    EXPECT_EQ (p.getProgramName (2), "Loud");
    // Renaming slot 7 must not make the list grow; the host relies on a fixed number of programs.
    EXPECT_EQ (pm.presets.size(), 5u);
}

TEST (Processor, FloatBlockReachesTheProductInDoublePrecision)
{
    TestProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 64);
    // Prepared for 64 samples and two channels; both blocks below break one of these promises, the
    // first in channels and the second in length.
    p.prepareToPlay (48000.0, 64);

    // A mono block from the host into the stereo layout: channel 1 is fed zeros.
    juce::AudioBuffer<float> mono (1, 64);
    for (int s = 0; s < 64; ++s)
        mono.setSample (0, s, 0.25f + (float) s / 1024.0f);
    juce::MidiBuffer midi;
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (mono, midi);
    }
    EXPECT_EQ (p.lastChannels.load(), 2);
    EXPECT_EQ (p.lastSamples.load(), 64);
    // The ramp is built from multiples of 1/1024, which float and double both hold exactly, so the
    // recorded input can be compared without tolerance.
    EXPECT_DOUBLE_EQ (p.firstSamples[0], 0.25);
    EXPECT_DOUBLE_EQ (p.firstSamples[1], 0.0);
    // The test product doubles its input, which shows that its double-precision result was copied
    // back into the host's float buffer.
    EXPECT_FLOAT_EQ (mono.getSample (0, 10), 2.0f * (0.25f + 10.0f / 1024.0f));

    // A block larger than prepared is processed in chunks of the prepared size.
    juce::AudioBuffer<float> big (2, 200);
    for (int s = 0; s < 200; ++s)
        big.setSample (1, s, (float) s);
    // Resets the count so that the mono block above is not included.
    p.blocks = 0;
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (big, midi);
    }
    // 200 samples split into 64 + 64 + 64 + 8, so there are four calls and the last one sees 8
    // samples.
    EXPECT_EQ (p.blocks.load(), 4);
    EXPECT_EQ (p.lastSamples.load(), 200 - 3 * 64);
    // Samples 63 and 64 lie on both sides of the first seam, and 199 ends the short last chunk. A
    // chunk written at the wrong offset, or processed twice, would show here.
    for (int s : { 0, 63, 64, 199 })
        EXPECT_FLOAT_EQ (big.getSample (1, s), 2.0f * (float) s) << s;
}

TEST (Processor, HostBypassIsTheBlocksOuterBypass)
{
    TestProcessor p;
    p.prepareToPlay (44100.0, 64);
    auto* bypass = p.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, p.hostParameters[(size_t) bypassIndex]);

    // Bypass is a switch, so a host value between the ends is rounded to one of them: 0.7 becomes
    // 1.0.
    bypass->setValue (0.7f);
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f);
    runBlock (p, 64);
    EXPECT_TRUE (p.lastBypassed.load());

    bypass->setValue (0.0f);
    EXPECT_FLOAT_EQ (bypass->getValue(), 0.0f);
    runBlock (p, 64);
    EXPECT_FALSE (p.lastBypassed.load());

    p.setParameterWithHistory (bypassIndex, 1.0f); // the product's own switch
    // The host's bypass parameter and the product's own switch are the same value, so a change
    // from either side is seen by the other.
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (p.lastBypassed.load());
}

TEST (Processor, HostAdapterAnswers)
{
    TestProcessor p;
    auto* gain = p.hostParameters[(size_t) gainIndex];
    auto* mode = p.hostParameters[(size_t) modeIndex];
    auto* meter = p.hostParameters[(size_t) meterIndex];

    // This is JUCE's default number of steps, which hosts read as a continuous parameter. The
    // stepped one answers 4, one step for each of its four value strings.
    EXPECT_EQ (gain->getNumSteps(), 0x7fffffff);
    EXPECT_FALSE (gain->isDiscrete());
    EXPECT_EQ (mode->getNumSteps(), 4);
    EXPECT_TRUE (mode->isDiscrete());
    EXPECT_TRUE (p.hostParameters[(size_t) bypassIndex]->isBoolean());
    EXPECT_EQ (gain->getName (3), "Gain");
    EXPECT_EQ (gain->getLabel(), "%");
    EXPECT_EQ (gain->getText (0.5f, 2), "50.0");
    EXPECT_EQ (gain->getCurrentValueAsText(), "50.0");
    EXPECT_FLOAT_EQ (gain->getDefaultValue(), 0.5f);
    // Text is read in display units and returned normalised: 25 % gives 0.25.
    EXPECT_FLOAT_EQ (gain->getValueForText ("25"), 0.25f);
    EXPECT_FLOAT_EQ (gain->getValueForText ("loud"), 0.5f) << "unreadable text: the current value";
    EXPECT_EQ (mode->getAllValueStrings(), juce::StringArray ({ "Low", "Mid", "High", "Max" }));
    EXPECT_TRUE (gain->getAllValueStrings().isEmpty());
    EXPECT_TRUE (meter->isMetaParameter());
    EXPECT_FALSE (gain->isMetaParameter());
    EXPECT_TRUE (gain->isAutomatable());

    gain->setValue (0.75f);
    EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), 75.0);
    EXPECT_TRUE (p.getProductParameter (gainIndex).hasChanged (Parameter::dsp));
    EXPECT_TRUE (p.getProductParameter (gainIndex).hasChanged (Parameter::editor));
    // A change that came from the host is marked for dsp and editor but not for the host,
    // otherwise the next refresh would echo it back.
    EXPECT_FALSE (p.getProductParameter (gainIndex).hasChanged (Parameter::host));
    // A NaN is dropped before it reaches the stored value; once stored, it would spread through
    // the calculations that use it.
    gain->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), 75.0);
    EXPECT_FALSE (p.stateManager.history.canUndo()) << "host automation makes no undo entry";
}

TEST (Processor, HostOrderMapsSlotsToParameters)
{
    // The list gives the parameter shown in each host slot. Here slot k shows parameter 5 - k, so
    // looking up the slot of a parameter is the inverse mapping.
    TestProcessor p ({ 5, 4, 3, 2, 1, 0 });
    EXPECT_TRUE (p.stateManager.hostOrderUsed);
    for (int k = 0; k < numTestParameters; ++k)
    {
        EXPECT_EQ (p.hostParameters[(size_t) k]->getParameterIndex(), 5 - k);
        EXPECT_EQ (p.getHostSlot (5 - k), k);
    }
    // The bypass is parameter 2 and therefore sits in slot 5 - 2 = 3.
    EXPECT_EQ (p.getBypassParameter(), p.hostParameters[3]);

    HostListener listener;
    p.addListener (&listener);
    p.setParameterWithHistory (gainIndex, 0.4f);
    p.beginParameterGesture (depthIndex);
    p.endParameterGesture (depthIndex);
    // The listener is declared after the processor and so is destroyed first. It has to be removed
    // before that, and before an ASSERT can end the test early.
    p.removeListener (&listener);
    ASSERT_EQ (listener.changes.size(), 1u);
    // Gain is parameter 0 and is reported to the host as slot 5. Depth is parameter 5, so its
    // gesture arrives as slot 0: 0 for the begin and -1 for the end.
    EXPECT_EQ (listener.changes[0].first, 5);
    EXPECT_FLOAT_EQ (listener.changes[0].second, 0.4f);
    EXPECT_EQ (listener.gestures, (std::vector<int> { 0, -1 }));
}

TEST (Processor, EditorChangesReachTheHostAndTheRefreshSendsTheRest)
{
    TestProcessor p;
    HostListener listener;
    p.addListener (&listener);

    p.setParameterWithHistory (depthIndex, 0.3f);
    // An editor change tells the host at once and leaves no host mark, so the refresh has nothing
    // to repeat for it.
    EXPECT_FALSE (p.getProductParameter (depthIndex).hasChanged (Parameter::host));

    p.stateManager.selectPreset (1); // changes values behind the host's back
    listener.changes.clear();
    p.refreshHostParameters();
    std::vector<int> sent;
    for (auto& c : listener.changes)
        sent.push_back (c.first);
    // Selecting a preset marks the six parameters for the host, and the refresh sends them in slot
    // order and clears the marks, which is why the second refresh sends nothing.
    EXPECT_EQ (sent, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    listener.changes.clear();
    p.refreshHostParameters();
    EXPECT_TRUE (listener.changes.empty());

    p.notifyHostOfChanges();
    EXPECT_GE (listener.displayUpdates, 1);
    p.removeListener (&listener);
}

// Checks how many changed parameters one dispatch may hand over. The expected numbers fit one per
// 32 samples of the prepared block: 64 gives 2, 96 gives 3, and 512 would allow 16 but just five
// are waiting. Sizes 16 and 0, where the division gives 0, and an unprepared processor hand over
// all five.
TEST (Processor, DispatchBudgetFollowsTheBlockSize)
{
    // clang-format off
    struct Case { int blockSize; bool prepare; int othersHandedOver; };
    // clang-format on
    // Six product parameters; the meter is always dispatched and not counted.
    const Case cases[] = { { 16, true, 5 },  { 64, true, 2 }, { 96, true, 3 },
                           { 512, true, 5 }, { 0, true, 5 },  { 64, false, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block size " + std::to_string (c.blockSize) + (c.prepare ? "" : ", not prepared"));
        TestProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, c.blockSize);
        if (c.prepare)
            p.prepareToPlay (48000.0, c.blockSize);
        // Construction and preparation leave marks of their own. They are dispatched and the log
        // is cleared first, so the counts below belong to the marks set by the test.
        p.dispatchParameterChanges();
        p.clearLog();

        markAllForDsp (p);
        p.dispatchParameterChanges();
        EXPECT_EQ (p.changedCount[meterIndex].load(), 1);
        int counted = 0;
        for (int i = 0; i < numTestParameters; ++i)
            if (i != meterIndex)
                counted += p.changedCount[(size_t) i].load();
        EXPECT_EQ (counted, c.othersHandedOver);
        EXPECT_EQ (p.stateManager.changeFlags.load(), 0);
    }
}

TEST (Processor, LaterPassesCatchChainedChangesUpToThree)
{
    TestProcessor p;
    p.dispatchParameterChanges();
    p.clearLog();

    // When the parameter at the array index is handed over, the test product marks the one stored
    // there; -1 marks nothing.
    p.chainTo[depthIndex] = gainIndex; // depth marks gain, which pass 2 hands over
    p.getProductParameter (depthIndex).markChanged (Parameter::dsp);
    p.dispatchParameterChanges();
    EXPECT_EQ (p.changedCount[gainIndex].load(), 1);
    EXPECT_EQ (pendingForDsp (p), 0);

    // 5 -> 4 -> 3 -> 2: every link is passed over in its own pass; the fourth waits.
    p.clearLog();
    p.chainTo = { -1, -1, -1, 2, 3, 4 };
    p.getProductParameter (depthIndex).markChanged (Parameter::dsp);
    // Pass 1 hands over depth (5) and marks 4, pass 2 hands over 4 and marks 3, pass 3 hands over
    // 3 and marks 2. The limit of three passes keeps parameters that mark each other from looping
    // without end.
    p.dispatchParameterChanges();
    EXPECT_EQ (p.changedCount[rateIndex].load(), 1);
    // The always-dispatched step runs before pass 1, when the meter is not marked yet: it is
    // handed over once, in pass 3.
    EXPECT_EQ (p.changedCount[meterIndex].load(), 1);
    EXPECT_EQ (p.changedCount[bypassIndex].load(), 0);
    // The fourth link is put off, not lost: its mark stays set and the next dispatch hands it
    // over.
    EXPECT_TRUE (p.getProductParameter (bypassIndex).hasChanged (Parameter::dsp));
    p.chainTo = { -1, -1, -1, -1, -1, -1 };
    p.dispatchParameterChanges();
    EXPECT_EQ (pendingForDsp (p), 0);
}

TEST (Processor, AudioThreadRotationVisitsEveryParameter)
{
    TestProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.dispatchParameterChanges(); // the first preparation marked "rate"
    p.clearLog();

    markAllForDsp (p);
    // One sub-block of 32 samples examines one parameter: all six within 6 x 32 samples.
    runBlock (p, 5 * 32);
    EXPECT_EQ (pendingForDsp (p), 1);
    runBlock (p, 32);
    EXPECT_EQ (pendingForDsp (p), 0);
    EXPECT_EQ (p.changedCount[gainIndex].load(), 1);

    // The always-dispatched parameter is examined every sub-block.
    p.clearLog();
    for (int k = 0; k < 4; ++k)
    {
        p.getProductParameter (meterIndex).markChanged (Parameter::dsp);
        runBlock (p, 32);
    }
    // The rotation needs six sub-blocks for one round, so on its own it would reach the meter at
    // most once in these four.
    EXPECT_EQ (p.changedCount[meterIndex].load(), 4);

    // The counter stands at 999999984 and the block adds 32, which passes the limit of 1000000000.
    // It then restarts at 0, not at the remainder of 16, and so stays far from integer overflow.
    p.rotationCounter = 1000000000 - 16;
    runBlock (p, 32);
    EXPECT_EQ (p.rotationCounter.load(), 0);
}

TEST (Processor, PrepareMarksSampleRateParametersOnARateChangeOnly)
{
    TestProcessor p;
    auto& rate = p.getProductParameter (rateIndex);
    // Clears what construction marked, so the marks seen below come from prepareToPlay.
    rate.checkAndClearChanged (Parameter::allLowBits);

    p.prepareToPlay (48000.0, 128);
    // The first preparation counts as a change of rate, since no rate was known before it.
    EXPECT_TRUE (rate.hasChanged (Parameter::dsp));
    EXPECT_FALSE (p.getProductParameter (gainIndex).hasChanged (Parameter::dsp));
    rate.checkAndClearChanged (Parameter::allLowBits);

    // A new block size at the same rate leaves the parameter unmarked.
    p.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (rate.hasChanged (Parameter::dsp));
    p.prepareToPlay (96000.0, 256);
    EXPECT_TRUE (rate.hasChanged (Parameter::dsp));
    EXPECT_EQ (p.rotationCounter.load(), 0);
    EXPECT_TRUE (p.prepared.load());
    p.releaseResources();
    EXPECT_FALSE (p.prepared.load());
}

TEST (Processor, QuickSuccessiveMovesCoalesce)
{
    TestProcessor p;
    auto& history = p.stateManager.history;
    const auto backdate = [&history] (juce::uint32 ms) {
        // Moves the newest entry into the past instead of sleeping, which keeps the test fast and
        // independent of the machine's load. Unsigned subtraction stays correct even if the
        // counter has just wrapped.
        history.newest().timeStamp = juce::Time::getMillisecondCounter() - ms;
    };

    // clang-format off
    struct Case { juce::uint32 gapMs; int entries; };
    // clang-format on
    for (const auto& c : { Case { 30, 1 }, Case { 600, 1 }, Case { 1200, 2 } })
    {
        SCOPED_TRACE ("gap " + std::to_string (c.gapMs));
        TestProcessor q;
        q.setParameterWithHistory (gainIndex, 0.1f);
        q.stateManager.history.newest().timeStamp = juce::Time::getMillisecondCounter() - c.gapMs;
        q.setParameterWithHistory (gainIndex, 0.2f);
        EXPECT_EQ (q.stateManager.history.getNumUndoable(), c.entries);
        q.stateManager.undo();
        // The moves go from 0.5 to 0.1 to 0.2. Merged into one entry (30 and 600 ms), a single
        // undo returns to 0.5; as two entries (1200 ms), it takes back the second move alone and
        // stops at 0.1.
        EXPECT_FLOAT_EQ (q.getProductParameter (gainIndex).getNormalisedValue(), c.entries == 1 ? 0.5f : 0.1f);
    }

    // Two controls 20 ms apart: one entry of several parameters, undone together.
    p.setParameterWithHistory (gainIndex, 0.9f);
    backdate (20);
    p.setParameterWithHistory (depthIndex, 0.9f);
    ASSERT_EQ (history.getNumUndoable(), 1);
    EXPECT_EQ (history.newest().kind, HistoryEntry::multiParameterChange);
    EXPECT_EQ (history.newest().parameterValues.size(), 2u);
    // The moved values are noted as stored, so the redo can be compared exactly without converting
    // 0.9f again.
    const double gainMoved = p.getProductParameter (gainIndex).getValue();
    const double depthMoved = p.getProductParameter (depthIndex).getValue();
    ASSERT_TRUE (p.stateManager.undo());
    EXPECT_EQ (p.getProductParameter (gainIndex).getValue(), 50.0) << "the exact value, not 0.5f's";
    EXPECT_EQ (p.getProductParameter (depthIndex).getValue(), 5.0);
    // Undoing the last step brings the state back to the unmodified preset, so the flag must clear
    // as well.
    EXPECT_FALSE (p.stateManager.modified.load());
    ASSERT_TRUE (p.stateManager.redo());
    EXPECT_EQ (p.getProductParameter (gainIndex).getValue(), gainMoved);
    EXPECT_EQ (p.getProductParameter (depthIndex).getValue(), depthMoved);
}

TEST (Processor, DataChannelAnswersOnTheFreePathAndOnTheAudioThread)
{
    TestProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 64);
    p.prepareToPlay (48000.0, 64);

    p.requestItem (1);
    // No audio thread holds the callback lock here, so the message thread can answer the request
    // itself. The test product's answer for item n is 100 + n.
    p.pollRemoteData();
    EXPECT_TRUE (p.hasItemValue (1));
    EXPECT_EQ ((int) p.getCachedValue (1), 101);

    std::atomic<bool> stop { false }, holding { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        // The lock is held across all the blocks of the loop, not per block. That closes the
        // message thread's own path, so the answer has to come from within processBlock.
        const juce::ScopedLock sl (p.getCallbackLock()); // one long block
        holding = true;
        // Should the wait for the audio thread run out on a loaded machine, the message thread
        // answers itself once the block has ended: the block ends within a bound, never hangs.
        const auto blockEnd = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! stop.load() && std::chrono::steady_clock::now() < blockEnd)
        {
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    // Polling before the thread holds the lock could take the free path again and test nothing
    // new.
    while (! holding.load())
        std::this_thread::yield();

    p.clearAllItemValueFlags();
    p.requestItem (2);
    p.pollRemoteData();
    // These checks are EXPECT and not ASSERT: leaving the test before the join would destroy a
    // running std::thread, which ends the whole program.
    EXPECT_TRUE (p.hasItemValue (2));
    EXPECT_EQ ((int) p.getCachedValue (2), 102);
    stop = true;
    audio.join();
}

//==============================================================================
TEST (ProcessorRegistry, InstanceNamesAreUniqueAndReused)
{
    // Held by pointer so that the instances can be destroyed one by one in a chosen order.
    auto a = std::make_unique<TestProcessor>();
    auto b = std::make_unique<TestProcessor>();
    auto c = std::make_unique<TestProcessor>();
    EXPECT_EQ (a->getInstanceName(), "KZR Gravlow (1)");
    EXPECT_EQ (b->getInstanceName(), "KZR Gravlow (2)");
    EXPECT_EQ (c->getInstanceName(), "KZR Gravlow (3)");
    EXPECT_EQ (getOpenProcessorRegistry().processors.size(), 3u);

    b.reset();
    auto d = std::make_unique<TestProcessor>();
    // A new instance takes the lowest free number: 2 was released by b, while 1 and 3 are still in
    // use.
    EXPECT_EQ (d->getInstanceName(), "KZR Gravlow (2)");
    a.reset();
    auto e = std::make_unique<TestProcessor>();
    EXPECT_EQ (e->getInstanceName(), "KZR Gravlow (1)");

    // Renames.
    c->setInstanceName ("Bass 2", false);
    EXPECT_EQ (c->getInstanceName(), "Bass 2");
    // The false argument ends the link to the host, so later track names no longer change this
    // instance.
    EXPECT_FALSE (c->isNameFollowingHost());
    d->setInstanceName ("Bass 2", false);
    // "Bass 2" is held by c. The trailing number is taken off and the first free number is added
    // in brackets, which gives "Bass (1)".
    EXPECT_EQ (d->getInstanceName(), "Bass (1)");
    e->setInstanceName ("Bass (1)", false);
    // The wanted name ends in a bracket, not in a digit, so there is no number to replace and the
    // rename is refused. The instance also keeps following the host, as the track name below
    // shows.
    EXPECT_EQ (e->getInstanceName(), "KZR Gravlow (1)") << "a clash without a trailing number changes nothing";

    // Track names, only while the name follows the host.
    juce::AudioProcessor::TrackProperties empty, kick;
    kick.name = "Kick";
    e->updateTrackProperties (empty);
    EXPECT_EQ (e->getInstanceName(), "KZR Gravlow (1)");
    e->updateTrackProperties (kick);
    EXPECT_EQ (e->getInstanceName(), "Kick (1)");
    kick.name = "Snare";
    e->updateTrackProperties (kick);
    // Taking over "Kick" ended the following, so the later track name is ignored.
    EXPECT_EQ (e->getInstanceName(), "Kick (1)");

    c.reset();
    e.reset();
    d.reset();
    EXPECT_TRUE (getOpenProcessorRegistry().processors.empty());
}

TEST (ProcessorRegistryThreading, InstancesBuiltConcurrentlyGetDistinctNames)
{
    constexpr int perThread = 4;
    // Each thread fills its own list, so the lists need no lock; they are read together after the
    // join. What is shared, and under test, is the registry in which the constructors enter their
    // names.
    std::vector<std::unique_ptr<TestProcessor>> left, right;
    std::thread t ([&] {
        for (int k = 0; k < perThread; ++k)
            left.push_back (std::make_unique<TestProcessor>());
    });
    for (int k = 0; k < perThread; ++k)
        right.push_back (std::make_unique<TestProcessor>());
    t.join();

    std::set<juce::String> names;
    for (auto* list : { &left, &right })
        for (auto& p : *list)
            names.insert (p->getInstanceName());
    // The set drops duplicates, so 8 entries mean that no two of the 8 instances chose the same
    // name.
    EXPECT_EQ ((int) names.size(), 2 * perThread);
}

TEST (ProcessorRegistry, LastInstanceReleasesTheSettingsDocument)
{
    resetMakerFolder(); // the test reads back what it writes to the settings file
    {
        TestProcessor first;
        {
            TestProcessor p;
            p.stateManager.setSetting ("test", "key", "kept");
        }
        // Another instance is still alive: the document stays.
        const juce::ScopedLock sl (settingsDocumentLock);
        EXPECT_NE (productSettingsDocument, nullptr);
    }
    {
        const juce::ScopedLock sl (settingsDocumentLock);
        // With the last instance gone the document is released, so the value read below has to
        // come from the file and not from memory.
        EXPECT_EQ (productSettingsDocument, nullptr);
    }

    // A new instance reads the document back from the file on first use.
    TestProcessor fresh;
    juce::String value;
    // The default passed in is empty, so "kept" can only be the stored value.
    EXPECT_TRUE (fresh.stateManager.getSetting ("test", "key", {}, value));
    EXPECT_EQ (value, "kept");
}

TEST (Processor, MakerWideSettingsComeFromGlobalConf)
{
    const juce::File file (getMakerFolderPath ("global.conf"));
    // Starts as on a first run, when the file does not exist yet and the defaults have to be
    // written.
    file.deleteFile();

    double firstId = -1.0;
    {
        TestProcessor p;
        auto& settings = p.globalSettings;
        ASSERT_EQ (settings.getNumParameters(), 7);
        const auto& ids = gravlow::test::globalSettingIds;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (settings.getParameter (i).getID(), ids[i]);
        EXPECT_EQ (settings.getParameter (1).getValue(), 100.0);
        firstId = settings.getParameter (6).getValue();
        EXPECT_GE (firstId, 0.0);
        EXPECT_LT (firstId, 100000000.0);
        EXPECT_TRUE (file.existsAsFile()) << "a first run writes the defaults";
        EXPECT_EQ (settings.fullPath, file.getFullPathName());
        // The stamp kept in memory must describe the file as it is on disk after the defaults were
        // written.
        EXPECT_EQ (settings.lastStamp, FileReplace::stampOf (file.getFullPathName()));
        EXPECT_FALSE (settings.lastStamp.isMissing());
    }

    // A later instance reads the file back: the same id, a changed sensitivity.
    {
        TestProcessor p;
        // The id has to be read back and not made anew, so it is compared exactly.
        EXPECT_EQ (p.globalSettings.getParameter (6).getValue(), firstId);
        p.globalSettings.getParameter (1).setValue (true, 150.0);
        ASSERT_TRUE (p.globalSettings.save());
    }
    TestProcessor q;
    EXPECT_EQ (q.globalSettings.getParameter (1).getValue(), 150.0);
}

TEST (Processor, HighestQualitySettingIsCaseSensitiveAndWrittenWhenMissing)
{
    resetMakerFolder(); // the test reads back what it writes to the settings file
    {
        TestProcessor p;
        juce::String value;
        // The folder was emptied above, so finding the key shows that the constructor wrote it.
        ASSERT_TRUE (p.stateManager.getSetting ("rendering", "always_highest_quality", {}, value));
        EXPECT_TRUE (value == "no" || value == "yes");
        p.stateManager.setSetting ("rendering", "always_highest_quality", "YES");
        // The setting is looked up again on each preparation. "YES" differs from "yes" in case and
        // counts as off.
        p.prepareToPlay (44100.0, 64);
        EXPECT_FALSE (p.highestQuality.load());
        p.stateManager.setSetting ("rendering", "always_highest_quality", "yes");
        p.prepareToPlay (44100.0, 64);
        EXPECT_TRUE (p.highestQuality.load());
    }
    TestProcessor q;
    // This instance was not prepared, so the constructor reads the setting too.
    EXPECT_TRUE (q.highestQuality.load());
    // Puts the setting back to off, so instances of later tests do not start in highest quality.
    q.stateManager.setSetting ("rendering", "always_highest_quality", "no");
}

//==============================================================================
TEST (ProcessorHost, PlayHeadWrapsTheHostsAndIsKeptWhileUnchanged)
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (123.0);
            return info;
        }
    } hostPlayHead;

    TestProcessor p;
    // Before the host has set a play head there is nothing to wrap. After the first call a wrapper
    // stays in place even for a null host play head, as the end of the test shows.
    EXPECT_EQ (p.getPlayHead(), nullptr);
    p.setPlayHead (&hostPlayHead);
    auto* wrapper = p.getPlayHead();
    ASSERT_NE (wrapper, nullptr);
    EXPECT_NE (wrapper, &hostPlayHead);
    ASSERT_TRUE (wrapper->getPosition().hasValue());
    EXPECT_EQ (*wrapper->getPosition()->getBpm(), 123.0);
    EXPECT_FALSE (wrapper->canControlTransport());

    p.setPlayHead (&hostPlayHead);
    // The same host play head again must keep the same wrapper, as hosts may set it for each block
    // and a new object each time would be wasteful.
    EXPECT_EQ (p.getPlayHead(), wrapper);

    p.setPlayHead (nullptr);
    ASSERT_NE (p.getPlayHead(), nullptr);
    // Without a host play head the wrapper answers with an empty position, so the caller has to
    // check hasValue before using it.
    EXPECT_FALSE (p.getPlayHead()->getPosition().hasValue());
}

TEST (ProcessorHostThreading, PlayHeadReplacedWhileAudioRunsIsNeverUsedAfterRelease)
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        explicit HostPlayHead (double b) : bpm (b) {}
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
        double bpm;
    } first (100.0), second (200.0);

    TestProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    // Makes the test product ask the play head for its position in each block, which is the access
    // that can collide with the replacement below.
    p.askPlayHead = true;
    p.setPlayHead (&first);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (buffer, midi);
        }
    });

    // A host that swaps play heads while blocks run: a wrapper that a block still holds must not
    // be deleted under it (the sanitizer builds see a use after release).
    p.blocks = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    // The loop goes on until both goals are met, 2000 replacements and 200 blocks, so a slow audio
    // thread cannot let the test pass without real overlap.
    for (int k = 0; k < 2000 || p.blocks.load() < 200; ++k)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            // Records the failure and leaves the loop, so that the audio thread is still stopped
            // and joined.
            ADD_FAILURE() << "the audio thread played only " << p.blocks.load() << " of 200 blocks in two minutes";
            break;
        }
        // Starts with the second, as the first is already set, so each call passes a different
        // play head and forces a new wrapper.
        p.setPlayHead (k % 2 == 0 ? &second : &first);
    }

    stop.store (true);
    audio.join();
    const double bpm = p.lastBpm.load();
    // Which of the two the last block saw depends on timing. Any other value would mean that it
    // was read from something else than a live play head.
    EXPECT_TRUE (bpm == 100.0 || bpm == 200.0) << bpm;
}

TEST (ProcessorHost, ReaperThroughVst3DrivesNamesTransportAndBudget)
{
    auto& host = fakereaper::host();
    // The fake host is shared by the whole test program, so the names and the audio state set here
    // outlive this test unless they are put back.
    host.takeName = "Intro";
    host.trackName = "Drums";

    fakereaper::Vst3Host other (false);
    TestProcessor notReaper;
    notReaper.setVst3HostContext (&other);
    EXPECT_FALSE (notReaper.hasReaperAccess());
    notReaper.setVst3HostContext (nullptr);
    notReaper.setVstHostCallback (fakereaper::vst2Callback); // this host is no REAPER
    EXPECT_FALSE (notReaper.hasReaperAccess());

    fakereaper::Vst3Host reaper (true);
    {
        TestProcessor p;
        p.setVst3HostContext (&reaper);
        ASSERT_TRUE (p.hasReaperAccess());
        // One reference belongs to the fake itself and one to the processor. After the instances
        // are destroyed the count must be back at 1.
        EXPECT_EQ (reaper.references.load(), 2);

        p.setRateAndBufferSizeDetails (48000.0, 64);
        p.prepareToPlay (48000.0, 64); // takes the take name
        // The number is chosen among instances with the same text before it, so this one gets (1)
        // although another instance is open under a plain name.
        EXPECT_EQ (p.getInstanceName(), "KZR Gravlow \"Intro\" (1)");
        EXPECT_FALSE (p.isNameFollowingHost());

        p.setPlayHead (nullptr);
        auto* playHead = dynamic_cast<MorveltLabsAudioPlayHead*> (p.getPlayHead());
        ASSERT_NE (playHead, nullptr);
        // The host play head is null, so the ability to control the transport comes from the
        // REAPER access alone.
        EXPECT_TRUE (playHead->canControlTransport());
        playHead->transportPlay (true);
        playHead->transportPlay (false);
        playHead->transportRecord (true);
        playHead->transportRewind();
        playHead->setTransportPosition (12.5);
        EXPECT_EQ (host.playCalls.load(), 1);
        EXPECT_EQ (host.stopCalls.load(), 1);
        EXPECT_EQ (host.recordCalls.load(), 1);
        EXPECT_EQ (host.rewindCalls.load(), 1);
        EXPECT_EQ (host.cursorSeconds.load(), 12.5);

        // Audio stopped in REAPER: the budget is unlimited.
        p.dispatchParameterChanges();
        p.clearLog();
        markAllForDsp (p);
        host.audioRunning = 1;
        p.dispatchParameterChanges();
        // With audio running, a block of 64 allows two parameters besides the meter, so 3 of the 6
        // stay marked. With audio stopped the limit falls away and the rest goes in one call.
        EXPECT_EQ (pendingForDsp (p), 3);
        host.audioRunning = 0;
        p.dispatchParameterChanges();
        EXPECT_EQ (pendingForDsp (p), 0);
        host.audioRunning = 1;

        // A second instance without a take name falls back to the track name.
        host.takeName.clear();
        TestProcessor q;
        q.setVst3HostContext (&reaper);
        // Saving the state also takes over the host's name, since this instance was not prepared.
        // The block is a temporary that lives until the end of the statement.
        q.getStateInformation (*std::make_unique<juce::MemoryBlock>());
        EXPECT_EQ (q.getInstanceName(), "KZR Gravlow \"Drums\" (1)");
    }
    EXPECT_EQ (reaper.references.load(), 1) << "each instance released the interface";
    host.takeName = "Intro";
}

TEST (ProcessorHost, ManufacturerSpecificQueries)
{
    TestProcessor p;
    // Request 8 asks whether a parameter is stepped; 0xbeef means yes and 0 means no.
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, modeIndex, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, gainIndex, nullptr, 0.0f), 0);

    char text[256] = "25";
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, gainIndex, text, 0.0f), 0xbeef);
    // Request 27 uses the buffer both ways: display text goes in and the normalised value comes
    // back as text, so "25" becomes "0.250000". The answer can be longer than the question, hence
    // the large buffer.
    EXPECT_STREQ (text, "0.250000");
    std::strcpy (text, "loud");
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, gainIndex, text, 0.0f), 0xbeef);
    // Unreadable text empties the buffer, while the return value still says that the request is
    // supported. A null buffer gets the same answer without being written to.
    EXPECT_STREQ (text, "");
    EXPECT_EQ (p.handleVstManufacturerSpecific (27, gainIndex, nullptr, 0.0f), 0xbeef);
    EXPECT_EQ (p.handleVstManufacturerSpecific (5, gainIndex, text, 0.0f), 0);

    // An index that only truncation would turn into the stepped parameter asks nothing of it.
    const auto wrapped = (juce::pointer_sized_int) ((juce::int64 (1) << 32) + modeIndex);
    EXPECT_EQ (p.handleVstManufacturerSpecific (8, wrapped, nullptr, 0.0f), 0);
}
