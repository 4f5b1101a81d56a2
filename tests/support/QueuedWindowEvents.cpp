#include "support/QueuedWindowEvents.h"

// After the framework's headers: the X headers define names (KeyPress, None, Bool) as macros.
#include <X11/Xlib.h>

namespace gravlow::test
{
bool sendCloseRequestIntoClientQueue (juce::Component& window)
{
    static ::Display* const sender = XOpenDisplay (nullptr);
    auto* peer = window.getPeer();
    if (sender == nullptr || peer == nullptr)
        return false;

    const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = handle;
    event.xclient.message_type = XInternAtom (sender, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (sender, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent (sender, handle, False, NoEventMask, &event) == 0)
        return false;
    // Once the server has answered this, it has sent the request to the framework's connection,
    // ahead of the reply to the framework's query below.
    XSync (sender, False);
    peer->isFocused();
    return true;
}
} // namespace gravlow::test
