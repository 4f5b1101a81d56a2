#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** Has the window manager's close request (WM_DELETE_WINDOW) sent to window through a connection
    of the test's own, and leaves it where a round trip of the framework's leaves the events that
    came before its reply: in the client library's queue, the connection to the server empty. A
    focus query made outside the framework's event callback does so, as any round trip does. The
    framework acts on the request only if it reads that queue without waiting for the connection
    to become readable. False when no request could be sent (no display or window). */
bool sendCloseRequestIntoClientQueue (juce::Component& window);
} // namespace gravlow::test
