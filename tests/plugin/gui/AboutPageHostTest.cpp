// The About page of the settings window in the built VST3, in a real host, as a user reaches it:
// a click on the toolbar's settings button, a click on the "About" tab, then the about text
// selected and copied with the keyboard and read back from the X clipboard. The plug-in carries
// its own copy of the framework, so every step goes through the window system: pointer and keys
// from the XTest extension, the settings window found among the screen's windows by its title,
// the text from the clipboard owner the plug-in became.

#include "../BuiltBundles.h"
#include "HostWindow.h"
#include "PluginHost.h"
#include "support/DesktopInput.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) after every other header.
#include "XConnection.h"
#include <X11/keysym.h>

#include <optional>

using namespace gravlow::test;

namespace
{
constexpr int aboutPageBlock = 480;

/** The X clipboard's text as another program reads it; the message loop runs meanwhile, because
    the owner of the clipboard (the plug-in) answers on it, and the wait ends when xclip has its
    answer (the plug-in's frames see that no request waits unread in its connection). */
juce::String readClipboardWithXclip (juce::String& error)
{
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-o" },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        error = "xclip could not be started";
        return {};
    }
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (xclip.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (50);
    if (xclip.isRunning())
    {
        xclip.kill();
        error = "xclip got no answer within " + juce::String (generousTimeoutMs / 1000) + " s";
        return {};
    }
    const auto output = xclip.readAllProcessOutput();
    if (xclip.getExitCode() != 0)
        error = "xclip: " + output;
    return output;
}

/** Pixels of the area darker than the value in every channel. */
int darkPixelsIn (const juce::Image& image, juce::Rectangle<int> area, int below)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() < below && c.getGreen() < below && c.getBlue() < below)
                ++count;
        }
    return count;
}

/** Pixels of the area that differ between two pictures of the same place. */
int changedPixelsIn (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++count;
    return count;
}
} // namespace

// A session of its own (see tests/host/CMakeLists.txt): a fresh settings folder, UI scale 1.0.
TEST (HostedVst3AboutPage, CopiedAboutTextNamesTheFormat)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    XConnection x;
    ASSERT_TRUE (x.isOpen());

    juce::String error;
    auto plugin = gravlow::host::loadPlugin ("VST3", juce::File (GRAVLOW_VST3_BUNDLE), hostRate, aboutPageBlock, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (hostRate, aboutPageBlock);
    ASSERT_TRUE (plugin->hasEditor());

    {
        HostWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The editor at scale 1.0, its toolbar drawn (the settings button is a light glyph on the
        // dark toolbar).
        const juce::Rectangle<int> expectedSize (680, 539);
        const juce::Rectangle<int> settingsButton (627, 3, 24, 22);
        const auto toolbar = showUntilDrawn (window, *editor, expectedSize, settingsButton, 120);
        ASSERT_EQ (editor->getLocalBounds(), expectedSize);
        ASSERT_TRUE (toolbar.isValid());
        ASSERT_GT (brightestIn (toolbar, settingsButton), 120) << "the settings button is drawn";

        x.click (editor->getScreenPosition() + settingsButton.getCentre());

        std::optional<juce::Rectangle<int>> settings;
        const auto openBy = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
        while (! (settings = x.findWindow ("SETTINGS")) && juce::Time::getMillisecondCounter() < openBy)
            pumpMessages (100);
        if (! settings)
            saveArtefact (captureScreen ({ 0, 0, 1600, 1200 }), "screen-at-failure-plugin-VST3-settings.png");
        ASSERT_TRUE (settings) << "the settings window opened";

        // The window's content starts under its one-pixel border and 30-pixel title bar; the
        // "About" tab is the seventh of the column (the AAX tab has no place), the text fills the
        // page below the product's name.
        const auto content = settings->getTopLeft() + juce::Point<int> (1, 31);
        const juce::Rectangle<int> tabColumn (1 + 15, 31 + 15, 100, 7 * 23);
        const juce::Rectangle<int> textArea (1 + 120, 31 + 15 + 34, 320, 120);
        const auto waitFor = [] (auto condition) {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
            while (! condition() && juce::Time::getMillisecondCounter() < deadline)
                pumpMessages (100);
            return condition();
        };

        juce::Image firstPage;
        ASSERT_TRUE (waitFor ([&] {
            firstPage = captureScreen (*settings);
            return firstPage.isValid() && darkPixelsIn (firstPage, tabColumn, 200) > 200;
        })) << "the settings window shows its tabs";
        pumpMessages (300);
        firstPage = captureScreen (*settings);

        x.click (content + juce::Point<int> (65, 15 + 6 * 23 + 11));
        juce::Image unselected;
        EXPECT_TRUE (waitFor ([&] {
            unselected = captureScreen (*settings);
            return unselected.isValid() && changedPixelsIn (firstPage, unselected, textArea) > 200
                   && darkPixelsIn (unselected, textArea, 110) > 100;
        })) << "the about page shows its text";

        const auto inText = content + juce::Point<int> (120 + 150, 15 + 34 + 40);
        x.click (inText);
        EXPECT_TRUE (waitFor ([&] { return x.focusIsAt (inText); })) << "the settings window has the keyboard focus";

        // Ctrl+A selects the whole text: its highlight changes the text area's pixels.
        x.pressWithControl (XK_a);
        juce::Image shot;
        EXPECT_TRUE (waitFor ([&] {
            shot = captureScreen (*settings);
            return shot.isValid() && unselected.isValid() && changedPixelsIn (unselected, shot, textArea) > 1000;
        })) << "the about text is selected";
        ASSERT_TRUE (shot.isValid());
        saveArtefact (shot, "plugin-VST3-settings-about.png");

        // The light panel with the about text's dark letters below the product's name.
        EXPECT_GT (brightestIn (shot, textArea), 200) << "the light page";
        EXPECT_GT (darkPixelsIn (shot, textArea, 110), 100) << "the about text's letters";

        // Ctrl+C makes the plug-in the clipboard's owner.
        ASSERT_FALSE (x.clipboardHasOwner()) << "nothing was copied before";
        x.pressWithControl (XK_c);
        EXPECT_TRUE (waitFor ([&] { return x.clipboardHasOwner(); })) << "the text was copied";

        const auto copied = readClipboardWithXclip (error);
        EXPECT_TRUE (error.isEmpty()) << error;
        EXPECT_TRUE (copied.startsWith ("Version: ")) << copied;
        EXPECT_TRUE (copied.contains ("Format:  VST3 64bit (Intel)")) << copied;

        // The host closes the editor with the settings window still open.
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        EXPECT_TRUE (waitFor ([&] { return ! x.findWindow ("SETTINGS"); }));
        EXPECT_FALSE (x.findWindow ("SETTINGS")) << "the settings window closed with the editor";
    }

    plugin->releaseResources();
    plugin.reset();
    EXPECT_TRUE (deliverPostedMessages());
}
