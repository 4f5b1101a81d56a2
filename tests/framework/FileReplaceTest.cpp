/*
 * Checks FileReplace::replace on real files by comparing inode, mode, owner, links and content
 * around the call. The first test walks a table of cases, giving each a fresh folder; a case
 * returns an empty string for success, a text beginning with "skip: " or a failure text. Plain
 * strings also let a case run in a child process, whose own gtest failures would not reach the
 * parent. Cases that mount something do so inside inPrivateMounts. The second test plants leftover
 * and look-alike temporary names and checks which of them a single replace removes.
 */
#include <gtest/gtest.h>

#include "LocalDataTestSupport.h"
#include "framework/FileReplace.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The replace of a maker-folder file keeps what the file has: its owner, group and mode on the
// new file, and where a new file cannot keep them (other hard links, an access control list, an
// owner this process cannot give, a mount point) the file is written in place; a full disk leaves
// the file as it was and no temporary file behind.

using namespace gravlow::test;

namespace
{
// Neither text holds a line break, so no line-ending conversion in replaceWithText can make the
// content differ.
const std::string oldText = "<MorveltLabs><old/></MorveltLabs>";
const std::string newText = "<MorveltLabs><new/></MorveltLabs>";

std::string contentOf (const std::string& path)
{
    const juce::File file (path);
    // A missing file gives a marker instead of an empty string, so it cannot pass for an empty
    // file.
    return file.existsAsFile() ? file.loadFileAsString().toStdString() : std::string ("<missing>");
}

struct stat statOf (const std::string& path)
{
    // lstat does not follow links, so a symbolic link put where the file was would show as itself.
    struct stat info = {};
    ::lstat (path.c_str(), &info);
    return info;
}

/** The names in folder that are temporary files of a replace. */
std::string temporariesIn (const juce::File& folder)
{
    std::string names;
    // Hidden files are not excluded, because the temporaries begin with a dot, as in ".KZR
    // Gravlow.conf.tmp-0123456789abcdef".
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f.getFileName().contains (".tmp-"))
            names += f.getFileName().toStdString() + " ";
    return names;
}

// Empty on success and a text otherwise, so a case can hand a failure on unchanged as its own
// result.
std::string replaceWith (const std::string& path, const std::string& text)
{
    const auto result = FileReplace::replace (juce::File (path), text.data(), text.size());
    return result.wasOk() ? std::string() : "the replace failed: " + result.getErrorMessage().toStdString();
}

/** Runs body in a child process with mounts of its own (nothing it mounts is seen outside it), and
    returns what body returned, "skip: ..." when the system gives no such namespace. Only for root. */
std::string inPrivateMounts (const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe (channel) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close (channel[0]);
        std::string out;
        // A new namespace starts with copies of the mounts that may still be shared with the old
        // one. Making them private, recursively from the root, must come before body mounts
        // anything, or those mounts could spread to the rest of the system.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            out = "skip: no mount namespace of its own";
        else
            out = body();
        // The child leaves through _exit, so exit handlers and stdio buffers copied from the
        // parent do not run or flush a second time. Status 3 tells the parent that the text did
        // not get through.
        if (::write (channel[1], out.data(), out.size()) < 0)
            ::_exit (3);
        ::_exit (0);
    }
    ::close (channel[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only when every write end is closed, which is why the parent closes its own
    // first. Reading before waitpid keeps a child with a long text from blocking on a full pipe
    // while the parent waits for it.
    for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) got);
    ::close (channel[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "the child ended abnormally: " + text;
    return text;
}

/** A minimal access control list (owner, one named user, group, mask, others) in the kernel's
    extended-attribute form. */
std::string aclWithNamedUser()
{
    std::string acl;
    const auto put32 = [&acl] (uint32_t v) { acl.append (reinterpret_cast<const char*> (&v), 4); };
    const auto put16 = [&acl] (uint16_t v) { acl.append (reinterpret_cast<const char*> (&v), 2); };
    // An entry is 8 bytes without padding (2 + 2 + 4), so the list comes to 4 + 5 * 8 = 44 bytes.
    const auto entry = [&] (uint16_t tag, uint16_t perm, uint32_t id) {
        put16 (tag);
        put16 (perm);
        put32 (id);
    };
    put32 (2);
    entry (0x01, 6, 0xffffffffu);
    // The named user is what the mode bits cannot express: a new file given only the old mode
    // would lose this entry.
    entry (0x02, 6, 4321);
    entry (0x04, 4, 0xffffffffu);
    entry (0x10, 6, 0xffffffffu);
    entry (0x20, 4, 0xffffffffu);
    return acl;
}

/** Fills the file system of folder until it is full. */
std::string fillUp (const juce::File& folder)
{
    const auto path = folder.getChildFile ("filler").getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return "no filler";
    const std::string block (4096, 'x');
    // A short write near the end is no reason to stop; the loop goes on until a write adds
    // nothing.
    while (::write (fd, block.data(), block.size()) > 0)
    {}
    // Saved before close, which may change errno.
    const int error = errno;
    ::close (fd);
    return error == ENOSPC ? std::string() : "filling stopped with " + std::string (std::strerror (error));
}

struct ReplaceCase
{
    const char* name;
    // Checked before the case gets its folder; without root the case is reported as skipped and
    // the test goes on.
    bool needsRoot;
    /** Runs the case; empty when all was as expected. */
    std::function<std::string (const juce::File& folder)> run;
};

const ReplaceCase replaceCases[] = {
    { "the mode of a file replaced by a new one", false,
      [] (const juce::File& folder) -> std::string {
          const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
          juce::File (path).replaceWithText (oldText);
          ::chmod (path.c_str(), 0640);
          const auto before = statOf (path);
          if (auto failed = replaceWith (path, newText); ! failed.empty())
              return failed;
          const auto after = statOf (path);
          // A new file made while the old one still exists cannot share its inode number, so equal
          // numbers mean the file was written in place.
          if (after.st_ino == before.st_ino)
              return "not replaced by a new file";
          // The mask drops the file type: a regular file's 0100640 becomes 0640. That mode differs
          // from the 0644 a new file gets under a umask of 022, so a lost mode shows.
          if ((after.st_mode & 07777) != 0640)
              return "mode lost";
          return contentOf (path) == newText ? "" : "content " + contentOf (path);
      } },
    { "the owner and group of a file replaced by a new one", true,
      [] (const juce::File& folder) -> std::string {
          const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
          juce::File (path).replaceWithText (oldText);
          // User and group numbers differ from each other, so swapping them would be noticed.
          if (::chown (path.c_str(), 12345, 23456) != 0 || ::chmod (path.c_str(), 0664) != 0)
              return "no chown";
          if (auto failed = replaceWith (path, newText); ! failed.empty())
              return failed;
          const auto after = statOf (path);
          if (after.st_uid != 12345 || after.st_gid != 23456)
              return "owner or group lost: " + std::to_string (after.st_uid) + ":" + std::to_string (after.st_gid);
          if ((after.st_mode & 07777) != 0664)
              return "mode lost";
          return contentOf (path) == newText ? "" : "content " + contentOf (path);
      } },
    { "a file with a second hard link, written in place", false,
      [] (const juce::File& folder) -> std::string {
          const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
          const auto other = folder.getChildFile ("elsewhere.conf").getFullPathName().toStdString();
          juce::File (path).replaceWithText (oldText);
          if (::link (path.c_str(), other.c_str()) != 0)
              return "no link";
          const auto before = statOf (path);
          if (auto failed = replaceWith (path, newText); ! failed.empty())
              return failed;
          // A rename would give this name a new inode with one link and leave the old text under
          // the other name.
          if (statOf (path).st_ino != before.st_ino || statOf (path).st_nlink != 2)
              return "the link was split";
          return contentOf (other) == newText ? "" : "the other name reads " + contentOf (other);
      } },
    { "a file with an access control list, written in place", false,
      [] (const juce::File& folder) -> std::string {
          const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
          juce::File (path).replaceWithText (oldText);
          const auto acl = aclWithNamedUser();
          if (::setxattr (path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
              return "skip: the file system keeps no access control lists here";
          const auto before = statOf (path);
          if (auto failed = replaceWith (path, newText); ! failed.empty())
              return failed;
          if (statOf (path).st_ino != before.st_ino)
              return "replaced by a new file";
          // With a null buffer and size 0 the call only reports the attribute's length, or -1 when
          // it is gone.
          if (::getxattr (path.c_str(), "system.posix_acl_access", nullptr, 0) <= 0)
              return "the access control list was lost";
          return contentOf (path) == newText ? "" : "content " + contentOf (path);
      } },
    { "a file of another user that this process may write, written in place", true,
      [] (const juce::File&) -> std::string {
          // Only a folder every user may enter serves an unprivileged writer.
          const auto shared = localdata_test::makeSharedFolder();
          ::chmod (shared.getFullPathName().toRawUTF8(), 0777);
          const auto path = shared.getChildFile ("a.conf").getFullPathName().toStdString();
          juce::File (path).replaceWithText (oldText);
          ::chmod (path.c_str(), 0666);
          // In a folder with mode 0777 an unprivileged writer could create and rename a file, but
          // the new one would belong to that writer. The owner alone therefore calls for writing
          // in place.
          const auto before = statOf (path);
          // Run without root's rights, because root could give a new file back to its owner and
          // would not reach this path.
          auto outcome = localdata_test::runAsNobody ([path] { return replaceWith (path, newText); });
          const auto after = statOf (path);
          if (outcome.empty() && (after.st_uid != before.st_uid || after.st_ino != before.st_ino))
              outcome = "the owner was not kept";
          if (outcome.empty() && contentOf (path) != newText)
              outcome = "content " + contentOf (path);
          // This folder lies outside the one the test deletes, so failures are collected in
          // outcome instead of returned early.
          shared.deleteRecursively();
          return outcome;
      } },
    { "a mount point (a bind-mounted file), written in place", true,
      [] (const juce::File& folder) -> std::string {
          const auto source = folder.getChildFile ("source.conf").getFullPathName().toStdString();
          const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
          juce::File (source).replaceWithText (oldText);
          // A file can only be bind-mounted over an existing file, so an empty one is made first.
          juce::File (path).replaceWithText ("");
          return inPrivateMounts ([=]() -> std::string {
              if (::mount (source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                  return "skip: no bind mount";
              if (auto failed = replaceWith (path, newText); ! failed.empty())
                  return failed;
              // Writing through the mount point must reach the source; a rename onto a mount point
              // fails with EBUSY.
              if (contentOf (source) != newText)
                  return "the mounted file reads " + contentOf (source);
              return temporariesIn (juce::File (path).getParentDirectory()).empty() ? "" : "a temporary file was left";
          });
      } },
    { "a full disk", true,
      [] (const juce::File& folder) -> std::string {
          return inPrivateMounts ([=]() -> std::string {
              // Mounted before the files are made, so they lie on the small file system and vanish
              // with the child's namespace.
              if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") != 0)
                  return "skip: no tmpfs";
              const auto path = folder.getChildFile ("a.conf").getFullPathName().toStdString();
              const auto linked = folder.getChildFile ("linked.conf").getFullPathName().toStdString();
              const auto other = folder.getChildFile ("b.conf").getFullPathName().toStdString();
              juce::File (path).replaceWithText (oldText);
              juce::File (other).replaceWithText (oldText);
              if (::link (other.c_str(), linked.c_str()) != 0)
                  return "no link";
              if (auto failed = fillUp (folder); ! failed.empty())
                  return failed;
              // Large enough not to fit in space a file already owns: with 4 KiB pages it needs
              // 16, while the short old text holds one.
              const std::string large (64 * 1024, 'y');
              // Replaced by a new file, and written in place (the second has another link).
              for (const auto& target : { path, other })
              {
                  if (replaceWith (target, large).empty())
                      return "a write to a full disk was reported as done";
                  if (contentOf (target) != oldText)
                      return target + " reads " + contentOf (target);
              }
              if (contentOf (linked) != oldText)
                  return "the other link reads " + contentOf (linked);
              // Looked for inside the child, since the check after the case sees the folder
              // beneath the mount, not the tmpfs.
              return temporariesIn (folder).empty() ? "" : "temporary files were left: " + temporariesIn (folder);
          });
      } },
};
} // namespace

TEST (FileReplace, KeepsWhatTheFileHasOrWritesItInPlace)
{
    for (const auto& c : replaceCases)
    {
        // Printed instead of using GTEST_SKIP, which would end the whole test and drop the
        // remaining cases.
        if (c.needsRoot && ::geteuid() != 0)
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root (chown, other users, mounts)\n";
            continue;
        }
        const auto folder = makeFreshFolder ("replace");
        const auto outcome = c.run (folder);
        // rfind from position 0 tests for the prefix, and substr (6) cuts off its six characters.
        if (outcome.rfind ("skip: ", 0) == 0)
            std::cout << "[ SKIPPED  ] " << c.name << ": " << outcome.substr (6) << "\n";
        else
            EXPECT_EQ (outcome, "") << c.name;
        // Holds for failed and skipped cases as well, so it stands outside the branches.
        EXPECT_EQ (temporariesIn (folder), "") << c.name;
        folder.deleteRecursively();
    }
}

TEST (FileReplace, ASaveRemovesOnlyTheStaleTemporariesOfItsOwnFile)
{
    const auto folder = makeFreshFolder ("stale");
    const auto file = folder.getChildFile ("KZR Gravlow.conf");
    ASSERT_TRUE (file.replaceWithText (oldText));

    // The removable form is a dot, the file's own name, ".tmp-" and 16 lowercase hexadecimal
    // digits.
    const char* const stale[] = { ".KZR Gravlow.conf.tmp-0123456789abcdef", ".KZR Gravlow.conf.tmp-fedcba9876543210" };
    for (const auto* name : stale)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<MorveltLabs><half"));
    // Names of other files, or not of the pattern, and what is no regular file: all left.
    const char* const kept[] = { ".global.conf.tmp-0123456789abcdef", ".KZR Gravlow.conf.tmp-0123456789abcde",
                                 ".KZR Gravlow.conf.tmp-0123456789abcdef0", ".KZR Gravlow.conf.tmp-0123456789ABCDEF",
                                 "KZR Gravlow.conf.tmp-0123456789abcdef" };
    // After the other file's name, these miss the form by one detail each: 15 digits, 17 digits,
    // capital letters, no leading dot.
    for (const auto* name : kept)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("someone else's"));
    // This directory and the link below have matching names, so the name alone must not decide the
    // removal.
    ASSERT_TRUE (folder.getChildFile (".KZR Gravlow.conf.tmp-00000000000000aa").createDirectory());
    ASSERT_EQ (::symlink ("/nonexistent",
                          folder.getChildFile (".KZR Gravlow.conf.tmp-00000000000000bb").getFullPathName().toRawUTF8()),
               0);

    ASSERT_EQ (replaceWith (file.getFullPathName().toStdString(), newText), "");
    for (const auto* name : stale)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto* name : kept)
        EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "someone else's") << name;
    EXPECT_TRUE (folder.getChildFile (".KZR Gravlow.conf.tmp-00000000000000aa").isDirectory());
    // The link's target does not exist, so exists() would report false even with the link still
    // there; the link itself has to be asked for.
    EXPECT_TRUE (folder.getChildFile (".KZR Gravlow.conf.tmp-00000000000000bb").isSymbolicLink());
    EXPECT_EQ (file.loadFileAsString().toStdString(), newText);
    folder.deleteRecursively();
}
