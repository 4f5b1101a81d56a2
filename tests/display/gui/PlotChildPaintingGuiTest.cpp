#include <gtest/gtest.h>

#include "display/MagnitudePlot.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

// The plot's context paints its child components over the GL picture. A frame asked for by the
// plot alone leaves their image as it is and does not hold up the message thread; a child that
// repaints is painted again in the next frame.

namespace
{
using gravlow::test::generousTimeoutMs;
using gravlow::test::pumpMessages;

/** The plot, with a note of each frame: whether the message manager was locked while it drew. */
class LockWatchingPlot : public MagnitudePlot
{
public:
    ~LockWatchingPlot() override { shutdownOpenGL(); }

    void render() override
    {
        MagnitudePlot::render();
        messageManagerLocked = juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager();
        ++renderCount;
    }

    std::atomic<int> renderCount { 0 };
    std::atomic<bool> messageManagerLocked { false };
};

/** A child that counts its paints (on the render thread, under the message manager's lock). */
struct PaintCountingChild : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::orange);
        ++paintCount;
    }

    std::atomic<int> paintCount { 0 };
};

/** One frame asked for by the plot alone; true once it has been drawn. */
bool drawOneFrame (LockWatchingPlot& plot)
{
    const int before = plot.renderCount;
    plot.openGLContext.triggerRepaint();
    pumpMessages (generousTimeoutMs, [&] { return plot.renderCount > before; });
    return plot.renderCount > before;
}
} // namespace

TEST (PlotChildPainting, AFrameOfThePlotAlonePaintsNoChildAndLeavesTheMessageThreadFree)
{
    if (! gravlow::test::hasDisplay())
        GTEST_SKIP() << "needs a display";

    LockWatchingPlot plot;
    PaintCountingChild child;
    plot.setBounds (0, 0, 300, 200);
    child.setBounds (20, 20, 60, 30);
    plot.addAndMakeVisible (child);
    plot.addToDesktop (0);
    plot.setVisible (true);
    pumpMessages (generousTimeoutMs, [&] { return plot.renderCount > 0 && child.paintCount > 0; });
    ASSERT_GT (child.paintCount.load(), 0) << "the child is painted over the first frames";

    // The window settles (the window system may ask for a whole repaint while it places it):
    // frames until one paints nothing.
    bool quietFrame = false;
    for (int i = 0; i < 50 && ! quietFrame; ++i)
    {
        const int paintsBefore = child.paintCount;
        ASSERT_TRUE (drawOneFrame (plot));
        quietFrame = child.paintCount == paintsBefore;
    }
    ASSERT_TRUE (quietFrame) << "frames that paint no child";
    EXPECT_FALSE (plot.messageManagerLocked.load())
        << "a frame with no child to paint does not lock the message thread";

    // More such frames (the window system may still ask for a repaint of its own now and then):
    // those that paint no child do not lock.
    int quietFrames = 0;
    for (int i = 0; i < 5; ++i)
    {
        const int paintsBefore = child.paintCount;
        ASSERT_TRUE (drawOneFrame (plot));
        if (child.paintCount != paintsBefore)
            continue;
        ++quietFrames;
        EXPECT_FALSE (plot.messageManagerLocked.load()) << "frame " << i;
    }
    EXPECT_GT (quietFrames, 0);

    // A child that repaints is painted in the next frame.
    const int paintsBefore = child.paintCount;
    child.repaint();
    pumpMessages (generousTimeoutMs, [&] { return child.paintCount > paintsBefore; });
    EXPECT_GT (child.paintCount.load(), paintsBefore);

    plot.shutdownOpenGL();
    plot.removeFromDesktop();
}
