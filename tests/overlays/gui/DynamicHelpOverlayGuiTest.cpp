#include <gtest/gtest.h>

#include "overlays/DynamicHelpOverlay.h"
#include "overlays/WindowActivity.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <memory>

using namespace gravlow::test;

namespace
{
const char* const helpTexts = R"({ "help": {
    "left":   { "title": "Left area",   "description": "The area on the left." },
    "right":  { "title": "Right area",  "description": "The area right of it, touching it." },
    "far":    { "title": "Far area",    "description": "An area some way off." },
    "blind":  { "title": "*BLIND*",     "description": "Nothing to see." },
    "long":   { "title": "Long text",   "description": "A description long enough to fill the widest tip there is, so that its text field takes the full width that the overlay allows and wraps onto several lines below the title." },
    "short":  { "title": "Short text",  "description": "Short." },
    "tall":   { "title": "Tall text",   "description": "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30" }
} })";

/** An editor stand-in on the desktop with the help overlay over it and the tip window on the
    desktop as the editor puts it there. The timer is not started: the tests tick by hand. */
struct HelpOnScreen
{
    explicit HelpOnScreen (juce::Point<int> position = { 200, 200 }, float scale = 1.0f,
                           juce::Component* hostWindow = nullptr)
    {
        host.setSize (764, 400);
        host.setOpaque (true);
        host.addAndMakeVisible (overlay);
        overlay.setBounds (host.getLocalBounds());
        juce::JSON::parse (helpTexts, overlay.productHelpJson);

        overlay.tip.setAlwaysOnTop (true);
        overlay.tip.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                  | juce::ComponentPeer::windowIgnoresKeyPresses);
        overlay.setScale (scale);

        if (hostWindow != nullptr)
        {
            // Embedded in another window, as a plug-in editor is in its host's window.
            host.setTopLeftPosition (position);
            host.addToDesktop (0, hostWindow->getWindowHandle());
            host.setVisible (true);
            // The framework learns where an embedded window lies on the screen when the pointer
            // enters it (until then it takes the offset in its host's window for its position),
            // as the user's pointer does before any tip can show.
            const auto expected = hostWindow->getScreenPosition() + position;
            // A pointer that arrives before the window is mapped enters nothing, so it leaves
            // the window and enters it again until the framework has seen it enter. The move
            // waits in the framework's connection until something flushes it, and the crossing
            // events may wait in its queue: both are delivered before each wait.
            for (int attempt = 0; attempt < 100 && host.getScreenPosition() != expected; ++attempt)
            {
                juce::Desktop::setMousePosition (
                    expected + (attempt % 2 == 0 ? juce::Point<int> (10, 10) : juce::Point<int> (-5, -5)));
                deliverPendingWindowEvents (host);
                pumpMessages (50, [&] { return host.getScreenPosition() == expected; });
            }
            EXPECT_EQ (host.getScreenPosition(), expected);
        }
        else
        {
            showOnDesktop (host, position);
        }
    }

    ~HelpOnScreen()
    {
        juce::Desktop::setMousePosition ({ 5, 5 });
        EXPECT_TRUE (deliverPostedMessages());
    }

    /** Points the mouse at a position in the overlay's coordinates. */
    void pointAt (juce::Point<int> local) { juce::Desktop::setMousePosition (overlay.localPointToGlobal (local)); }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            overlay.timerCallback();
            EXPECT_TRUE (deliverPostedMessages());
        }
    }

    /** The title of the visible tip, or "" when none shows. */
    juce::String shownTitle() const { return overlay.tip.isVisible() ? overlay.tip.title : juce::String(); }

    /** Rests outside every area until the overlay counts the tip as long gone. */
    void idleOutside()
    {
        pointAt ({ 700, 380 });
        tick (4);
    }

    juce::Component host;
    DynamicHelpOverlay overlay;
};

/** floor (v x s + 0.5). */
int R (float v, float s)
{
    return (int) std::floor (v * s + 0.5f);
}

/** The alpha of a pixel of a component's own rendering. */
int alphaAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (DynamicHelpOverlayGui, ATipShowsAfterTheHoverDelayAndHidesWhenTheMouseLeaves)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpOnScreen screen;
    auto& overlay = screen.overlay;
    overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);

    screen.idleOutside();
    screen.pointAt ({ 120, 120 });
    screen.tick (6); // about 0.6 s: still waiting
    EXPECT_EQ (screen.shownTitle(), "");

    screen.tick();
    EXPECT_EQ (screen.shownTitle(), "Left area");
    EXPECT_EQ (overlay.tip.textField.getText(), "The area on the left.");

    // Resting there keeps it; moving within the area too.
    screen.pointAt ({ 130, 125 });
    screen.tick (5);
    EXPECT_EQ (screen.shownTitle(), "Left area");

    screen.pointAt ({ 400, 300 });
    screen.tick();
    EXPECT_EQ (screen.shownTitle(), "");
}

TEST (DynamicHelpOverlayGui, MovingOnToTheNextAreaSwitchesTheTipWithoutANewWait)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    struct Case
    {
        int gapTicks;    // ticks spent between the areas
        int ticksToShow; // ticks on the next area before its tip shows
    };
    // Touching areas switch at once; a gap of one or two ticks too; a longer one means a new wait.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 1 }, Case { 3, 7 } })
    {
        HelpOnScreen screen;
        auto& overlay = screen.overlay;
        overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);
        overlay.addHelpArea ({ 160, 100, 60, 40 }, "right", 0); // touches "left"
        overlay.addHelpArea ({ 400, 100, 60, 40 }, "far", 0);

        screen.idleOutside();
        screen.pointAt ({ 120, 120 });
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Left area") << c.gapTicks;

        int shownAfter = -1;
        if (c.gapTicks == 0)
        {
            screen.pointAt ({ 170, 120 });
            screen.tick();
            EXPECT_EQ (screen.shownTitle(), "Right area");
            continue;
        }

        for (int i = 0; i < c.gapTicks; ++i)
        {
            screen.pointAt ({ 300 + i, 120 });
            screen.tick();
            EXPECT_EQ (screen.shownTitle(), "") << "gap of " << c.gapTicks;
        }

        screen.pointAt ({ 420, 120 });
        for (int t = 1; t <= 10 && shownAfter < 0; ++t)
        {
            screen.tick();
            if (screen.shownTitle() == "Far area")
                shownAfter = t;
        }
        EXPECT_EQ (shownAfter, c.ticksToShow) << "gap of " << c.gapTicks;
    }
}

TEST (DynamicHelpOverlayGui, AClickOrAWheelMoveHidesTheTipUntilTheMouseReachesAnotherArea)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (const bool wheel : { false, true })
    {
        HelpOnScreen screen;
        auto& overlay = screen.overlay;
        overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);
        overlay.addHelpArea ({ 400, 100, 60, 40 }, "far", 0);

        screen.idleOutside();
        screen.pointAt ({ 120, 120 });
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Left area");

        auto* peer = screen.host.getPeer();
        ASSERT_NE (peer, nullptr);
        const juce::Point<float> at (120.0f, 120.0f);
        if (wheel)
        {
            juce::MouseWheelDetails details { 0.0f, 0.5f, false, false, false };
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(),
                                    details);
        }
        else
        {
            sendMouseEvent (screen.host, at, juce::ModifierKeys::leftButtonModifier);
            sendMouseEvent (screen.host, at, {});
        }

        screen.tick();
        EXPECT_EQ (screen.shownTitle(), "") << (wheel ? "wheel" : "click");

        // It stays hidden on the same area, moving or resting.
        screen.pointAt ({ 130, 125 });
        screen.tick (12);
        EXPECT_EQ (screen.shownTitle(), "") << (wheel ? "wheel" : "click");

        // Through a gap to the next area: the normal wait.
        screen.pointAt ({ 300, 120 });
        screen.tick();
        screen.pointAt ({ 420, 120 });
        screen.tick (6);
        EXPECT_EQ (screen.shownTitle(), "") << (wheel ? "wheel" : "click");
        screen.tick();
        EXPECT_EQ (screen.shownTitle(), "Far area") << (wheel ? "wheel" : "click");
    }
}

TEST (DynamicHelpOverlayGui, EnteringAnAreaWithAButtonHeldShowsNoTip)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpOnScreen screen;
    screen.overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);
    screen.idleOutside();

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    sendMouseEvent (screen.host, { 300.0f, 300.0f }, left);
    sendMouseEvent (screen.host, { 120.0f, 120.0f }, left); // dragged in
    screen.tick (12);
    EXPECT_EQ (screen.shownTitle(), "");

    sendMouseEvent (screen.host, { 120.0f, 120.0f }, {});
}

TEST (DynamicHelpOverlayGui, AnotherActiveWindowHidesTheTipAndTheHostsWindowCountsAsActive)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    {
        HelpOnScreen screen;
        screen.overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);
        screen.idleOutside();
        screen.pointAt ({ 120, 120 });
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Left area");

        // Another application's window takes the focus.
        juce::Component other;
        other.setSize (200, 100);
        showOnDesktop (other, { 1200, 900 });
        ASSERT_TRUE (other.getPeer()->isFocused());
        EXPECT_FALSE (isWindowActive (screen.overlay));

        screen.tick();
        EXPECT_EQ (screen.shownTitle(), "");
        screen.tick (10);
        EXPECT_EQ (screen.shownTitle(), "");

        // Back in the editor's window, the next movement starts a new wait.
        screen.host.getPeer()->grabFocus();
        EXPECT_TRUE (waitForFocusIn (screen.host));
        EXPECT_TRUE (isWindowActive (screen.overlay));
        screen.tick (3);
        EXPECT_EQ (screen.shownTitle(), "");
        screen.pointAt ({ 125, 122 });
        screen.tick (6);
        EXPECT_EQ (screen.shownTitle(), "");
        screen.tick();
        EXPECT_EQ (screen.shownTitle(), "Left area");
    }

    {
        // An editor embedded in its host's window: the host's window has the focus, not the
        // editor's own, and tips show all the same.
        juce::Component hostWindow;
        hostWindow.setSize (900, 500);
        hostWindow.setOpaque (true);
        showOnDesktop (hostWindow, { 100, 100 });

        HelpOnScreen screen ({ 20, 30 }, 1.0f, &hostWindow);
        screen.overlay.addHelpArea ({ 100, 100, 60, 40 }, "left", 0);
        hostWindow.getPeer()->grabFocus();
        EXPECT_TRUE (waitForFocusIn (hostWindow));

        ASSERT_NE (screen.host.getPeer(), nullptr);
        EXPECT_FALSE (screen.host.getPeer()->isFocused());
        EXPECT_TRUE (isWindowActive (screen.overlay));

        screen.idleOutside();
        screen.pointAt ({ 120, 120 });
        screen.tick (7);
        EXPECT_EQ (screen.shownTitle(), "Left area");
        EXPECT_EQ (screen.overlay.tip.getScreenBounds().getY(),
                   screen.overlay.localPointToGlobal (juce::Point<int> (0, 140)).y + 14 - 14);
    }
}

TEST (DynamicHelpOverlayGui, TheTipStandsBesideItsAreaAsItsPlacementSaysAtEachScale)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (const float s : { 1.0f, 1.25f, 1.5f })
        for (const int placement : { 0, 1, 2, 3, 4, -1 })
        {
            HelpOnScreen screen ({ 200, 200 }, s);
            auto& overlay = screen.overlay;
            auto& tip = overlay.tip;
            const juce::Rectangle<int> area (300, 150, 41, 31);
            overlay.addHelpArea (area, "long", placement);

            screen.idleOutside();
            screen.pointAt (area.getCentre());
            screen.tick (7);
            const auto what = "scale " + juce::String (s) + ", placement " + juce::String (placement);
            ASSERT_EQ (screen.shownTitle(), "Long text") << what;

            // The widest tip: maxWidth = int (764 / 2.4) = 318.
            EXPECT_EQ (tip.maxWidth, 318);
            EXPECT_EQ (tip.textField.getWidth(), (int) ((318.0f - 18.0f + 0.5f) * s)) << what;

            const int pad = R (9, s), c = R (14, s), m = (int) (14.5f * s);
            const int W = juce::jmax (juce::jmin (R (318, s), tip.textField.getWidth() + 2 * pad), R (180, s));
            const int H = tip.textField.getHeight() + R (20, s) + 3 * pad;
            const int cx = area.getX() + area.getWidth() / 2, cy = area.getY() + area.getHeight() / 2;

            // The automatic placement of an area in the middle of the upper half is "above".
            const int side = placement == -1 ? 2 : placement;
            juce::Point<int> expected;
            switch (side)
            {
                case 0: expected = { cx - W / 2, area.getBottom() + c }; break;
                case 1: expected = { area.getX() - W - c, cy - H / 2 }; break;
                case 2: expected = { cx - W / 2, area.getY() - H - c + 1 }; break;
                case 3: expected = { area.getRight() + c, cy - H / 2 }; break;
                default: expected = { cx - W / 2, cy + c }; break;
            }

            const auto body = overlay.localAreaToGlobal (juce::Rectangle<int> (expected.x, expected.y, W, H));
            EXPECT_EQ (tip.getScreenBounds(), body.expanded (m)) << what;
            EXPECT_EQ (tip.shift, juce::Point<int>()) << what;
            EXPECT_EQ (tip.textField.getPosition(),
                       juce::Point<int> (pad + R (14, s), R (18, s) + R (20, s) + R (14, s)))
                << what;
            EXPECT_EQ (tip.textField.getFont().getHeight(), std::floor (15.0f * s + 0.5f)) << what;

            if (s == 1.0f)
            {
                // 300 px of text make a body of 318 and a window of 346.
                EXPECT_EQ (tip.textField.getWidth(), 300);
                EXPECT_EQ (body.getWidth(), 318);
                EXPECT_EQ (tip.getWidth(), 346);
            }

            if (placement == 0 || placement == 3)
            {
                const auto image = tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f);
                saveArtefact (image,
                              "help-tip-placement" + juce::String (placement) + "-" + juce::String (s, 2) + ".png");

                // White body, black bold title, transparent corners.
                EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << what;
                EXPECT_EQ (image.getPixelAt (tip.getWidth() - 20, tip.getHeight() - 20).getARGB(), 0xffffffffu) << what;
                const juce::Rectangle<int> titleArea (R (24, s), R (22, s), 60, R (20, s));
                int darkest = 255;
                for (int y = titleArea.getY(); y < titleArea.getBottom(); ++y)
                    for (int x = titleArea.getX(); x < titleArea.getRight(); ++x)
                        darkest = juce::jmin (darkest, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));
                EXPECT_LT (darkest, 60) << what;
                EXPECT_GT (brightestIn (image, tip.textField.getBounds()), 250) << what;

                // The arrow points at the area: up from a tip below, left from a tip on the right.
                const auto arrowPoint = placement == 0 ? juce::Point<int> (tip.getWidth() / 2, 7)
                                                       : juce::Point<int> (7, tip.getHeight() / 2);
                EXPECT_GT (image.getPixelAt (arrowPoint.x, arrowPoint.y).getAlpha(), 200) << what;
                EXPECT_EQ (image.getPixelAt (placement == 0 ? 7 : tip.getWidth() / 2, 7).getAlpha(), 0) << what;
            }
        }
}

TEST (DynamicHelpOverlayGui, ATipThatWouldLeaveTheScreenFlipsOrMovesBack)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    const auto screenArea = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const int c = 14, m = 14;

    {
        // Left of a control at the screen's left edge: it opens on the right instead.
        HelpOnScreen screen ({ 0, 300 });
        const juce::Rectangle<int> area (5, 100, 30, 30);
        screen.overlay.addHelpArea (area, "short", 1);
        screen.idleOutside();
        screen.pointAt (area.getCentre());
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Short text");
        const auto body = screen.overlay.tip.getScreenBounds().reduced (m);
        EXPECT_EQ (body.getX(), screen.overlay.localPointToGlobal (juce::Point<int> (area.getRight() + c, 0)).x);
        EXPECT_EQ (body.getCentreY(), screen.overlay.localPointToGlobal (area.getCentre()).y);
    }

    {
        // Above a control at the top of the screen: it opens below.
        HelpOnScreen screen ({ 300, 0 });
        const juce::Rectangle<int> area (200, 5, 30, 30);
        screen.overlay.addHelpArea (area, "short", 2);
        screen.idleOutside();
        screen.pointAt (area.getCentre());
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Short text");
        const auto body = screen.overlay.tip.getScreenBounds().reduced (m);
        EXPECT_EQ (body.getY(), screen.overlay.localPointToGlobal (juce::Point<int> (0, area.getBottom() + c)).y);
    }

    {
        // Below a control at the screen's right edge: it moves left to the edge, and its arrow
        // moves with the shift so that it still points at the control.
        HelpOnScreen screen ({ screenArea.getRight() - 764, 300 });
        const juce::Rectangle<int> area (744, 100, 16, 16);
        screen.overlay.addHelpArea (area, "short", 0);
        screen.idleOutside();
        screen.pointAt (area.getCentre());
        screen.tick (7);
        ASSERT_EQ (screen.shownTitle(), "Short text");
        auto& tip = screen.overlay.tip;
        const auto body = tip.getScreenBounds().reduced (m);
        EXPECT_EQ (body.getRight(), screenArea.getRight());
        EXPECT_LT (tip.shift.x, 0);
        EXPECT_EQ (tip.shift.y, 0);

        const auto image = tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f);
        saveArtefact (image, "help-tip-shifted.png");
        EXPECT_GT (image.getPixelAt (tip.getWidth() / 2 - tip.shift.x, 7).getAlpha(), 200);
        EXPECT_EQ (image.getPixelAt (tip.getWidth() / 2, 7).getAlpha(), 0);
    }
}

TEST (DynamicHelpOverlayGui, ATipTooTallForEitherSideOfItsAreaStaysOnTheScreen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // A large area near the screen's top (the display of an editor at 150 %) with a tip taller
    // than the room above it, below it and above its centre.
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (main, nullptr);
    const auto user = main->userArea;
    HelpOnScreen screen ({ 300, user.getY() }, 1.5f);
    screen.idleOutside();
    const auto& tip = screen.overlay.tip;
    const juce::Rectangle<int> area (100, 10, 500, user.getHeight() / 2);
    screen.overlay.addHelpArea (area, "tall", 2);
    screen.pointAt (area.getCentre());
    screen.tick (7);
    ASSERT_EQ (screen.shownTitle(), "Tall text");

    const int m = (int) (14.5f * 1.5f);
    const auto body = tip.getScreenBounds().reduced (m);
    ASSERT_GT (body.getHeight(), user.getHeight() - area.getBottom()) << "the tip must not fit below the area";
    EXPECT_TRUE (user.contains (body)) << body.toString() << " is not inside " << user.toString();

    const auto shown = captureScreen (user);
    saveArtefact (shown, "help-tip-tall-on-screen-1.5.png");
    // The title's first row is on the screen: dark text on the white body near its top.
    const auto titleRow =
        juce::Rectangle<int> (body.getX() + m, body.getY() + 5, body.getWidth() / 3, 25) - user.getPosition();
    EXPECT_LT (darkestIn (shown, titleRow), 0x40) << "the title is not on the screen";
}

TEST (DynamicHelpOverlayGui, ATipInsideItsAreaHasNoArrowAndABlindTitleShowsNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpOnScreen screen;
    auto& overlay = screen.overlay;
    overlay.addHelpArea ({ 0, 0, 764, 400 }, "short", 4); // over the area, inside it
    screen.idleOutside();
    screen.pointAt ({ 382, 100 });
    screen.tick (7);
    ASSERT_EQ (screen.shownTitle(), "Short text");
    auto& tip = overlay.tip;
    ASSERT_TRUE (overlay.getScreenBounds().contains (tip.getScreenBounds()));
    EXPECT_EQ (alphaAt (tip, tip.getWidth() / 2, 7), 0); // where an upward arrow would be
    EXPECT_EQ (alphaAt (tip, tip.getWidth() / 2, tip.getHeight() - 7), 0);
    EXPECT_FLOAT_EQ (tip.getAlpha(), 1.0f);

    HelpOnScreen blind;
    blind.overlay.addHelpArea ({ 100, 100, 60, 40 }, "blind", 0);
    blind.idleOutside();
    blind.pointAt ({ 120, 120 });
    blind.tick (7);
    EXPECT_TRUE (blind.overlay.tip.isVisible());
    EXPECT_EQ (blind.overlay.tip.title, "*BLIND*");
    EXPECT_FLOAT_EQ (blind.overlay.tip.getAlpha(), 0.0f);
}
