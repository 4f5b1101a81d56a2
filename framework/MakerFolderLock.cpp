#include "framework/MakerFolderLock.h"

#include "framework/OutsideText.h"
#include "framework/SettingsXml.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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
juce::String heldPath;   // guarded by processMutex

std::atomic<int> contendedTakings { 0 };
std::atomic<int> defaultWaitMs { MakerFolderLock::waitMs };

/** The lock file's path as a message quotes it: the folder comes from the environment. */
juce::String shownLockPath (const juce::String& path)
{
    return OutsideText::oneLine (path, OutsideText::maximumPathLength);
}

juce::String openLockFile (const juce::String& path, int& fd)
{
    const auto shownPath = shownLockPath (path);
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open (path.toRawUTF8(), O_RDONLY | flags);
    if (fd < 0)
    {
        if (errno == ELOOP)
            return "The lock file \"" + shownPath + "\" is a link, so the settings cannot be saved.";
        return "The lock file \"" + shownPath + "\" cannot be opened (" + juce::String (std::strerror (errno))
               + "), so the settings cannot be saved.";
    }
    struct stat info = {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        fd = -1;
        return "The lock file \"" + shownPath + "\" is not a regular file, so the settings cannot be saved.";
    }
    return {};
}

// Whether the file fd holds is still the one at path: another program may have removed or
// replaced it between the open and the flock, and a lock on a file nobody else opens is none.
bool isStillAtPath (int fd, const juce::String& path)
{
    struct stat held = {}, atPath = {};
    return ::fstat (fd, &held) == 0 && ::lstat (path.toRawUTF8(), &atPath) == 0 && held.st_dev == atPath.st_dev
           && held.st_ino == atPath.st_ino;
}
} // namespace

juce::String MakerFolderLock::getLockFilePath (const juce::File& makerFolder)
{
    if (makerFolder == juce::File())
        return {};
    return makerFolder.getParentDirectory().getFullPathName() + "/." + makerFolder.getFileName() + ".lock";
}

juce::String MakerFolderLock::getLockFilePath()
{
    const auto folder = getMakerFolderPath();
    return folder.isEmpty() ? juce::String() : getLockFilePath (juce::File (folder));
}

int MakerFolderLock::getContendedTakings() noexcept
{
    return contendedTakings.load();
}

void MakerFolderLock::setDefaultWaitMs (int ms) noexcept
{
    defaultWaitMs.store (juce::jmax (0, ms));
}

int MakerFolderLock::getDefaultWaitMs() noexcept
{
    return defaultWaitMs.load();
}

MakerFolderLock::MakerFolderLock (int timeoutMs)
{
    take (getLockFilePath(), timeoutMs);
}

MakerFolderLock::MakerFolderLock (const juce::File& makerFolder, int timeoutMs)
{
    take (getLockFilePath (makerFolder), timeoutMs);
}

void MakerFolderLock::take (const juce::String& path, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto wait = timeoutMs < 0 ? defaultWaitMs.load() : timeoutMs;
    const auto deadline = Clock::now() + std::chrono::milliseconds (wait);
    const auto busy = "The settings are being saved by another program; the save was refused. Please try again.";

    // Polled rather than blocked on (here and for the flock), so that the wait keeps its bound.
    auto pause = std::chrono::milliseconds (1);
    bool contended = false;
    const auto waitABit = [&pause, &contended] {
        if (! contended)
            ++contendedTakings;
        contended = true;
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
        if (path != heldPath)
        {
            processMutex().unlock();
            problem = "The lock of another settings folder is held; the save was refused.";
            return;
        }
        ++holdDepth;
        held = true;
        return;
    }

    int fd = -1;
    problem = path.isEmpty() ? juce::String ("The settings folder is unknown.") : juce::String();
    while (problem.isEmpty())
    {
        problem = openLockFile (path, fd);
        if (fd < 0)
            break;
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            if (isStillAtPath (fd, path))
                break;
            // Replaced meanwhile: the lock is taken again on the file that is there now.
            ::close (fd);
            fd = -1;
            if (Clock::now() >= deadline)
                problem = busy;
            continue;
        }
        const int error = errno;
        ::close (fd);
        fd = -1;
        if ((error != EWOULDBLOCK && error != EINTR) || Clock::now() >= deadline)
        {
            problem = error == EWOULDBLOCK || error == EINTR
                          ? juce::String (busy)
                          : "The lock file \"" + shownLockPath (path) + "\" cannot be locked ("
                                + juce::String (std::strerror (error)) + "), so the settings cannot be saved.";
            break;
        }
        waitABit();
    }
    if (fd < 0)
    {
        processMutex().unlock();
        return;
    }

    lockDescriptor = fd;
    heldPath = path;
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
        heldPath.clear();
    }
    processMutex().unlock();
}
