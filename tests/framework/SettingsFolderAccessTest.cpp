/*
 * Checks how SettingsFolderAccess creates, examines and repairs the settings folder, working with
 * real files, modes and owners on disk. FakeRunner stands in for the elevation tool and
 * RecordingPresenter for the window with its boxes; both keep the callback they receive, so a test
 * decides when a box closes and when a repair ends. Cases that need another user's folder run only
 * as root, which sets up owners and modes first. Where the rights of an ordinary user matter, the
 * check itself runs through runAsNobody and reports its failures as text, which the test compares
 * with an empty string.
 */
#include <gtest/gtest.h>

#include "framework/SettingsFolderAccess.h"
#include "framework/SystemLauncher.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "LocalDataTestSupport.h"
#include "support/RecordingLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace localdata_test;
using namespace gravlow::test;

namespace
{
// The ownership warning must carry this name as its title.
const juce::String product ("KZR Gravlow");

// An elevation tool that records what it was asked to run; the test ends the run.
struct FakeRunner : AdministratorRunner
{
    bool isAvailable() const override { return available; }

    // Only records the request and reports a started run. The callback does not fire here, so a
    // test can look at the state between the start and the end of a repair.
    juce::Result start (const juce::StringArray& arguments, std::function<void (bool)> onFinished) override
    {
        calls.push_back (arguments);
        pending = std::move (onFinished);
        return juce::Result::ok();
    }

    // Ends the recorded run. The callback is moved out and the member cleared before the call, so
    // a second finish does nothing, and a callback that starts another run does not lose the new
    // callback.
    void finish (bool succeeded)
    {
        auto callback = std::move (pending);
        pending = nullptr;
        if (callback)
            callback (succeeded);
    }

    bool available = true;
    std::vector<juce::StringArray> calls;
    std::function<void (bool)> pending;
};

// The settings window's side: records each box, and the test closes them.
struct RecordingPresenter : SettingsFolderAccess::Presenter
{
    // The report and its callback go in at the same index, so closing box 0 answers the report in
    // shown[0].
    void showMessage (const LocalDataReport& report, std::function<void (bool)> onClosed) override
    {
        shown.push_back (report);
        closers.push_back (std::move (onClosed));
    }

    // Plays the user's answer: true for OK, false for a box closed another way. An index without a
    // box, or a box that came without a callback, is ignored.
    void close (size_t index, bool confirmed)
    {
        if (index < closers.size() && closers[index])
            closers[index](confirmed);
    }

    std::vector<LocalDataReport> shown;
    std::vector<std::function<void (bool)>> closers;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission bits with setuid, setgid and sticky: a regular file with st_mode
// 0100644 gives 0644.
mode_t modeOf (const juce::File& file)
{
    struct stat info = {};
    lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

// Reads the link itself too, which lets the pkexec test tell a link's owner from its target's. If
// lstat fails, the zeroed struct gives 0.
uid_t ownerOf (const juce::File& file)
{
    struct stat info = {};
    lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_uid;
}

// chmod follows links, so callers pass real files and folders; a link given here would change its
// target.
void setMode (const juce::File& file, mode_t mode)
{
    chmod (file.getFullPathName().toRawUTF8(), mode);
}

// lchown changes a link itself and leaves its target alone. Giving a file away needs root, so the
// callers sit behind an isRoot check.
void giveToNobody (const juce::File& file)
{
    lchown (file.getFullPathName().toRawUTF8(), nobodyUid(), nobodyGid());
}

// Gives an empty string on success and the failure with a separator otherwise, so results can
// simply be added up: two failures a and b become "a; b; ".
std::string check (bool condition, const std::string& failure)
{
    return condition ? std::string() : failure + "; ";
}
} // namespace

//==============================================================================
TEST (SettingsFolderAccess, AMissingFolderIsCreatedAndNoTestFileIsLeft)
{
    const auto root = gravlow::test::makeFreshFolder ("access");
    // Two levels are missing here, so examine has to create the parent as well.
    const auto folder = root.getChildFile ("not yet/Morvelt Labs");

    SettingsFolderAccess access (folder, product, std::make_unique<FakeRunner>());
    const auto status = access.examine();

    EXPECT_EQ (status.state, SettingsFolderAccess::State::writable);
    EXPECT_TRUE (folder.isDirectory());
    // This count leaves out hidden names, so a leftover whose name begins with a dot needs the
    // separate search after it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               0);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());
}

// A write test that took an existing .tmp for its own would call a folder writable without having
// written anything. Both cases put such a file in place before the folder is examined.
TEST (SettingsFolderAccess, AStaleTestFileDoesNotPassTheWriteTest)
{
    if (! isRoot())
        GTEST_SKIP() << "needs root: the case runs as the user nobody in a folder that user cannot write";

    // Owned by root and not writable for others: the user nobody cannot write it, whatever test
    // file is already there. Owned by nobody without its write bit: the repair adds that bit back.
    // clang-format off
    struct Case { const char* label; bool ownedByNobody; bool expectWritable; };
    // clang-format on
    const Case cases[] = {
        { "another user's folder", false, false },
        { "the user's own read-only folder", true, true },
    };

    for (const auto& c : cases)
    {
        const auto shared = makeSharedFolder();
        const auto folder = shared.getChildFile ("Morvelt Labs");
        folder.createDirectory();
        writeFile (folder, ".tmp", "stale");
        writeFile (folder, "global.conf", "settings");
        if (c.ownedByNobody)
        {
            giveToNobody (folder);
            // With the stale file in its own hands, nobody might write into it even while the
            // folder takes no new entries, so the file's presence must not decide the result.
            giveToNobody (folder.getChildFile (".tmp"));
            setMode (folder, 0555);
        }
        else
        {
            setMode (folder, 0755);
        }

        // Root passes permission checks that stop an ordinary user, so the examination has to run
        // as nobody for the owner and mode to count.
        const auto problem = runAsNobody ([&] {
            SettingsFolderAccess access (folder, product, std::make_unique<FakeRunner>());
            // Nothing here calls the repair, so examine itself must restore the write bit for the
            // second case to come out writable.
            const bool writable = access.examine().state == SettingsFolderAccess::State::writable;
            return check (writable == c.expectWritable, writable ? "reported writable" : "reported unwritable");
        });

        EXPECT_EQ (problem, "") << c.label;
        // The old text must survive: the write test may neither reuse nor overwrite a file that it
        // did not make.
        EXPECT_EQ (folder.getChildFile (".tmp").loadFileAsString(), "stale") << c.label;
        // Root's folder keeps its 0755, and nobody's folder goes from 0555 to 0755 through the
        // owner's write bit 0200.
        EXPECT_EQ (modeOf (folder), c.ownedByNobody ? (mode_t) 0755 : (mode_t) 0755) << c.label;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".tmp-*").size(), 0) << c.label;
        shared.deleteRecursively (false);
    }
}

TEST (SettingsFolderAccess, ThePermissionRepairChangesNothingOutsideAndAddsOnlyTheOwnersWriteBit)
{
    const auto root = gravlow::test::makeFreshFolder ("permissions");
    const auto folder = root.getChildFile ("Morvelt Labs");
    const auto outside = root.getChildFile ("outside");
    writeFile (folder, "global.conf", "g");
    writeFile (folder, "sub/preset.conf", "p");
    writeFile (folder, "others.conf", "someone else's");
    writeFile (outside, "secret.txt", "s");
    // One link leads to a folder and one to a file, because a recursive repair can leave the
    // folder in two ways: by entering a linked folder, or by calling chmod on a linked file, which
    // changes the target.
    symlink (outside.getFullPathName().toRawUTF8(), folder.getChildFile ("to-folder").getFullPathName().toRawUTF8());
    symlink (outside.getChildFile ("secret.txt").getFullPathName().toRawUTF8(),
             folder.getChildFile ("sub/to-file").getFullPathName().toRawUTF8());

    // Write bits are removed only after the files and links exist, since a user other than root
    // could not add entries to a folder with mode 0555.
    for (const auto* name : { "global.conf", "sub/preset.conf", "others.conf" })
        setMode (folder.getChildFile (name), 0444);
    setMode (folder.getChildFile ("sub"), 0555);
    setMode (folder, 0555);
    setMode (outside.getChildFile ("secret.txt"), 0444);
    setMode (outside, 0555);
    // Without root, others.conf stays the user's own file and is repaired like the rest, so its
    // check below runs under the same condition.
    if (isRoot())
        giveToNobody (folder.getChildFile ("others.conf"));
    // Taken after the modes are set, so the preparation itself does not count as a difference.
    const auto outsideBefore = snapshot (outside);

    ASSERT_TRUE (SettingsFolderAccess::addOwnerWritePermission (folder).wasOk());

    // Adding 0200 to 0555 gives 0755 for the folders, and adding it to 0444 gives 0644 for the
    // files.
    EXPECT_EQ (modeOf (folder), (mode_t) 0755);
    EXPECT_EQ (modeOf (folder.getChildFile ("sub")), (mode_t) 0755);
    EXPECT_EQ (modeOf (folder.getChildFile ("global.conf")), (mode_t) 0644);
    EXPECT_EQ (modeOf (folder.getChildFile ("sub/preset.conf")), (mode_t) 0644);
    if (isRoot())
        EXPECT_EQ (modeOf (folder.getChildFile ("others.conf")), (mode_t) 0444) << "another user's file was changed";
    EXPECT_EQ (snapshot (outside), outsideBefore);
    // (A link's own mode is always 0777 and means nothing.)
    for (const auto& [path, entry] : snapshot (folder))
        if (entry.rfind ("L ", 0) != 0)
            EXPECT_EQ (modeOf (folder.getChildFile (path)) & 022, (mode_t) 0)
                << path << " became group- or world-writable";

    // A maker folder that is a link to an outside folder is left alone entirely.
    const auto linked = root.getChildFile ("linked");
    // Here the link stands in the place of the folder itself, so the repair has to fail as a whole
    // instead of skipping one entry.
    symlink (outside.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8());
    EXPECT_TRUE (SettingsFolderAccess::addOwnerWritePermission (linked).failed());
    EXPECT_EQ (snapshot (outside), outsideBefore);

    // With the write bit back, a user other than root can delete the contents of this folder
    // later.
    setMode (outside, 0755);
}

//==============================================================================
TEST (SettingsFolderAccess, TheOwnershipRepairStartsOnlyAfterOkWithItsArgumentList)
{
    // Both cases end at the same second box, since neither a declined nor a failed repair changes
    // the owner. They differ in whether the runner is asked at all.
    if (! isRoot())
        GTEST_SKIP() << "needs root: the check runs as the user nobody in a folder that belongs to root";

    // clang-format off
    struct Case { const char* label; bool confirmed; };
    // clang-format on
    for (const auto& c : { Case { "OK pressed", true }, Case { "box closed otherwise", false } })
    {
        const auto shared = makeSharedFolder();
        const auto folder = shared.getChildFile ("Morvelt Labs");
        writeFile (folder, "global.conf", "g");
        // Others may read and enter but not write, so nobody can look at the folder and still
        // fails the write test.
        setMode (folder, 0755);

        const auto problem = runAsNobody ([&] {
            RecordingLauncher launcher;
            // While this override lives, the attempt to open the folder goes to the recording
            // launcher, where it can be checked, and no file manager starts.
            const SystemLauncher::ScopedOverride scoped (launcher);
            auto runnerOwned = std::make_unique<FakeRunner>();
            // The reference stays valid after the pointer is moved, because access then owns the
            // same object. It must not be used once access is gone.
            auto& runner = *runnerOwned;
            RecordingPresenter presenter;
            SettingsFolderAccess access (folder, product, std::move (runnerOwned));

            // Shows the first box and returns. The rest of the sequence happens inside the
            // callbacks that close and finish call.
            access.run (presenter);

            std::string out;
            out += check (presenter.shown.size() == 1, "the ownership warning was not the one box shown");
            // Without a first box, shown[0] would read past the end, so the report stops here.
            if (presenter.shown.empty())
                return out;
            // Refers into the presenter's vector, which may move its contents when the next box
            // arrives, so it is read only before close is called.
            const auto& warning = presenter.shown[0];
            out += check (warning.title == product, "warning title");
            out += check (warning.icon == LocalDataReport::Icon::warning, "warning icon");
            out += check (warning.message
                              == "Warning: The config directory is currently owned by 'root'. To function "
                                 "properly, the owner should be 'nobody'. Press 'OK' to fix it.",
                          "warning text: " + warning.message.toStdString());
            out += check (runner.calls.empty(), "the repair started before the box was closed");

            presenter.close (0, c.confirmed);

            if (c.confirmed)
            {
                // The id is that of nobody, since this code already runs as that user. The plus
                // sign makes chown read it as a number and not as a name, as in +1000. With -h
                // links themselves change owner, -P keeps the walk from entering linked folders,
                // and -- keeps the path from being taken for an option.
                const juce::StringArray expected {
                    "/usr/bin/chown",        "-R", "-h", "-P", "--", "+" + juce::String ((int) getuid()),
                    folder.getFullPathName()
                };
                out += check (runner.calls.size() == 1, "the repair did not start once after OK");
                if (! runner.calls.empty())
                    out += check (runner.calls[0] == expected,
                                  "arguments: " + runner.calls[0].joinIntoString ("|").toStdString());
                out += check (presenter.shown.size() == 1, "a box appeared before the repair ended");
                // The run ends as failed with the folder still in root's hands, so the sequence
                // goes on to the same unwritable warning as without OK.
                runner.finish (false);
            }
            else
            {
                out += check (runner.calls.empty(), "the repair started without OK");
            }

            // The folder still belongs to root: the unwritable warning, and the folder is shown.
            out += check (presenter.shown.size() == 2, "no unwritable warning");
            if (presenter.shown.size() == 2)
            {
                const auto& last = presenter.shown[1];
                // The message shows the path with no-break spaces (U+00A0), so "Morvelt Labs" is
                // not split at a line end. The path given to the launcher keeps its ordinary
                // space.
                out += check (last.message
                                  == "Can't get write access to config directory: "
                                         + folder.getFullPathName().replaceCharacter (' ', (juce::juce_wchar) 0x00a0)
                                         + "\nPlease verify the access rights for your computer user.",
                              "unwritable text");
                out += check (last.buttonText == "OK", "unwritable button");
            }
            // Comparing with a list of one entry also checks that the folder is opened just once.
            out += check (launcher.started == juce::StringArray ("xdg-open|" + folder.getFullPathName()),
                          "folder not revealed: " + launcher.started.joinIntoString (",").toStdString());
            return out;
        });

        EXPECT_EQ (problem, "") << c.label;
        shared.deleteRecursively (false);
    }
}

// The three paths are a link to a folder, a regular file and a path where nothing exists. For
// each, the start must fail before the runner is asked and without calling the callback: the
// caller learns of the refusal from the returned result alone.
TEST (SettingsFolderAccess, TheOwnershipRepairRefusesALinkOrAFileInPlaceOfTheFolder)
{
    if (! isRoot())
        GTEST_SKIP() << "needs root to give the folders to another user";

    const auto root = gravlow::test::makeFreshFolder ("ownership");
    const auto target = root.getChildFile ("elsewhere");
    target.createDirectory();
    giveToNobody (target);
    const auto link = root.getChildFile ("linked");
    symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8());
    // The link and its target both belong to nobody, so the refusal cannot come from finding the
    // right owner already in place.
    giveToNobody (link);
    const auto file = root.getChildFile ("a file");
    file.replaceWithText ("x");
    giveToNobody (file);

    for (const auto& folder : { link, file, root.getChildFile ("missing") })
    {
        auto runnerOwned = std::make_unique<FakeRunner>();
        auto& runner = *runnerOwned;
        SettingsFolderAccess access (folder, product, std::move (runnerOwned));
        bool called = false;

        EXPECT_TRUE (access.startOwnershipRepair ([&] (bool) { called = true; }).failed()) << folder.getFileName();
        EXPECT_TRUE (runner.calls.empty()) << folder.getFileName();
        EXPECT_FALSE (called);
    }
    EXPECT_EQ (ownerOf (target), nobodyUid());
}

TEST (SettingsFolderAccess, TheRepairReportsWhetherTheFolderNowBelongsToTheUser)
{
    if (! isRoot())
        GTEST_SKIP() << "needs root to give the folder to another user";

    for (const bool changes : { true, false })
    {
        const auto folder = gravlow::test::makeFreshFolder ("repair").getChildFile ("Morvelt Labs");
        folder.createDirectory();
        giveToNobody (folder);

        auto runnerOwned = std::make_unique<FakeRunner>();
        auto& runner = *runnerOwned;
        SettingsFolderAccess access (folder, product, std::move (runnerOwned));
        // The optional tells three states apart: not called yet, called with false and called with
        // true.
        std::optional<bool> corrected;

        ASSERT_TRUE (access.startOwnershipRepair ([&] (bool c) { corrected = c; }).wasOk());
        ASSERT_EQ (runner.calls.size(), (size_t) 1);
        EXPECT_FALSE (corrected.has_value());

        // The fake runner changes nothing on disk, so the test plays chown's part in the first
        // round. In the second the folder stays with nobody and the run is reported as failed.
        if (changes)
            lchown (folder.getFullPathName().toRawUTF8(), getuid(), getgid());
        runner.finish (changes);

        ASSERT_TRUE (corrected.has_value());
        EXPECT_EQ (*corrected, changes);
    }

    // This message does not depend on the folder, so an empty one is enough here.
    const auto corrected = SettingsFolderAccess ({}, product).getOwnershipCorrectedMessage();
    EXPECT_EQ (corrected.message, "The ownership of the config directory has been corrected.");
    EXPECT_EQ (corrected.icon, LocalDataReport::Icon::information);
}

// Needs neither root nor a folder on disk: the status is filled in by hand, and the warning is
// built from it, the path and whether the runner is available.
TEST (SettingsFolderAccess, WithoutAnElevationToolTheWarningSaysWhatToRun)
{
    auto runner = std::make_unique<FakeRunner>();
    runner->available = false;
    const juce::File folder ("/home/jane/.config/Morvelt Labs");
    SettingsFolderAccess access (folder, product, std::move (runner));

    SettingsFolderAccess::Status status;
    status.state = SettingsFolderAccess::State::ownedByAnotherUser;
    status.ownerName = "root";
    status.userName = "jane";
    const auto warning = access.getOwnershipWarning (status);

    EXPECT_TRUE (warning.message.startsWith ("Warning: The config directory is currently owned by 'root'."));
    // The quotes keep the space in the folder's name from splitting the path into two arguments
    // when the user types the command.
    EXPECT_TRUE (warning.message.endsWith ("sudo chown -R -h jane '/home/jane/.config/Morvelt Labs'"));
    EXPECT_FALSE (warning.message.contains ("Press 'OK'"));
    EXPECT_TRUE (access.startOwnershipRepair ([] (bool) {}).failed());

    EXPECT_FALSE (PkexecRunner ("no-such-elevation-tool").isAvailable());
}

TEST (SettingsFolderAccess, ThePkexecRunnerReturnsAtOnceAndReportsOnTheMessageThread)
{
    if (! isRoot())
        GTEST_SKIP() << "needs root: the stand-in for pkexec runs chown itself";

    // A stand-in for pkexec that waits for a gate file, then runs its arguments: while the gate
    // is shut the program is still "at its password prompt".
    const auto root = gravlow::test::makeFreshFolder ("pkexec");
    const auto gate = root.getChildFile ("gate");
    const auto tool = root.getChildFile ("fake-pkexec");
    // The null line ending keeps each line feed as it is; with JUCE's default of CR LF the system
    // would look for an interpreter whose name ends in a carriage return. exec replaces the shell,
    // so the exit code of chown becomes that of the tool, and the quoted argument list keeps a
    // path with a space in one piece.
    tool.replaceWithText ("#!/bin/sh\nwhile [ ! -e '" + gate.getFullPathName()
                              + "' ]; do sleep 0.02; done\nexec \"$@\"\n",
                          false, false, nullptr);
    setMode (tool, 0755);

    const auto folder = root.getChildFile ("Morvelt Labs");
    const auto outside = root.getChildFile ("outside.txt");
    writeFile (folder, "sub/preset.conf", "p");
    outside.replaceWithText ("o");
    symlink (outside.getFullPathName().toRawUTF8(), folder.getChildFile ("link").getFullPathName().toRawUTF8());
    // The file outside belongs to nobody as well, so its owner would visibly change if chown
    // followed the link.
    for (const auto& f : { folder, folder.getChildFile ("sub"), folder.getChildFile ("sub/preset.conf"),
                           folder.getChildFile ("link"), outside })
        giveToNobody (f);

    SettingsFolderAccess access (folder, product, std::make_unique<PkexecRunner> (tool.getFullPathName()));
    std::optional<bool> corrected;
    // The gate is still shut. If the start waited for the program, this call would never return,
    // because the same thread creates the gate further down.
    const auto started = access.startOwnershipRepair ([&] (bool c) { corrected = c; });
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();

    // Running the message loop for a while gives a report that comes too early the chance to show
    // itself.
    gravlow::test::pumpMessages (200);
    EXPECT_FALSE (corrected.has_value()) << "reported before the program ended";
    EXPECT_EQ (ownerOf (folder), nobodyUid());

    gate.create();
    // The report arrives through the message loop, so the loop has to run until the callback has
    // set corrected. The timeout matters only when no report comes.
    gravlow::test::pumpMessages (generousTimeoutMs, [&] { return corrected.has_value(); });

    ASSERT_TRUE (corrected.has_value()) << "no report within 20 s";
    EXPECT_TRUE (*corrected);
    EXPECT_EQ (ownerOf (folder), getuid());
    EXPECT_EQ (ownerOf (folder.getChildFile ("sub/preset.conf")), getuid());
    EXPECT_EQ (ownerOf (folder.getChildFile ("link")), getuid()) << "the link itself changes owner";
    EXPECT_EQ (ownerOf (outside), nobodyUid()) << "the repair followed a link";
}
