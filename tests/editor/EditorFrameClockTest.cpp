#include "EditorTestSupport.h"

using namespace gravlow::test;

namespace
{
using EditorFrameClock = EditorFixture;

bool isRegistered (const MorveltLabsEditor* editor)
{
    auto& registry = getOpenEditorRegistry();
    const juce::ScopedLock sl (registry.lock);
    return registry.editors.count (const_cast<MorveltLabsEditor*> (editor)) != 0;
}

/** A button drawn with the default look-and-feel into an image: reaches whatever the default is. */
void paintWithTheDefaultLookAndFeel()
{
    juce::TextButton button ("probe");
    button.setSize (60, 20);
    juce::Image image (juce::Image::ARGB, 60, 20, true);
    juce::Graphics g (image);
    button.paintEntireComponent (g, false);
}
} // namespace

TEST_F (EditorFrameClock, FramesRunOnTheMessageThreadAtTheConfiguredRate)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    TestEditor editor (processor);
    EXPECT_TRUE (isRegistered (&editor));

    bool onMessageThread = true;
    editor.onFrame = [&] { onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread(); };
    pumpMessages (generousTimeoutMs, [&] { return editor.framesRun >= 10; });
    EXPECT_GE (editor.framesRun, 10);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (editor.frameCount, 10);
    EXPECT_EQ (editor.activeCallbackCount.load(), 0);
}

TEST_F (EditorFrameClock, SetFrameRateClampsAndRestartsTheClock)
{
    TestProcessor processor;
    TestEditor editor (processor);

    struct Case
    {
        int fps, expectedFps, expectedIntervalMs;
    };
    for (const auto& c : { Case { 25, 25, 40 }, Case { 30, 30, 33 }, Case { 0, 5, 200 }, Case { 1000, 100, 10 } })
    {
        editor.setFrameRate (c.fps);
        EXPECT_EQ (editor.frameRate, c.expectedFps) << c.fps;
        EXPECT_EQ (editor.timerThread.intervalMs, c.expectedIntervalMs) << c.fps;
        EXPECT_EQ (editor.timerThread.editor, &editor);
        EXPECT_TRUE (editor.timerThread.isThreadRunning());
    }

    const int before = editor.framesRun;
    pumpMessages (generousTimeoutMs, [&] { return editor.framesRun >= before + 3; });
    EXPECT_GE (editor.framesRun, before + 3);
}

TEST_F (EditorFrameClock, AFrameThatOutlastsTheWaitLeavesOneFrameBehindItNotAQueue)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    TestEditor editor (processor);

    // One slow frame, three times the clock's wait for it, as a loaded core makes one; the clock
    // goes on ticking meanwhile.
    bool slowFrameRun = false;
    int framesAfterSlowFrame = 0;
    editor.onFrame = [&] {
        if (slowFrameRun)
            return;
        slowFrameRun = true;
        juce::Thread::sleep (1500);
        framesAfterSlowFrame = editor.framesRun;
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slowFrameRun; }));

    // Whatever the clock posted while that frame ran is in the queue now, before this marker.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_LE (editor.framesRun - framesAfterSlowFrame, 1);
    EXPECT_GT (editor.timerThread.framesSkipped.load(), 0);

    // And the clock goes on at its rate afterwards.
    const int before = editor.framesRun;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.framesRun >= before + 5; }));
}

TEST_F (EditorFrameClock, AFrameMessageQueuedWhenTheEditorClosesRunsNoCallback)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    auto editor = std::make_unique<TestEditor> (processor);

    // Without pumping, the clock posts its next frame after 10 ms and then waits for it (up to
    // 500 ms): the message sits in the queue when the editor goes.
    juce::Thread::sleep (100);
    const int framesBefore = testEditorFramesRun.load();
    const auto* address = editor.get();
    editor.reset();
    EXPECT_FALSE (isRegistered (address));

    pumpMessages (300);
    EXPECT_EQ (testEditorFramesRun.load(), framesBefore);
}

TEST_F (EditorFrameClock, ClosingTheEditorFromInsideItsOwnFrameDoesNotWaitForThatFrame)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "100");
    auto* editor = new TestEditor (processor);
    const auto* address = editor;

    bool closed = false;
    editor->onFrame = [&editor, &closed] {
        // As a host may do from a callback that the frame triggers.
        delete editor;
        editor = nullptr;
        closed = true;
    };

    {
        Watchdog watchdog ("closing the editor from inside its frame", 30);
        pumpMessages (generousTimeoutMs, [&] { return closed; });
    }
    ASSERT_TRUE (closed);
    EXPECT_FALSE (isRegistered (address));

    const int framesBefore = testEditorFramesRun.load();
    pumpMessages (300);
    EXPECT_EQ (testEditorFramesRun.load(), framesBefore);
}

TEST_F (EditorFrameClock, TheDefaultLookAndFeelPassesToAnOpenEditorAndIsResetByTheLast)
{
    TestProcessor processorA, processorB, processorC;
    auto a = std::make_unique<TestEditor> (processorA);
    auto b = std::make_unique<TestEditor> (processorB);
    auto c = std::make_unique<TestEditor> (processorC);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &c->overlayLookAndFeel);

    // Closing an editor that does not hold the default leaves it.
    a.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &c->overlayLookAndFeel);
    paintWithTheDefaultLookAndFeel();

    // The holder hands it on.
    c.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &b->overlayLookAndFeel);
    paintWithTheDefaultLookAndFeel();

    // The last one resets it: nothing of the closed editors is reached afterwards.
    const auto* lastOverlay = &b->overlayLookAndFeel;
    b.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), lastOverlay);
    paintWithTheDefaultLookAndFeel();
    EXPECT_TRUE (deliverPostedMessages());
}
