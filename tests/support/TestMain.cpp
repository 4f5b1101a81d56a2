// Shared main of every test binary.
//  - HOME and XDG_CONFIG_HOME point at a fresh temporary folder before JUCE starts, so no test
//    touches the real user's settings.
//  - JUCE's GUI side is initialised (message manager, fonts, desktop when a display exists).
//  - An X error handler is installed, since the default one ends the process on any error a
//    bare Xvfb reports (missing extensions, GLX quirks).

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error ignored: code %d, request %d.%d\n", (int) event->error_code,
                  (int) event->request_code, (int) event->minor_code);
    return 0;
}

std::string makePrivateHome()
{
    char pattern[] = "/tmp/gravlow-test-home-XXXXXX";
    const char* made = mkdtemp (pattern);
    if (made == nullptr)
    {
        std::perror ("mkdtemp");
        std::exit (2);
    }
    return made;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome();
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        XSetErrorHandler (reportXError);
        result = RUN_ALL_TESTS();
    }

    if (std::getenv ("GRAVLOW_KEEP_TEST_HOME") == nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
