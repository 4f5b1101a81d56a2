// The built Standalone app, started as a user starts it: its window shows the product editor
// (the spectrum display's plot background fills most of it), not JUCE's generic editor.

#include "support/DesktopInput.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

using namespace gravlow::test;

namespace
{
/** Pixels of the shot within a few steps of the colour in each channel. */
int pixelsNear (const juce::Image& shot, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) <= 4 && std::abs (c.getGreen() - colour.getGreen()) <= 4
                && std::abs (c.getBlue() - colour.getBlue()) <= 4)
                ++count;
        }
    return count;
}
} // namespace

TEST (StandaloneApp, OpensTheProductEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The app inherits this process's private home, so it starts with no settings of its own.
    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { GRAVLOW_STANDALONE_APP }, 0)) << GRAVLOW_STANDALONE_APP;

    // The plot's own background (no grid line, no curve) covers a large part of the 680 x 510
    // display: a third of it is plenty and cannot come from the generic editor's colours.
    const auto plotBackground = juce::Colour (0xff232527).withMultipliedBrightness (1.2f);
    const juce::Rectangle<int> screen (0, 0, 1600, 1200);
    juce::Image shot;
    int matching = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (juce::Time::getMillisecondCounter() < deadline && app.isRunning())
    {
        juce::Thread::sleep (500);
        shot = captureScreen (screen);
        if (shot.isValid() && (matching = pixelsNear (shot, plotBackground)) > 680 * 510 / 3)
            break;
    }

    const bool stillRunning = app.isRunning();
    app.kill();

    ASSERT_TRUE (shot.isValid());
    saveArtefact (shot, "standalone-app.png");
    EXPECT_TRUE (stillRunning) << "the app quit: " << app.readAllProcessOutput();
    EXPECT_GT (matching, 680 * 510 / 3) << "the plot's background on the screen";
}
