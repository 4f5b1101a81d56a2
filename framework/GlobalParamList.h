#pragma once

#include "framework/FileReplace.h"
#include "framework/ParamList.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/**
    The maker-wide settings kept in "global.conf" in the maker folder (shared by all of the maker's
    products and by every process that runs one): a ParamList with the file's name and path, the
    stamp of the file's version it last read or wrote and the time of the last modification check.

    The file: root "MorveltLabs", one child element per setting named by its id holding its value
    text; settings flagged notSaved are not written; other children stay as they are.

    Each processor instance has its own list. Every write holds the MakerFolderLock and reads the
    file again under it: settings this list did not change since it last read or wrote the file
    take the file's values, so that another instance's or process's change is never written back
    with an older value. A link or a read-only file in the file's place is never replaced.
*/
class GlobalParamList : public ParamList
{
public:
    /** How many maker-wide settings there are. */
    static constexpr int makerWideSettingCount = 7;

    /** count empty slots; no file name or path yet. */
    explicit GlobalParamList (int count);

    /** Fills the makerWideSettingCount empty slots with the maker-wide settings ("id" drawn at
        random, for a first run) and reads them from "global.conf" (written with the defaults on a
        first run); fullPath names the file. */
    void loadMakerWideSettings();

    /** A list of its own with the maker-wide settings, loaded as loadMakerWideSettings does. */
    static std::unique_ptr<GlobalParamList> createMakerWideSettings();

    /** Loads the settings from the file in the maker folder. A missing file is written with the
        current values, under the lock and only while it is still missing (one that appeared
        meanwhile is read instead). A file that cannot be read (not a regular file, too large, not
        XML, nested too deeply, another root) changes nothing and sets getReadProblem(). */
    void readFile (const juce::String& fileNameToRead);

    /** Writes this list's changed settings (every saved setting when the file is new) into the file
        as it is now, keeping its other children; true when written. A file that is there but cannot
        be read is never overwritten: false, with getReadProblem(). A link, a read-only file, a
        lock that stays taken or a change that would make the file more than its reader takes (the
        file then stays as it was): false, with getWriteProblem(), which every failure sets. */
    bool writeFile (const juce::String& fileNameToWrite);

    /** Puts every saved setting into root (replacing the text of existing elements). */
    void writeToXml (juce::XmlElement& root) const;

    /** writeFile (fileName); on success the stamp follows the file, so that this instance's own
        write does not look like a foreign change. */
    bool save();

    /** At most once a second: rereads the file when it changed (its stamp: inode, size, times in
        nanoseconds), also within one millisecond or by another process's rename. */
    void reloadIfModified (juce::int64 nowMs);

    /** Why the file could not be read at the last read or write; empty when it could (or was
        missing). */
    const juce::String& getReadProblem() const noexcept { return readProblem; }

    /** Why the last write (or creation) did not write the file, as a sentence the user can be
        shown; empty after a write that worked. */
    const juce::String& getWriteProblem() const noexcept { return writeProblem; }

    juce::String fileName;            ///< "global.conf"
    juce::String fullPath;            ///< full path of the file in the maker folder
    juce::int64 lastCheckMs = 0;      ///< wall-clock time (ms) of the last modification check
    FileReplace::FileStamp lastStamp; ///< the file's version when last read or written here

private:
    /** Creates the missing file under the lock, or reads it when another process made it. */
    void createFile (const juce::String& fileNameToCreate);
    /** Sets the settings from root's elements; keepOwnChanges skips the ones changed here. */
    void takeValuesFrom (const juce::XmlElement& root, bool keepOwnChanges);
    void rememberValues();
    void rememberStamp (const FileReplace::FileStamp& stamp);
    void rememberWritten (const FileReplace::FileStamp& stamp);

    juce::String readProblem;
    juce::String writeProblem;
    std::vector<juce::String> syncedTexts; ///< each setting's text as last read or written; empty before
};
