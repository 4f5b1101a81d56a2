#pragma once

#include "framework/OutsideFile.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The one gate for XML this plug-in did not just write (settings files, presets, the host's
    state chunk, pasted text, the files of a local data package).

    The framework's XML parser descends once per nested element (and so does an element's
    destructor), so a document nested a few thousand levels deep exhausts a small thread stack.
    Before any outside text reaches the parser, check() walks it without recursion and refuses it
    when its elements nest deeper than maximumDepth, far beyond the few levels this system writes.

    The walk follows the parser's own reading of the text, on the plain form of XML that the
    framework's writer produces: a declaration, comments (and before the document element
    processing instructions), elements with quoted attributes, text, CDATA sections, and the five
    named and the numeric character references. What the parser would read differently from the
    walk is refused rather than guessed at: a document type declaration (its entities would
    expand into elements the walk cannot see), an unknown or malformed reference, a comment inside
    a tag, a blank after "<", an attribute without a quoted value, an unterminated comment,
    section, tag or quote, and a processing instruction inside an element (followed by text, it
    sends the parser round in a loop that never ends).

    Any thread; no shared state.
*/
namespace OutsideXml
{
/** How deeply elements may nest (the root element is at depth 1). */
constexpr int maximumDepth = 64;

enum class Extent
{
    firstElement, ///< what follows the first element is left alone, as the parser leaves it
    singleElement ///< nothing but blanks may follow the element
};

/** ok when text holds a document the parser reads as check() does, within maxDepth; else fail
    with the reason. */
juce::Result check (const juce::String& text, Extent extent = Extent::firstElement, int maxDepth = maximumDepth);

/** The document element of text once check() accepts it (and the parser reads it); else null, with
    the reason in error when given. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error = nullptr,
                                         Extent extent = Extent::firstElement);

/** An XML file read through OutsideFile: root is set only when the file was read and parsed. A
    file that is there but cannot be used (not a regular file, too large, not XML, nested too
    deeply) is refused with the reason; the caller treats it as missing but never overwrites it. */
struct FileResult
{
    OutsideFile::ReadResult file;
    std::unique_ptr<juce::XmlElement> root;

    bool isMissing() const noexcept { return file.isMissing(); }
    bool wasRefused() const noexcept { return file.wasRefused(); }
};

FileResult readFile (const juce::File& file, juce::int64 maxBytes = OutsideFile::maximumSettingsFileBytes);
} // namespace OutsideXml
