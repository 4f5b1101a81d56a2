// A program's top-level window on the X server of $DISPLAY, found by its title as the GUI tests
// find windows (a window manager holds each one in a frame of its own, so the frames are looked
// into), and closed as a desktop closes it: a _NET_CLOSE_WINDOW request to the window manager,
// which sends the window WM_DELETE_WINDOW.
//   usage: gravlow_desktop_window shown TITLE   exit 0 when a window with that title is mapped
//          gravlow_desktop_window close TITLE   asks the window manager to close it
// Other exit statuses: 1 no such window is mapped, 2 misuse or no X server, 3 the window does
// not take WM_DELETE_WINDOW (the window manager would end its connection to the server instead).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
/** Windows come and go while the tree is read: a request about one that has just gone fails, and
    Xlib's own handler would end the program. Such a window is passed over instead. */
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

bool hasTitle (Display* display, Window window, const std::string& title)
{
    XTextProperty name;
    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;
    const bool same = std::string ((const char*) name.value, name.nitems) == title;
    XFree (name.value);
    return same;
}

/** The mapped window with this title among parent's children and their children, depth levels
    down; 0 when there is none. */
Window findWindow (Display* display, Window parent, const std::string& title, int depth)
{
    Window root = 0, parentReturn = 0, *children = nullptr;
    unsigned int count = 0;
    if (depth == 0 || XQueryTree (display, parent, &root, &parentReturn, &children, &count) == 0)
        return 0;

    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        found =
            hasTitle (display, children[i], title) ? children[i] : findWindow (display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

bool takesDeleteWindow (Display* display, Window window)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols (display, window, &protocols, &count) == 0)
        return false;
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == deleteWindow;
    XFree (protocols);
    return found;
}

/** The request a pager or a task bar sends (the extended window manager hints): source 2, a
    direct action of the user. */
void askToClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || (std::strcmp (argv[1], "shown") != 0 && std::strcmp (argv[1], "close") != 0))
    {
        std::fprintf (stderr, "usage: %s shown|close TITLE\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "%s: no X server\n", argv[0]);
        return 2;
    }

    XSetErrorHandler (ignoreError);
    int status = 0;
    // Root, the window manager's frame, the frame's inner window, the program's window.
    const Window window = findWindow (display, DefaultRootWindow (display), argv[2], 4);
    if (window == 0)
        status = 1;
    else if (std::strcmp (argv[1], "close") == 0)
    {
        if (takesDeleteWindow (display, window))
            askToClose (display, window);
        else
            status = 3;
    }
    XCloseDisplay (display);
    return status;
}
