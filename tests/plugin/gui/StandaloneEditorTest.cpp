// The built Standalone app, started as a user starts it: its window shows the product editor
// (the spectrum display's plot background fills most of it), not JUCE's generic editor, and its
// title whole, clear of the "Options" button that JUCE's Standalone window puts in the title bar.

#include "skins/LookAndFeelOverlay.h"
#include "support/DesktopInput.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) after every other header.
#include "XConnection.h"

using namespace gravlow::test;

namespace
{
/** Pixels of the shot within a few steps of the colour in each channel. */
int pixelsNear (const juce::Image& shot, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) <= 4 && std::abs (c.getGreen() - colour.getGreen()) <= 4
                && std::abs (c.getBlue() - colour.getBlue()) <= 4)
                ++count;
        }
    return count;
}

/** Pixels of the plot's own background (no grid line, no curve) that show the product editor:
    a third of its 680 x 510 display is plenty and cannot come from the generic editor's colours. */
constexpr int editorPixels = 680 * 510 / 3;

/** Shots of the screen until the product editor shows on it (matching counts the pixels of its
    plot's background), the app stops running, or the generous timeout has passed; the last shot. */
juce::Image waitForTheProductEditor (const std::function<bool()>& isRunning, int& matching)
{
    const auto plotBackground = juce::Colour (0xff232527).withMultipliedBrightness (1.2f);
    const juce::Rectangle<int> screen (0, 0, 1600, 1200);
    juce::Image shot;
    matching = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline && isRunning())
    {
        juce::Thread::sleep (500);
        shot = captureScreen (screen);
        if (shot.isValid() && (matching = pixelsNear (shot, plotBackground)) > editorPixels)
            break;
    }
    return shot;
}

/** The columns of the area that hold a pixel darker than 100 in every channel, from the first to
    the last (empty when none does). */
juce::Range<int> darkColumnsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Range<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto c = image.getPixelAt (x, y); c.getRed() < 100 && c.getGreen() < 100 && c.getBlue() < 100)
            {
                columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.withEnd (x + 1);
                break;
            }
    return columns;
}

/** How wide the title's letters are when the product's look-and-feel draws it in a title bar of
    JUCE's default height with nothing else in it. */
int drawnTitleWidth (const juce::String& title, int titleBarHeight)
{
    LookAndFeelOverlay lookAndFeel;
    juce::DocumentWindow window (title, juce::Colours::grey, 0, false);
    juce::Image bar (juce::Image::RGB, 400, titleBarHeight, true);
    juce::Graphics g (bar);
    lookAndFeel.drawDocumentWindowTitleBar (window, g, bar.getWidth(), bar.getHeight(), 6, bar.getWidth() - 12, nullptr,
                                            true);
    return darkColumnsIn (bar, bar.getBounds()).getLength();
}
} // namespace

TEST (StandaloneApp, OpensTheProductEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The app inherits this process's private home, so it starts with no settings of its own.
    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { GRAVLOW_STANDALONE_APP }, 0)) << GRAVLOW_STANDALONE_APP;

    int matching = 0;
    const auto shot = waitForTheProductEditor ([&] { return app.isRunning(); }, matching);

    XConnection x;
    ASSERT_TRUE (x.isOpen());
    const auto window = x.findWindow ("KZR Gravlow");
    const bool stillRunning = app.isRunning();
    app.kill();

    ASSERT_TRUE (shot.isValid());
    saveArtefact (shot, "standalone-app.png");
    EXPECT_TRUE (stillRunning) << "the app quit: " << app.readAllProcessOutput();
    EXPECT_GT (matching, editorPixels) << "the plot's background on the screen";

    // JUCE's Standalone window: a title bar of 26 pixels inside a border of at most 4, and the
    // "Options" button from x 8 to 68 in it. The title's letters lie in the rows 6 to 26 whatever
    // the border; the close button is in the window's right half.
    ASSERT_TRUE (window) << "the app's window on the screen";
    constexpr int titleBarHeight = 26, optionsButtonRight = 68;
    const juce::Rectangle<int> rightOfTheButton (window->getX() + optionsButtonRight, window->getY() + 6,
                                                 window->getWidth() / 2 - optionsButtonRight, 20);
    const auto title = darkColumnsIn (shot, rightOfTheButton);
    ASSERT_FALSE (title.isEmpty()) << "the title is drawn";
    EXPECT_GE (title.getStart(), rightOfTheButton.getX() + 4) << "the title keeps clear of the button";
    EXPECT_EQ (title.getLength(), drawnTitleWidth ("KZR Gravlow", titleBarHeight)) << "the whole title shows";
}

namespace
{
/** The Standalone app in a process of its own, started in this process's private home, that a
    test can ask to quit as a user's interrupt does. */
class StandaloneProcess
{
public:
    StandaloneProcess()
    {
        char* const arguments[] = { const_cast<char*> (GRAVLOW_STANDALONE_APP), nullptr };
        if (::posix_spawn (&pid, GRAVLOW_STANDALONE_APP, nullptr, nullptr, arguments, environ) != 0)
            pid = -1;
    }

    ~StandaloneProcess()
    {
        if (isRunning())
            ::kill (pid, SIGKILL);
        if (pid > 0 && ! exited)
            ::waitpid (pid, &status, 0);
    }

    bool started() const { return pid > 0; }

    bool isRunning()
    {
        if (pid <= 0 || exited)
            return false;
        exited = ::waitpid (pid, &status, WNOHANG) == pid;
        return ! exited;
    }

    /** Interrupts the app, which quits as it does when the user quits it; true once it has ended,
        within the time given. Ended counts from the exit on: on a loaded machine the kernel can
        take minutes to take a large process down after it, and the process is gone only then
        (the destructor waits for that). */
    bool quitWithin (int milliseconds)
    {
        ::kill (pid, SIGINT);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (! hasEnded() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (50);
        return hasEnded();
    }

private:
    /** Gone, or exiting: the kernel's flag of a process in its exit (PF_EXITING in the flags, the
        ninth field of /proc/<pid>/stat, after the name in parentheses) is set. */
    bool hasEnded()
    {
        if (! isRunning())
            return true;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
        constexpr juce::int64 exitingFlag = 0x4;
        return fields.size() > 6 && (fields[6].getLargeIntValue() & exitingFlag) != 0;
    }

    pid_t pid = -1;
    int status = 0;
    bool exited = false;
};

/** What is at a path, without reading through it: its type, and a regular file's bytes. */
juce::String describeEntry (const juce::File& file)
{
    struct stat info = {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    if (! S_ISREG (info.st_mode))
        return "mode " + juce::String::toHexString ((int) info.st_mode);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return "file " + juce::String::toHexString (bytes.getData(), (int) bytes.getSize(), 0);
}
} // namespace

TEST (StandaloneApp, StartsBesideASettingsFileItCannotReadAndLeavesItAsItIs)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // Where the app keeps its device set-up and the processor's last state.
    const juce::File settings ("~/.config/KZR Gravlow.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());

    const std::pair<const char*, std::function<bool()>> entries[] = {
        { "a named pipe", [&] { return ::mkfifo (settings.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a device set-up nested 100000 deep",
          [&] {
              return settings.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"audioSetup\" val=\""
                                               + juce::String::repeatedString ("&lt;a&gt;", 100000)
                                               + "\"/></PROPERTIES>");
          } },
        // The processor's state is decoded from base64, whose size prefix the decoder allocates.
        { "a state whose size is -1",
          [&] {
              return settings.replaceWithText (
                  "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>");
          } },
        { "a state of 4 GB in four characters",
          [&] {
              return settings.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"filterState\" "
                                               "val=\"4294967295.AAAA\"/></PROPERTIES>");
          } },
        { "a window far off every screen",
          [&] {
              return settings.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowX\" "
                                               "val=\"2147483647\"/><VALUE name=\"windowY\" val=\"2147483647\"/>"
                                               "</PROPERTIES>");
          } },
    };
    for (const auto& [name, place] : entries)
    {
        SCOPED_TRACE (name);
        settings.deleteRecursively();
        ASSERT_TRUE (place());
        const auto before = describeEntry (settings);

        StandaloneProcess app;
        ASSERT_TRUE (app.started()) << GRAVLOW_STANDALONE_APP;
        int matching = 0;
        waitForTheProductEditor ([&] { return app.isRunning(); }, matching);
        EXPECT_GT (matching, editorPixels) << "the app shows the product editor";
        EXPECT_TRUE (app.quitWithin (generousTimeoutMs)) << "the app quits when asked";
        EXPECT_EQ (describeEntry (settings), before) << "the settings file is left as it was";
    }
    settings.deleteRecursively();
}
