// A plug-in's editor window inside a window of its host's: the host, not the editor, decides its
// size. A host that sizes it before its first paint (on a busy machine the paint can come late)
// must find it at that size after the paint too; a first paint that sent the window's own last
// request again shrank it back. In JUCE's LV2 host, whose own window embeds the editor's and was
// asked for at 1 x 1, that left the editor at 1 x 1: black, at its smallest size.

#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) after every other header.
#include <X11/Xlib.h>

using namespace gravlow::test;

namespace
{
/** The editor's stand-in: it counts its paints. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setOpaque (true); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }
    int paints = 0;
};

::Window windowOf (juce::Component& c)
{
    return (::Window) (juce::pointer_sized_uint) c.getWindowHandle();
}

/** The window's size as the server has it, through a connection of the test's own. */
juce::Rectangle<int> serverSize (::Display* display, ::Window window)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    return { (int) width, (int) height };
}

/** The host's side: a connection of the test's own and a window of it on the screen, both gone
    with it, also when an assertion ends the test early (no window left over the next tests). */
struct ForeignHost
{
    ForeignHost() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 60, 60, 400, 300, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~ForeignHost()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    ::Display* const display;
    ::Window window = 0;
};
} // namespace

TEST (HostSizedWindowGui, TheFirstPaintKeepsTheSizeTheHostGaveTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    {
        ForeignHost foreign;
        ASSERT_NE (foreign.display, nullptr);
        auto* const host = foreign.display;

        // The editor's window made inside the host's, as a VST3 or LV2 host asks for it, and not
        // shown yet: nothing is painted before the host has sized it.
        PaintCounter editor;
        editor.setSize (200, 100);
        editor.addToDesktop (0, (void*) (juce::pointer_sized_uint) foreign.window);
        ASSERT_NE (editor.getPeer(), nullptr);
        const auto window = windowOf (editor);
        XResizeWindow (host, window, 300, 200);
        XSync (host, False);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getWidth() == 300 && editor.getHeight() == 200; }))
            << "the editor took the host's size, not " << editor.getBounds().toString();

        editor.setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.paints > 0; }));
        editor.getPeer()->isFocused(); // a round trip: the framework's requests so far are served
        EXPECT_EQ (serverSize (host, window), juce::Rectangle<int> (300, 200));
        EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (300, 200));

        editor.removeFromDesktop();
    }
    EXPECT_TRUE (deliverPostedMessages());
}
