#include "framework/StandaloneSettingsFile.h"

#include "framework/OutsideXml.h"

namespace StandaloneSettingsFile
{
namespace
{
/** The one value the app reads as XML: the audio device set-up. */
const char* const xmlValueName = "audioSetup";
} // namespace

juce::Result check (const juce::File& file)
{
    const auto read = OutsideXml::readFile (file, OutsideFile::maximumStandaloneSettingsBytes);
    if (read.isMissing())
        return juce::Result::ok();
    if (read.root == nullptr)
        return juce::Result::fail (read.file.reason.isNotEmpty() ? read.file.reason
                                                                 : juce::String ("It is not an XML document."));

    // A value is written either as a child element (inside the document, checked above) or as
    // text in its "val" attribute; the app asks for its device set-up as XML, which the framework
    // parses from that text once more.
    for (auto* value : read.root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto text = value->getStringAttribute ("val");
        if (value->getStringAttribute ("name") != xmlValueName || text.trim().isEmpty())
            continue;
        if (const auto inner = OutsideXml::check (text); inner.failed())
            return juce::Result::fail ("Its value \"" + juce::String (xmlValueName)
                                       + "\" holds XML that cannot be read: " + inner.getErrorMessage());
    }
    return juce::Result::ok();
}
} // namespace StandaloneSettingsFile
