#include "../ProductHelpAreasSupport.h"
#include "EditorOnScreen.h"
#include "support/DesktopInput.h"

#include <cmath>

using namespace gravlow::test;

namespace
{
/** The product editor in a window of its own, help mode off. */
struct ProductHelpScreen : ProductEditorOnScreen<>
{
    explicit ProductHelpScreen (float scale, juce::Point<int> position = { 100, 60 })
        : ProductEditorOnScreen (scale, false)
    {
        showOnDesktop (*editor, position);
        // The start-up curtain takes the first clicks.
        pumpMessages (generousTimeoutMs, [this] { return editor->curtain.getParentComponent() == nullptr; });
        EXPECT_EQ (editor->curtain.getParentComponent(), nullptr);
    }

    ~ProductHelpScreen() { juce::Desktop::setMousePosition ({ 5, 5 }); }

    int R (float v) const { return (int) std::floor (v * editor->uiScale + 0.5f); }

    /** A point of the editor in no help area: left of the knobs, below the display's area. */
    juce::Point<int> emptySpot() const { return { R (60), editor->getHeight() - R (60) }; }

    /** Moves the mouse (no button) onto a point of the editor and lets messages run. */
    void moveTo (juce::Point<int> local, int pumpMs = 0) { moveMouseOnto (*editor, local, pumpMs); }

    /** Waits (generously) until the help tip shows or hides. */
    bool waitForTip (bool shown) { return waitForHelpTip (*editor, shown); }

    /** The help overlay's areas once a few frames have renewed them. */
    void letFramesRun()
    {
        for (int frame = 0; frame < 3; ++frame)
            editor->timerThreadCallback();
        EXPECT_TRUE (deliverPostedMessages());
    }
};

juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
}

/** The screen over an area once it shows what shows() looks for: the window system paints a new
    window some time after it is shown, so the screen is read again, with messages pumped, until
    it does or the generous timeout has passed. The last reading. */
juce::Image screenOnceItShows (juce::Rectangle<int> area, const std::function<bool (const juce::Image&)>& shows)
{
    juce::Image shot;
    waitUntil ([&] { return (shot = captureScreen (area)).isValid() && shows (shot); }, generousTimeoutMs,
               [] { pumpMessages (50); });
    return shot;
}
} // namespace

TEST (ProductHelpModeGui, RestingOnAKnobOrASwitchShowsItsTipWhereItsPlacementSaysAtEachScaleAndLeavingHidesIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        ProductHelpScreen screen (s);
        auto& e = *screen.editor;
        ASSERT_FLOAT_EQ (e.uiScale, s);
        clickOn (e.helpButton);
        ASSERT_NE (e.helpOverlay, nullptr);
        auto& tip = e.helpOverlay->tip;
        screen.letFramesRun();

        const auto onPlot = [&e] (juce::Component& c) { return c.getBounds() + e.display.getPosition(); };
        struct Case
        {
            const char* key;
            juce::Rectangle<int> area; // editor coordinates
            const char* title;
            int placement;
        };
        const Case cases[] = {
            { "frequency", onPlot (e.frequencySlider), "Frequency", 2 },
            { "even", onPlot (e.evenButton), "Exciter: Even Harmonics", 1 },
            { "odd", onPlot (e.oddButton), "Exciter: Odd Harmonics", 3 },
            { "sub", onPlot (e.subButton), "Exciter: Sub-Harmonic", 0 },
            { "analyzerIn", e.analyserInButton.getBounds(), "Analyser: Input", 0 },
        };
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.key) + " at " + juce::String (s);
            screen.moveTo (screen.emptySpot());
            ASSERT_TRUE (waitUntilHelpTipLongGone (*screen.editor)) << what;

            screen.moveTo (c.area.getCentre());
            // Not at once: the tip waits for the mouse to rest.
            ASSERT_TRUE (waitForHelpArea (*screen.editor)) << what;
            EXPECT_FALSE (tip.isVisible()) << what;
            ASSERT_TRUE (screen.waitForTip (true)) << what;
            EXPECT_EQ (tip.title, c.title) << what;
            EXPECT_EQ (tip.placement, c.placement) << what;
            juce::String title, text;
            e.helpOverlay->findHelpEntry (c.key, title, text);
            EXPECT_EQ (tip.textField.getText(), text) << what;

            // The body beside the control, R(14) away, centred on it along that side.
            const int m = (int) (14.5f * s), gap = screen.R (14);
            const auto body = tip.getScreenBounds().reduced (m);
            const auto area = e.localAreaToGlobal (c.area);
            const int cx = area.getX() + area.getWidth() / 2, cy = area.getY() + area.getHeight() / 2;
            switch (c.placement)
            {
                case 0:
                    EXPECT_EQ (body.getX(), cx - body.getWidth() / 2) << what;
                    EXPECT_EQ (body.getY(), area.getBottom() + gap) << what;
                    break;
                case 1:
                    EXPECT_EQ (body.getRight(), area.getX() - gap) << what;
                    EXPECT_EQ (body.getY(), cy - body.getHeight() / 2) << what;
                    break;
                case 2:
                    EXPECT_EQ (body.getX(), cx - body.getWidth() / 2) << what;
                    EXPECT_EQ (body.getBottom(), area.getY() - gap + 1) << what;
                    break;
                default:
                    EXPECT_EQ (body.getX(), area.getRight() + gap) << what;
                    EXPECT_EQ (body.getY(), cy - body.getHeight() / 2) << what;
                    break;
            }
            EXPECT_EQ (tip.shift, juce::Point<int>()) << what;

            // On the screen as the user sees it: the white body with dark text, over the display.
            const auto shown = e.getScreenBounds().getUnion (tip.getScreenBounds()).getIntersection (screenArea());
            const auto inShot = [&shown] (juce::Rectangle<int> r) { return r - shown.getPosition(); };
            const auto corner = juce::Rectangle<int> (body.getRight() - screen.R (8), body.getY() + screen.R (4),
                                                      screen.R (4), screen.R (4));
            const auto shot = screenOnceItShows (shown, [&] (const juce::Image& image) {
                return darkestChannelIn (image, inShot (corner)) == 255
                       && darkestChannelIn (image, inShot (tip.textField.getScreenBounds())) < 128;
            });
            ASSERT_TRUE (shot.isValid()) << what;
            if (juce::String (c.key) == "frequency" || s == 1.0f)
                saveArtefact (shot, "product-help-" + juce::String (c.key) + "-"
                                        + juce::String (juce::roundToInt (s * 100.0f)) + ".png");
            EXPECT_EQ (darkestChannelIn (shot, inShot (corner)), 255) << what;
            EXPECT_LT (darkestChannelIn (shot, inShot (tip.textField.getScreenBounds())), 128) << what;

            screen.moveTo (screen.emptySpot());
            EXPECT_TRUE (screen.waitForTip (false)) << what;
        }
    }
}

TEST (ProductHelpModeGui, InFullscreenTheResizeAreasAreGoneAndComeBackWithTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    ProductHelpScreen screen (1.0f);
    auto& e = *screen.editor;
    clickOn (e.helpButton);
    ASSERT_NE (e.helpOverlay, nullptr);
    screen.letFramesRun();
    expectAreas (*e.helpOverlay, expectedAreas (e), "windowed");

    // Windowed, the corner explains resizing.
    const auto corner = [&e] { return juce::Point<int> (e.getWidth() - 5, e.getHeight() - 5); };
    screen.moveTo (screen.emptySpot());
    ASSERT_TRUE (waitUntilHelpTipLongGone (e));
    screen.moveTo (corner());
    ASSERT_TRUE (screen.waitForTip (true));
    EXPECT_EQ (e.helpOverlay->tip.title, "Plugin Window Resize");
    screen.moveTo (screen.emptySpot());
    ASSERT_TRUE (screen.waitForTip (false));

    clickOn (e.fullscreenButton);
    ASSERT_TRUE (e.isFullscreen);
    ASSERT_NE (e.helpOverlay, nullptr);
    // The fullscreen window is a new top-level window; a window manager gives it the focus once
    // it is mapped, which a bare X server does not.
    ASSERT_TRUE (waitUntilOnScreen (e));
    ASSERT_NE (e.getPeer(), nullptr);
    e.getPeer()->grabFocus();
    screen.letFramesRun();
    EXPECT_EQ (e.helpOverlay->getBounds(), e.getLocalBounds());
    expectAreas (*e.helpOverlay, expectedAreas (e), "fullscreen");
    for (const auto& area : e.helpOverlay->helpAreas)
        EXPECT_FALSE (area.helpKey.startsWith ("resize")) << area.helpKey;

    // The corner shows nothing now; a knob's tip still stands on the screen over the editor.
    screen.moveTo (screen.emptySpot());
    ASSERT_TRUE (waitUntilHelpTipLongGone (e));
    screen.moveTo (corner());
    pumpMessages (1200);
    EXPECT_FALSE (e.helpOverlay->tip.isVisible());

    screen.moveTo (screen.emptySpot());
    ASSERT_TRUE (waitUntilHelpTipLongGone (e));
    screen.moveTo ((e.frequencySlider.getBounds() + e.display.getPosition()).getCentre());
    ASSERT_TRUE (screen.waitForTip (true));
    EXPECT_EQ (e.helpOverlay->tip.title, "Frequency");
    const auto body = e.helpOverlay->tip.getScreenBounds().reduced (14);
    const auto shot = screenOnceItShows (screenArea(), [&] (const juce::Image& image) {
        return darkestChannelIn (image, { body.getRight() - 8, body.getY() + 4, 4, 4 }) == 255
               && darkestChannelIn (image, e.helpOverlay->tip.textField.getScreenBounds()) < 128;
    });
    ASSERT_TRUE (shot.isValid());
    saveArtefact (shot, "product-help-fullscreen.png");
    EXPECT_EQ (darkestChannelIn (shot, { body.getRight() - 8, body.getY() + 4, 4, 4 }), 255);
    EXPECT_LT (darkestChannelIn (shot, e.helpOverlay->tip.textField.getScreenBounds()), 128);

    screen.moveTo (screen.emptySpot());
    ASSERT_TRUE (screen.waitForTip (false));
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_FALSE (e.isFullscreen);
    screen.letFramesRun();
    EXPECT_EQ (e.helpOverlay->getBounds(), e.getLocalBounds());
    expectAreas (*e.helpOverlay, expectedAreas (e), "windowed again");
}
