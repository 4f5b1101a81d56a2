#include "support/PendingWindowEvents.h"

#include "support/MessagePump.h"

// After the framework's headers: the X headers define names (KeyPress, None, Bool) as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gravlow::test
{
void deliverPendingWindowEvents (juce::Component& window)
{
    static ::Display* const nudger = XOpenDisplay (nullptr);
    auto* peer = window.getPeer();
    if (nudger != nullptr && peer != nullptr)
    {
        const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        const auto atom = XInternAtom (nudger, "GRAVLOW_TEST_NUDGE", False);
        long value = 0;
        XChangeProperty (nudger, handle, atom, XA_CARDINAL, 32, PropModeReplace, (unsigned char*) &value, 1);
        XSync (nudger, False);
    }
    pumpMessages (100);
}
} // namespace gravlow::test
