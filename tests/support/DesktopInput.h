#pragma once

// Mouse and keyboard input for components on the desktop. Where a test is about what the user can
// reach (clickInWindow, rightClickForMenu, pressKeyAndSettle, typeKeys, chooseWithArrowKeys) it
// goes through the X server at the place on the screen where the control is drawn, or to the
// window with the keyboard focus (support/ScreenInput.h), so a covered control does not get it.
// The rest (clickAt, clickOn, dragOn, moveMouseOnto, pressKey) is delivered through the window's
// peer as the windowing system's own events are, at once and wherever the window is: the
// framework finds the component under the mouse, tracks buttons, drags and double clicks, and
// routes keys to the focused component. Beside it, what the GUI tests share about windows:
// putting one on the desktop and finding one there, and saving and reading what they show.

#include "support/ImageProbes.h"
#include "support/MessagePump.h"
#include "support/PendingWindowEvents.h"
#include "support/ScreenInput.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace gravlow::test
{
/** One mouse event at a position in the top-level component's coordinates. */
inline void sendMouseEvent (juce::Component& topLevel, juce::Point<float> position, juce::ModifierKeys buttons,
                            bool secondPressOfADoubleClick = false)
{
    // The framework counts presses of a button on one spot, each within its double-click time
    // of the one before, as one double (or triple) click. Each press here comes later than that
    // after the last event, so every click is a single one, wherever it lands, unless it is meant
    // as the second press of a double click; the other events follow each other 30 ms apart. The
    // times never fall behind the clock, which the window system's own events (those through the
    // X server) carry.
    static juce::int64 time = 0;
    static bool buttonWasDown = false;
    const bool pressed = buttons.isAnyMouseButtonDown() && ! buttonWasDown;
    buttonWasDown = buttons.isAnyMouseButtonDown();
    const bool single = pressed && ! secondPressOfADoubleClick;
    time = juce::jmax (time + (single ? juce::MouseEvent::getDoubleClickTimeout() + 1 : 30),
                       juce::Time::currentTimeMillis());

    // The pointer itself goes there too: popup menus and velocity drags read its real position.
    juce::Desktop::setMousePosition (topLevel.localPointToGlobal (position).roundToInt());

    if (auto* peer = topLevel.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

/** The centre of a component in its top-level component's coordinates. */
inline juce::Point<float> centreInTopLevel (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    return top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
}

/** The pointer onto a position in the top-level component's coordinates, a button pressed there
    and let go; no message is delivered after it. */
inline void clickAt (juce::Component& topLevel, juce::Point<float> position,
                     juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    sendMouseEvent (topLevel, position, {});
    sendMouseEvent (topLevel, position, button);
    sendMouseEvent (topLevel, position, {});
}

/** Two left clicks on one position in the top-level component's coordinates, close enough in time
    to be one double click; no message is delivered after it. */
inline void doubleClickAt (juce::Component& topLevel, juce::Point<float> position)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    clickAt (topLevel, position);
    sendMouseEvent (topLevel, position, left, true);
    sendMouseEvent (topLevel, position, {});
}

/** Moves to the component's centre, presses a button and lets it go, then delivers the messages
    the click has posted. */
inline void clickOn (juce::Component& c,
                     juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    clickAt (*c.getTopLevelComponent(), centreInTopLevel (c), button);
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the click were not delivered";
}

/** Gives the window that holds c the keyboard focus, as a window manager gives it on a click, and
    has the focus event handled at once: handled after a click, it would take the focus from what
    the click focused. */
inline void focusWindowOf (juce::Component& c)
{
    auto* window = c.getTopLevelComponent();
    if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    deliverPendingWindowEvents (*window);
}

/** Waits until the keyboard focus is in the window that holds c (the window manager gives it
    asynchronously) and the framework has taken it in; true when it has, within the generous
    deadline. */
inline bool waitForFocusIn (juce::Component& c)
{
    const auto focused = [&c] {
        auto* peer = c.getTopLevelComponent()->getPeer();
        return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
    };
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (! focused() && juce::Time::getMillisecondCounter() < end)
        deliverPendingWindowEvents (*c.getTopLevelComponent());
    return focused();
}

/** A left click as the user gives one: through the X server, at the centre of the place on the
    screen where c is drawn, so it reaches c only when c's window shows there. The window gets
    the keyboard focus first (as the window manager gives it for the press); once the framework
    has taken the click in, the messages it has posted are delivered. */
inline void clickInWindow (juce::Component& c)
{
    ASSERT_NE (c.getTopLevelComponent()->getPeer(), nullptr) << "no window to click into";
    ASSERT_TRUE (waitUntilOnScreen (c)) << "the window to click into is not on the screen";
    focusWindowOf (c);
    const auto at = c.getScreenBounds().getCentre();
    EXPECT_TRUE (clickOnScreen (at)) << "the click at " << at.toString()
                                     << " on the screen reached no window here, but " << describeWindowUnderPointer();
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the click were not delivered";
}

/** Moves the pointer, no button held, onto a position in the top-level component's coordinates,
    delivers the messages the move has posted, then lets messages run for pumpMs more (for a
    caller that then checks that nothing happens). */
inline void moveMouseOnto (juce::Component& topLevel, juce::Point<int> position, int pumpMs = 0)
{
    sendMouseEvent (topLevel, position.toFloat(), {});
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the move were not delivered";
    pumpMessages (pumpMs);
}

/** Presses on the component's centre, drags by (dx, dy) in steps and lets go, then pumps. */
inline void dragOn (juce::Component& c, float dx, float dy)
{
    auto& top = *c.getTopLevelComponent();
    const auto from = centreInTopLevel (c);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    sendMouseEvent (top, from, {});
    sendMouseEvent (top, from, left);
    for (int step = 1; step <= 10; ++step)
        sendMouseEvent (top, from + juce::Point<float> (dx, dy) * ((float) step / 10.0f), left);
    sendMouseEvent (top, from + juce::Point<float> (dx, dy), {});
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the drag were not delivered";
}

/** A key press through the peer of the component's window (to its focused component). */
inline bool pressKey (juce::Component& c, const juce::KeyPress& key)
{
    if (auto* peer = c.getTopLevelComponent()->getPeer())
        return peer->handleKeyPress (key);
    return false;
}

/** A key press of one character, as a keyboard sends it. */
inline juce::KeyPress keyFor (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys(), c);
}

/** A key pressed on the keyboard, as the user presses it, once c's window has the keyboard focus
    (it goes through the X server to the focused window); once the framework has taken it in, the
    messages it has posted are delivered. */
inline void pressKeyAndSettle (juce::Component& c, const juce::KeyPress& key)
{
    ASSERT_NE (c.getTopLevelComponent()->getPeer(), nullptr) << "no window for the key";
    ASSERT_TRUE (waitForFocusIn (c)) << "the window for the key has no keyboard focus";
    EXPECT_TRUE (pressKeyOnScreen (key)) << "the key " << key.getTextDescription() << " reached no window here";
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the key were not delivered";
}

/** Types text on the keyboard, key by key, into whatever has the focus in c's window once it has
    the keyboard focus, then delivers the messages. */
inline void typeKeys (juce::Component& c, const juce::String& text)
{
    ASSERT_NE (c.getTopLevelComponent()->getPeer(), nullptr) << "no window for the keys";
    ASSERT_TRUE (waitForFocusIn (c)) << "the window for the keys has no keyboard focus";
    EXPECT_TRUE (typeOnScreen (text)) << "the keys of '" << text << "' reached no window here";
    EXPECT_TRUE (deliverPostedMessages()) << "the messages after the keys were not delivered";
}

/** Chooses an item of an open menu with the keyboard: the down arrow downPresses times (it passes
    over disabled items), then Return, through the X server to the focused window (the menu takes
    the keys of the window it blocks). The caller waits for what it expects. */
inline void chooseWithArrowKeys (juce::Component& menu, int downPresses)
{
    juce::ignoreUnused (menu);
    for (int i = 0; i < downPresses; ++i)
        EXPECT_TRUE (pressKeyOnScreen (juce::KeyPress (juce::KeyPress::downKey))) << "the menu had no key";
    EXPECT_TRUE (pressKeyOnScreen (juce::KeyPress (juce::KeyPress::returnKey))) << "the menu had no key";
}

/** The topmost window on the desktop with this name (a popup menu's window is called "menu"). */
inline juce::Component* findDesktopWindow (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c->getName() == name)
            return c;
    return nullptr;
}

/** The window with this name once it shows, waiting up to timeoutMs (null when it has not). */
inline juce::Component* waitForDesktopWindow (const juce::String& name, int timeoutMs)
{
    pumpMessages (timeoutMs, [&name] { return findDesktopWindow (name) != nullptr; });
    return findDesktopWindow (name);
}

/** A right click through the X server at a position in the top-level component's coordinates;
    the menu window it opens (null when none has within the generous deadline). */
inline juce::Component* rightClickForMenu (juce::Component& topLevel, juce::Point<float> position)
{
    EXPECT_TRUE (waitUntilOnScreen (topLevel)) << "the window to click into is not on the screen";
    const auto at = topLevel.localPointToGlobal (position).roundToInt();
    EXPECT_TRUE (clickOnScreen (at, 3)) << "the right click at " << at.toString() << " reached no window here";
    return waitForDesktopWindow ("menu", generousTimeoutMs);
}

/** Gives the window that holds c the keyboard focus and waits until the framework has taken it
    in (up to the generous deadline): the window manager maps a new window in its own time, and a focus
    request for a window that is not mapped yet is lost, so it is repeated until it holds. */
inline void giveFocusTo (juce::Component& c)
{
    auto& window = *c.getTopLevelComponent();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            break;
        if (! peer->isFocused())
            peer->grabFocus();
        deliverPendingWindowEvents (window);
        if (peer->isFocused() && juce::Process::isForegroundProcess())
            break;
    }
}

/** Puts a component on the desktop as a window of its own and gives it the keyboard focus
    (giveFocusTo), so that menus opened from it stay open. */
inline void showOnDesktop (juce::Component& c, juce::Point<int> position = { 40, 40 })
{
    c.setTopLeftPosition (position);
    c.addToDesktop (0);
    c.setVisible (true);
    c.toFront (true);
    // A window manager may place a new window elsewhere than asked, and late: the window is moved
    // back until the framework knows it stands where the test put it, as the tests' expected
    // places on the screen assume.
    pumpMessages (generousTimeoutMs, [&c, position] {
        if (! waitUntilOnScreen (c))
            return false;
        if (c.getScreenPosition() == position)
            return true;
        c.setTopLeftPosition (position);
        return false;
    });
    giveFocusTo (c);
}

/** Saves a picture among the test artefacts. */
inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    auto file = getArtefactFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream)) << file.getFullPathName();
}

/** The darkest and the brightest channel value of any pixel in the area, clipped to the image
    (255 and 0 for an empty area). */
inline std::pair<int, int> channelExtremesIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int darkest = 255, brightest = 0;
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            darkest = juce::jmin (darkest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            brightest = juce::jmax (brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        }
    return { darkest, brightest };
}

/** The brightest channel value of any pixel in the area (0 for an all-black area). */
inline int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return channelExtremesIn (image, area).second;
}

/** The darkest channel value of any pixel in the area (255 for an all-white area). */
inline int darkestChannelIn (const juce::Image& image, juce::Rectangle<int> area)
{
    return channelExtremesIn (image, area).first;
}
} // namespace gravlow::test

namespace gravlow::test
{
/** What the screen shows in an area (global coordinates), as the user sees it: OpenGL drawing and
    embedded windows of other modules included. An invalid image when it cannot be read. */
inline juce::Image captureScreen (juce::Rectangle<int> area)
{
    std::vector<juce::uint32> pixels;
    if (! captureScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
    return image;
}

/** The share of the screen's pixels over the component that match its own drawing, once the
    window system has painted it: a loaded machine paints late, so the screen is read again,
    pumping messages, until the share passes wanted or ten seconds have gone by. */
inline double shareShownOnScreen (juce::Component& c, const juce::Image& drawn, double wanted = 0.95)
{
    double share = 0.0;
    pumpMessages (
        10000, [&] { return (share = shareOfMatchingPixels (captureScreen (c.getScreenBounds()), drawn)) > wanted; });
    return share;
}
} // namespace gravlow::test
