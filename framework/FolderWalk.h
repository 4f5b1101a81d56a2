#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/stat.h>

/**
    Walks a folder tree without ever following a symbolic link below its top.

    Every entry is examined with lstat semantics (fstatat with AT_SYMLINK_NOFOLLOW) relative to
    an open descriptor of its folder, and a sub-folder is opened with O_NOFOLLOW, so a link (or a
    folder swapped for a link while the walk runs) is reported as a link and never entered. The
    local data export reads files this way and the permission repair changes modes this way.
*/
namespace FolderWalk
{
/** How many folders deep a walk descends; a local data package may imply no deeper folders, so
    that every package that imports can be exported again. */
constexpr int maximumDepth = 64;

/** One entry below the walked folder. */
struct Entry
{
    int folderDescriptor;      ///< open descriptor of the folder holding the entry (for the *at calls)
    const char* name;          ///< the entry's name in that folder
    juce::String relativePath; ///< path from the walked folder, "/" between the parts
    const struct stat& info;   ///< the entry's own status (a link is a link)
};

/** Called for each entry, a folder before its contents; false stops the walk. */
using Visitor = std::function<bool (const Entry&)>;

/** Visits every entry below folder, depth first in the order the folder listing gives, and
    descends into real folders only. followTopLink: whether folder itself may be a link (to a
    folder); when false a linked top is not entered at all. Folders that cannot be opened are
    skipped and the first such failure is returned once the walk has gone on past it; a walk
    deeper than maxDepth fails. Returns fail when the visitor stopped it, with stopReason. */
juce::Result walk (const juce::File& folder, bool followTopLink, const Visitor& visit,
                   const juce::String& stopReason = "stopped", int maxDepth = maximumDepth);

/** lstat of a path: true and info filled when the path exists (a link counts as existing). */
bool statWithoutFollowing (const juce::File& path, struct stat& info);

/** True when the path exists as a folder that is not a link. */
bool isRealFolder (const juce::File& path);

/** True when the path exists as a regular file that is not a link. */
bool isRealFile (const juce::File& path);

/** True when nothing at all exists at the path (not even a dangling link). */
bool isAbsent (const juce::File& path);

/** Makes the folder's entry in its parent durable (fsync of the folder); false on failure. */
bool syncFolder (const juce::File& folder);
} // namespace FolderWalk
