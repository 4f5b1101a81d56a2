/*
 * Checks which requests the launcher turns into a started program and with which arguments. The
 * first two tests put a RecordingLauncher in place of the real one, so nothing opens on the
 * desktop, and compare its record of program and arguments joined by "|". The last test starts
 * real programs through the launcher itself.
 */
#include <gtest/gtest.h>

#include "framework/SystemLauncher.h"
#include "support/RecordingLauncher.h"

using namespace gravlow::test;

// A null expectation means that the request must fail and start nothing. Shell characters have to
// arrive unchanged inside the single argument.
TEST (SystemLauncher, OpensOnlyWebAndMailAddressesAsOneArgument)
{
    // clang-format off
    struct Case { const char* url; const char* expected; };
    // clang-format on
    const Case cases[] = {
        { "https://example.invalid/page?a=1&b=2", "xdg-open|https://example.invalid/page?a=1&b=2" },
        { "http://example.invalid/$(touch x);`id`", "xdg-open|http://example.invalid/$(touch x);`id`" },
        { "mailto:someone@example.invalid?subject=State", "xdg-open|mailto:someone@example.invalid?subject=State" },
        { "file:///etc/passwd", nullptr },
        { "--help", nullptr },
        { "javascript:alert(1)", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        RecordingLauncher recorder;
        // Declared after the recorder, so it is destroyed first and never refers to a dead one.
        const SystemLauncher::ScopedOverride scoped (recorder);
        const auto result = SystemLauncher::openUrl (juce::URL (c.url));

        if (c.expected == nullptr)
        {
            EXPECT_TRUE (result.failed()) << c.url;
            EXPECT_TRUE (recorder.started.isEmpty()) << c.url;
        }
        else
        {
            EXPECT_TRUE (result.wasOk()) << c.url;
            EXPECT_EQ (recorder.started, juce::StringArray (c.expected)) << c.url;
        }
    }
}

TEST (SystemLauncher, RevealsTheFolderOfAFileAndRefusesMissingPaths)
{
    // createTempFile only picks an unused name, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("launcher");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a file.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));

    RecordingLauncher recorder;
    const SystemLauncher::ScopedOverride scoped (recorder);

    EXPECT_TRUE (SystemLauncher::revealInFileManager (file).wasOk());
    EXPECT_TRUE (SystemLauncher::revealInFileManager (folder).wasOk());
    EXPECT_TRUE (SystemLauncher::openFile (folder.getChildFile ("missing")).failed());
    // A file reveals its parent and a folder itself, hence two equal records; the missing path
    // adds none.
    const auto expected = "xdg-open|" + folder.getFullPathName();
    EXPECT_EQ (recorder.started, juce::StringArray (expected, expected));
    folder.deleteRecursively();
}

TEST (SystemLauncher, StartsAProgramWithoutAShell)
{
    // A shell would run the second command; started directly, "true" just gets an odd argument.
    const auto marker = juce::File::createTempFile ("launched");
    EXPECT_TRUE (SystemLauncher::get().start ({ "true", "; touch " + marker.getFullPathName() }).wasOk());
    EXPECT_TRUE (SystemLauncher::get().start ({ "no-such-program-here" }).failed());
    // Gives a wrongly started touch time to create the marker.
    juce::Thread::sleep (200);
    EXPECT_FALSE (marker.exists());
}
