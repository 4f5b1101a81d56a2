// The built Standalone app, started as a user starts it: its window shows the product editor
// (the spectrum display's plot background fills most of it), not JUCE's generic editor, and its
// title whole, clear of the "Options" button that JUCE's Standalone window puts in the title bar.

#include "skins/LookAndFeelOverlay.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

// Xlib's macros (None, Bool, Status) after every other header.
#include "XConnection.h"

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

/** The columns of the area that hold a pixel darker than 100 in every channel, from the first to
    the last (empty when none does). */
juce::Range<int> darkColumnsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Range<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto c = image.getPixelAt (x, y); c.getRed() < 100 && c.getGreen() < 100 && c.getBlue() < 100)
            {
                columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.withEnd (x + 1);
                break;
            }
    return columns;
}

/** How wide the title's letters are when the product's look-and-feel draws it in a title bar of
    JUCE's default height with nothing else in it. */
int drawnTitleWidth (const juce::String& title, int titleBarHeight)
{
    LookAndFeelOverlay lookAndFeel;
    juce::DocumentWindow window (title, juce::Colours::grey, 0, false);
    juce::Image bar (juce::Image::RGB, 400, titleBarHeight, true);
    juce::Graphics g (bar);
    lookAndFeel.drawDocumentWindowTitleBar (window, g, bar.getWidth(), bar.getHeight(), 6, bar.getWidth() - 12, nullptr,
                                            true);
    return darkColumnsIn (bar, bar.getBounds()).getLength();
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

    XConnection x;
    ASSERT_TRUE (x.isOpen());
    const auto window = x.findWindow ("KZR Gravlow");
    const bool stillRunning = app.isRunning();
    app.kill();

    ASSERT_TRUE (shot.isValid());
    saveArtefact (shot, "standalone-app.png");
    EXPECT_TRUE (stillRunning) << "the app quit: " << app.readAllProcessOutput();
    EXPECT_GT (matching, 680 * 510 / 3) << "the plot's background on the screen";

    // JUCE's Standalone window: a title bar of 26 pixels inside a border of at most 4, and the
    // "Options" button from x 8 to 68 in it. The title's letters lie in the rows 6 to 26 whatever
    // the border; the close button is in the window's right half.
    ASSERT_TRUE (window) << "the app's window on the screen";
    constexpr int titleBarHeight = 26, optionsButtonRight = 68;
    const juce::Rectangle<int> rightOfTheButton (window->getX() + optionsButtonRight, window->getY() + 6,
                                                 window->getWidth() / 2 - optionsButtonRight, 20);
    const auto title = darkColumnsIn (shot, rightOfTheButton);
    ASSERT_FALSE (title.isEmpty()) << "the title is drawn";
    EXPECT_GE (title.getStart(), rightOfTheButton.getX() + 4) << "the title keeps clear of the button";
    EXPECT_EQ (title.getLength(), drawnTitleWidth ("KZR Gravlow", titleBarHeight)) << "the whole title shows";
}
