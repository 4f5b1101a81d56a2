#pragma once

// Pointer and keys through the X server (its XTest extension), as the user's own mouse and
// keyboard reach the programs: a click lands on whatever window is drawn at that place on the
// screen and a key goes to the window with the keyboard focus, so a covered control or a window
// without the focus does not get them. Each call waits until this process has taken the events
// in, with one generous deadline; it reports when they went elsewhere.

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** Whether the X server takes input from the tests (a display with the XTest extension). */
bool canSendScreenInput();

/** Waits until the window manager has put the window that holds c on the screen (mapped it) and
    the framework knows where; true once it shows there. */
bool waitUntilOnScreen (juce::Component& c);

/** The pointer moves to a position on the screen (global coordinates), a button (1 left, 2 middle,
    3 right) is pressed and let go there at once; true once this process has seen the press and
    the release, false when it saw no press within the generous deadline
    (support/WaitUntil.h; the click went to another program's window or to none). */
bool clickOnScreen (juce::Point<int> position, int button = 1);

/** The left button pressed at one position on the screen (global coordinates), the pointer moved
    to another in steps with it held, and let go there; true once this process has seen the press
    and the release, false when the press reached another program's window or none. */
bool dragOnScreen (juce::Point<int> from, juce::Point<int> to);

/** The title of the window under the pointer (of any program), for messages about where a click
    went; empty over the bare screen. */
juce::String describeWindowUnderPointer();

/** A key with its modifiers (shift, control, alt) pressed and let go; true once this process has
    taken in the press and the release (and handled the press), false when the press did not reach
    it (another program's window has the keyboard focus) or it did not take the events in within
    the generous deadline. */
bool pressKeyOnScreen (const juce::KeyPress& key);

/** Types the characters one key at a time (Shift held for capitals); false at the first one this
    process did not see. */
bool typeOnScreen (const juce::String& text);
} // namespace gravlow::test
