/*
 * Builds the path of the settings folder and reads, searches and writes the XML documents kept
 * there. Reading and writing share one gate, which parses the bytes and refuses a foreign root
 * element, so a document has to pass the reader before it replaces a file. Element names are
 * compared without regard to case, attribute names as they are written.
 */
#include "framework/SettingsXml.h"

#include "framework/UserFolders.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
juce::XmlElement::TextFormat makeXmlFileFormat()
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customHeader = {};
    format.customEncoding = "UTF-8";
    format.addDefaultHeader = true;
    format.lineWrapLength = 255;
    format.newLineChars = "\r\n";
    return format;
}

/** A settings document whose root is not "MorveltLabs" is not ours: refused like one that does
    not parse. */
OutsideXml::FileResult refuseForeignRoot (OutsideXml::FileResult result)
{
    // A result without a root passes through unchanged and keeps the state and reason that the
    // reader gave it.
    if (result.root != nullptr && ! result.root->getTagName().equalsIgnoreCase (settingsRootName))
    {
        result.root.reset();
        result.file.state = OutsideFile::ReadResult::State::refused;
        result.file.reason = "Its root element is not \"" + juce::String (settingsRootName) + "\".";
    }
    return result;
}
} // namespace

// Built during static initialisation, so initialisers of statics in other source files must not
// rely on it.
const juce::XmlElement::TextFormat xmlFileFormat = makeXmlFileFormat();

juce::String getMakerFolderPath (const juce::String& fileName)
{
    const auto config = UserFolders::getConfigFolder();
    // An empty path means that there is no configuration folder; callers must test for it before
    // they build a File.
    if (config == juce::File())
        return {};
    auto path = config.getChildFile ("Morvelt Labs").getFullPathName();
    if (fileName.isNotEmpty())
        path << "/" << fileName;
    return path;
}

bool ensureMakerFolderExists()
{
    const auto path = getMakerFolderPath();
    if (path.isEmpty())
        return false;
    const juce::File folder (path);
    if (! folder.isDirectory())
        folder.createDirectory();
    // The folder is looked at again instead of using the result of createDirectory, so one that
    // another process created in between counts too.
    return folder.isDirectory();
}

OutsideXml::FileResult readSettingsDocument (const juce::File& file)
{
    return refuseForeignRoot (OutsideXml::readFile (file));
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

void setChildAttribute (juce::XmlElement& parent, const juce::String& childName, const juce::String& key,
                        const juce::String& value)
{
    // An existing child is reused in whatever case it is spelled: a key for "window" goes into a
    // present "Window" element, and no second one is added.
    auto* child = findChildIgnoringCase (parent, childName);
    if (child == nullptr)
        child = parent.createNewChildElement (childName);
    child->setAttribute (key, value);
}

bool getChildAttribute (const juce::XmlElement* firstChild, const juce::String& childName, const juce::String& key,
                        const juce::String& fallbackKey, juce::String& out)
{
    for (auto* element = firstChild; element != nullptr; element = element->getNextElement())
    {
        if (! element->getTagName().equalsIgnoreCase (childName))
            continue;

        if (key.isNotEmpty() && element->hasAttribute (key))
        {
            out = element->getStringAttribute (key);
            return true;
        }
        if (fallbackKey.isNotEmpty() && element->hasAttribute (fallbackKey))
        {
            out = element->getStringAttribute (fallbackKey);
            return true;
        }
        // Only the first element with a matching name is asked. If it has neither key the search
        // ends, even when a later one of the same name has it, and out keeps its value.
        return false;
    }
    return false;
}

juce::int64 getFileModificationTimeMs (const juce::String& path)
{
    if (path.isEmpty())
        return 0;
    struct stat info = {};
    if (stat (path.toRawUTF8(), &info) != 0)
        return 0;
    // Seconds are widened before the multiplication, and the nanoseconds are cut to whole
    // milliseconds: 12 s and 345678901 ns give 12345. A result of 0 stands for a file that cannot
    // be examined.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

bool writeXmlFile (const juce::XmlElement& element, const juce::File& file, juce::String* problem,
                   FileReplace::FileStamp* written, bool* refusedByReader)
{
    juce::MemoryBlock bytes;
    {
        // The stream has to be destroyed before bytes is used, since only then is the block
        // trimmed to the text written; hence the inner scope.
        juce::MemoryOutputStream text (bytes, false);
        element.writeTo (text, xmlFileFormat);
    }
    if (refusedByReader != nullptr)
        *refusedByReader = false;

    // Read back by the reader's own gate before anything is written: a save that would leave a
    // file that is refused at every later start is refused now instead.
    const auto readBack = refuseForeignRoot (OutsideXml::readFromBytes (bytes));
    if (readBack.wasRefused())
    {
        if (problem != nullptr)
        {
            // The reason continues a sentence after a colon, so a leading "It " is put in lower
            // case.
            auto reason = readBack.file.reason;
            if (reason.startsWith ("It "))
                reason = "it " + reason.substring (3);
            *problem = "With this change it could not be read again, so it was left as it is: " + reason;
        }
        // Both a refusal and a failed write return false; this flag lets the caller tell them
        // apart.
        if (refusedByReader != nullptr)
            *refusedByReader = true;
        return false;
    }

    const auto result = FileReplace::replace (file, bytes.getData(), bytes.getSize(), written);
    // Assigned on success too, when the message is empty, so an old text in problem does not
    // survive.
    if (problem != nullptr)
        *problem = result.getErrorMessage();
    return result.wasOk();
}

bool readRawDouble (const juce::String& text, double& out)
{
    // The framework's own reader, which is locale-independent; only a number that is not finite
    // is refused, so that NaN never reaches a parameter from a file.
    const double v = text.getDoubleValue();
    // out is left untouched on refusal. Text without a number reads as 0 and is accepted, so a
    // caller that must tell the two apart has to look at the text first.
    if (! std::isfinite (v))
        return false;
    out = v;
    return true;
}
