#include "framework/StandaloneSettingsFile.h"

#include "framework/Base64SizePrefix.h"
#include "framework/OutsideXml.h"

#include <cstdlib>
#include <limits>
#include <optional>

namespace StandaloneSettingsFile
{
namespace
{
/** How the Standalone window decodes a value of the file. The others ("lastStateFile" only shown
    as a path) take any text. */
enum class Decoding
{
    xml,         // parsed once more as an XML document
    base64Block, // MemoryBlock::fromBase64Encoding: a size, a dot, the data
    windowCoordinate,
    integer // String::getIntValue (a flag is one too)
};

// clang-format off
const std::pair<const char*, Decoding> decodedValues[] = {
    { "audioSetup",      Decoding::xml },
    { "filterState",     Decoding::base64Block },
    { "windowX",         Decoding::windowCoordinate },
    { "windowY",         Decoding::windowCoordinate },
    { "shouldMuteInput", Decoding::integer },
};
// clang-format on

/** Far beyond any screen, and far from where adding a window's size to it overflows. */
constexpr int maxWindowCoordinate = 1000000;

/** The value of text when it is a plain integer (an optional '-' and at most ten digits) within
    the int range short of its lowest value; else nothing. Read here digit by digit, before any
    getIntValue: the framework reads UTF-8 text with atoi, undefined beyond the range, and its
    reader for other encodings negates what it read, which overflows on the lowest int. */
std::optional<juce::int64> plainInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    juce::int64 value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (++digits > 10)
            return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || ! p.isEmpty() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return negative ? -value : value;
}

/** Why the framework cannot use the value as it decodes it; empty when it can. */
juce::String refusal (Decoding decoding, const juce::String& text)
{
    switch (decoding)
    {
        case Decoding::xml:
            if (text.trim().isEmpty())
                return {};
            if (const auto inner = OutsideXml::check (text); inner.failed())
                return "holds XML that cannot be read: " + inner.getErrorMessage();
            return {};
        case Decoding::base64Block:
            // Text with no dot is no block: the decoder ignores it. Otherwise the size before the
            // dot must fit what the text after it holds; read here, since the decoder itself would
            // allocate it unchecked.
            if (text.containsChar ('.') && ! Base64SizePrefix::read (text))
                return "claims more data than it holds";
            return {};
        case Decoding::windowCoordinate:
        {
            const auto value = plainInteger (text);
            if (! value || std::abs (*value) > maxWindowCoordinate)
                return "is no window position";
            return {};
        }
        case Decoding::integer:
            if (! plainInteger (text))
                return "is no number the framework can read";
            return {};
    }
    return {};
}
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
    // text in its "val" attribute; the framework takes the child's XML text when there is one.
    for (auto* value : read.root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        for (const auto& [decodedName, decoding] : decodedValues)
        {
            if (name != decodedName)
                continue;
            const auto* child = value->getFirstChildElement();
            const auto text = child != nullptr
                                  ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : value->getStringAttribute ("val");
            if (const auto why = refusal (decoding, text); why.isNotEmpty())
                return juce::Result::fail ("Its value \"" + name + "\" " + why + ".");
        }
    }
    return juce::Result::ok();
}
} // namespace StandaloneSettingsFile
