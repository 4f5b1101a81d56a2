#include "framework/GlobalParamList.h"

#include "framework/DiscreteParameter.h"
#include "framework/MakerFolderLock.h"
#include "framework/SettingsXml.h"

#include <memory>
#include <vector>

namespace
{
/** Replaces the text children of element by text, after its other children, looking at each child
    once: the framework finds a child by index or by pointer from the start of its list (and
    appends at its end), so the children are taken off the front and the others put back in
    front of the text. */
void replaceText (juce::XmlElement& element, const juce::String& text)
{
    std::vector<std::unique_ptr<juce::XmlElement>> kept;
    while (auto* first = element.getFirstChildElement())
    {
        element.removeChildElement (first, false);
        std::unique_ptr<juce::XmlElement> child (first);
        if (! child->isTextElement())
            kept.push_back (std::move (child));
    }
    element.addTextElement (text);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        element.prependChildElement (it->release());
}
} // namespace

GlobalParamList::GlobalParamList (int countToUse) : ParamList (countToUse)
{}

void GlobalParamList::loadMakerWideSettings()
{
    jassert (getNumParameters() == makerWideSettingCount);
    setParameter (0, new DiscreteParameter ("sliderMode", {}, {}, 0, 1, 0, "velocity|linear"));
    setParameter (1, new DiscreteParameter ("mouseSensitivity", {}, {}, 1, 200, 100, {}));
    setParameter (2, new DiscreteParameter ("useOpenGL", {}, {}, 0, 1, 0, "no|yes"));
    setParameter (3, new DiscreteParameter ("checkForUpdate", {}, {}, 0, 1, 0, "no|yes"));
    setParameter (4, new DiscreteParameter ("showUpdateNotifications", {}, {}, 0, 1, 0, "no|yes"));
    setParameter (5, new DiscreteParameter ("cacheAnalyzedAudioFiles", {}, {}, 0, 1, 0, "no|yes"));
    // Read back from the file after the first run.
    juce::Random random; // seeded randomly at construction
    setParameter (6, new DiscreteParameter ("id", {}, {}, 0, 100000000, random.nextInt (100000000), {}));

    fileName = "global.conf";
    readFile (fileName);
    fullPath = getMakerFolderPath (fileName);
}

std::unique_ptr<GlobalParamList> GlobalParamList::createMakerWideSettings()
{
    auto list = std::make_unique<GlobalParamList> (makerWideSettingCount);
    list->loadMakerWideSettings();
    return list;
}

void GlobalParamList::readFile (const juce::String& fileNameToRead)
{
    const auto path = getMakerFolderPath (fileNameToRead);
    if (path.isEmpty())
        return;

    // The values before the first read count as unchanged: a file that appears later (written by
    // another process) gives them its own values rather than being overwritten with them.
    if (syncedTexts.empty())
        rememberValues();

    // Taken before the read: a change that comes in between is then seen at the next check.
    const auto stamp = FileReplace::stampOf (path);
    auto file = readSettingsDocument (juce::File (path));
    readProblem = file.file.reason;
    if (file.isMissing())
    {
        createFile (fileNameToRead);
        return;
    }
    rememberStamp (stamp);
    if (file.root != nullptr)
        takeValuesFrom (*file.root, false);
}

void GlobalParamList::createFile (const juce::String& fileNameToCreate)
{
    writeProblem.clear();
    if (! ensureMakerFolderExists())
    {
        writeProblem = "The settings folder cannot be created.";
        return;
    }
    const MakerFolderLock lock;
    if (! lock.isHeld())
    {
        writeProblem = lock.getProblem();
        return;
    }

    // Another process may have written the file since it was found missing: then it is read, and
    // nothing is written over it.
    const auto path = getMakerFolderPath (fileNameToCreate);
    const auto stamp = FileReplace::stampOf (path);
    auto file = readSettingsDocument (juce::File (path));
    readProblem = file.file.reason;
    if (! file.isMissing())
    {
        rememberStamp (stamp);
        if (file.root != nullptr)
            takeValuesFrom (*file.root, false);
        return;
    }

    juce::XmlElement root (settingsRootName);
    writeToXml (root);
    FileReplace::FileStamp written;
    if (writeXmlFile (root, juce::File (path), &writeProblem, &written))
        rememberWritten (written);
    else
        rememberStamp (stamp);
}

bool GlobalParamList::writeFile (const juce::String& fileNameToWrite)
{
    writeProblem.clear();
    if (! ensureMakerFolderExists())
    {
        writeProblem = "The settings folder cannot be created.";
        return false;
    }
    const MakerFolderLock lock;
    if (! lock.isHeld())
    {
        writeProblem = lock.getProblem();
        return false;
    }

    // Read again under the lock: what another process wrote since this instance last read the
    // file is kept, and only what changed here is written over it.
    const auto path = getMakerFolderPath (fileNameToWrite);
    auto file = readSettingsDocument (juce::File (path));
    readProblem = file.file.reason;
    // A file that is there but cannot be read holds the user's values and other products'
    // entries: it is left exactly as it is, and nothing is written until it reads again.
    if (file.wasRefused())
    {
        writeProblem = "It cannot be read, so it was left as it is. " + readProblem;
        return false;
    }

    auto root = file.isMissing() ? std::make_unique<juce::XmlElement> (settingsRootName) : std::move (file.root);
    if (! file.isMissing())
        takeValuesFrom (*root, true);
    writeToXml (*root);

    FileReplace::FileStamp written;
    if (! writeXmlFile (*root, juce::File (path), &writeProblem, &written))
        return false;
    rememberWritten (written);
    return true;
}

void GlobalParamList::takeValuesFrom (const juce::XmlElement& root, bool keepOwnChanges)
{
    const bool known = syncedTexts.size() == (size_t) getNumParameters();
    for (int i = 0; i < getNumParameters(); ++i)
    {
        auto& p = getParameter (i);
        // A value that changed here since the file was last read or written is this instance's
        // change; in a list that never read the file every value is.
        if (keepOwnChanges && (! known || p.getValueText() != syncedTexts[(size_t) i]))
            continue;
        if (auto* element = findChildIgnoringCase (root, p.getID()))
            p.setValueFromText (element->getAllSubText());
    }
    if (! keepOwnChanges)
        rememberValues();
}

void GlobalParamList::rememberValues()
{
    syncedTexts.resize ((size_t) getNumParameters());
    for (int i = 0; i < getNumParameters(); ++i)
        syncedTexts[(size_t) i] = getParameter (i).getValueText();
}

void GlobalParamList::rememberStamp (const FileReplace::FileStamp& stamp)
{
    lastStamp = stamp;
}

void GlobalParamList::rememberWritten (const FileReplace::FileStamp& stamp)
{
    rememberStamp (stamp);
    rememberValues();
}

void GlobalParamList::writeToXml (juce::XmlElement& root) const
{
    for (int i = 0; i < getNumParameters(); ++i)
    {
        const auto& p = getParameter (i);
        if ((p.getFlags() & Parameter::notSaved) != 0)
            continue;

        const auto text = p.getValueText();
        if (auto* element = findChildIgnoringCase (root, p.getID()))
        {
            replaceText (*element, text);
        }
        else
        {
            root.createNewChildElement (p.getID())->addTextElement (text);
        }
    }
}

bool GlobalParamList::save()
{
    // The stamp of this instance's own write is kept by writeFile, so that the write does not
    // look like a foreign change.
    return writeFile (fileName);
}

void GlobalParamList::reloadIfModified (juce::int64 nowMs)
{
    if (nowMs - lastCheckMs <= 999)
        return;
    lastCheckMs = nowMs;

    const auto stamp = FileReplace::stampOf (fullPath);
    if (stamp != lastStamp)
        readFile (fileName);
}
