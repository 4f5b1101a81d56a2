/*
 * Gives the tests their folders below HOME and reads pixels back from the X screen. The folder
 * functions read the environment on every call, so HOME has to be set before the first of them
 * runs. The screen capture asks hasDisplay() first, then works over a short-lived X connection and
 * turns the server's pixel layout into opaque ARGB values.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gravlow::test
{
juce::File getTestHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeFreshFolder (const juce::String& name)
{
    // One counter serves every name, so within a process "a" and then "b" give a_1 and b_2. It
    // starts again with the next process, which is why a folder left under the same name is
    // deleted first.
    static std::atomic<int> counter { 0 };
    auto folder = getTestHome().getChildFile ("fresh").getChildFile (name + "_" + juce::String (++counter));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::File getArtefactFolder()
{
    auto path = juce::SystemStats::getEnvironmentVariable ("GRAVLOW_TEST_ARTEFACTS", {});
    auto folder = path.isNotEmpty() ? juce::File (path) : getTestHome().getChildFile ("artefacts");
    folder.createDirectory();
    return folder;
}

bool hasDisplay()
{
    // Looks at the variable alone and opens no connection; an empty DISPLAY counts as none.
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace gravlow::test

namespace gravlow::test
{
namespace
{
// Counts the zero bits below a colour mask: 0xff00 gives 8. The test for zero ends the loop on an
// empty mask, which gives 0.
int lowestBit (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

bool captureScreenPixels (int x, int y, int width, int height, std::vector<juce::uint32>& pixels)
{
    pixels.clear();
    if (! hasDisplay() || width <= 0 || height <= 0)
        return false;

    // A connection of its own: the capture does not disturb the framework's.
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    bool captured = false;
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes;
    // XGetImage raises an X error for an area that reaches outside the root window, so the bounds
    // are checked before it is called.
    if (XGetWindowAttributes (display, root, &attributes) != 0 && x >= 0 && y >= 0 && x + width <= attributes.width
        && y + height <= attributes.height)
    {
        XSync (display, False);
        if (XImage* image = XGetImage (display, root, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            const int rs = lowestBit (image->red_mask), gs = lowestBit (image->green_mask),
                      bs = lowestBit (image->blue_mask);
            pixels.resize ((size_t) width * (size_t) height);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                {
                    const auto p = XGetPixel (image, column, row);
                    // Mask first, then shift down: with a red mask of 0xff0000 the pixel 0x123456
                    // gives 0x12.
                    const auto r = (juce::uint32) ((p & image->red_mask) >> rs) & 0xff;
                    const auto g = (juce::uint32) ((p & image->green_mask) >> gs) & 0xff;
                    const auto b = (juce::uint32) ((p & image->blue_mask) >> bs) & 0xff;
                    pixels[(size_t) (row * width + column)] = 0xff000000u | (r << 16) | (g << 8) | b;
                }
            XDestroyImage (image);
            captured = true;
        }
    }

    XCloseDisplay (display);
    return captured;
}
} // namespace gravlow::test
