#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** True while the window that shows the component is the one the user works in: its own native
    window has the keyboard focus, or the focus lies anywhere in the same top-level window (the
    host's window that embeds a plug-in editor), or the windowing system gives the focus to
    whatever lies under the pointer.

    The framework's ComponentPeer::isFocused() alone is rarely true for an editor embedded in a
    host's window on X11: the input focus normally stays on one of the host's own windows. Callers
    that care about the pointer (the help overlay) test its position themselves.

    False for a component that is not on the desktop. Message thread only. */
bool isWindowActive (const juce::Component& component);

/** Puts a visible desktop window above every other window, without activating it or taking the
    keyboard focus: for a floating window (the help tip) that must stand over a window raised
    after it, such as an editor in fullscreen, which is always on top as well. On X11 the
    framework's toFront only asks a window manager to activate the window, which takes the focus
    where there is one and does nothing where there is none. Does nothing for a component that is
    not on the desktop or not visible. Message thread only. */
void raiseWindow (juce::Component& window);
