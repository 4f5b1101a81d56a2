/*
 * Runs the commands that add, overwrite, delete and revert presets and checks the places they
 * touch: slots and live values in memory, the undo history ring and the settings file. The fixture
 * starts from an empty maker folder and a fresh processor, and a second processor stands for a
 * restarted program to show what really reached the file. Commands that are refused or fail must
 * change nothing, which is checked by comparing a Fingerprint from before with one from after. The
 * last tests fill the history ring by hand and run commands while another thread restores state.
 */
#include <gtest/gtest.h>

#include "framework/PresetCommands.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"

#include <functional>
#include <thread>

using namespace gravlow::test;
using Outcome = PresetCommands::Outcome;

namespace
{
// The test product: slot 0 "Default", factory slots 1 and 2, user slots 3 ("_No_" 1000) and 4.
constexpr int firstUserSlot = testFactoryCount;

/** The "preset" element numbered number in the settings file, or null. */
std::unique_ptr<juce::XmlElement> readPresetElement (int number)
{
    // Parses the file anew, so it shows what is on disk and not what is held in memory. Null can
    // mean no file, a file that does not parse, no presets element or no such number. The match is
    // returned as a copy because the tree goes away with root.
    auto root = juce::parseXML (settingsFile());
    if (root == nullptr)
        return nullptr;
    if (auto* presets = findChildIgnoringCase (*root, "presets"))
        for (auto* e = presets->getFirstChildElement(); e != nullptr; e = e->getNextElement())
            if (e->getIntAttribute ("_No_") == number)
                return std::make_unique<juce::XmlElement> (*e);
    return nullptr;
}

/** What a command may change, for comparing before and after a failed one. */
struct Fingerprint
{
    // Index of the selected slot, which a failed command must not move.
    int currentIndex = 0;
    bool bActive = false, abCoupled = false;
    std::vector<juce::String> names;
    std::vector<bool> defined;
    std::vector<std::vector<double>> slotValues;
    std::vector<double> live, a, b;
    // Positions in the history ring: undoable steps lie from bottom up to top, redoable ones from
    // top up to redoEnd.
    int top = 0, bottom = 0, redoEnd = 0;
    std::vector<int> kinds;
    // The whole text of the settings file, so even a rewrite that changes one character counts as
    // a difference.
    juce::String file;

    // A field added to the struct has to be compared here as well, or a change to it goes
    // unnoticed. The doubles are compared exactly, since a command that does nothing has no reason
    // to recalculate them.
    bool operator== (const Fingerprint& o) const
    {
        return currentIndex == o.currentIndex && bActive == o.bActive && abCoupled == o.abCoupled && names == o.names
               && defined == o.defined && slotValues == o.slotValues && live == o.live && a == o.a && b == o.b
               && top == o.top && bottom == o.bottom && redoEnd == o.redoEnd && kinds == o.kinds && file == o.file;
    }
};

// Used by gtest when a comparison fails. Slot values, entry kinds and the file text are left out,
// so two fingerprints can print alike and still differ.
std::ostream& operator<< (std::ostream& os, const Fingerprint& f)
{
    os << "{slot " << f.currentIndex << ", names";
    for (const auto& n : f.names)
        os << " " << n;
    os << ", live";
    for (auto v : f.live)
        os << " " << v;
    return os << ", history " << f.bottom << ".." << f.top << ".." << f.redoEnd << "}";
}

Fingerprint fingerprint (TestProcessor& p)
{
    auto& sm = p.stateManager;
    // Held until the return, so that all fields belong to the same moment.
    const juce::ScopedLock sl (sm.mutex);
    auto& pm = sm.getParamManager();
    Fingerprint f;
    f.currentIndex = pm.currentIndex;
    f.bActive = pm.bActive;
    f.abCoupled = pm.abCoupled;
    for (const auto& slot : pm.presets)
    {
        f.names.push_back (slot.name);
        f.defined.push_back (slot.defined);
        f.slotValues.push_back (slot.values);
    }
    for (int i = 0; i < pm.getNumParameters(); ++i)
        f.live.push_back (pm.getParameter (i).getValue());
    f.a = pm.stateA.values;
    f.b = pm.stateB.values;
    f.top = sm.history.top;
    f.bottom = sm.history.bottom;
    f.redoEnd = sm.history.redoEnd;
    // Walks the whole storage of the ring, not just the part in use, so a step written and then
    // taken back would still show if its slot had another kind before.
    for (const auto& e : sm.history.entries)
        f.kinds.push_back (e.kind);
    // Keeps a missing file apart from an empty one.
    f.file = settingsFile().existsAsFile() ? settingsFile().loadFileAsString() : juce::String ("(none)");
    return f;
}

// Gives a test its own processor and an empty folder. The helpers reach everything through the
// processor pointer, so they stay valid when SetUp is called again in the middle of a test.
class PresetCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A test may leave a plain file where the folder belongs, so both forms are removed.
        juce::File (getMakerFolderPath()).deleteRecursively();
        juce::File (getMakerFolderPath()).deleteFile();
        // Has to come before the new processor is made, so that it does not meet a settings
        // document held from an earlier test.
        ProductSettings::releaseSettingsDocument();
        processor = std::make_unique<TestProcessor>();
    }

    void TearDown() override
    {
        // The processor goes first, so anything it might still write at its end is removed with
        // the folder.
        processor.reset();
        juce::File (getMakerFolderPath()).deleteFile();
        juce::File (getMakerFolderPath()).deleteRecursively();
        ProductSettings::releaseSettingsDocument();
    }

    StateManager& sm() { return processor->stateManager; }
    ParamManager& pm() { return processor->stateManager.getParamManager(); }
    // Makes a new object for each call, so nothing can be carried over from one command to the
    // next inside it.
    PresetCommands commands() { return PresetCommands (*processor); }

    // Sets the parameter directly and forced, without going through setParameterWithHistory as a
    // user's move does in the deletion test.
    void setLive (int index, double v) { pm().getParameter (index).setValue (true, v); }
    double live (int index) { return pm().getParameter (index).getValue(); }
    int current() { return pm().currentIndex; }

    /** A second instance, as after a restart, that has read the user presets from the file. */
    static std::unique_ptr<TestProcessor> reloaded()
    {
        auto fresh = std::make_unique<TestProcessor>();
        // The locks are released after fresh has moved into the return value. The move hands on
        // the pointer alone, so the mutex they refer to is still alive then.
        const juce::ScopedLock sl (fresh->stateManager.mutex);
        const juce::ScopedLock fl (settingsFileLock);
        // Asks for the user presets explicitly, while a restarted program's default state is
        // tested separately through restorePresetValues.
        fresh->stateManager.getParamManager().loadUserPresets (fresh->stateManager.settingsFileName);
        return fresh;
    }

    std::unique_ptr<TestProcessor> processor;
};
} // namespace

//==============================================================================
TEST_F (PresetCommandsTest, AddStoresTheLiveStateInTheFirstFreeUserSlotAndRevertsThePreviousPreset)
{
    // Starts from factory slot 1, whose stored gain is 20, and leaves two unsaved edits on it.
    // They have to end up in the new preset and not in slot 1.
    sm().selectPreset (1);
    setLive (gainIndex, 33.3);
    setLive (depthIndex, 7.25);

    ASSERT_EQ (commands().addUserPreset ("  Bright "), Outcome::done);

    EXPECT_EQ (current(), firstUserSlot);
    const auto& slot = pm().presets[(size_t) firstUserSlot];
    EXPECT_EQ (slot.name, "Bright") << "the name is stored trimmed";
    EXPECT_TRUE (slot.defined);
    EXPECT_DOUBLE_EQ (slot.values[gainIndex], 33.3);
    EXPECT_DOUBLE_EQ (live (gainIndex), 33.3) << "the live state is the new preset";
    EXPECT_DOUBLE_EQ (pm().presets[1].values[gainIndex], 20.0) << "the previous preset keeps its saved values";
    EXPECT_TRUE (pm().presetListChanged);
    EXPECT_FALSE (sm().modified);

    // User slots are numbered from 1000 in the file, while the slots before them use their index
    // plus one.
    const auto element = readPresetElement (1000);
    ASSERT_NE (element, nullptr) << "the first user slot is number 1000";
    EXPECT_EQ (element->getStringAttribute ("_Name_"), "Bright");
    EXPECT_EQ (element->getStringAttribute ("gain"), "33.3");

    // Reads the file through a new processor, which shows that 7.25 survives the way into text and
    // back.
    const auto next = reloaded();
    const auto& read = next->stateManager.getParamManager().presets[(size_t) firstUserSlot];
    EXPECT_TRUE (read.defined);
    EXPECT_EQ (read.name, "Bright");
    EXPECT_DOUBLE_EQ (read.values[depthIndex], 7.25);
}

TEST_F (PresetCommandsTest, AddRefusesAnEmptyNameAndStopsWhenEveryUserSlotIsTaken)
{
    // Taken before the command, since a name made of spaces is empty once trimmed and must be
    // refused without a trace.
    const auto untouched = fingerprint (*processor);
    EXPECT_EQ (commands().addUserPreset ("   "), Outcome::refused);
    EXPECT_EQ (fingerprint (*processor), untouched);

    ASSERT_EQ (commands().addUserPreset ("One"), Outcome::done);
    ASSERT_EQ (commands().addUserPreset ("Two"), Outcome::done);
    // The second preset takes the next slot, which is also the last one for users.
    EXPECT_EQ (current(), firstUserSlot + 1);

    // Taken again after the two successful adds, because those did change the state.
    const auto before = fingerprint (*processor);
    EXPECT_EQ (commands().addUserPreset ("Three"), Outcome::noFreeSlot);
    EXPECT_EQ (fingerprint (*processor), before);
    EXPECT_TRUE (PresetCommands::getFailureText (Outcome::noFreeSlot).isNotEmpty());
}

TEST_F (PresetCommandsTest, AddWhileOnTheStoredDefaultStateKeepsItInMemory)
{
    // Three gains tell the possible sources apart: 64 is stored as the default state, 12 is the
    // live edit that goes into the new preset, and 50 would be the factory setting.
    setLive (gainIndex, 64.0);
    ASSERT_EQ (commands().overwriteDefaultPreset(), Outcome::done);
    setLive (gainIndex, 12.0);
    ASSERT_EQ (commands().addUserPreset ("Low"), Outcome::done);

    EXPECT_TRUE (pm().presets[0].defined);
    EXPECT_DOUBLE_EQ (pm().presets[0].values[gainIndex], 64.0) << "the default state as stored, not the factory's";
}

TEST_F (PresetCommandsTest, OverwriteWithTheSameNameSavesOnlyAndWithANewNameRenamesToo)
{
    ASSERT_EQ (commands().addUserPreset ("Mine"), Outcome::done);
    // Remembered after the add, so that just the steps of the overwrites below are measured.
    const int historyTop = sm().history.top;

    setLive (gainIndex, 91.0);
    ASSERT_EQ (commands().overwriteUserPreset ("Mine"), Outcome::done);
    EXPECT_EQ (readPresetElement (1000)->getStringAttribute ("gain"), "91.0");
    EXPECT_EQ (sm().history.top, historyTop) << "no rename step for an unchanged name";
    EXPECT_FALSE (sm().modified);

    // The trailing space is trimmed before the names are compared and stored. A new name changes
    // the slot, the file and the history, where it becomes an undo step.
    ASSERT_EQ (commands().overwriteUserPreset ("Yours "), Outcome::done);
    EXPECT_EQ (pm().presets[(size_t) firstUserSlot].name, "Yours");
    EXPECT_EQ (readPresetElement (1000)->getStringAttribute ("_Name_"), "Yours");
    // Has to hold before newest is called, because that reads the last undoable entry.
    ASSERT_TRUE (sm().history.canUndo());
    EXPECT_EQ (sm().history.newest().kind, HistoryEntry::presetRename);
    EXPECT_EQ (reloaded()->stateManager.getParamManager().presets[(size_t) firstUserSlot].name, "Yours");
}

TEST_F (PresetCommandsTest, OverwriteAppliesOnlyToUserSlots)
{
    // Slot 0 is the default preset and 1 and 2 are the factory ones. None of them may be
    // overwritten through this command.
    for (int slot : { 0, 1, 2 })
    {
        sm().selectPreset (slot);
        setLive (gainIndex, 5.0);
        // Taken after the edit, so that the live gain of 5 has to survive the refusal as well.
        const auto before = fingerprint (*processor);
        EXPECT_EQ (commands().overwriteUserPreset ("Factory Trap"), Outcome::refused) << "slot " << slot;
        EXPECT_EQ (fingerprint (*processor), before) << "slot " << slot;
        EXPECT_EQ (readPresetElement (slot + 1), nullptr) << "nothing may be written for factory slot " << slot;
    }
}

TEST_F (PresetCommandsTest, DeleteReturnsToThePresetSelectedBeforeAndLeavesNoStepBackIntoIt)
{
    // Builds a history that enters the user preset twice: by adding it, and by coming back from
    // slot 2. The gesture then leaves a parameter step that belongs to the doomed preset.
    ASSERT_EQ (commands().addUserPreset ("Doomed"), Outcome::done);
    sm().selectPreset (2);
    sm().selectPreset (firstUserSlot);
    sm().beginGesture (gainIndex);
    processor->setParameterWithHistory (gainIndex, 0.9f);
    sm().endGesture (gainIndex);
    ASSERT_EQ (current(), firstUserSlot);

    ASSERT_EQ (commands().deleteCurrentUserPreset(), Outcome::done);

    EXPECT_EQ (current(), 2) << "the preset current before the deleted one was selected";
    // 80 is the gain stored in slot 2, so its values were loaded and not just its index set.
    EXPECT_DOUBLE_EQ (live (gainIndex), 80.0);
    EXPECT_FALSE (pm().presets[(size_t) firstUserSlot].defined) << "a deleted preset cannot be selected";
    EXPECT_TRUE (pm().presetListChanged);
    EXPECT_FALSE (sm().history.canRedo());
    // The element stays in the file and is marked as deleted instead of being removed.
    EXPECT_TRUE (readPresetElement (1000)->getBoolAttribute ("_Deleted_"));

    // Undoes until nothing is left, so the whole remaining history is checked and not just its
    // newest step.
    while (sm().undo())
        EXPECT_NE (current(), firstUserSlot) << "an undo step led back into the deleted preset";
    EXPECT_FALSE (reloaded()->stateManager.getParamManager().presets[(size_t) firstUserSlot].defined);
}

TEST_F (PresetCommandsTest, DeleteWithoutASelectionInTheHistoryLandsOnTheDefaultPreset)
{
    // The new preset was reached by adding, not by selecting, so the history names no preset to go
    // back to and slot 0 is used.
    ASSERT_EQ (commands().addUserPreset ("Doomed"), Outcome::done);
    ASSERT_EQ (commands().deleteCurrentUserPreset(), Outcome::done);
    EXPECT_EQ (current(), 0);
    EXPECT_FALSE (pm().presets[(size_t) firstUserSlot].defined);
}

TEST_F (PresetCommandsTest, DeleteWithAFactoryPresetCurrentChangesNothing)
{
    ASSERT_EQ (commands().addUserPreset ("Kept"), Outcome::done);
    // The user preset exists but is not current. The command works on the current slot, so it has
    // to refuse and leave the other preset alone.
    sm().selectPreset (1);
    const auto before = fingerprint (*processor);
    EXPECT_EQ (commands().deleteCurrentUserPreset(), Outcome::refused);
    EXPECT_EQ (fingerprint (*processor), before);
}

TEST_F (PresetCommandsTest, DefaultStateSaveAndRevertSurviveAReload)
{
    setLive (gainIndex, 77.0);
    ASSERT_EQ (commands().overwriteDefaultPreset(), Outcome::done);
    EXPECT_EQ (current(), 0);
    EXPECT_TRUE (pm().presets[0].defined);
    const auto stored = readPresetElement (1);
    ASSERT_NE (stored, nullptr) << "slot 0 is number 1";
    EXPECT_EQ (stored->getStringAttribute ("gain"), "77.0");

    {
        // A new session restoring its default preset gets the stored default state.
        TestProcessor next;
        // Restoring the default preset prefers the stored default state, 77, to the factory
        // setting of 50.
        next.stateManager.restorePresetValues();
        EXPECT_DOUBLE_EQ (next.stateManager.getParamManager().getParameter (gainIndex).getValue(), 77.0);
    }

    // Moves away first, with a live gain of 80, so the revert has to switch back to slot 0 as well
    // as restore its values.
    sm().selectPreset (2);
    ASSERT_EQ (commands().revertDefaultPreset(), Outcome::done);
    EXPECT_EQ (current(), 0);
    EXPECT_DOUBLE_EQ (live (gainIndex), 50.0) << "the factory setting";
    // As with user presets, the stored state is marked as deleted and not removed from the file.
    EXPECT_TRUE (readPresetElement (1)->getBoolAttribute ("_Deleted_"));
    EXPECT_FALSE (pm().presets[0].defined);

    {
        // A processor made after the revert has to read the deletion mark and fall back to the
        // factory gain.
        TestProcessor next;
        next.stateManager.restorePresetValues();
        EXPECT_DOUBLE_EQ (next.stateManager.getParamManager().getParameter (gainIndex).getValue(), 50.0)
            << "a reverted default state stays reverted";
    }

    // The revert is a single undo step, and the 80 it brings back is the gain that was live in
    // slot 2.
    ASSERT_TRUE (sm().undo());
    EXPECT_DOUBLE_EQ (live (gainIndex), 80.0) << "undo brings back the values from before the revert";
    EXPECT_EQ (pm().presets[0].name, "Default") << "undo does not rename the default preset";
}

TEST_F (PresetCommandsTest, FailedFileWritesChangeNothing)
{
    struct Failure
    {
        const char* name;
        std::function<void()> breakFile;
        bool deletesFail; // with no file at all there is nothing stored to delete
    };
    const Failure failures[] = {
        { "settings file that does not parse",
          [] { settingsFile().replaceWithText ("<MorveltLabs><presets><preset _No_=\"1000\""); }, true },
        { "maker folder that cannot be created",
          [] {
              // Puts a plain file where the folder was. A directory of that name cannot be created
              // then, so the settings file cannot be written.
              juce::File (getMakerFolderPath()).deleteRecursively();
              juce::File (getMakerFolderPath()).replaceWithText ("in the way");
          },
          false },
    };
    struct Command
    {
        const char* name;
        std::function<Outcome (PresetCommands&)> run;
        // Marks the commands that delete something stored. They are skipped for a failure that
        // does not make deletes fail.
        bool deletes;
    };
    // Overwrite and rename call the same method and differ in the name alone: Mine is the current
    // name, Renamed is not.
    const Command commandList[] = {
        { "add", [] (PresetCommands& c) { return c.addUserPreset ("New One"); }, false },
        { "overwrite", [] (PresetCommands& c) { return c.overwriteUserPreset ("Mine"); }, false },
        { "rename", [] (PresetCommands& c) { return c.overwriteUserPreset ("Renamed"); }, false },
        { "overwrite default", [] (PresetCommands& c) { return c.overwriteDefaultPreset(); }, false },
        { "delete", [] (PresetCommands& c) { return c.deleteCurrentUserPreset(); }, true },
        { "revert default", [] (PresetCommands& c) { return c.revertDefaultPreset(); }, true },
    };

    for (const auto& failure : failures)
    {
        for (const auto& command : commandList)
        {
            if (command.deletes && ! failure.deletesFail)
                continue;

            // Each combination starts afresh, so one broken file does not affect the next. Calling
            // SetUp and TearDown by hand does no harm to the calls gtest makes itself, since both
            // can be repeated.
            SetUp();
            ASSERT_EQ (commands().addUserPreset ("Mine"), Outcome::done);
            // Leaving and re-entering the preset puts selections into the history, so a delete has
            // somewhere to return to.
            sm().selectPreset (1);
            sm().selectPreset (firstUserSlot);
            // Leaves an unsaved edit, so a command that loaded or stored values before it failed
            // would be noticed.
            setLive (gainIndex, 12.5);
            // The file is broken before the fingerprint is taken, because the fingerprint includes
            // its text.
            failure.breakFile();

            const auto before = fingerprint (*processor);
            // The command takes a non-const reference, which cannot bind to the temporary that
            // commands returns.
            auto c = commands();
            EXPECT_EQ (command.run (c), Outcome::fileError) << command.name << " with a " << failure.name;
            EXPECT_EQ (fingerprint (*processor), before) << command.name << " with a " << failure.name;
            TearDown();
        }
    }
    EXPECT_TRUE (PresetCommands::getFailureText (Outcome::fileError).isNotEmpty());
}

//==============================================================================
namespace
{
// Fills in just the two fields that the history rewrite test looks at and leaves the rest at their
// defaults.
HistoryEntry entryOf (int kind, int presetIndex = 0)
{
    HistoryEntry e;
    e.kind = kind;
    e.presetIndex = presetIndex;
    return e;
}

/** A ring holding the given entries oldest first, starting at slot `start` (wrapping), with the
    extra entries after them on the redo side. */
void fillRing (HistoryRing& ring, int start, const std::vector<HistoryEntry>& undoable,
               const std::vector<HistoryEntry>& redoable = {})
{
    ring.allocate (ring.capacity);
    // With all three positions equal the ring is empty, wherever it starts.
    ring.bottom = ring.top = ring.redoEnd = start;
    for (const auto& e : undoable)
        ring.push (e);
    // Redo entries are pushed like the others and then uncovered by moving top back once for each.
    // With two of each kind from slot 0, top goes from 4 back to 2 while redoEnd stays at 4.
    for (const auto& e : redoable)
        ring.push (e);
    for (size_t i = 0; i < redoable.size(); ++i)
        ring.top = ring.previousSlot (ring.top);
}

std::vector<std::pair<int, int>> kindsAndIndices (const HistoryRing& ring)
{
    // top is the slot after the newest entry, so it is not read, and nextSlot carries the walk
    // across the end of the storage.
    std::vector<std::pair<int, int>> out;
    for (int i = ring.bottom; i != ring.top; i = ring.nextSlot (i))
        out.emplace_back (ring.entries[(size_t) i].kind, ring.entries[(size_t) i].presetIndex);
    return out;
}
} // namespace

TEST_F (PresetCommandsTest, HistoryRewriteAfterADeletion)
{
    using K = HistoryEntry;
    // Slot 3 is current in all cases. A selection entry names the preset that was left, so with 3
    // current a newest selection of 1 means that the step went from 1 to 3.
    constexpr int deleted = 3;
    struct Case
    {
        const char* name;
        int start;
        std::vector<HistoryEntry> entries;
        // -1 stands for a history without a selection, where no earlier preset is known.
        int expectedPrevious;
        std::vector<std::pair<int, int>> expected;
    };
    // In the first case the parameter change and rename after the selection of 1 happened on slot
    // 3 and go, while the switch between A and B stays. In the third, the path 1, 3, 1, 3 loses
    // its visits to slot 3, and what is left would lead from 1 to 1, so nothing remains.
    const std::vector<Case> cases = {
        { "steps on the deleted preset go, the rest stays",
          0,
          { entryOf (K::parameterChange), entryOf (K::presetSelection, 0), entryOf (K::parameterChange),
            entryOf (K::presetSelection, 1), entryOf (K::parameterChange), entryOf (K::presetRename),
            entryOf (K::abSwitch) },
          1,
          { { K::parameterChange, 0 },
            { K::presetSelection, 0 },
            { K::parameterChange, 0 },
            { K::presetSelection, 1 },
            { K::abSwitch, 0 } } },
        { "a trailing selection back to the returned preset goes",
          250,
          { entryOf (K::presetRestore), entryOf (K::presetSelection, 0), entryOf (K::multiParameterChange),
            entryOf (K::presetSelection, 1), entryOf (K::presetRestore) },
          1,
          { { K::presetRestore, 0 }, { K::presetSelection, 0 }, { K::multiParameterChange, 0 } } },
        { "selections into the deleted preset and those that change nothing go",
          254,
          { entryOf (K::presetSelection, 1), entryOf (K::presetSelection, deleted), entryOf (K::presetSelection, 1) },
          1,
          {} },
        { "no selection in the history",
          0,
          { entryOf (K::parameterChange), entryOf (K::copyAToB) },
          -1,
          { { K::copyAToB, 0 } } },
        { "empty history", 7, {}, -1, {} },
    };

    for (const auto& c : cases)
    {
        const juce::ScopedLock sl (sm().mutex);
        // The rewrite works back from the current preset, so this has to be the deleted one before
        // it runs.
        pm().currentIndex = deleted;
        // Every case gets two redo entries, even the empty one, so dropping the redo side is
        // tested throughout.
        fillRing (sm().history, c.start, c.entries, { entryOf (K::parameterChange), entryOf (K::presetSelection, 2) });

        EXPECT_EQ (PresetCommands::removeFromHistory (sm(), deleted), c.expectedPrevious) << c.name;
        // The remaining steps are laid out again from slot 0, even when the ring started at 250 or
        // 254.
        EXPECT_EQ (sm().history.bottom, 0) << c.name;
        EXPECT_EQ (sm().history.redoEnd, sm().history.top) << c.name << ": the redo side is gone";
        EXPECT_EQ (kindsAndIndices (sm().history), c.expected) << c.name;
    }
}

//==============================================================================
TEST (PresetCommandsThreading, EditorCommandsWhileTheHostRestoresState)
{
    // This test does not use the fixture, so it clears the folder and the held document itself.
    juce::File (getMakerFolderPath()).deleteRecursively();
    ProductSettings::releaseSettingsDocument();

    {
        // Lives in an inner block so that it is gone before the folder is removed at the end.
        TestProcessor p;
        juce::MemoryBlock state;
        // Captured once before the thread starts. After that the host thread just reads it.
        p.getStateInformation (state);
        std::atomic<bool> stop { false };

        // Restores state and changes the program without pause, so the current preset can change
        // between two commands or while one is waiting.
        std::thread host ([&] {
            while (! stop.load())
            {
                p.setStateInformation (state.getData(), (int) state.getSize());
                p.setCurrentProgram (1);
            }
        });

        PresetCommands commands (p);
        // The outcomes are ignored on purpose: the host may have moved to a factory preset just
        // before, and then a refusal is a proper answer.
        for (int k = 0; k < 60; ++k)
        {
            // The position runs from 0 to 8/9 and so stays inside 0..1.
            p.setParameterWithHistory (gainIndex, (float) (k % 9) / 9.0f);
            (void) commands.addUserPreset ("Preset " + juce::String (k));
            (void) commands.overwriteUserPreset ("Renamed " + juce::String (k));
            if (k % 3 == 0)
                (void) commands.overwriteDefaultPreset();
            if (k % 4 == 0)
                (void) commands.revertDefaultPreset();
            (void) commands.deleteCurrentUserPreset();
        }

        stop.store (true);
        // After the join nobody writes any more, and p and state are no longer used by the thread
        // when the block ends.
        host.join();

        // The file stays readable and holds no more live user presets than there are slots.
        const auto root = juce::parseXML (settingsFile());
        ASSERT_NE (root, nullptr);
        // Counts elements numbered from 1000, the user presets, and passes over those marked as
        // deleted, since they stay in the file.
        int live = 0;
        if (auto* presets = findChildIgnoringCase (*root, "presets"))
            for (auto* e = presets->getFirstChildElement(); e != nullptr; e = e->getNextElement())
                if (e->getIntAttribute ("_No_") >= 1000 && ! e->getBoolAttribute ("_Deleted_"))
                    ++live;
        // How many presets survive depends on how the threads interleave, so there is just an
        // upper limit to check.
        EXPECT_LE (live, testUserSlotCount);
    }

    juce::File (getMakerFolderPath()).deleteRecursively();
    ProductSettings::releaseSettingsDocument();
}
