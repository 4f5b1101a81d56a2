#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** Makes the framework read every event the X server has sent to window, then delivers the
    messages that follow.

    The framework reads the server's events when the connection becomes readable; events that a
    round trip (a focus query, say) has already pulled into the client library's queue wait there
    until the next event arrives. A property change on the window, made through a connection of
    the test's own, is such an event. */
void deliverPendingWindowEvents (juce::Component& window);
} // namespace gravlow::test
