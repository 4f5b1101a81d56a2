#include "framework/UserHelpFile.h"

#include "framework/OutsideFile.h"

namespace UserHelpFile
{
namespace
{
/** How deeply objects and arrays nest in a JSON text, brackets inside strings not counted; stops
    counting once beyond limit. */
int jsonNestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0;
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
            deepest = juce::jmax (deepest, ++depth);
            if (deepest > limit)
                break;
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }
    return deepest;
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
} // namespace

juce::Result read (const juce::File& file, juce::var& parsed)
{
    parsed = juce::var();

    juce::String text;
    const auto read = readText (file, text);
    if (read.failed())
        return read;

    if (jsonNestingDepth (text, maximumNesting) > maximumNesting)
        return juce::Result::fail ("The file nests objects and arrays more than " + juce::String (maximumNesting)
                                   + " levels deep.");

    // An empty text parses without error (and gives no entries).
    juce::var result;
    const auto parse = juce::JSON::parse (text, result);
    if (parse.failed())
        return parse;

    parsed = result;
    return juce::Result::ok();
}
} // namespace UserHelpFile
