#include "framework/OutsideFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideFile
{
namespace
{
ReadResult refused (const juce::String& reason, ReadResult::State state = ReadResult::State::refused)
{
    ReadResult result;
    result.state = state;
    result.reason = reason;
    return result;
}

juce::String describeSize (juce::int64 bytes)
{
    if (bytes >= 1024 * 1024)
        return juce::String (bytes / (1024 * 1024)) + " MB";
    return juce::String (bytes / 1024) + " KB";
}

juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "It is a folder, not a file.";
    if (S_ISFIFO (mode))
        return "It is a pipe, not a file.";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "It is a device, not a file.";
    if (S_ISSOCK (mode))
        return "It is a socket, not a file.";
    if (S_ISLNK (mode))
        return "It is a link, which is not followed here.";
    return "It is not a regular file.";
}

ReadResult notAFile (mode_t mode)
{
    return refused (describeKind (mode), ReadResult::State::notAFile);
}

/** Reads the open file to its end into bytes; the reason when it cannot be read within the cap.
    The size can change while the file is read: the cap holds for what is actually read. */
juce::String readWhole (int fd, size_t expectedSize, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out (bytes, false);
    out.preallocate (expectedSize);
    char buffer[16384];
    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return "It cannot be read: " + juce::String (std::strerror (errno)) + ".";
        }
        if (got == 0)
            return {};
        const auto tooLarge = checkSize ((juce::int64) out.getDataSize() + got, maxBytes);
        if (tooLarge.isNotEmpty())
            return tooLarge;
        out.write (buffer, (size_t) got);
    }
}

struct Descriptor
{
    explicit Descriptor (int fd) noexcept : fd (fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    const int fd;
};
} // namespace

juce::String checkSize (juce::int64 bytes, juce::int64 maxBytes)
{
    if (bytes > maxBytes)
        return "It is larger than " + describeSize (maxBytes) + ".";
    return {};
}

ReadResult readBytesAt (int folderDescriptor, const char* name, bool noFollow, juce::int64 maxBytes,
                        juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (name == nullptr || *name == 0)
        return {};

    // Examined first, so that a device is never even opened (opening some has effects of its own).
    struct stat info = {};
    if (::fstatat (folderDescriptor, name, &info, noFollow ? AT_SYMLINK_NOFOLLOW : 0) != 0)
    {
        const int error = errno;
        if (error == ENOENT)
            return {};
        return refused ("It cannot be examined: " + juce::String (std::strerror (error)) + ".");
    }
    if (! S_ISREG (info.st_mode))
        return notAFile (info.st_mode);

    // O_NONBLOCK and O_NOFOLLOW: the entry may have been swapped since (for a FIFO, whose open
    // would otherwise wait for a writer, or a link); the open descriptor is examined again.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
    const Descriptor file (::openat (folderDescriptor, name, flags));
    if (file.fd < 0)
    {
        const int error = errno;
        if (error == ENOENT)
            return {};
        if (error == ELOOP && noFollow)
            return notAFile (S_IFLNK);
        if (error == ENXIO)
            return notAFile (0);
        return refused ("It cannot be opened: " + juce::String (std::strerror (error)) + ".");
    }

    if (::fstat (file.fd, &info) != 0)
        return refused ("It cannot be examined: " + juce::String (std::strerror (errno)) + ".");
    if (! S_ISREG (info.st_mode))
        return notAFile (info.st_mode);
    const auto tooLarge = checkSize ((juce::int64) info.st_size, maxBytes);
    if (tooLarge.isNotEmpty())
        return refused (tooLarge);

    const auto problem = readWhole (file.fd, (size_t) info.st_size, maxBytes, bytes);
    if (problem.isNotEmpty())
    {
        bytes.reset();
        return refused (problem);
    }

    ReadResult result;
    result.state = ReadResult::State::read;
    result.modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
    return result;
}

ReadResult readBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    return readBytesAt (AT_FDCWD, file.getFullPathName().toRawUTF8(), false, maxBytes, bytes);
}

juce::String decodeText (const juce::MemoryBlock& bytes)
{
    // The framework's own decoding (UTF-16 by its byte order mark, else UTF-8), so a file reads
    // as it always has.
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

ReadResult readText (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text.clear();
    juce::MemoryBlock bytes;
    const auto result = readBytes (file, maxBytes, bytes);
    if (result.wasRead())
        text = decodeText (bytes);
    return result;
}
} // namespace OutsideFile
