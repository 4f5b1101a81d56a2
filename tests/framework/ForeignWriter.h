#pragma once

// What another process sharing the maker folder does, on descriptors of its own: it takes the
// folder's lock file with flock and replaces a file by a rename, as a well-behaved copy of this
// plug-in in another host would.

#include "framework/MakerFolderLock.h"
#include "framework/SettingsXml.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gravlow::test
{
/** The lock file every writer of the maker folder takes. */
inline juce::String makerFolderLockPath()
{
    return MakerFolderLock::getLockFilePath();
}

/** Holds the maker folder's lock on a descriptor of its own (as another process does) from
    construction to destruction; held() tells whether it was taken within the generous timeout. */
class ForeignLock
{
public:
    ForeignLock()
    {
        fd = ::open (makerFolderLockPath().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        taken = fd >= 0 && waitUntil ([this] { return ::flock (fd, LOCK_EX | LOCK_NB) == 0; });
    }
    ~ForeignLock()
    {
        if (fd >= 0)
            ::close (fd);
    }
    bool held() const noexcept { return taken; }

private:
    int fd = -1;
    bool taken = false;
    JUCE_DECLARE_NON_COPYABLE (ForeignLock)
};

/** Replaces file with text by writing a file beside it and renaming it over the file. */
inline bool replaceByRename (const juce::File& file, const juce::String& text)
{
    const auto temporary = file.getSiblingFile (".foreign-" + file.getFileName());
    return temporary.replaceWithText (text, false, false, "\r\n")
           && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}

/** Another process that holds the maker folder's lock: a child forked at construction takes it
    (waiting as long as it must) and keeps it until release(), which first has the child rename
    each prepared file over its target, as that process's save would, and then lets it end. The
    child makes system calls only (the test process has threads). */
class LockHolderProcess
{
public:
    explicit LockHolderProcess (const juce::String& lockPath = makerFolderLockPath())
    {
        int toChild[2] = { -1, -1 }, fromChild[2] = { -1, -1 };
        if (::pipe (toChild) != 0 || ::pipe (fromChild) != 0)
            return;
        const std::string path = lockPath.toStdString();
        child = ::fork();
        if (child == 0)
        {
            ::close (toChild[1]);
            ::close (fromChild[0]);
            const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::flock (fd, LOCK_EX) != 0)
                ::_exit (2);
            const char held = 'L';
            if (::write (fromChild[1], &held, 1) != 1)
                ::_exit (2);
            // "from\0to\0" pairs up to the end of the pipe.
            static char buffer[16384];
            size_t used = 0;
            for (;;)
            {
                const auto n = ::read (toChild[0], buffer + used, sizeof (buffer) - 1 - used);
                if (n <= 0)
                    break;
                used += (size_t) n;
            }
            int status = 0;
            for (size_t at = 0; at < used;)
            {
                const char* from = buffer + at;
                at += ::strlen (from) + 1;
                const char* to = buffer + at;
                at += ::strlen (to) + 1;
                if (::rename (from, to) != 0)
                    status = 1;
            }
            ::_exit (status); // the lock goes with the process
        }
        ::close (toChild[0]);
        ::close (fromChild[1]);
        commands = toChild[1];
        char answer = 0;
        holding = child > 0 && ::read (fromChild[0], &answer, 1) == 1 && answer == 'L';
        ::close (fromChild[0]);
    }

    ~LockHolderProcess() { release(); }

    bool holds() const noexcept { return holding; }

    /** Renames each first file over the second in the child, which then ends; true when it held
        the lock and every rename worked. */
    bool release (const std::vector<std::pair<juce::File, juce::File>>& renames = {})
    {
        if (child <= 0)
            return false;
        std::string text;
        for (const auto& [from, to] : renames)
            text += from.getFullPathName().toStdString() + '\0' + to.getFullPathName().toStdString() + '\0';
        const bool sent = ::write (commands, text.data(), text.size()) == (ssize_t) text.size();
        ::close (commands);
        int status = 0;
        const bool ended = ::waitpid (child, &status, 0) == child;
        child = -1;
        return holding && sent && ended && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

private:
    pid_t child = -1;
    int commands = -1;
    bool holding = false;
    JUCE_DECLARE_NON_COPYABLE (LockHolderProcess)
};

/** Lengthens the lock's wait to the tests' generous bound while it lives: a save that waits for
    another process on purpose then never runs into the one-second bound on a loaded machine. */
struct GenerousLockWait
{
    GenerousLockWait() { MakerFolderLock::setDefaultWaitMs (generousTimeoutMs); }
    ~GenerousLockWait() { MakerFolderLock::setDefaultWaitMs (MakerFolderLock::waitMs); }
};
} // namespace gravlow::test
