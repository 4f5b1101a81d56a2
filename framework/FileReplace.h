#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <sys/types.h>

/**
    Writing the files of the maker folder, which other processes (a second host, a plug-in in a
    process of its own, the Standalone) read and rewrite at any time.

    A file is replaced, not rewritten: the new text goes into a fresh file beside it
    (".<name>.tmp-<16 hex digits>") that gets the old file's owner, group and mode, is flushed to
    the disk and then renamed over the old one, and the folder is flushed, so that a reader sees the
    old or the new whole document and never a part. Only where a new file would lose what the old
    one has (other hard links, an access control list, an owner or group this process cannot give)
    or cannot be renamed over it (a mount point) is the file written in place instead, after a copy
    of its old content that a failed write puts back (a reader that reads it meanwhile may see a
    part, which it refuses like any broken file and reads again later). What the user put in a
    file's place is respected: a link (even one that points nowhere) is neither replaced nor written
    through, and a file without any write permission is not replaced.

    The caller holds the MakerFolderLock: a replace removes the temporary files of the same file
    that a save killed before its rename left behind.

    A FileStamp tells one version of a file from another by more than its time stamp: a rename by
    another process gives a new inode, a rewrite within the same clock tick a new size or change
    time.

    Any thread but the audio thread (it does file I/O); no shared state.
*/
namespace FileReplace
{
/** What the file system says about one directory entry. */
struct EntryInfo
{
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;

    bool operator== (const EntryInfo& other) const noexcept;
    bool operator!= (const EntryInfo& other) const noexcept { return ! operator== (other); }
};

/** One version of a file: the entry itself (not following a link) and, for a link, what it
    points to. Two stamps are equal when nothing about the file has been seen to change. */
struct FileStamp
{
    EntryInfo entry;  ///< lstat of the path
    EntryInfo target; ///< stat of the path (what a reader reads); absent for a dangling link

    bool isMissing() const noexcept { return ! entry.present; }
    bool isLink() const noexcept { return entry.present && S_ISLNK (entry.mode); }
    /** The modification time (ms) of what a reader reads; 0 when nothing is there. */
    juce::int64 modifiedMs() const noexcept { return target.present ? target.modifiedNs / 1000000 : 0; }

    bool operator== (const FileStamp& other) const noexcept { return entry == other.entry && target == other.target; }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

/** The stamp of path now; a missing stamp when the path is empty or nothing is there. */
FileStamp stampOf (const juce::String& path);

/** ok when file may be replaced: nothing is there, or a regular file (no link) that someone may
    write. Else fail with a sentence about the file the user can be shown ("It is a link, ..."). */
juce::Result checkReplaceable (const juce::File& file);

/** Replaces file with size bytes of data as described above (checkReplaceable first; a replaced
    file keeps its owner, group and permissions). On failure the file is as it was (but for a
    folder that could not be flushed after the rename, which is reported as a failure too) and no
    temporary file is left. On success written (when given) is the stamp of the new file, taken
    right after the rename or the write. */
juce::Result replace (const juce::File& file, const void* data, size_t size, FileStamp* written = nullptr);
} // namespace FileReplace
