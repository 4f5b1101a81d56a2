/*
 * Drives the state manager through a TestProcessor and checks undo and redo, A/B switching and
 * copying, preset selection and renaming, history descriptions and use from several threads. The
 * retrace test runs a fixed list of user steps, takes a Snapshot after each one and then walks the
 * history back and forth, comparing against those snapshots. That works only while each step
 * leaves exactly one history entry, so entries are aged between steps to keep them from merging.
 * The last test runs editor, host and audio work side by side and then checks that the resulting
 * state survives a round trip through another instance.
 */
#include <gtest/gtest.h>

#include "support/TestProcessor.h"

#include <functional>
#include <thread>

using namespace gravlow::test;

namespace
{
/** What the user sees of the state: live values, the current slot and the A/B marks. */
struct Snapshot
{
    // Real values as getValue returns them, in parameter index order, not the normalised 0 to 1
    // values that the steps pass in.
    std::vector<double> values;
    int currentIndex = 0;
    bool bActive = false;
    bool coupled = false;

    // Doubles are compared exactly, without a tolerance: an undo has to bring back the very same
    // value, not one rounded on the way through a conversion.
    bool operator== (const Snapshot& o) const
    {
        return values == o.values && currentIndex == o.currentIndex && bActive == o.bActive && coupled == o.coupled;
    }
};

// Stands in the same namespace as Snapshot so that gtest finds it by argument-dependent lookup and
// prints readable states when a comparison fails, instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const Snapshot& s)
{
    os << "{";
    for (auto v : s.values)
        os << v << " ";
    return os << "slot " << s.currentIndex << (s.bActive ? " B" : " A") << (s.coupled ? " coupled}" : "}");
}

// Reads the live parameters, not the stored presets or the inactive A/B state, so a difference in
// those shows up only once a later step or undo makes them live.
Snapshot snapshot (TestProcessor& p)
{
    auto& pm = p.stateManager.getParamManager();
    Snapshot s;
    for (int i = 0; i < pm.getNumParameters(); ++i)
        s.values.push_back (pm.getParameter (i).getValue());
    s.currentIndex = pm.currentIndex;
    s.bActive = pm.bActive;
    s.coupled = pm.abCoupled;
    return s;
}

/** Makes the newest entry look old, so that the next change starts an entry of its own. */
void ageNewest (StateManager& sm)
{
    const juce::ScopedLock sl (sm.mutex);
    // An empty history has no newest entry to age, hence the question before newest() is called.
    if (sm.history.canUndo())
        sm.history.newest().timeStamp -= 5000;
}

// One user action. The name goes into the failure trace, so that a failed undo or redo says which
// action it belongs to.
struct Step
{
    const char* name;
    std::function<void (TestProcessor&)> run;
};

// The order matters, since later steps build on earlier ones: the first copy happens while A and B
// are still coupled, the later ones after they have parted. A new step must record exactly one
// entry and must change something, or the count in the retrace test no longer matches.
const std::vector<Step>& userSteps()
{
    static const std::vector<Step> steps {
        { "set gain", [] (TestProcessor& p) { p.setParameterWithHistory (gainIndex, 0.3f); } },
        { "gesture on depth",
          [] (TestProcessor& p) {
              // Two changes inside one gesture have to end up as a single entry, whose undo goes
              // back to the depth before the gesture and not to 0.1.
              p.stateManager.beginGesture (depthIndex);
              p.setParameterWithHistory (depthIndex, 0.1f);
              p.setParameterWithHistory (depthIndex, 0.9f);
              p.stateManager.endGesture (depthIndex);
          } },
        { "select factory 1", [] (TestProcessor& p) { p.stateManager.selectPreset (1); } },
        { "switch to B", [] (TestProcessor& p) { p.stateManager.switchABState (true); } },
        { "set mode on B", [] (TestProcessor& p) { p.setParameterWithHistory (modeIndex, 1.0f); } },
        { "copy B>A", [] (TestProcessor& p) { p.stateManager.copyABState (false); } },
        { "switch to A", [] (TestProcessor& p) { p.stateManager.switchABState (false); } },
        { "set gain on A", [] (TestProcessor& p) { p.setParameterWithHistory (gainIndex, 0.6f); } },
        { "copy A>B", [] (TestProcessor& p) { p.stateManager.copyABState (true); } },
        { "select factory 2", [] (TestProcessor& p) { p.stateManager.selectPreset (2); } },
        { "set depth", [] (TestProcessor& p) { p.setParameterWithHistory (depthIndex, 0.25f); } },
        { "restore preset", [] (TestProcessor& p) { p.stateManager.restorePresetValues(); } },
        { "switch to B again", [] (TestProcessor& p) { p.stateManager.switchABState (true); } },
        { "set gain on B", [] (TestProcessor& p) { p.setParameterWithHistory (gainIndex, 0.45f); } },
        // Into the active state: its undo must bring back the live values, gain included.
        { "copy A>B onto the active B", [] (TestProcessor& p) { p.stateManager.copyABState (true); } },
    };
    return steps;
}
} // namespace

TEST (StateManager, UndoAllAndRedoAllRetraceEveryStep)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    const auto& steps = userSteps();

    // states[0] is the state before any step and states[k] the one after step k, so there is one
    // more state than there are steps.
    std::vector<Snapshot> states { snapshot (p) };
    for (const auto& step : steps)
    {
        step.run (p);
        // Only the entry's time stamp changes here, which is not part of a Snapshot, so aging
        // before the snapshot does not affect the comparison.
        ageNewest (sm);
        states.push_back (snapshot (p));
    }
    // One entry per step is what ties the indices below together. A merged or extra entry would
    // shift each later comparison, so the test stops here instead.
    ASSERT_EQ (sm.history.getNumUndoable(), (int) steps.size());

    // Undoing step k must give the state after step k - 1. With 15 steps, the first undo takes
    // back steps[14] and has to arrive at states[14].
    for (int k = (int) steps.size(); k > 0; --k)
    {
        SCOPED_TRACE (std::string ("undo of ") + steps[(size_t) k - 1].name);
        ASSERT_TRUE (sm.undo());
        EXPECT_EQ (snapshot (p), states[(size_t) k - 1]);
    }
    // An undo with nothing left reports false and must also leave the state as it is.
    EXPECT_FALSE (sm.undo());
    EXPECT_EQ (snapshot (p), states.front());

    // The history is now fully undone, so redo k repeats steps[k - 1] and must arrive at
    // states[k].
    for (size_t k = 1; k <= steps.size(); ++k)
    {
        SCOPED_TRACE (std::string ("redo of ") + steps[k - 1].name);
        ASSERT_TRUE (sm.redo());
        EXPECT_EQ (snapshot (p), states[k]);
    }
    EXPECT_FALSE (sm.redo());
}

TEST (StateManager, ANewActionAfterUndoDiscardsTheRedoSide)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    const auto& steps = userSteps();
    // The first five steps end with the switch to B and the mode change there. The two undos below
    // take back just these two, which leaves A active on factory 1 with three entries to undo.
    for (size_t k = 0; k < 5; ++k)
    {
        steps[k].run (p);
        ageNewest (sm);
    }

    ASSERT_TRUE (sm.undo());
    ASSERT_TRUE (sm.undo());
    EXPECT_EQ (sm.history.getNumRedoable(), 2);

    // A change right after the undo must not merge into the entry before it.
    p.setParameterWithHistory (gainIndex, 0.9f);
    // The redo side lies between top and redoEnd, so equal marks mean that it is empty.
    EXPECT_EQ (sm.history.redoEnd, sm.history.top);
    EXPECT_FALSE (sm.redo());
    // Three entries were left after the two undos and the gain change adds one. A count of 3 would
    // mean that it had merged into the preset selection.
    EXPECT_EQ (sm.history.getNumUndoable(), 4);

    // Back to the state before the new change: factory 1's gain, exactly.
    ASSERT_TRUE (sm.undo());
    EXPECT_EQ (p.getProductParameter (gainIndex).getValue(), 20.0);
    EXPECT_FALSE (sm.modified.load()) << "undone back to the preset as stored";
}

TEST (StateManager, HistoryKeepsTheNewest255Steps)
{
    // One push count at the limit and two beyond it: with 256 and 257 the oldest entries have to
    // make room, while the newest 255 stay usable in both directions.
    for (const int pushes : { 255, 256, 257 })
    {
        SCOPED_TRACE ("pushes " + std::to_string (pushes));
        TestProcessor p;
        auto& sm = p.stateManager;
        for (int k = 0; k < pushes; ++k)
            sm.selectPreset (k % 3); // three slots in turn, one entry each

        int undos = 0;
        while (sm.undo())
            ++undos;
        EXPECT_EQ (undos, 255);
        int redos = 0;
        while (sm.redo())
            ++redos;
        EXPECT_EQ (redos, 255);
        // After all redos the last selection is current again: 255 pushes end on slot 254 % 3 = 2,
        // 256 on slot 0 and 257 on slot 1.
        EXPECT_EQ (sm.getParamManager().currentIndex, (pushes - 1) % 3);
    }
}

TEST (StateManager, GestureThatChangesNothingLeavesNoEntry)
{
    TestProcessor p;
    auto& sm = p.stateManager;

    // What counts is the value at the end of the gesture compared with the one at its start, not
    // whether something moved in between.
    sm.beginGesture (gainIndex);
    EXPECT_TRUE (sm.isGestureActive (gainIndex));
    p.setParameterWithHistory (gainIndex, 0.8f);
    p.setParameterWithHistory (gainIndex, 0.5f); // back to where it started
    sm.endGesture (gainIndex);
    EXPECT_FALSE (sm.isGestureActive (gainIndex));
    EXPECT_FALSE (sm.history.canUndo());

    sm.beginGesture (meterIndex); // notInHistory
    p.setParameterWithHistory (meterIndex, 1.0f);
    sm.endGesture (meterIndex);
    EXPECT_FALSE (sm.history.canUndo());

    sm.beginGesture (gainIndex);
    p.setParameterWithHistory (gainIndex, 0.1f);
    p.setParameterWithHistory (gainIndex, 0.2f);
    sm.endGesture (gainIndex);
    // The two changes share one entry, and its undo skips 0.1 and returns to 0.5, the value from
    // before the gesture.
    EXPECT_EQ (sm.history.getNumUndoable(), 1);
    ASSERT_TRUE (sm.undo());
    EXPECT_FLOAT_EQ (p.getProductParameter (gainIndex).getNormalisedValue(), 0.5f);
}

TEST (StateManager, CoupledStatesSwitchWithoutChangeUntilTheFirstCopy)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    auto& pm = sm.getParamManager();
    auto& gain = p.getProductParameter (gainIndex);

    p.setParameterWithHistory (gainIndex, 0.7f);
    sm.switchABState (true);
    EXPECT_TRUE (pm.bActive);
    EXPECT_FLOAT_EQ (gain.getNormalisedValue(), 0.7f) << "coupled: A and B hold the same values";
    // The switch is recorded although no parameter value changed, because undo also has to restore
    // which side is active.
    EXPECT_EQ (sm.history.newest().kind, HistoryEntry::abSwitch);

    // Both sides still hold 0.7, so this copy changes no value. It does end the coupling, and from
    // here on a change to one side no longer reaches the other.
    sm.copyABState (false); // B>A ends the coupling
    EXPECT_FALSE (pm.abCoupled);
    // abEqual is the manager's atomic flag for what equalsInactiveABState works out from the
    // values; the two have to agree after a copy.
    EXPECT_TRUE (sm.abEqual.load());
    EXPECT_TRUE (pm.equalsInactiveABState());

    p.setParameterWithHistory (gainIndex, 0.2f); // B only now
    EXPECT_FALSE (sm.abEqual.load());
    sm.switchABState (false);
    EXPECT_FLOAT_EQ (gain.getNormalisedValue(), 0.7f);
    sm.switchABState (true);
    EXPECT_FLOAT_EQ (gain.getNormalisedValue(), 0.2f);

    // Undoing the copy while uncoupled restores A's overwritten values... and the coupling undo
    // ("Revert B>A to initial state") brings the coupling back.
    while (sm.history.canUndo() && sm.history.newest().kind != HistoryEntry::copyBToA)
        sm.undo();
    // The entry was recorded while the states were coupled, so its text speaks of the initial
    // state and not of overwritten values.
    EXPECT_EQ (sm.describeHistoryEntry (sm.history.newest()), "Revert B>A to initial state");
    sm.undo();
    EXPECT_TRUE (pm.abCoupled);
}

TEST (StateManager, PresetSelectionIsUndoneToThePreviousSlotWithItsLiveValues)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    auto& pm = sm.getParamManager();

    p.setParameterWithHistory (depthIndex, 0.9f);
    const double liveDepth = p.getProductParameter (depthIndex).getValue(); // what 0.9f maps to
    sm.selectPreset (2);
    EXPECT_EQ (pm.currentIndex, 2);
    EXPECT_EQ (p.getProductParameter (gainIndex).getValue(), 80.0);
    // Leaving a slot writes the edited values into it. Without that, the 0.9 depth would be lost
    // as soon as another preset is selected.
    EXPECT_EQ (pm.presets[0].values[depthIndex], liveDepth) << "live values stored into the slot left";

    ASSERT_TRUE (sm.undo());
    EXPECT_EQ (pm.currentIndex, 0);
    EXPECT_EQ (p.getProductParameter (depthIndex).getValue(), liveDepth);

    // An invalid slot records an entry and selects nothing.
    sm.selectPreset (99);
    EXPECT_EQ (pm.currentIndex, 0);
    EXPECT_EQ (sm.history.newest().kind, HistoryEntry::presetSelection);
}

TEST (StateManager, RenameRulesAndNames)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    auto& pm = sm.getParamManager();

    sm.renamePreset (0, "Mine"); // slot 0 needs an explicit choice first
    EXPECT_EQ (sm.getPresetName (0), "Default");
    EXPECT_FALSE (sm.history.canUndo());

    sm.selectPreset (1);
    // The selection itself added an entry, so the rename is checked against this count and not
    // against zero.
    const int entries = sm.history.getNumUndoable();
    sm.renamePreset (1, "Factory 1"); // same name: no entry, not modified
    EXPECT_EQ (sm.history.getNumUndoable(), entries);
    // Cleared by hand so that a true value below can only come from the rename.
    sm.modified = false;
    sm.renamePreset (1, "Bright");
    EXPECT_EQ (sm.getPresetName (1), "Bright");
    EXPECT_TRUE (sm.modified.load());
    EXPECT_TRUE (pm.presetListChanged);
    EXPECT_EQ (sm.describeHistoryEntry (sm.history.newest()), "Restore the preset name back to \"Factory 1\"");
    sm.undo();
    EXPECT_EQ (sm.getPresetName (1), "Factory 1");

    // A slot with an empty name shows a placeholder, whereas an index outside the list gives an
    // empty string. The search for "default" finds "Default", so it ignores case.
    pm.presets[4].name = "";
    EXPECT_EQ (sm.getPresetName (4), "N/A");
    EXPECT_EQ (sm.getPresetName (99), "");
    EXPECT_TRUE (sm.hasPresetNamed ("default"));
    EXPECT_FALSE (sm.hasPresetNamed ("nothing"));
}

TEST (StateManager, DescriptionsOfEveryKind)
{
    TestProcessor p;
    auto& sm = p.stateManager;
    // Held for the whole test. juce's CriticalSection is re-entrant, so a call that takes it again
    // on this thread does not block.
    const juce::ScopedLock sl (sm.mutex);

    // Sets the kind alone and leaves the other fields at their defaults, which is why the A/B
    // entry below reads "back to A" until bActive is set.
    const auto entry = [] (int kind) {
        HistoryEntry e;
        e.kind = kind;
        return e;
    };

    auto change = entry (HistoryEntry::parameterChange);
    change.parameterIndex = gainIndex;
    // An entry holds the value that undo returns to, in normalised form. The text shows it as the
    // parameter displays it, here 0.25 as 25.0 %.
    change.normalisedValue = 0.25f;
    EXPECT_EQ (sm.describeHistoryEntry (change), "Change \"Gain\" parameter value back to 25.0 %");

    auto selection = entry (HistoryEntry::presetSelection);
    selection.presetIndex = 2;
    EXPECT_EQ (sm.describeHistoryEntry (selection), "Change the current preset back to \"Factory 2\"");

    // The text takes the name from the entry itself, while a preset selection looks its name up by
    // slot index.
    auto restore = entry (HistoryEntry::presetRestore);
    restore.name = "Warm";
    EXPECT_EQ (sm.describeHistoryEntry (restore), "Restore \"Warm\" preset values");

    auto ab = entry (HistoryEntry::abSwitch);
    EXPECT_EQ (sm.describeHistoryEntry (ab), "Restore A/B back to A");
    ab.bActive = true;
    EXPECT_EQ (sm.describeHistoryEntry (ab), "Restore A/B back to B");

    auto copy = entry (HistoryEntry::copyAToB);
    copy.coupled = true;
    EXPECT_EQ (sm.describeHistoryEntry (copy), "Revert A>B to initial state");
    copy.coupled = false;
    EXPECT_EQ (sm.describeHistoryEntry (copy), "Restore overwritten values by copy A>B operation");
    copy.kind = HistoryEntry::copyBToA;
    EXPECT_EQ (sm.describeHistoryEntry (copy), "Restore overwritten values by copy B>A operation");

    auto three = entry (HistoryEntry::multiParameterChange);
    three.parameterValues = { { gainIndex, 0.5f }, { modeIndex, 1.0f }, { depthIndex, 0.1f } };
    EXPECT_EQ (sm.describeHistoryEntry (three), "Change \"Gain\" to 50.0 % and \"Mode\" to Max and \"Depth\" to 1.00");

    auto six = entry (HistoryEntry::multiParameterChange);
    // Puts each test parameter into one entry. The text breaks off after Depth and marks the rest
    // with <...>, so a large change does not give an endless menu line.
    for (int i = 0; i < numTestParameters; ++i)
        six.parameterValues[i] = 0.0f;
    const auto sixText = sm.describeHistoryEntry (six);
    EXPECT_TRUE (sixText.endsWith ("\"Depth\" to 0.00 <...>")) << sixText;
    // The quoted name with its value, "Gain" to 0.0 %, is 15 characters long, so the first joining
    // word follows right after it and Gain heads the list.
    EXPECT_EQ (sixText.indexOf (" and "), sixText.indexOf ("\"Gain\" to 0.0 %") + 15);

    auto attributes = entry (HistoryEntry::attributeChange);
    // An empty stored value means that the attribute did not exist before, so undo removes it. The
    // 40-character value is cut to 32 characters plus dots.
    attributes.extraAttributes = { { "a", "" }, { "b", juce::String::repeatedString ("x", 40) } };
    EXPECT_EQ (sm.describeHistoryEntry (attributes),
               "Remove \"a\" parameter value and set \"b\" parameter value back to \""
                   + juce::String::repeatedString ("x", 32) + "...\"");

    EXPECT_EQ (sm.describeHistoryEntry (entry (HistoryEntry::none)), "");
}

TEST (StateManagerThreading, EditorAndHostThreadsShareTheStateManager)
{
    TestProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> hostRounds { 0 }, audioBlocks { 0 };

    // The host side: changes the program and then saves and reloads the state in a loop, so the
    // whole state is replaced while the editor is recording and undoing.
    std::thread host ([&] {
        juce::MemoryBlock block;
        int k = 0;
        while (! stop.load())
        {
            p.setCurrentProgram (k++ % testFactoryCount);
            p.getStateInformation (block);
            p.setStateInformation (block.getData(), (int) block.getSize());
            (void) p.getProgramName (k % 5);
            hostRounds.fetch_add (1);
        }
    });

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int k = 0;
        while (! stop.load())
        {
            p.hostParameters[(size_t) depthIndex]->setValue ((float) (k++ % 10) / 10.0f);
            // processBlock runs under the callback lock, as a JUCE host wrapper would call it; the
            // parameter change above is made outside it.
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (buffer, midi);
            audioBlocks.fetch_add (1);
        }
    });

    // The editor's commands go on until the host and the audio thread have each run a while
    // beside them.
    constexpr int roundsNeeded = 50;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    // Runs at least 300 rounds and then goes on until both counters reach 50, so a slow start of
    // either thread cannot end the test before they have overlapped.
    for (int k = 0; k < 300 || hostRounds.load() < roundsNeeded || audioBlocks.load() < roundsNeeded; ++k)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            // A non-fatal failure with a break, not a return: the threads still have to be stopped
            // and joined, since destroying a joinable std::thread terminates the program.
            ADD_FAILURE() << "in two minutes the host ran " << hostRounds.load() << " and the audio thread "
                          << audioBlocks.load() << " of " << roundsNeeded << " rounds";
            break;
        }
        p.setParameterWithHistory (gainIndex, (float) (k % 7) / 7.0f);
        if (k % 5 == 0)
            p.stateManager.undo();
        // Multiples of 11 alternate between even and odd, so the target alternates too: k = 0 goes
        // to B, 11 to A, 22 to B.
        if (k % 11 == 0)
            p.stateManager.switchABState (k % 2 == 0);
        (void) p.stateManager.getUndoDescription();
        p.refreshHostParameters();
    }

    // Must come before the joins, because both thread loops end on this flag alone.
    stop.store (true);
    host.join();
    audio.join();

    // What they shared is still one consistent state: a valid program, and a state text that
    // another instance reads back to the same text.
    EXPECT_TRUE (juce::isPositiveAndBelow (p.getCurrentProgram(), p.getNumPrograms()));
    juce::MemoryBlock state, restored;
    p.getStateInformation (state);
    TestProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    other.getStateInformation (restored);
    EXPECT_EQ (state, restored);
}
