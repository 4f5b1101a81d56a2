#pragma once

// The tests' own connection to the X server: pointer and keys from the XTest extension, as the
// window system delivers them to any program, and look-ups of the screen's windows.
// Xlib defines macros (None, Bool, Status) that clash with other headers: include this one last.

#include "support/MessagePump.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <optional>

namespace gravlow::test
{
/** A connection of the test's own to the X server, for input and window look-ups. */
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    /** The pointer moves to a screen position and the left button is pressed and let go there. */
    void click (juce::Point<int> at)
    {
        XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
        XFlush (display);
        pumpMessages (100);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        pumpMessages (60);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pumpMessages (300);
    }

    /** Two clicks at a screen position, close enough in time to make a double-click. */
    void doubleClick (juce::Point<int> at)
    {
        XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
        XFlush (display);
        pumpMessages (100);
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            pumpMessages (40);
        }
        pumpMessages (300);
    }

    /** Keys pressed and let go one after the other, as the user types them. */
    void type (std::initializer_list<KeySym> keys)
    {
        for (const auto keySym : keys)
        {
            const auto key = XKeysymToKeycode (display, keySym);
            XTestFakeKeyEvent (display, key, True, CurrentTime);
            XTestFakeKeyEvent (display, key, False, CurrentTime);
            XFlush (display);
            pumpMessages (60);
        }
        pumpMessages (300);
    }

    /** The keyboard focus given to a window, as a program gives it to a window of its own. */
    void focusOn (::Window window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XFlush (display);
        pumpMessages (300);
    }

    /** Control held while a letter key is pressed and let go, as the user types Ctrl+A. */
    void pressWithControl (KeySym letter)
    {
        const auto control = XKeysymToKeycode (display, XK_Control_L);
        const auto key = XKeysymToKeycode (display, letter);
        XTestFakeKeyEvent (display, control, True, CurrentTime);
        XTestFakeKeyEvent (display, key, True, CurrentTime);
        XTestFakeKeyEvent (display, key, False, CurrentTime);
        XTestFakeKeyEvent (display, control, False, CurrentTime);
        XFlush (display);
        pumpMessages (300);
    }

    /** Whether some window owns the clipboard (a program that copied text). */
    bool clipboardHasOwner() { return XGetSelectionOwner (display, XInternAtom (display, "CLIPBOARD", False)) != None; }

    /** Whether the keyboard focus is in the window at this screen position or a window inside it. */
    bool focusIsAt (juce::Point<int> at)
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return false;
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, focus, &attributes) == 0)
            return false;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, focus, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return juce::Rectangle<int> (x, y, attributes.width, attributes.height).contains (at);
    }

    /** The screen bounds of the shown top-level window with this title, if there is one. A window
        manager holds each program's window in a frame of its own, so the frames are looked into. */
    std::optional<juce::Rectangle<int>> findWindow (const juce::String& title)
    {
        return findWindowBelow (DefaultRootWindow (display), title, 3);
    }

private:
    std::optional<juce::Rectangle<int>> findWindowBelow (::Window parentWindow, const juce::String& title, int depth)
    {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<juce::Rectangle<int>> found;
        if (depth == 0 || XQueryTree (display, parentWindow, &rootReturn, &parent, &children, &count) == 0)
            return found;

        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            XTextProperty name;
            if (XGetWMName (display, children[i], &name) == 0 || name.value == nullptr)
            {
                found = findWindowBelow (children[i], title, depth - 1);
                continue;
            }
            const juce::String windowTitle (juce::CharPointer_UTF8 ((const char*) name.value), name.nitems);
            XFree (name.value);
            if (windowTitle != title)
                continue;
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates (display, children[i], DefaultRootWindow (display), 0, 0, &x, &y, &child);
            found = juce::Rectangle<int> (x, y, attributes.width, attributes.height);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    ::Display* display;
};
} // namespace gravlow::test
