// Typing into a knob's value text in the built LV2 editor when the host keeps the keyboard focus.
// The editor's window lives inside a window of the host's (a foreign window to the plug-in, which
// carries its own copy of the framework); a host that embeds it so takes the window system's focus
// back onto its own window right after the click, as it answers the window manager. The keys the
// user types over the editor then still come to the editor's window, and must reach the text.

#include "../BuiltBundles.h"
#include "HostWindow.h"
#include "PluginHost.h"
#include "support/DesktopInput.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>

// Xlib's macros (None, Bool, Status) after every other header.
#include "XConnection.h"
#include <X11/keysym.h>

using namespace gravlow::test;

namespace
{
constexpr int valueTextBlock = 480;

/** The Frequency parameter's value in Hz as the host reads it, after the plug-in has run a block
    (the LV2 plug-in reports its parameters' changes from its audio processing); the host sees the
    normalised value of the logarithmic range 5 ... 50 Hz. */
double frequencyHz (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> audio (2, valueTextBlock);
    audio.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (audio, midi);
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (32) == "Frequency")
            return 5.0 * std::pow (10.0, (double) parameter->getValue());
    return -1.0;
}
} // namespace

// A session of its own (see tests/host/CMakeLists.txt): a fresh settings folder, UI scale 1.0.
TEST (HostedLv2ValueText, TypedTextReachesTheOpenValueTextWhileTheHostHasTheFocus)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    XConnection x;
    ASSERT_TRUE (x.isOpen());

    juce::String error;
    auto plugin = gravlow::host::loadPlugin ("LV2", hostFormat (1).bundle, hostRate, valueTextBlock, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (hostRate, valueTextBlock);
    ASSERT_TRUE (plugin->hasEditor());

    {
        HostWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The editor at scale 1.0, the Freq knob's value text drawn at its centre.
        const juce::Rectangle<int> expectedSize (680, 539);
        const juce::Rectangle<int> valueText (190, 475, 60, 16);
        const auto shot = showUntilDrawn (window, *editor, expectedSize, valueText, 200);
        ASSERT_EQ (editor->getLocalBounds(), expectedSize);
        ASSERT_TRUE (shot.isValid());
        ASSERT_GT (brightestIn (shot, valueText), 200) << "the value text is drawn";
        ASSERT_NEAR (frequencyHz (*plugin), 20.0, 0.01);

        // clang-format off
        struct Case { const char* what; KeySym last; double expectedHz; };
        const Case cases[] = {
            { "typed and confirmed", XK_Return, 35.0 },
            { "typed and dismissed", XK_Escape, 35.0 },
        };
        // clang-format on
        const auto at = editor->getScreenPosition() + valueText.getCentre();
        for (const auto& c : cases)
        {
            x.doubleClick (at);
            saveArtefact (captureScreen (editor->getScreenBounds()), juce::String ("plugin-LV2-value-text-open-")
                                                                         + (c.last == XK_Return ? "return" : "escape")
                                                                         + ".png");
            x.focusOn ((::Window) window.getWindowHandle());
            x.pressWithControl (XK_a);
            x.type ({ c.last == XK_Return ? (KeySym) XK_3 : (KeySym) XK_9, XK_5, c.last });
            double hz = 0.0;
            const auto readBy = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
            while (std::abs ((hz = frequencyHz (*plugin)) - c.expectedHz) > 0.01
                   && juce::Time::getMillisecondCounter() < readBy)
                pumpMessages (100);
            EXPECT_NEAR (hz, c.expectedHz, 0.01) << c.what;
        }

        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    plugin->releaseResources();
    plugin.reset();
    EXPECT_TRUE (deliverPostedMessages());
}
