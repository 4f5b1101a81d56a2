#include "framework/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto done = ::write (fd, bytes, size);
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        size -= (size_t) done;
    }
    return true;
}

/** Creates a fresh file beside target, exclusively and never through a link; -1 when it cannot. */
int createTemporary (const juce::File& target, juce::String& path)
{
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        path = target.getParentDirectory().getFullPathName() + "/." + target.getFileName() + ".tmp-"
               + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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

    struct stat old = {};
    const bool replacing = ::lstat (file.getFullPathName().toRawUTF8(), &old) == 0;

    juce::String temporary;
    const int fd = createTemporary (file, temporary);
    if (fd < 0)
        return juce::Result::fail (describeError ("It could not be written", errno));

    bool ok =
        (! replacing || ::fchmod (fd, old.st_mode & 07777) == 0) && writeAll (fd, data, size) && ::fsync (fd) == 0;
    int error = ok ? 0 : errno;
    if (::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename (temporary.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (! ok)
    {
        ::unlink (temporary.toRawUTF8());
        return juce::Result::fail (describeError ("It could not be written", error));
    }

    if (written != nullptr)
        *written = stampOf (file.getFullPathName());

    // The rename itself reaches the disk with the folder's entry.
    const int folder =
        ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return juce::Result::ok();
}
} // namespace FileReplace
