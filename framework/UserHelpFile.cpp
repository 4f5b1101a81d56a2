#include "framework/UserHelpFile.h"

#include "framework/OutsideFile.h"

namespace UserHelpFile
{
namespace
{
/** Why the parser must not be given text, walked once before it is (strings skipped): objects
    and arrays nested deeper than maximumNesting, or more keys than the limits allow. A key is
    counted at its colon, which the parser needs after every key of an object. Empty when it may
    be parsed. */
juce::String checkShape (const juce::String& text)
{
    int depth = 0, keys = 0;
    int keysOfObject[maximumNesting + 1] = {};
    bool isObject[maximumNesting + 1] = {};
    bool inString = false, escaped = false;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                inString = false;
        }
        else if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maximumNesting)
                return "The file nests objects and arrays more than " + juce::String (maximumNesting) + " levels deep.";
            isObject[depth] = c == '{';
            keysOfObject[depth] = 0;
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == ':' && depth > 0 && isObject[depth])
        {
            if (++keysOfObject[depth] > maximumKeysPerObject)
                return "The file holds an object of more than " + juce::String (maximumKeysPerObject) + " keys.";
            if (++keys > maximumKeys)
                return "The file holds more than " + juce::String (maximumKeys) + " keys.";
        }
    }
    return {};
}

/** The file as text (empty when it is missing or not a plain file), or why it cannot be used. */
juce::Result readText (const juce::File& file, juce::String& text)
{
    text.clear();
    if (file.getFullPathName().isEmpty())
        return juce::Result::ok();

    // Something other than a file in its place (a folder, a pipe, a device) counts as no file.
    juce::MemoryBlock bytes;
    const auto read = OutsideFile::readBytes (file, maximumBytes, bytes);
    if (read.isMissing() || read.isNotAFile())
        return juce::Result::ok();
    if (read.wasRefused())
        return juce::Result::fail ("The file cannot be used. " + read.reason);

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    const auto byteAt = [&] (int i) { return (unsigned char) data[i]; };

    const bool utf16 =
        size >= 2 && ((byteAt (0) == 0xff && byteAt (1) == 0xfe) || (byteAt (0) == 0xfe && byteAt (1) == 0xff));
    if (utf16)
    {
        text = juce::String::createStringFromData (data, size);
        return juce::Result::ok();
    }

    const int start = (size >= 3 && byteAt (0) == 0xef && byteAt (1) == 0xbb && byteAt (2) == 0xbf) ? 3 : 0;
    if (! juce::CharPointer_UTF8::isValidString (data + start, size - start))
        return juce::Result::fail ("The file is not UTF-8 text.");

    text = juce::String::fromUTF8 (data + start, size - start);
    return juce::Result::ok();
}

/** True when a string member of entry is longer than maximumLength characters (counted no
    further than one beyond it). */
bool isTooLong (const juce::var& entry, const char* member, int maximumLength)
{
    const auto& value = entry.getProperty (member, {});
    if (! value.isString())
        return false;
    auto p = value.toString().getCharPointer();
    for (int i = 0; i <= maximumLength; ++i, ++p)
        if (p.isEmpty())
            return false;
    return true;
}

/** Leaves out of parsed's "help" the entries whose texts are longer than a tip shows. */
void dropOverlongEntries (juce::var& parsed)
{
    auto* help = parsed.getProperty ("help", {}).getDynamicObject();
    if (help == nullptr)
        return;

    juce::Array<juce::Identifier> overlong;
    for (const auto& member : help->getProperties())
        if (isTooLong (member.value, "title", maximumTitleLength)
            || isTooLong (member.value, "description", maximumDescriptionLength))
            overlong.add (member.name);
    for (const auto& name : overlong)
        help->removeProperty (name);
}

/** The text checked and parsed, as read() does. */
juce::Result parseText (const juce::String& text, juce::var& parsed)
{
    parsed = juce::var();
    if (const auto problem = checkShape (text); problem.isNotEmpty())
        return juce::Result::fail (problem);

    // An empty text parses without error (and gives no entries).
    juce::var result;
    const auto outcome = juce::JSON::parse (text, result);
    if (outcome.failed())
        return outcome;

    dropOverlongEntries (result);
    parsed = result;
    return juce::Result::ok();
}
} // namespace

juce::Result read (const juce::File& file, juce::var& parsed)
{
    parsed = juce::var();

    juce::String text;
    const auto read = readText (file, text);
    if (read.failed())
        return read;
    return parseText (text, parsed);
}
} // namespace UserHelpFile
