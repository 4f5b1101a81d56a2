#pragma once

// What another process sharing the maker folder does, on descriptors of its own: it takes the
// folder's lock file with flock and replaces a file by a rename, as a well-behaved copy of this
// plug-in in another host would.

#include "framework/MakerFolderLock.h"
#include "framework/SettingsXml.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
} // namespace gravlow::test
