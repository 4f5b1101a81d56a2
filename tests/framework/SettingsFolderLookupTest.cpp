/*
 * Checks which folders are found, and where settings are written, when the environment or
 * user-dirs.dirs is unusual. Most cases build a small home on disk, point the process at it with
 * ScopedVariable, and then create a TestProcessor or ask for a folder; a Watchdog guards the steps
 * that could hang on a hostile file. The settings document outlives a single case, so it is
 * released before the variables change and again before its folder is deleted. The user without
 * any home is played by a forked child, which reports through its exit status.
 */
#include <gtest/gtest.h>

#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsFolderAccess.h"
#include "framework/SettingsXml.h"
#include "framework/UserFolders.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"
#include "support/Watchdog.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Where the maker folder is: found from the environment alone, whatever lies in user-dirs.dirs,
// and never below an empty or relative HOME. Each case sets HOME and XDG_CONFIG_HOME to folders
// of its own and puts the test process's values back afterwards.

using namespace gravlow::test;

namespace
{
/** Sets (or, with nothing, unsets) an environment variable and puts back what was there. */
class ScopedVariable
{
public:
    // Keeps the pointer to the name and not a copy, so the name has to outlive the object, as the
    // string literals used here do. An empty string and no value differ: the first sets the
    // variable to nothing, the second removes it, and the tables use both.
    ScopedVariable (const char* nameToSet, const std::optional<juce::String>& value) : name (nameToSet)
    {
        // Copied into a string at once, because the setenv or unsetenv below may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            setenv (name, value->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    // A variable that was not set before is removed again and not left behind as an empty string,
    // which the look-up could treat differently.
    ~ScopedVariable()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
    // A copy would put the old value back a second time, possibly over a later change.
    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};

// Takes the home from the user database, so the result does not depend on HOME. A missing entry, a
// missing path or a relative one gives an empty File.
juce::File userDatabaseHome()
{
    // The entry lies in storage that a later getpwuid call may overwrite, so its path goes into a
    // juce::File straight away.
    const auto* entry = getpwuid (getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? juce::File (entry->pw_dir)
                                                                                   : juce::File();
}

/** No settings document of an earlier case stays in memory: each case has a folder of its own. */
class SettingsFolderLookup : public ::testing::Test
{
protected:
    void SetUp() override { releaseDocument(); }
    void TearDown() override { releaseDocument(); }

    // The table tests call this themselves between rows, because SetUp and TearDown run once per
    // test and not once per row.
    static void releaseDocument()
    {
        ProductSettings::releaseSettingsDocument();
        settingsLoadedStamp = {};
    }
};

// What is placed at .config/user-dirs.dirs. The pipe and the device link are hard on a plain read:
// opening a pipe that has no writer blocks, and /dev/zero never reaches an end.
enum class UserDirs
{
    none,
    pipe,
    deviceLink,
    huge,
    empty,
    namesAFolder,
    namesAMissingFolder,
    namesAFolderBeyondTheCap,
};

// A failed ASSERT leaves only this function; the calling test goes on with its next statement.
void placeUserDirs (UserDirs kind, const juce::File& file, const juce::File& named)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Points into the string held by file, so it stays valid for the whole call.
    const auto path = file.getFullPathName().toRawUTF8();
    switch (kind)
    {
        case UserDirs::none: break;
        case UserDirs::pipe: ASSERT_EQ (::mkfifo (path, 0600), 0); break;
        case UserDirs::deviceLink: ASSERT_EQ (::symlink ("/dev/zero", path), 0); break;
        case UserDirs::huge:
        {
            // 64 MB that take no room on the disk: a sparse file.
            const int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE (fd, 0);
            // EXPECT and not ASSERT, so that the descriptor is closed even if the size cannot be
            // set.
            EXPECT_EQ (::ftruncate (fd, 64 * 1024 * 1024), 0);
            ::close (fd);
            break;
        }
        case UserDirs::empty: ASSERT_TRUE (file.replaceWithText ({})); break;
        case UserDirs::namesAFolder:
        case UserDirs::namesAMissingFolder:
        case UserDirs::namesAFolderBeyondTheCap:
        {
            // The desktop line begins with two spaces, so a reader has to skip leading blanks to
            // find it. For a folder called Schreibtisch its value is "$HOME/Schreibtisch".
            juce::String text ("# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                               "  XDG_DESKTOP_DIR=\"$HOME/"
                               + named.getFileName() + "\"\n");
            // Adds 65,536 letters after the desktop entry. A reader that merely stopped at its
            // limit would still find the entry near the top, so this kind shows whether a file
            // that is too long is ignored as a whole.
            if (kind == UserDirs::namesAFolderBeyondTheCap)
                text << "# " << juce::String::repeatedString ("x", 64 * 1024) << "\n";
            ASSERT_TRUE (file.replaceWithText (text));
            break;
        }
    }
}
} // namespace

// The config folder is the same in each row, and only the expected desktop varies: the folder
// named in an accepted file if it exists, else HOME/Desktop, else HOME itself.
TEST_F (SettingsFolderLookup, WhateverLiesInUserDirsAnInstanceIsCreatedAndUsesTheConfigFolderBelowHome)
{
    struct Case
    {
        const char* label;
        UserDirs userDirs;
        bool desktopFolder;          // whether HOME/Desktop exists
        const char* expectedDesktop; // below HOME; empty: HOME itself
    };
    // clang-format off
    const Case cases[] = {
        { "no user-dirs.dirs",                       UserDirs::none,                true,  "Desktop" },
        { "a pipe",                                  UserDirs::pipe,                true,  "Desktop" },
        { "a link to /dev/zero",                     UserDirs::deviceLink,          true,  "Desktop" },
        { "64 MB",                                   UserDirs::huge,                true,  "Desktop" },
        { "an empty file",                           UserDirs::empty,               false, "" },
        { "a file naming an existing desktop",       UserDirs::namesAFolder,        true,  "Schreibtisch" },
        { "a file naming a desktop that is missing", UserDirs::namesAMissingFolder, false, "" },
        { "a file naming a desktop, beyond the cap", UserDirs::namesAFolderBeyondTheCap, true, "Desktop" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        releaseDocument();
        const auto home = makeFreshFolder ("lookup-home");
        const ScopedVariable homeVariable ("HOME", home.getFullPathName());
        // With this variable removed, the config folder has to come from HOME.
        const ScopedVariable configVariable ("XDG_CONFIG_HOME", std::nullopt);
        if (c.desktopFolder)
            ASSERT_TRUE (home.getChildFile ("Desktop").createDirectory().wasOk());
        const auto named = home.getChildFile ("Schreibtisch");
        // The named folder exists in the row beyond the cap too, so the expected "Desktop" there
        // is due to the size of the file and not to a missing target.
        if (c.userDirs == UserDirs::namesAFolder || c.userDirs == UserDirs::namesAFolderBeyondTheCap)
            ASSERT_TRUE (named.createDirectory().wasOk());
        placeUserDirs (c.userDirs, home.getChildFile (".config/user-dirs.dirs"), named);

        const auto maker = home.getChildFile (".config/Morvelt Labs");
        {
            // Declared before the processor and so destroyed after it, which puts the processor's
            // construction and destruction under the watchdog too.
            const Watchdog watchdog ("creating an instance with a hostile user-dirs.dirs", 120);
            TestProcessor processor;
            EXPECT_EQ (processor.globalSettings.fullPath, maker.getChildFile ("global.conf").getFullPathName());
            // Nothing here asks for a save, so both files have to come from creating the instance.
            EXPECT_TRUE (maker.getChildFile ("global.conf").existsAsFile());
            EXPECT_TRUE (maker.getChildFile ("KZR Gravlow.conf").existsAsFile());

            const juce::String desktop (c.expectedDesktop);
            EXPECT_EQ (UserFolders::getDesktopFolder(), desktop.isEmpty() ? home : home.getChildFile (desktop));
        }
        // The processor ended with the block above, so nothing in this row still uses the document
        // when it is released and its folder deleted.
        releaseDocument();
        home.deleteRecursively();
    }
}

// An absolute XDG_CONFIG_HOME is taken as it is, and an empty or relative one gives way to
// HOME/.config. If HOME is empty, relative or unset as well, the home in the user database takes
// its place.
TEST_F (SettingsFolderLookup, TheFolderFollowsTheBaseDirectoryRulesForEveryOddEnvironment)
{
    const auto root = makeFreshFolder ("lookup-env");
    const auto home = root.getChildFile ("home");
    const auto aFile = root.getChildFile ("a file");
    ASSERT_TRUE (home.createDirectory().wasOk());
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    const auto databaseConfig = userDatabaseHome().getChildFile (".config");
    // The last three rows build their expected path from this home, so they would mean nothing
    // without one.
    ASSERT_NE (userDatabaseHome(), juce::File()) << "the user database names no home for this user";

    enum class Build
    {
        created, // the instance creates the maker folder there and writes its files
        refused, // the instance is created, and nothing can be written there
        notBuilt // the user's real home: only the look-up is checked
    };
    struct Case
    {
        const char* label;
        std::optional<juce::String> homeValue, configValue;
        juce::File expectedConfig;
        Build build;
    };
    // Wraps a path for the table, where std::nullopt stands for an unset variable and an empty
    // string for one that is set to nothing.
    const auto path = [] (const juce::File& f) { return std::optional<juce::String> (f.getFullPathName()); };
    const auto missing = root.getChildFile ("not yet/there");
    // clang-format off
    const Case cases[] = {
        { "XDG_CONFIG_HOME absolute, not yet there", path (home),            path (missing),   missing,                        Build::created },
        { "XDG_CONFIG_HOME empty",                   path (home),            juce::String(),   home.getChildFile (".config"),  Build::created },
        { "XDG_CONFIG_HOME relative",                path (home),            juce::String ("relative/config"), home.getChildFile (".config"), Build::created },
        { "XDG_CONFIG_HOME a file",                  path (home),            path (aFile),     aFile,                          Build::refused },
        { "HOME not yet there",                      path (missing),         std::nullopt,     missing.getChildFile (".config"), Build::created },
        { "HOME a file",                             path (aFile),           std::nullopt,     aFile.getChildFile (".config"), Build::refused },
        { "HOME empty",                              juce::String(),         std::nullopt,     databaseConfig,                 Build::notBuilt },
        { "HOME relative",                           juce::String ("home"),  std::nullopt,     databaseConfig,                 Build::notBuilt },
        { "HOME unset, XDG_CONFIG_HOME relative",    std::nullopt,           juce::String ("c"), databaseConfig,               Build::notBuilt },
    };
    // clang-format on

    // A relative value would name a folder below the working folder: the case runs there.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    // From here the relative HOME "home" would name a folder that really exists, so a look-up that
    // accepted it would return a path below root and fail the comparison.
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        releaseDocument();
        // Deletes "not yet" with all it holds, since the first row creates folders there and the
        // later row with a missing HOME needs the path to be absent again.
        missing.getParentDirectory().deleteRecursively();
        const ScopedVariable homeVariable ("HOME", c.homeValue);
        const ScopedVariable configVariable ("XDG_CONFIG_HOME", c.configValue);

        // The look-up goes by the variables and not by what is on disk: with XDG_CONFIG_HOME set
        // to a file it still returns that path, and only creating the maker folder there fails.
        EXPECT_EQ (UserFolders::getConfigFolder(), c.expectedConfig);
        const auto maker = c.expectedConfig.getChildFile ("Morvelt Labs");
        EXPECT_EQ (getMakerFolderPath ("global.conf"), maker.getChildFile ("global.conf").getFullPathName());
        if (c.build == Build::notBuilt)
            continue;

        {
            const Watchdog watchdog ("creating an instance", 120);
            TestProcessor processor;
            EXPECT_EQ (processor.globalSettings.fullPath, maker.getChildFile ("global.conf").getFullPathName());
            // In a refused row the instance still comes up and knows its path; only the folder and
            // the file are absent.
            EXPECT_EQ (maker.getChildFile ("global.conf").existsAsFile(), c.build == Build::created);
            EXPECT_EQ (maker.isDirectory(), c.build == Build::created);
        }
        EXPECT_TRUE (aFile.existsAsFile()) << "the file in the folder's place is left as it is";
    }
    EXPECT_FALSE (root.getChildFile ("relative").exists());
    // Goes back before root is deleted, so the process is not left in a folder that no longer
    // exists.
    ASSERT_TRUE (previousWorkingFolder.setAsCurrentWorkingDirectory());
    releaseDocument();
    root.deleteRecursively();
}

TEST_F (SettingsFolderLookup, WithoutAnyHomeNothingIsSavedAndTheSettingsWindowSaysSoOnce)
{
    // A user the database does not know, with neither variable set: found only as root.
    const uid_t stranger = 54321;
    if (geteuid() != 0 || getpwuid (stranger) != nullptr)
        GTEST_SKIP() << "needs root and a user id the user database does not know";

    const auto root = makeFreshFolder ("lookup-none");
    // After setuid a process that was root cannot change back, so the look-up runs in a child and
    // the parent keeps its rights for the rest of the run.
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        // Each failed check sets a bit of its own, so one exit status can carry several: 5 means
        // that a config folder was found and a maker folder exists.
        int failed = 0;
        // The order matters: chdir comes while the process still has root's access, and setgid
        // comes before setuid, because the new user may no longer change its group.
        if (chdir (root.getFullPathName().toRawUTF8()) != 0 || setgid (stranger) != 0 || setuid (stranger) != 0)
            _exit (10);
        unsetenv ("HOME");
        unsetenv ("XDG_CONFIG_HOME");
        if (UserFolders::getConfigFolder() != juce::File())
            failed |= 1;
        if (getMakerFolderPath ("global.conf").isNotEmpty())
            failed |= 2;
        if (ensureMakerFolderExists())
            failed |= 4;
        if (UserFolders::getDesktopFolder() != juce::File())
            failed |= 8;
        // Leaves without the exit handlers and buffered output copied from the parent, and keeps
        // the child from running on into the rest of the test.
        _exit (failed);
    }
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    // An exit status exists only after a normal exit, so a child ended by a signal stops the test
    // here.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: a config folder, 2: a maker folder path, 4: a folder made, "
                                           "8: a desktop, 10: the child could not change its user";
    // The child worked in this folder, so a path built from an empty home and a relative name
    // would have left something here.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "nothing below the working folder";

    // The settings window's check, with the folder the look-up gives then: one warning that says
    // why, and no file manager opened at the working folder.
    struct Presenter : SettingsFolderAccess::Presenter
    {
        // The callback is dropped, so the box counts as never closed and nothing that waits for
        // its closing runs.
        void showMessage (const LocalDataReport& report, std::function<void (bool)>) override
        {
            shown.push_back (report);
        }
        std::vector<LocalDataReport> shown;
    } presenter;
    RecordingLauncher launcher;
    const SystemLauncher::ScopedOverride scoped (launcher);
    // The parent may well have a home of its own, so the empty File that the child's look-up must
    // give is passed in directly.
    SettingsFolderAccess access (juce::File(), "KZR Gravlow");
    access.run (presenter);
    ASSERT_EQ (presenter.shown.size(), 1u);
    EXPECT_TRUE (presenter.shown[0].message.startsWith ("Can't find a config directory"));
    EXPECT_TRUE (launcher.started.isEmpty());
    root.deleteRecursively();
}

// The fallback differs from that of UserFolders: JUCE returns HOME/Desktop although no such folder
// is created here, where UserFolders gives HOME itself.
TEST_F (SettingsFolderLookup, TheFrameworksOwnFolderLookUpsReadUserDirsOnlyAsAFileWithinItsCap)
{
    // The framework's file browser (the package chooser without a desktop's own dialog) and the
    // Standalone window's state chooser look up the user's folders through user-dirs.dirs.
    struct Case
    {
        const char* label;
        UserDirs userDirs;
        bool named; // the desktop it names is the one found
    };
    // clang-format off
    const Case cases[] = {
        { "a pipe",                                  UserDirs::pipe,                     false },
        { "a link to /dev/zero",                     UserDirs::deviceLink,               false },
        { "64 MB",                                   UserDirs::huge,                     false },
        { "a file naming a desktop",                 UserDirs::namesAFolder,             true },
        { "a file naming a desktop, beyond the cap", UserDirs::namesAFolderBeyondTheCap, false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto home = makeFreshFolder ("juce-lookup-home");
        const ScopedVariable homeVariable ("HOME", home.getFullPathName());
        // Created in every row, so whether it is found depends on the file alone.
        const auto named = home.getChildFile ("Schreibtisch");
        ASSERT_TRUE (named.createDirectory().wasOk());
        placeUserDirs (c.userDirs, home.getChildFile (".config/user-dirs.dirs"), named);

        const Watchdog watchdog ("the framework's look-up of the desktop with a hostile user-dirs.dirs", 120);
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                   c.named ? named : home.getChildFile ("Desktop"));
        // The rows with a text file name "Docs", which is never created, so the look-up falls back
        // to "Documents" there just as it does for a file it does not accept.
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                   home.getChildFile ("Documents"));
        home.deleteRecursively();
    }
}
