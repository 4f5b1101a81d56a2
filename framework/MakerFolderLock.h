#pragma once

#include <juce_core/juce_core.h>

/**
    The advisory lock that every read-modify-write of a file in the maker folder holds, so that
    processes sharing the folder (two hosts, a plug-in in a process of its own, the Standalone)
    never write an older version of a file back over a newer one: under the lock a writer reads
    the file as it is now, applies its own change and replaces the file (FileReplace).

    The lock is flock() on the file ".settings.lock" in the maker folder (created when missing,
    never through a link). It is never waited on without a bound: the holder of a lock writes a
    few kilobytes, so a lock still taken after waitMs means a stuck process, and the save is then
    refused and reported rather than waited on. Within a process the lock is recursive per thread
    (a nested hold costs nothing); other threads of the process wait for it as other processes do.

    Message thread or any other thread but the audio thread (it waits and does file I/O).
*/
class MakerFolderLock
{
public:
    static constexpr const char* lockFileName = ".settings.lock";
    static constexpr int waitMs = 1000;

    /** Takes the lock of the maker folder, waiting at most timeoutMs; see isHeld(). The maker
        folder must exist (ensureMakerFolderExists). */
    explicit MakerFolderLock (int timeoutMs = waitMs);
    ~MakerFolderLock();

    bool isHeld() const noexcept { return held; }

    /** Why the lock is not held, as a sentence the user can be shown; empty when it is. */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The lock file's full path (empty when the maker folder is unknown). */
    static juce::String getLockFilePath();

private:
    bool held = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (MakerFolderLock)
};
