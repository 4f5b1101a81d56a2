#pragma once

#include "framework/ParamList.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The maker-wide settings kept in "global.conf" in the maker folder (shared by all of the maker's
    products): a ParamList with the file's name and path, its modification time when it was last
    read or written by this instance and the time of the last modification check.

    The file: root "MorveltLabs", one child element per setting named by its id holding its value
    text; settings flagged notSaved are not written; other children stay as they are.

    No lock: each processor instance has its own list and reads the shared file.
*/
class GlobalParamList : public ParamList
{
public:
    /** count empty slots; no file name or path yet. */
    explicit GlobalParamList (int count);

    /** The seven maker-wide settings, read from "global.conf" (written with the defaults on a first
        run), with fullPath and lastModifiedMs taken from the file. */
    static std::unique_ptr<GlobalParamList> createMakerWideSettings();

    /** Loads the settings from the file in the maker folder; a missing file is written with the
        current values. A file that cannot be read (not a regular file, too large, not XML, nested
        too deeply, another root) changes nothing and sets getReadProblem(). */
    void readFile (const juce::String& fileNameToRead);

    /** Writes every saved setting into the file, keeping its other children; true when written.
        A file that is there but cannot be read is never overwritten: false, with getReadProblem(). */
    bool writeFile (const juce::String& fileNameToWrite);

    /** Puts every saved setting into root (replacing the text of existing elements). */
    void writeToXml (juce::XmlElement& root) const;

    /** writeFile (fileName); on success lastModifiedMs follows the file, so that this instance's
        own write does not look like a foreign change. */
    bool save();

    /** At most once a second: rereads the file when its modification time changed. */
    void reloadIfModified (juce::int64 nowMs);

    /** Why the file could not be read at the last read or write; empty when it could (or was
        missing). */
    const juce::String& getReadProblem() const noexcept { return readProblem; }

    juce::String fileName;          ///< "global.conf"
    juce::String fullPath;          ///< full path of the file in the maker folder
    juce::int64 lastModifiedMs = 0; ///< file time (ms) when last read or written here; 0 when unknown
    juce::int64 lastCheckMs = 0;    ///< wall-clock time (ms) of the last modification check

private:
    juce::String readProblem;
};
