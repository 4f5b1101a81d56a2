#include "framework/LocalDataFiles.h"

#include "framework/SettingsXml.h"
#include "framework/UserHelpFile.h"

namespace LocalDataFiles
{
namespace
{
/** Why the reader of the file named name refuses it; empty when it reads (or no reader reads it). */
juce::String checkAsItsReaderWould (const juce::File& file)
{
    const auto name = file.getFileName();
    if (name.endsWithIgnoreCase (".conf"))
    {
        const auto read = readSettingsDocument (file);
        return read.root != nullptr ? juce::String() : read.file.reason;
    }
    if (name.endsWithIgnoreCase ("_help.json"))
    {
        juce::var parsed;
        return UserHelpFile::read (file, parsed).getErrorMessage();
    }
    return {};
}
} // namespace

Refusal findUnreadable (const juce::File& folder)
{
    auto children =
        folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    children.sort();

    for (const auto& child : children)
    {
        const auto reason = checkAsItsReaderWould (child);
        if (reason.isNotEmpty())
            return { child.getFileName(), reason };
    }
    return {};
}
} // namespace LocalDataFiles
