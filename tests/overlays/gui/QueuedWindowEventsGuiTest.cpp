// The framework's window system and Xlib's declarations, before the module header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "overlays/QueuedWindowEvents.h"
#include "support/DesktopInput.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

using namespace gravlow::test;

// A window moved by another program while the framework's connection makes a round trip of its
// own: the move's event is read into the client library's queue, where no readable connection
// announces it. The wake has it handled.
TEST (QueuedWindowEventsGui, AnEventReadByARoundTripIsHandledAfterTheWake)
{
    SKIP_WITHOUT_DISPLAY();

    juce::Component window;
    window.setSize (200, 120);
    showOnDesktop (window, { 50, 50 });
    ASSERT_NE (window.getPeer(), nullptr);

    // What the framework still has to send about the new window, and to hear about it, goes
    // first: a move of its own sent after the other program's would undo it.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (display, False);
    }
    deliverPendingWindowEvents (window);

    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    XMoveWindow (other, handle, 300, 200);
    XSync (other, False);

    // The framework's own round trip reads the move's event and leaves it queued.
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (display, False);
        ASSERT_GT (XEventsQueued (display, QueuedAlready), 0) << "the move's event is in the queue";
    }

    wakeForQueuedWindowEvents();
    pumpMessages (generousTimeoutMs, [&] { return window.getScreenPosition() == juce::Point<int> (300, 200); });
    EXPECT_EQ (window.getScreenPosition(), juce::Point<int> (300, 200)) << "the queued move was handled";

    window.removeFromDesktop();
    XCloseDisplay (other);
}
