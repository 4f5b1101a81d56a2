#pragma once

#include <juce_core/juce_core.h>

/**
    The advisory lock that every read-modify-write of a file in the maker folder holds, so that
    processes sharing the folder (two hosts, a plug-in in a process of its own, the Standalone)
    never write an older version of a file back over a newer one: under the lock a writer reads
    the file as it is now, applies its own change and replaces the file (FileReplace). The import
    and the deletion of the local data hold it across the swap and the deletion of the folder.

    The lock is flock() on the file ".Morvelt Labs.lock" beside the maker folder (next to the
    import's "Morvelt Labs.temp" and "Morvelt Labs.old"), so that moving or deleting the folder
    never moves the lock away from a process that holds or waits for it. The file is created when
    missing, never through a link; once the flock is taken the file must still be the one at the
    path (device and inode), else it was replaced meanwhile and is taken again. A lock file that
    is a link, not a regular file or cannot be opened refuses every save with that reason.

    It is never waited on without a bound: the holder of a lock writes a few kilobytes, so a lock
    still taken after the wait (waitMs) means a stuck process, and the save is then refused and
    reported rather than waited on. Within a process the lock is recursive per thread (a nested
    hold costs nothing); other threads of the process wait for it as other processes do.

    Message thread or any other thread but the audio thread (it waits and does file I/O).
*/
class MakerFolderLock
{
public:
    static constexpr int waitMs = 1000;

    /** Takes the lock of the maker folder, waiting at most timeoutMs (the default wait when
        negative); see isHeld(). The folder that holds the maker folder must exist
        (ensureMakerFolderExists). */
    explicit MakerFolderLock (int timeoutMs = -1);

    /** The same for the maker folder makerFolder (the local data tests use folders of their own). */
    explicit MakerFolderLock (const juce::File& makerFolder, int timeoutMs = -1);
    ~MakerFolderLock();

    bool isHeld() const noexcept { return held; }

    /** Why the lock is not held, as a sentence the user can be shown; empty when it is. */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The lock file of the maker folder (empty when the maker folder is unknown). */
    static juce::String getLockFilePath();
    static juce::String getLockFilePath (const juce::File& makerFolder);

    /** How many lock takings of this process so far found the lock held by another process (or
        another thread of this one) and had to wait: a figure for diagnostics and tests. */
    static int getContendedTakings() noexcept;

    /** The wait of a lock taking that names none (waitMs unless changed): tests that hold the
        lock in another process on purpose lengthen it to their own generous bound. */
    static void setDefaultWaitMs (int ms) noexcept;
    static int getDefaultWaitMs() noexcept;

private:
    void take (const juce::String& path, int timeoutMs);

    bool held = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (MakerFolderLock)
};
