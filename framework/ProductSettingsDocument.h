#pragma once

#include "framework/FileReplace.h"
#include "framework/Parameter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/**
    The product settings file ("KZR Gravlow.conf" in the maker folder) held in memory as one
    process-wide document shared by every instance and editor: sections (children of the root
    "MorveltLabs", names compared ignoring case) whose attributes are the settings (keys compared
    exactly). The "presets" child holds the user presets.

    Locks: settingsFileLock guards loading and every preset read or write of the file;
    settingsDocumentLock guards every use of productSettingsDocument. Both are recursive; whoever
    holds both took settingsFileLock first (and the state manager's mutex before either). Every
    read-modify-write of the file also holds the MakerFolderLock (taken last), which other
    processes sharing the maker folder respect. The audio thread takes none of them.

    The store operations below are what the state manager's refreshSettingsDocument, getSetting,
    setSetting and loadSnapPoints do; they take the file name and the path member they keep
    current, so that the state manager forwards to them.
*/
extern std::unique_ptr<juce::XmlElement> productSettingsDocument; ///< null until first use and after the last processor
extern juce::CriticalSection settingsFileLock;
extern juce::CriticalSection settingsDocumentLock;
extern FileReplace::FileStamp settingsLoadedStamp; ///< the file's version at the last load or write
extern std::atomic<int32_t> settingsGeneration;    ///< raised by every load and write; editors compare it
extern const juce::String snapSectionName;         ///< "snap"

namespace ProductSettings
{
/** Loads productSettingsDocument when it is missing, the path is unset or gone, or the file's
    stamp (inode, size, times in nanoseconds) differs from the last load or write. A missing
    file starts a new empty document;
    a file that does not parse leaves a null document (tried again on the next call). Sets
    settingsFilePath to the file's path in the maker folder. Takes settingsFileLock (and the
    document lock while it swaps the document). */
void refreshSettingsDocument (const juce::String& settingsFileName, juce::String& settingsFilePath);

/** Reads section/key (fallbackKey when key is missing). Loads the document only when it is null;
    a present document is not reloaded. False when nothing is found or no document can be loaded. */
bool getSetting (const juce::String& settingsFileName, juce::String& settingsFilePath, const juce::String& section,
                 const juce::String& key, const juce::String& fallbackKey, juce::String& out);

/** Writes section/key = value and the whole file, unless the document already holds exactly that
    value. Holds the MakerFolderLock and refreshes under it first, so that another instance's or
    process's write (a saved preset, say) is merged rather than overwritten. A link or a read-only
    file in the file's place is not replaced (false). Raises settingsGeneration after a write. Nothing is written without a document.
    True when the file holds the value afterwards (already held, or written); false when there is
    no document or the file could not be written (the value is then not kept in memory either),
    with the reason in problem (when given). A change that would make the file more than its
    reader takes is not written (writeXmlFile). */
bool setSetting (const juce::String& settingsFileName, juce::String& settingsFilePath, const juce::String& section,
                 const juce::String& key, const juce::String& value, juce::String* problem = nullptr);

/** Writes productSettingsDocument to settingsFilePath (writeXmlFile, whose gate refuses a
    document its reader would not take back); on success the document counts as loaded from the
    file, so that the write causes no reload; on failure the next refresh loads the file again,
    dropping what was not written; problem (when given) says why. The caller holds
    settingsFileLock and the MakerFolderLock and refreshed the document under them. */
bool writeDocument (const juce::String& settingsFilePath, juce::String* problem = nullptr);

/** Gives parameter its snap points from the "snap" section (key = its id), or defaultSnapText. */
void loadSnapPoints (const juce::String& settingsFileName, juce::String& settingsFilePath, Parameter& parameter,
                     const juce::String& defaultSnapText);

/** Deletes the document (the last processor's destructor). Takes settingsDocumentLock. */
void releaseSettingsDocument();
} // namespace ProductSettings
