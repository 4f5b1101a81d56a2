#include "framework/OutsideXml.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace OutsideXml
{
namespace
{
using Pointer = juce::String::CharPointerType;

/** The parser's name characters: letters, digits and "_-:.". */
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool startsWith (Pointer p, const char* ascii) noexcept
{
    for (; *ascii != 0; ++ascii, ++p)
        if (*p != (juce::juce_wchar) (unsigned char) *ascii)
            return false;
    return true;
}

/**
    Walks a document as the parser reads it, keeping the depth in a counter instead of on the
    stack, and counting what the limits bound. Each step consumes what the parser would consume
    at the same point; anything outside the plain form fails the walk.
*/
class DocumentWalk
{
public:
    DocumentWalk (const juce::String& text, const Limits& limits) : p (text.getCharPointer()), limits (limits) {}

    juce::Result run (Extent extent)
    {
        if (! skipMarkup (false))
            return failure;
        if (startsWith (p, "<!DOCTYPE") || startsWith (p, "<!doctype"))
            return juce::Result::fail ("It declares a document type, which is not accepted.");
        if (*p != '<')
            return juce::Result::fail ("It holds no XML element.");

        if (! walkElements())
            return failure;

        if (extent == Extent::singleElement)
        {
            p.incrementToEndOfWhitespace();
            if (! p.isEmpty())
                return juce::Result::fail ("Something follows the XML element.");
        }
        return juce::Result::ok();
    }

private:
    bool fail (const juce::String& reason)
    {
        failure = juce::Result::fail (reason);
        return false;
    }

    /** Skips to just past the next occurrence of ascii; fails when there is none. */
    bool skipPast (const char* ascii, const char* whatIsUnterminated)
    {
        const auto found = p.indexOf (juce::CharPointer_ASCII (ascii));
        if (found < 0)
            return fail (juce::String ("It holds an unterminated ") + whatIsUnterminated + ".");
        p += found + (int) std::strlen (ascii);
        return true;
    }

    /** Blanks and comments, which the parser skips between markup, and before the document
        element processing instructions too. Inside an element the parser skips an instruction
        but then rereads the text before it, and a text after it sends it round the same place
        for ever: there an instruction is refused. */
    bool skipMarkup (bool insideElement)
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (startsWith (p, "<!--"))
            {
                p += 4;
                if (! skipPast ("-->", "comment"))
                    return false;
            }
            else if (startsWith (p, "<?"))
            {
                if (insideElement)
                    return fail ("It holds a processing instruction inside an element.");
                p += 2;
                if (! skipPast ("?>", "processing instruction"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    /** A character reference at "&": one of the five named ones or a numeric one, consumed as
        the parser consumes it. */
    bool skipReference()
    {
        if (++references > limits.maxReferences)
            return fail ("It holds more than " + juce::String (limits.maxReferences) + " character references.");
        ++p;
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const int length = (int) std::strlen (named);
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;
            int digits = 0;
            while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'))
            {
                ++p;
                ++digits;
            }
            if (digits > 0 && digits <= (hex ? 8 : 12) && *p == ';')
            {
                ++p;
                return true;
            }
        }
        return fail ("It holds a malformed or unknown character reference.");
    }

    bool skipName()
    {
        if (! isNameCharacter (*p))
            return false;
        while (isNameCharacter (*p))
            ++p;
        return true;
    }

    /** An element or attribute name at p, counted among the distinct names (the parser keeps each
        new one in the framework's pool of names); false when it is no name. */
    bool skipCountedName()
    {
        const auto start = p;
        if (! skipName())
            return false;
        const auto* first = reinterpret_cast<const char*> (start.getAddress());
        names.emplace (first, (size_t) (reinterpret_cast<const char*> (p.getAddress()) - first));
        if ((int) names.size() > limits.maxNames)
            return fail ("It holds more than " + juce::String (limits.maxNames) + " distinct names.");
        return true;
    }

    bool skipQuotedValue()
    {
        const auto quote = *p;
        ++p;
        const auto* const start = reinterpret_cast<const char*> (p.getAddress());
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return fail ("It holds an unterminated quoted value.");
            if (c == quote)
            {
                ++p;
                return true;
            }
            if (c == '&')
            {
                // The parser appends the reference to the value so far: it costs what precedes it.
                referenceValueBytes += reinterpret_cast<const char*> (p.getAddress()) - start;
                if (referenceValueBytes > limits.maxReferenceValueBytes)
                    return fail ("It holds character references in values of more than "
                                 + juce::String (limits.maxReferenceValueBytes) + " bytes before them in all.");
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    /** A start tag at "<", with its attributes; selfClosing tells whether it ended with "/>". */
    bool walkStartTag (bool& selfClosing)
    {
        if (++elements > limits.maxElements)
            return fail ("It holds more than " + juce::String (limits.maxElements) + " elements.");
        ++p;
        if (! skipCountedName())
            return failure.failed() ? false : fail ("It holds a tag without a name right after its \"<\".");

        for (int attributesOfElement = 0;; ++attributesOfElement)
        {
            p.incrementToEndOfWhitespace();
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                selfClosing = true;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return true;
            }
            if (attributesOfElement >= limits.maxAttributesPerElement)
                return fail ("It holds an element of more than " + juce::String (limits.maxAttributesPerElement)
                             + " attributes.");
            if (++attributes > limits.maxAttributes)
                return fail ("It holds more than " + juce::String (limits.maxAttributes) + " attributes.");
            if (! skipCountedName())
                return failure.failed() ? false : fail ("It holds a tag that is not closed properly.");
            p.incrementToEndOfWhitespace();
            if (*p != '=')
                return fail ("It holds an attribute without a value.");
            ++p;
            p.incrementToEndOfWhitespace();
            if (*p != '"' && *p != '\'')
                return fail ("It holds an attribute value without quotes.");
            if (! skipQuotedValue())
                return false;
        }
    }

    /** The document element and everything inside it, the depth kept in a counter. */
    bool walkElements()
    {
        int depth = 0;
        for (;;)
        {
            // At a "<" that opens an element.
            bool selfClosing = false;
            if (depth + 1 > limits.maxDepth)
                return fail ("Its elements nest more than " + juce::String (limits.maxDepth) + " levels deep.");
            if (! walkStartTag (selfClosing))
                return false;
            if (! selfClosing)
                ++depth;

            // The contents of the open elements, up to the next element that opens.
            for (;;)
            {
                if (depth == 0)
                    return true;
                if (! skipMarkup (true))
                    return false;

                const auto c = *p;
                if (c == 0)
                    return fail ("It ends inside an element.");
                if (c == '<')
                {
                    if (p[1] == '/')
                    {
                        if (! skipPast (">", "closing tag"))
                            return false;
                        --depth;
                        continue;
                    }
                    if (startsWith (p, "<![CDATA["))
                    {
                        p += 9;
                        if (! skipPast ("]]>", "CDATA section"))
                            return false;
                        continue;
                    }
                    if (! isNameCharacter (p[1]))
                        return fail ("It holds markup that is not an element.");
                    break;
                }
                if (c == '&')
                {
                    if (! skipReference())
                        return false;
                    continue;
                }
                ++p;
            }
        }
    }

    Pointer p;
    const Limits& limits;
    int elements = 0, attributes = 0, references = 0;
    juce::int64 referenceValueBytes = 0;
    std::unordered_set<std::string_view> names;
    juce::Result failure = juce::Result::ok();
};
} // namespace

juce::Result check (const juce::String& text, Extent extent, const Limits& within)
{
    return DocumentWalk (text, within).run (extent);
}

juce::Result check (const juce::String& text, Extent extent, int maxDepth)
{
    auto within = limits;
    within.maxDepth = maxDepth;
    return check (text, extent, within);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error, Extent extent)
{
    const auto checked = check (text, extent);
    if (checked.failed())
    {
        if (error != nullptr)
            *error = checked.getErrorMessage();
        return nullptr;
    }

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr && error != nullptr)
        *error = "It is not valid XML: " + document.getLastParseError() + ".";
    return element;
}

FileResult readFromBytes (const juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    FileResult result;
    const auto tooLarge = OutsideFile::checkSize ((juce::int64) bytes.getSize(), maxBytes);
    if (tooLarge.isNotEmpty())
    {
        result.file.state = OutsideFile::ReadResult::State::refused;
        result.file.reason = tooLarge;
        return result;
    }

    result.file.state = OutsideFile::ReadResult::State::read;
    juce::String error;
    result.root = parse (OutsideFile::decodeText (bytes), &error);
    if (result.root == nullptr)
    {
        result.file.state = OutsideFile::ReadResult::State::refused;
        result.file.reason = error;
    }
    return result;
}

FileResult readFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;
    const auto read = OutsideFile::readBytes (file, maxBytes, bytes);
    if (! read.wasRead())
    {
        FileResult result;
        result.file = read;
        return result;
    }

    auto result = readFromBytes (bytes, maxBytes);
    result.file.modifiedMs = read.modifiedMs;
    return result;
}
} // namespace OutsideXml
