#include "framework/ProductSettingsDocument.h"

#include "framework/MakerFolderLock.h"
#include "framework/OutsideXml.h"
#include "framework/SettingsXml.h"

std::unique_ptr<juce::XmlElement> productSettingsDocument;
juce::CriticalSection settingsFileLock;
juce::CriticalSection settingsDocumentLock;
FileReplace::FileStamp settingsLoadedStamp;
std::atomic<int32_t> settingsGeneration { 0 };
const juce::String snapSectionName { "snap" };

namespace
{
bool isSettingsRoot (const juce::XmlElement* element)
{
    return element != nullptr && element->getTagName().equalsIgnoreCase (settingsRootName);
}

void raiseGeneration()
{
    // Wraps as a 32-bit integer.
    settingsGeneration.store ((int32_t) ((uint32_t) settingsGeneration.load() + 1u));
}
} // namespace

namespace ProductSettings
{
bool writeDocument (const juce::String& settingsFilePath, juce::String* problem)
{
    const juce::ScopedLock documentLock (settingsDocumentLock);
    if (productSettingsDocument == nullptr || settingsFilePath.isEmpty())
    {
        if (problem != nullptr)
            *problem = settingsFilePath.isEmpty() ? "The settings folder is unknown."
                                                  : "It cannot be read, so it was left as it is.";
        return false;
    }
    FileReplace::FileStamp written;
    if (! writeXmlFile (*productSettingsDocument, juce::File (settingsFilePath), problem, &written))
    {
        // The document now holds what the file does not: the next refresh loads the file again.
        settingsLoadedStamp = {};
        return false;
    }
    // The document is what the file now holds: this write is no reason to load it again.
    settingsLoadedStamp = written;
    return true;
}

void refreshSettingsDocument (const juce::String& settingsFileName, juce::String& settingsFilePath)
{
    const juce::ScopedLock fileLock (settingsFileLock);

    bool mustLoad = true;
    {
        const juce::ScopedLock documentLock (settingsDocumentLock);
        if (productSettingsDocument != nullptr && settingsFilePath.isNotEmpty())
        {
            // The whole stamp, not only the time: another process's rename or a rewrite within
            // one clock tick changes the inode or the size and change time.
            const auto stamp = FileReplace::stampOf (settingsFilePath);
            mustLoad = ! stamp.target.present || S_ISDIR (stamp.target.mode) || stamp != settingsLoadedStamp;
        }
    }
    if (! mustLoad)
        return;

    if (! ensureMakerFolderExists())
        return;

    settingsFilePath = getMakerFolderPath (settingsFileName);
    const juce::File file (settingsFilePath);

    std::unique_ptr<juce::XmlElement> loadedDocument;
    bool loaded = false;
    // Taken before the read: a change that comes in between is then seen at the next refresh.
    const auto stamp = FileReplace::stampOf (settingsFilePath);
    auto read = OutsideXml::readFile (file);
    if (read.isMissing())
    {
        loadedDocument = std::make_unique<juce::XmlElement> (settingsRootName);
        loaded = true;
    }
    else
    {
        // A file that is not a regular file, too large, or nested too deeply is refused like one
        // that does not parse.
        loadedDocument = std::move (read.root);
        loaded = isSettingsRoot (loadedDocument.get());
    }

    const juce::ScopedLock documentLock (settingsDocumentLock);
    // Replaced even when it did not load: a null or foreign document makes reads fail and stops
    // writes until the file is readable again, so nothing overwrites a file we cannot understand.
    productSettingsDocument = std::move (loadedDocument);
    if (loaded)
    {
        settingsLoadedStamp = stamp;
        raiseGeneration();
    }
}

bool getSetting (const juce::String& settingsFileName, juce::String& settingsFilePath, const juce::String& section,
                 const juce::String& key, const juce::String& fallbackKey, juce::String& out)
{
    const juce::ScopedLock fileLock (settingsFileLock);
    const juce::ScopedLock documentLock (settingsDocumentLock);

    if (productSettingsDocument == nullptr)
        refreshSettingsDocument (settingsFileName, settingsFilePath);
    if (productSettingsDocument == nullptr)
        return false;

    return getChildAttribute (productSettingsDocument->getFirstChildElement(), section, key, fallbackKey, out);
}

bool setSetting (const juce::String& settingsFileName, juce::String& settingsFilePath, const juce::String& section,
                 const juce::String& key, const juce::String& value, juce::String* problem)
{
    if (problem != nullptr)
        problem->clear();
    const auto fail = [problem] (const juce::String& reason) {
        if (problem != nullptr)
            *problem = reason;
        return false;
    };
    const juce::ScopedLock fileLock (settingsFileLock);
    const juce::ScopedLock documentLock (settingsDocumentLock);

    if (productSettingsDocument != nullptr)
    {
        juce::String present;
        if (getChildAttribute (productSettingsDocument->getFirstChildElement(), section, key, {}, present)
            && present == value)
            return true;
    }

    if (! ensureMakerFolderExists())
        return fail ("The settings folder cannot be created.");
    // Another process may be writing the file: under the lock the document is brought up to date
    // with the file as it is now, and only then changed and written.
    const MakerFolderLock lock;
    if (! lock.isHeld())
        return fail (lock.getProblem());

    refreshSettingsDocument (settingsFileName, settingsFilePath);
    // A file that does not parse leaves no document, and then nothing is written: writing a fresh
    // document would replace the file and lose its presets.
    if (productSettingsDocument == nullptr)
        return fail ("It cannot be read, so it was left as it is.");

    juce::String previous;
    const bool hadPrevious =
        getChildAttribute (productSettingsDocument->getFirstChildElement(), section, key, {}, previous);

    setChildAttribute (*productSettingsDocument, section, key, value);
    juce::String writeProblem;
    if (! writeDocument (settingsFilePath, &writeProblem))
    {
        // The document keeps what the file holds, so that no reader takes an unsaved value for a
        // stored one.
        if (hadPrevious)
            setChildAttribute (*productSettingsDocument, section, key, previous);
        else if (auto* element = findChildIgnoringCase (*productSettingsDocument, section))
            element->removeAttribute (key);
        return fail (writeProblem);
    }

    raiseGeneration();
    return true;
}

void loadSnapPoints (const juce::String& settingsFileName, juce::String& settingsFilePath, Parameter& parameter,
                     const juce::String& defaultSnapText)
{
    const juce::ScopedLock fileLock (settingsFileLock);
    const auto id = parameter.getID();

    juce::String snapText;
    bool found = false;
    {
        const juce::ScopedLock documentLock (settingsDocumentLock);
        if (productSettingsDocument == nullptr)
            refreshSettingsDocument (settingsFileName, settingsFilePath);
        if (productSettingsDocument != nullptr)
            found =
                getChildAttribute (productSettingsDocument->getFirstChildElement(), snapSectionName, id, {}, snapText);
    }
    parameter.setSnapPoints (found ? snapText : defaultSnapText);
}

void releaseSettingsDocument()
{
    const juce::ScopedLock documentLock (settingsDocumentLock);
    productSettingsDocument.reset();
}
} // namespace ProductSettings
