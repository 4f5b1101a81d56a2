#include "framework/GlobalParamList.h"

#include "framework/DiscreteParameter.h"
#include "framework/SettingsXml.h"

#include <memory>
#include <vector>

namespace
{
const char* const rootName = "MorveltLabs";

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

std::unique_ptr<GlobalParamList> GlobalParamList::createMakerWideSettings()
{
    auto list = std::make_unique<GlobalParamList> (7);
    list->setParameter (0, new DiscreteParameter ("sliderMode", {}, {}, 0, 1, 0, "velocity|linear"));
    list->setParameter (1, new DiscreteParameter ("mouseSensitivity", {}, {}, 1, 200, 100, {}));
    list->setParameter (2, new DiscreteParameter ("useOpenGL", {}, {}, 0, 1, 0, "no|yes"));
    list->setParameter (3, new DiscreteParameter ("checkForUpdate", {}, {}, 0, 1, 0, "no|yes"));
    list->setParameter (4, new DiscreteParameter ("showUpdateNotifications", {}, {}, 0, 1, 0, "no|yes"));
    list->setParameter (5, new DiscreteParameter ("cacheAnalyzedAudioFiles", {}, {}, 0, 1, 0, "no|yes"));
    juce::Random random; // seeded randomly at construction
    list->setParameter (6, new DiscreteParameter ("id", {}, {}, 0, 100000000, random.nextInt (100000000), {}));

    list->fileName = "global.conf";
    list->readFile (list->fileName);
    list->fullPath = getMakerFolderPath (list->fileName);
    list->lastModifiedMs = getFileModificationTimeMs (list->fullPath);
    return list;
}

void GlobalParamList::readFile (const juce::String& fileNameToRead)
{
    const auto path = getMakerFolderPath (fileNameToRead);
    if (path.isEmpty())
        return;

    const auto file = readSettingsDocument (juce::File (path));
    readProblem = file.file.reason;
    if (file.isMissing())
    {
        writeFile (fileNameToRead);
        return;
    }
    if (file.root == nullptr || getNumParameters() == 0)
        return;

    const auto& root = file.root;
    for (int i = 0; i < getNumParameters(); ++i)
    {
        auto& p = getParameter (i);
        if (auto* element = findChildIgnoringCase (*root, p.getID()))
            p.setValueFromText (element->getAllSubText());
    }
}

bool GlobalParamList::writeFile (const juce::String& fileNameToWrite)
{
    if (! ensureMakerFolderExists())
        return false;

    const auto path = getMakerFolderPath (fileNameToWrite);
    auto file = readSettingsDocument (juce::File (path));
    readProblem = file.file.reason;
    // A file that is there but cannot be read holds the user's values and other products'
    // entries: it is left exactly as it is, and nothing is written until it reads again.
    if (file.wasRefused())
        return false;

    auto root = file.isMissing() ? std::make_unique<juce::XmlElement> (rootName) : std::move (file.root);
    writeToXml (*root);
    return writeXmlFile (*root, juce::File (path));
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
    if (! writeFile (fileName))
        return false;
    lastModifiedMs = getFileModificationTimeMs (getMakerFolderPath (fileName));
    return true;
}

void GlobalParamList::reloadIfModified (juce::int64 nowMs)
{
    if (nowMs - lastCheckMs <= 999)
        return;
    lastCheckMs = nowMs;

    const auto modifiedMs = getFileModificationTimeMs (fullPath);
    if (modifiedMs != lastModifiedMs)
    {
        readFile (fileName);
        lastModifiedMs = modifiedMs;
    }
}
