#include "DialogTestSupport.h"
#include "support/WaitUntil.h"

using namespace gravlow::test;

namespace
{
using EditorThreading = EditorFixture;
} // namespace

// The frame clock runs at 100 frames per second while a host thread restores project states and
// the editor drags a knob, undoes, redoes, steps presets and switches and copies A/B states. Run
// under ThreadSanitizer by the test script.
TEST_F (EditorThreading, FramesAndToolbarCommandsRunWhileTheHostRestoresStatesOnAnotherThread)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    auto editor = std::make_unique<TestEditor> (processor);

    juce::MemoryBlock state;
    processor.setParameterWithHistory (depthIndex, 0.25f);
    processor.getStateInformation (state);

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        while (! stop)
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The commands go on for a while and until the frame clock has run beside them.
    auto& e = *editor;
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    for (int round = 0; juce::Time::getMillisecondCounter() < end || round < 20 || e.framesRun == 0; ++round)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "no frame ran in " << round << " rounds";
            break;
        }
        dragUp (e.gainKnob, 15.0f);
        e.buttonClicked (&e.undoButton);
        e.buttonClicked (&e.redoButton);
        e.buttonClicked (&e.undoButton);
        e.buttonClicked (round % 2 == 0 ? &e.nextPresetButton : &e.previousPresetButton);
        e.buttonClicked (&e.copyAToBButton);
        e.buttonClicked (round % 2 == 0 ? &e.stateAButton : &e.stateBButton);
        e.presetComboBox.setSelectedId (1 + round % 3, juce::sendNotificationSync);
        pumpMessages (5);
    }

    // Closing while the host thread is still busy.
    const int frames = e.framesRun;
    {
        Watchdog watchdog ("closing the editor while the host restores states", 30);
        editor.reset();
    }

    // Enough restores for the two threads to have overlapped, however loaded the machine.
    EXPECT_TRUE (waitUntil ([&] { return restores >= 20; }))
        << "the host restored only " << restores.load() << " states";
    stop = true;
    host.join();

    EXPECT_GT (frames, 0);

    const juce::ScopedLock sl (processor.stateManager.mutex);
    const auto& history = processor.stateManager.history;
    EXPECT_LT (history.getNumUndoable() + history.getNumRedoable(), history.capacity);
    EXPECT_TRUE (juce::isPositiveAndBelow (processor.stateManager.getParamManager().currentIndex.load(),
                                           testFactoryCount + testUserSlotCount));
}

// The preset dialogs confirmed through the editor (create, rename, overwrite, delete, save and
// revert the default state) while a host thread restores project states and the frame clock
// runs. Run under ThreadSanitizer by the test script.
TEST_F (EditorThreading, PresetDialogsConfirmedWhileTheHostRestoresStatesOnAnotherThread)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    auto editor = std::make_unique<TestEditor> (processor);
    auto& e = *editor;
    auto& pm = processor.stateManager.getParamManager();

    juce::MemoryBlock state;
    processor.setParameterWithHistory (depthIndex, 0.25f);
    processor.getStateInformation (state);

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        while (! stop)
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Opens a dialog, gives the name field its text when it has one, and clicks the confirm button.
    const auto confirmDialog = [&e] (int command, const juce::String& name) {
        e.menuItemChosen (command, &e);
        if (auto* named = dynamic_cast<AddUserPresetOverlay*> (e.dialogOverlay))
        {
            named->nameEditor.setText (name, true);
            EXPECT_TRUE (deliverPostedMessages());
            click (named->confirmButton);
        }
        else if (auto* del = dynamic_cast<DeleteUserPresetOverlay*> (e.dialogOverlay))
            click (del->confirmButton);
        else if (auto* save = dynamic_cast<OverwriteDefaultPresetOverlay*> (e.dialogOverlay))
            click (save->confirmButton);
        else if (auto* revert = dynamic_cast<RevertDefaultPresetOverlay*> (e.dialogOverlay))
            click (revert->confirmButton);
        pumpMessages (5);
    };

    // The dialogs go on for a while and until the frame clock has run beside them.
    int confirmed = 0;
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    for (int round = 0; juce::Time::getMillisecondCounter() < end || round < 20 || e.framesRun == 0; ++round)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "no frame ran in " << round << " rounds";
            break;
        }
        const auto name = "Take " + juce::String (round);
        confirmDialog (saveAsNewUserPreset, name);
        dragUp (e.gainKnob, 10.0f);
        confirmDialog (overwriteUserPreset, name + " b");
        confirmDialog (deleteUserPreset, {});
        confirmDialog (saveAsDefaultState, {});
        confirmDialog (revertDefaultState, {});
        confirmed += 5;
    }

    const int frames = e.framesRun;
    {
        Watchdog watchdog ("closing the editor while the host restores states", 30);
        editor.reset();
    }

    EXPECT_TRUE (waitUntil ([&] { return restores >= 20; }))
        << "the host restored only " << restores.load() << " states";
    stop = true;
    host.join();

    EXPECT_GT (frames, 0);
    EXPECT_GE (confirmed, 100);

    const juce::ScopedLock sl (processor.stateManager.mutex);
    EXPECT_TRUE (juce::isPositiveAndBelow (pm.currentIndex.load(), testFactoryCount + testUserSlotCount));
    EXPECT_NE (storedPresetElement (1000), nullptr) << "the first round created a preset";

    // Every user slot holds a preset exactly when the settings file holds it.
    for (int slot = firstUserSlot; slot < testFactoryCount + testUserSlotCount; ++slot)
    {
        const auto element = storedPresetElement (slot - testFactoryCount + 1000);
        const bool stored = element != nullptr && ! element->getBoolAttribute ("_Deleted_", false);
        EXPECT_EQ (pm.presets[(size_t) slot].defined, stored) << slot;
    }
}
