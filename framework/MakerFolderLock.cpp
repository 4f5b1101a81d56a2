#include "framework/MakerFolderLock.h"

#include "framework/SettingsXml.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// One hold per process: the threads of this process take turns on this mutex, and its outermost
// hold owns the descriptor that holds the flock.
std::recursive_mutex& processMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
int holdDepth = 0;       // guarded by processMutex
int lockDescriptor = -1; // guarded by processMutex

juce::String openLockFile (const juce::String& path, int& fd)
{
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open (path.toRawUTF8(), O_RDONLY | flags);
    if (fd < 0)
    {
        if (errno == ELOOP)
            return "The lock file \"" + path + "\" is a link.";
        return "The lock file \"" + path + "\" cannot be opened: " + juce::String (std::strerror (errno)) + ".";
    }
    struct stat info = {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        fd = -1;
        return "The lock file \"" + path + "\" is not a regular file.";
    }
    return {};
}
} // namespace

juce::String MakerFolderLock::getLockFilePath()
{
    return getMakerFolderPath (lockFileName);
}

MakerFolderLock::MakerFolderLock (int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    const auto busy = "The settings are being saved by another program; the save was refused. Please try again.";

    // Polled rather than blocked on (here and for the flock), so that the wait keeps its bound.
    auto pause = std::chrono::milliseconds (1);
    const auto waitABit = [&pause] {
        std::this_thread::sleep_for (pause);
        pause = std::min (pause * 2, std::chrono::milliseconds (8));
    };
    while (! processMutex().try_lock())
    {
        if (Clock::now() >= deadline)
        {
            problem = busy;
            return;
        }
        waitABit();
    }
    if (holdDepth > 0)
    {
        ++holdDepth;
        held = true;
        return;
    }

    const auto path = getLockFilePath();
    int fd = -1;
    problem = path.isEmpty() ? juce::String ("The settings folder is unknown.") : openLockFile (path, fd);
    if (fd >= 0)
    {
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                break;
            const int error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) || Clock::now() >= deadline)
            {
                problem = error == EWOULDBLOCK
                              ? juce::String (busy)
                              : "The settings folder cannot be locked: " + juce::String (std::strerror (error)) + ".";
                ::close (fd);
                fd = -1;
                break;
            }
            waitABit();
        }
    }
    if (fd < 0)
    {
        processMutex().unlock();
        return;
    }

    lockDescriptor = fd;
    holdDepth = 1;
    held = true;
    problem.clear();
}

MakerFolderLock::~MakerFolderLock()
{
    if (! held)
        return;
    if (--holdDepth == 0)
    {
        ::close (lockDescriptor); // releases the flock
        lockDescriptor = -1;
    }
    processMutex().unlock();
}
