// The framework's X11 declarations (its window system and its lazily loaded Xlib entry points)
// are needed here; they are only declared when asked for before the module header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "overlays/WindowActivity.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The ancestor of w that is a child of the root window (w itself for a top-level window); 0 when
    the tree cannot be read. */
::Window topLevelWindowOf (::Display* display, ::Window w)
{
    auto* x11 = juce::X11Symbols::getInstance();

    // A window tree is shallow; the bound only guards against a server that answers nonsense.
    for (int depth = 0; w != 0 && depth < 256; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int childCount = 0;

        if (x11->xQueryTree (display, w, &root, &parent, &children, &childCount) == 0)
            return 0;

        if (children != nullptr)
            x11->xFree (children);

        if (w == root)
            return 0; // the root itself is nobody's window

        if (parent == root || parent == 0)
            return w;

        w = parent;
    }

    return 0;
}
} // namespace
#endif

bool isWindowActive (const juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    if (peer->isFocused())
        return true;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return false;

    auto* display = windowSystem->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    ::Window focus = 0;
    int revertTo = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focus, &revertTo);

    if (focus == PointerRoot)
        return true; // the focus follows the pointer (a server without a window manager)

    if (focus == None)
        return false;

    const auto own = topLevelWindowOf (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    return own != 0 && own == topLevelWindowOf (display, focus);
#else
    return false;
#endif
}

void raiseWindow (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isVisible())
        return;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // Mapping a mapped window again only raises it.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xMapRaised (windowSystem->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    x11->xFlush (windowSystem->getDisplay());
#else
    window.toFront (false);
#endif
}
