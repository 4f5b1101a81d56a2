/*
 * Lists a folder tree depth first through open descriptors and hands the entries to a visitor; a
 * few lstat checks and a folder flush stand beside it. walk opens the top folder, and
 * walkOpenFolder then calls itself for sub-folders, with one WalkState shared by all levels. A
 * failure below the top is noted there and the walk goes on, whereas a false from the visitor ends
 * the loops of all levels.
 */
#include "framework/FolderWalk.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace FolderWalk
{
namespace
{
struct WalkState
{
    // A reference, so the visitor must outlive the walk.
    const Visitor& visit;
    int maxDepth;
    juce::String firstFailure;
    bool stopped = false;
};

juce::String describeErrno (const juce::String& what, const juce::String& path)
{
    return what + " \"" + path + "\": " + juce::String (std::strerror (errno));
}

// Takes ownership of descriptor (closed before return).
void walkOpenFolder (int descriptor, const juce::String& prefix, int depth, WalkState& state)
{
    // On success the listing owns the descriptor, and closedir closes it; only on failure is it
    // closed by hand, after errno has been put into the message.
    DIR* listing = fdopendir (descriptor);
    if (listing == nullptr)
    {
        if (state.firstFailure.isEmpty())
            state.firstFailure = describeErrno ("Could not list", prefix.isEmpty() ? "." : prefix);
        close (descriptor);
        return;
    }

    while (! state.stopped)
    {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const auto* item = readdir (listing);
        if (item == nullptr)
        {
            if (errno != 0 && state.firstFailure.isEmpty())
                state.firstFailure = describeErrno ("Could not list", prefix.isEmpty() ? "." : prefix);
            break;
        }

        const char* name = item->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        struct stat info = {};
        const auto itemName = juce::String::fromUTF8 (name);
        const auto relative = prefix.isEmpty() ? itemName : prefix + "/" + itemName;
        if (fstatat (dirfd (listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            // Gone since the listing (another writer): nothing to visit.
            if (errno != ENOENT && state.firstFailure.isEmpty())
                state.firstFailure = describeErrno ("Could not examine", relative);
            continue;
        }

        // The entry's descriptor, name and info are valid only during this call, so a visitor must
        // copy what it wants to keep.
        if (! state.visit ({ dirfd (listing), name, relative, info }))
        {
            state.stopped = true;
            break;
        }

        if (! S_ISDIR (info.st_mode))
            continue;

        // The top has depth 0. With maxDepth 1 its sub-folders are entered, while a folder inside
        // those is still visited but not entered, and the walk fails at its end.
        if (depth + 1 > state.maxDepth)
        {
            if (state.firstFailure.isEmpty())
                state.firstFailure = "Folders nested too deeply at \"" + relative + "\"";
            continue;
        }

        // O_NOFOLLOW makes the open fail if a link has taken the folder's place since fstatat.
        const int child = openat (dirfd (listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
        {
            if (state.firstFailure.isEmpty())
                state.firstFailure = describeErrno ("Could not open", relative);
            continue;
        }
        // This level's listing stays open meanwhile, so a walk holds one descriptor per level.
        walkOpenFolder (child, relative, depth + 1, state);
    }

    closedir (listing);
}
} // namespace

juce::Result walk (const juce::File& folder, bool followTopLink, const Visitor& visit, const juce::String& stopReason,
                   int maxDepth)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return juce::Result::fail ("No folder given");

    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (! followTopLink)
        flags |= O_NOFOLLOW;

    const int descriptor = open (path.toRawUTF8(), flags);
    if (descriptor < 0)
        return juce::Result::fail (describeErrno ("Could not open", path));

    WalkState state { visit, maxDepth, {} };
    walkOpenFolder (descriptor, {}, 0, state);

    // A stop outranks a failure noted earlier.
    if (state.stopped)
        return juce::Result::fail (stopReason);
    if (state.firstFailure.isNotEmpty())
        return juce::Result::fail (state.firstFailure);
    return juce::Result::ok();
}

bool statWithoutFollowing (const juce::File& path, struct stat& info)
{
    const auto text = path.getFullPathName();
    return text.isNotEmpty() && lstat (text.toRawUTF8(), &info) == 0;
}

bool isRealFolder (const juce::File& path)
{
    struct stat info = {};
    return statWithoutFollowing (path, info) && S_ISDIR (info.st_mode);
}

bool isRealFile (const juce::File& path)
{
    struct stat info = {};
    return statWithoutFollowing (path, info) && S_ISREG (info.st_mode);
}

bool isAbsent (const juce::File& path)
{
    struct stat info = {};
    const auto text = path.getFullPathName();
    // Other errors, such as a parent without search permission, do not count as absent.
    return text.isNotEmpty() && lstat (text.toRawUTF8(), &info) != 0 && errno == ENOENT;
}

bool syncFolder (const juce::File& folder)
{
    const int descriptor = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = fsync (descriptor) == 0;
    // close stands first so that it also runs after a failed fsync.
    return close (descriptor) == 0 && synced;
}
} // namespace FolderWalk
