#include "framework/FileReplace.h"

#include "framework/FolderWalk.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FileReplace
{
namespace
{
EntryInfo infoOf (const struct stat& info)
{
    EntryInfo e;
    e.present = true;
    e.device = info.st_dev;
    e.inode = info.st_ino;
    e.mode = info.st_mode;
    e.size = info.st_size;
    e.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    e.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + (juce::int64) info.st_ctim.tv_nsec;
    return e;
}

juce::String describeError (const char* what, int error)
{
    return juce::String (what) + ": " + juce::String (std::strerror (error)) + ".";
}

constexpr int randomDigits = 16;

/** ".<name>.tmp-": the start of the name of every temporary file of target. */
juce::String temporaryPrefix (const juce::File& target)
{
    return "." + target.getFileName() + ".tmp-";
}

/** Creates a fresh file beside target, exclusively and never through a link; -1 when it cannot. */
int createTemporary (const juce::File& target, juce::String& path)
{
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        path = target.getParentDirectory().getFullPathName() + "/" + temporaryPrefix (target)
               + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', randomDigits);
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}
/** Removes the temporary files of target that a save killed before its rename left behind:
    regular files named ".<name>.tmp-" and 16 hexadecimal digits, nothing else. The caller holds
    the maker folder's lock, so no save of this file is half-way now. */
void removeStaleTemporaries (const juce::File& target)
{
    const auto prefix = temporaryPrefix (target).toStdString();
    DIR* folder = ::opendir (target.getParentDirectory().getFullPathName().toRawUTF8());
    if (folder == nullptr)
        return;
    std::vector<std::string> stale;
    while (const auto* entry = ::readdir (folder))
    {
        const std::string name (entry->d_name);
        if (name.size() != prefix.size() + randomDigits || name.compare (0, prefix.size(), prefix) != 0
            || name.find_first_not_of ("0123456789abcdef", prefix.size()) != std::string::npos)
            continue;
        struct stat info = {};
        if (::fstatat (::dirfd (folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode))
            stale.push_back (name);
    }
    for (const auto& name : stale)
        ::unlinkat (::dirfd (folder), name.c_str(), 0);
    ::closedir (folder);
}

/** Whether a new file renamed over the old one would lose what the old one has: other names
    (hard links) or an access control list. */
bool needsWritingInPlace (const juce::File& file, const struct stat& old)
{
    if (old.st_nlink > 1)
        return true;
    const auto aclSize = ::lgetxattr (file.getFullPathName().toRawUTF8(), "system.posix_acl_access", nullptr, 0);
    return aclSize >= 0;
}

/** The largest file rewritten in place: its old content is kept in memory until the new one is
    on the disk. Far above what the readers of the maker folder accept. */
constexpr off_t maximumInPlaceBytes = 16 * 1024 * 1024;

bool readAll (int fd, std::vector<char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const auto n = ::pread (fd, bytes.data() + done, bytes.size() - done, (off_t) done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

bool writeAllAt (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
        const auto n = ::pwrite (fd, bytes + done, size - done, (off_t) done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

/** Writes data into old's file itself, for a file whose owner, links or access list a replacement
    would lose, or that is a mount point. The old content is read first and written back when the
    write fails, so that a failure (a full disk) leaves the file as it was. Written over the old
    bytes before the length is cut, so that putting them back needs no new room on the disk. */
juce::Result writeInPlace (const juce::File& file, const struct stat& old, const void* data, size_t size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail (describeError ("It could not be written", errno));

    struct stat now = {};
    if (::fstat (fd, &now) != 0 || ! S_ISREG (now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
    {
        ::close (fd);
        return juce::Result::fail ("It changed while it was being written, so it is left as it is.");
    }
    if (now.st_size > maximumInPlaceBytes)
    {
        ::close (fd);
        return juce::Result::fail ("It is too large to be rewritten in place, so it is left as it is.");
    }

    std::vector<char> previous ((size_t) now.st_size);
    if (! readAll (fd, previous))
    {
        const int error = errno;
        ::close (fd);
        return juce::Result::fail (describeError ("It could not be read before it was rewritten", error));
    }

    if (writeAllAt (fd, data, size) && ::ftruncate (fd, (off_t) size) == 0 && ::fsync (fd) == 0)
        return ::close (fd) == 0 ? juce::Result::ok()
                                 : juce::Result::fail (describeError ("It could not be written", errno));

    const int error = errno;
    const bool restored = writeAllAt (fd, previous.data(), previous.size())
                          && ::ftruncate (fd, (off_t) previous.size()) == 0 && ::fsync (fd) == 0;
    ::close (fd);
    if (! restored)
        return juce::Result::fail (describeError ("It could not be written, and its old content could not be "
                                                  "put back either",
                                                  error));
    return juce::Result::fail (describeError ("It could not be written (its old content was put back)", error));
}
} // namespace

bool EntryInfo::operator== (const EntryInfo& other) const noexcept
{
    if (present != other.present)
        return false;
    return ! present
           || (device == other.device && inode == other.inode && mode == other.mode && size == other.size
               && modifiedNs == other.modifiedNs && changedNs == other.changedNs);
}

FileStamp stampOf (const juce::String& path)
{
    FileStamp stamp;
    if (path.isEmpty())
        return stamp;
    struct stat info = {};
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return stamp;
    stamp.entry = infoOf (info);
    if (! S_ISLNK (info.st_mode))
        stamp.target = stamp.entry;
    else if (::stat (path.toRawUTF8(), &info) == 0)
        stamp.target = infoOf (info);
    return stamp;
}

juce::Result checkReplaceable (const juce::File& file)
{
    struct stat info = {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT)
            return juce::Result::ok();
        return juce::Result::fail (describeError ("It cannot be examined", errno));
    }
    if (S_ISLNK (info.st_mode))
        return juce::Result::fail ("It is a link, which is left as it is (nothing is written through it).");
    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("It is not a regular file, so it is left as it is.");
    // The permission bits, not access(): a file the user made read-only stays so even for a
    // process that could write it anyway (root).
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0)
        return juce::Result::fail ("It is read-only, so it is left as it is.");
    return juce::Result::ok();
}

juce::Result replace (const juce::File& file, const void* data, size_t size, FileStamp* written)
{
    const auto check = checkReplaceable (file);
    if (check.failed())
        return check;

    const auto path = file.getFullPathName();
    struct stat old = {};
    const bool replacing = ::lstat (path.toRawUTF8(), &old) == 0;
    removeStaleTemporaries (file);

    const auto inPlace = [&]() {
        auto result = writeInPlace (file, old, data, size);
        if (result.wasOk() && written != nullptr)
            *written = stampOf (path);
        return result;
    };
    if (replacing && needsWritingInPlace (file, old))
        return inPlace();

    juce::String temporary;
    const int fd = createTemporary (file, temporary);
    if (fd < 0)
        return juce::Result::fail (describeError ("It could not be written", errno));

    // The owner and group stay the file's (a save by another user of a shared folder, or under
    // sudo, must not take the file over); where they cannot be given to a new file, the file is
    // written in place. The mode after the owner: a change of owner clears the set-id bits.
    struct stat fresh = {};
    if (replacing && (::fstat (fd, &fresh) != 0 || fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
        && ::fchown (fd, old.st_uid, old.st_gid) != 0)
    {
        ::close (fd);
        ::unlink (temporary.toRawUTF8());
        return inPlace();
    }

    bool ok =
        (! replacing || ::fchmod (fd, old.st_mode & 07777) == 0) && writeAllAt (fd, data, size) && ::fsync (fd) == 0;
    int error = ok ? 0 : errno;
    if (::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename (temporary.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ok = false;
        error = errno;
        // A file that is a mount point (a bind-mounted settings file) cannot be renamed over.
        if (replacing && (error == EBUSY || error == EXDEV))
        {
            ::unlink (temporary.toRawUTF8());
            return inPlace();
        }
    }
    if (! ok)
    {
        ::unlink (temporary.toRawUTF8());
        return juce::Result::fail (describeError ("It could not be written", error));
    }

    if (written != nullptr)
        *written = stampOf (path);

    // The rename itself reaches the disk with the folder's entry; a file system that cannot flush
    // a folder at all (EINVAL) has nothing more to do.
    if (! FolderWalk::syncFolder (file.getParentDirectory()) && errno != EINVAL)
        return juce::Result::fail (
            describeError ("It was written, but the folder could not be flushed to the disk", errno));
    return juce::Result::ok();
}
} // namespace FileReplace
