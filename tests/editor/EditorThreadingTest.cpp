#include "EditorTestSupport.h"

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

    auto& e = *editor;
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < end || round < 20; ++round)
    {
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
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (restores < 20 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    stop = true;
    host.join();

    EXPECT_GE (restores.load(), 20);
    EXPECT_GT (frames, 0);

    const juce::ScopedLock sl (processor.stateManager.mutex);
    const auto& history = processor.stateManager.history;
    EXPECT_LT (history.getNumUndoable() + history.getNumRedoable(), history.capacity);
    EXPECT_TRUE (juce::isPositiveAndBelow (processor.stateManager.getParamManager().currentIndex.load(),
                                           testFactoryCount + testUserSlotCount));
}
