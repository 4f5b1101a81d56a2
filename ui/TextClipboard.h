#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Plain text on the system clipboard, for the state copy, paste and share commands.

    On Linux the clipboard is the X11 CLIPBOARD selection: it needs a connection to a display, and
    the text is served to other programs only while this process owns the selection. Without a
    display (a headless host or test) nothing is copied and the clipboard reads as empty, instead
    of the windowing calls failing on a missing connection.

    Message thread only.
*/
namespace TextClipboard
{
/** True when there is a display whose clipboard can be used. */
bool isAvailable();

/** Replaces the clipboard's content with text (nothing without a display). */
void copyText (const juce::String& text);

/** The clipboard's plain text; empty when it holds none or there is no display. */
juce::String getText();
} // namespace TextClipboard
