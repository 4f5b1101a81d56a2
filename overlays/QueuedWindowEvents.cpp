// The framework's X11 declarations (its window system and its lazily loaded Xlib entry points)
// are needed here; they are only declared when asked for before the module header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "overlays/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// The framework's hidden window (it owns the clipboard); events sent to it are read and dropped.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

void wakeForQueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    // Counts only what the queue holds already: no round trip of its own.
    if (x11->xEventsQueued (display, QueuedAlready) == 0)
        return;

    // With no event mask the server delivers the event to the window's creator: this connection.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = XA_CARDINAL;
    wake.xclient.format = 32;
    x11->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x11->xFlush (display);
#endif
}
