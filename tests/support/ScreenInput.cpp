// The framework's own connection to the X server is needed here (its window system and Xlib
// declarations are only declared when asked for before the module header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/ScreenInput.h"

#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <cstdlib>
#include <cstring>

// After the framework's headers: the X headers define names (KeyPress, None, Bool) as macros.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// X's event type of that name would hide the framework's class here.
#undef KeyPress

namespace gravlow::test
{
namespace
{
/** Whether the X server is the tests' own, started for this run: the GUI test launcher
    (tests/support/with-window-manager.sh) names its display in GRAVLOW_TESTS_OWN_DISPLAY when the
    server had no window manager before it, unlike a user's desktop. Only there do the tests
    change the server's settings. */
bool isTheTestsOwnServer()
{
    const char* own = std::getenv ("GRAVLOW_TESTS_OWN_DISPLAY");
    const char* display = std::getenv ("DISPLAY");
    return own != nullptr && display != nullptr && *own != 0 && std::strcmp (own, display) == 0;
}

/** The server's key repeat as the tests found it, put back when the process ends. Plain values:
    they outlive every static object the exit destroys. */
::Display* keyRepeatDisplay = nullptr;
bool keyRepeatWasOn = false;

void restoreKeyRepeat()
{
    if (keyRepeatDisplay == nullptr || ! keyRepeatWasOn)
        return;
    XAutoRepeatOn (keyRepeatDisplay);
    XSync (keyRepeatDisplay, False);
}

/** The server repeats a key held down; a test holds each key only until this process has taken
    the press in, which on a loaded machine can be longer than the repeat delay. So the repeat is
    off while the tests run on their own server, and as it was once they end. Elsewhere (a
    developer's own display) the server's settings stay as they are. */
void switchOffKeyRepeat (::Display* display)
{
    if (! isTheTestsOwnServer())
        return;
    XKeyboardState state;
    XGetKeyboardControl (display, &state);
    keyRepeatDisplay = display;
    keyRepeatWasOn = state.global_auto_repeat == AutoRepeatModeOn;
    std::atexit (restoreKeyRepeat);
    XAutoRepeatOff (display);
    XSync (display, False);
}

/** The tests' own connection to the server (null without a display or without XTest). */
::Display* inputConnection()
{
    static ::Display* const display = []() -> ::Display* {
        if (! hasDisplay())
            return nullptr;
        auto* d = XOpenDisplay (nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (d != nullptr && XTestQueryExtension (d, &event, &error, &major, &minor) == 0)
        {
            XCloseDisplay (d);
            d = nullptr;
        }
        if (d != nullptr)
            switchOffKeyRepeat (d);
        return d;
    }();
    return display;
}

/** Makes the framework read the events the server has sent it. It reads them when its connection
    becomes readable; events that a round trip of its own has pulled into the client library's
    queue wait there until the next event comes. A property change on one of its windows is one. */
void nudgeTheFramework (::Display* display)
{
    if (juce::ComponentPeer::getNumPeers() == 0)
        return;
    const auto window = (::Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (0)->getNativeHandle();
    const auto atom = XInternAtom (display, "GRAVLOW_TEST_NUDGE", False);
    long value = 0;
    XChangeProperty (display, window, atom, XA_CARDINAL, 32, PropModeReplace, (unsigned char*) &value, 1);
    XSync (display, False);
}

/** Pumps messages until done() holds, nudging the framework now and then; false when it did not
    within the generous deadline (on a loaded machine the window manager, which sees each press
    first, answers late). */
bool pumpUntil (const std::function<bool()>& done)
{
    auto* display = inputConnection();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        pumpMessages (100, done);
        if (! done())
            nudgeTheFramework (display);
    }
    return true;
}

/** The server has handled the requests sent (and made the events they cause). */
void send (::Display* display)
{
    XSync (display, False);
}

void pressModifiers (::Display* display, juce::ModifierKeys modifiers, bool down)
{
    const std::pair<bool, KeySym> keys[] = { { modifiers.isShiftDown(), XK_Shift_L },
                                             { modifiers.isCtrlDown(), XK_Control_L },
                                             { modifiers.isAltDown(), XK_Alt_L } };
    for (const auto& [wanted, symbol] : keys)
        if (wanted)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
}

/** Waits until the framework has read and handled every event the server has sent it so far,
    wherever those events were going: the server has handled what this connection sent, the
    framework's own connection has read everything up to a round trip of its own, and its event
    loop (woken by a nudge) has emptied that connection's queue. Its reader handles everything
    queued in one go. */
bool frameworkHasTakenInWhatWasSent (::Display* display)
{
    send (display);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* const framework = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (framework == nullptr)
        return false;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (framework, False);
    }
    // The round trip left the events in the client library's queue, where the framework's loop
    // does not look until its connection becomes readable again.
    nudgeTheFramework (display);
    return pumpUntil ([framework] {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return XEventsQueued (framework, QueuedAlready) == 0;
    });
}

/** A key of the keyboard pressed and let go with the modifiers held; juceCode is the framework's
    code for the key, whose state shows whether the press reached this process. The release is
    not required to: a press that closes the focused window sends the release to whichever window
    the focus falls to, maybe another program's, and then the framework takes the key as still
    down. Such a key's state says nothing of the next press; the keyboard focus in one of this
    process's windows, which the callers wait for, then stands for it. */
bool pressKeycode (::Display* display, KeyCode keycode, juce::ModifierKeys modifiers, int juceCode)
{
    if (keycode == 0)
        return false;

    const bool downBefore = juce::KeyPress::isKeyCurrentlyDown (juceCode);
    pressModifiers (display, modifiers, true);
    XTestFakeKeyEvent (display, keycode, True, CurrentTime);
    const bool pressTaken = frameworkHasTakenInWhatWasSent (display);
    const bool seenDown = juce::KeyPress::isKeyCurrentlyDown (juceCode);
    XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    pressModifiers (display, modifiers, false);
    const bool releaseTaken = frameworkHasTakenInWhatWasSent (display);
    return pressTaken && releaseTaken && (seenDown || downBefore);
}

} // namespace

bool canSendScreenInput()
{
    return inputConnection() != nullptr;
}

bool waitUntilOnScreen (juce::Component& c)
{
    auto* display = inputConnection();
    if (display == nullptr)
        return false;
    // Mapped, and where the framework has it: the window manager may place it elsewhere than
    // asked, and the framework learns of that from an event of its own.
    const auto placed = [&c, display] {
        auto* peer = c.getTopLevelComponent()->getPeer();
        if (peer == nullptr)
            return false;
        XWindowAttributes attributes;
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        const auto expected = juce::Desktop::getInstance().getDisplays().logicalToPhysical (
            c.getTopLevelComponent()->getScreenPosition());
        return expected == juce::Point<int> (x, y);
    };
    return pumpUntil (placed);
}

bool clickOnScreen (juce::Point<int> position, int button)
{
    auto* display = inputConnection();
    if (display == nullptr)
        return false;

    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (position);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto lastDown = source.getLastMouseDownTime();

    // Pressed and let go at once, as a quick click: a menu that opens on the press closes when
    // the button is held long and let go beside it.
    XTestFakeMotionEvent (display, -1, physical.x, physical.y, CurrentTime);
    XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
    XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    send (display);
    return pumpUntil ([&] { return source.getLastMouseDownTime() != lastDown && ! source.isDragging(); });
}

bool dragOnScreen (juce::Point<int> from, juce::Point<int> to)
{
    auto* display = inputConnection();
    if (display == nullptr)
        return false;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto lastDown = source.getLastMouseDownTime();

    const auto start = displays.logicalToPhysical (from);
    XTestFakeMotionEvent (display, -1, start.x, start.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    send (display);
    if (! pumpUntil ([&] { return source.getLastMouseDownTime() != lastDown; }))
    {
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        send (display);
        return false;
    }
    // In steps, each taken in before the next, as a hand moves the mouse.
    constexpr int steps = 10;
    for (int step = 1; step <= steps; ++step)
    {
        const auto at = displays.logicalToPhysical (from + (to - from) * step / steps);
        XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
        frameworkHasTakenInWhatWasSent (display);
    }
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    send (display);
    return pumpUntil ([&] { return ! source.isDragging(); });
}

juce::String describeWindowUnderPointer()
{
    auto* display = inputConnection();
    if (display == nullptr)
        return {};

    juce::String title;
    ::Window window = DefaultRootWindow (display);
    for (int depth = 0; depth < 16; ++depth)
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) == 0 || child == 0)
            break;
        window = child;
        XTextProperty name;
        if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
        {
            title = juce::String (juce::CharPointer_UTF8 ((const char*) name.value), name.nitems);
            XFree (name.value);
        }
    }
    return title.isEmpty() ? juce::String ("(no titled window)") : "'" + title + "'";
}

bool pressKeyOnScreen (const juce::KeyPress& key)
{
    auto* display = inputConnection();
    if (display == nullptr)
        return false;

    // The framework's codes on X: the X key symbol's low byte, with a flag for the function keys
    // (those of 0xff00 and up); Tab, Return, Escape and Backspace go without it.
    const int code = key.getKeyCode();
    const int functionKeyFlag = juce::KeyPress::upKey & ~0xff;
    KeySym symbol = (KeySym) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    if ((code & functionKeyFlag) != 0)
        symbol = 0xff00 | (KeySym) (code & 0xff);
    else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey
             || code == juce::KeyPress::backspaceKey)
        symbol = 0xff00 | (KeySym) code;

    return pressKeycode (display, XKeysymToKeycode (display, symbol), key.getModifiers(),
                         symbol >= 0xff00 ? code : (int) symbol);
}

bool typeOnScreen (const juce::String& text)
{
    auto* display = inputConnection();
    if (display == nullptr)
        return false;

    for (auto character : text)
    {
        const auto symbol = (KeySym) character; // Latin-1: the key symbol is the character
        const auto keycode = XKeysymToKeycode (display, symbol);
        const bool shifted = keycode != 0 && XkbKeycodeToKeysym (display, keycode, 0, 0) != symbol;
        if (! pressKeycode (display, keycode,
                            shifted ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys(),
                            (int) character))
            return false;
    }
    return true;
}
} // namespace gravlow::test
