#pragma once

#include "framework/OutsideFile.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The one gate for XML this plug-in did not just write (settings files, presets, the host's
    state chunk, pasted text, the files of a local data package).

    The framework's XML parser descends once per nested element (and so does an element's
    destructor), so a document nested a few thousand levels deep exhausts a small thread stack.
    Its cost also grows faster than the text in a few shapes: a value grows by a few bytes per
    character reference (each one scans and copies the value so far, any long text before the
    references included), and every element and attribute name it has not seen before is
    inserted into the framework's sorted pool of names. Before any outside text reaches the
    parser, check() walks it once, without recursion, and refuses it when it holds more than the
    limits below allow, far beyond what this system writes; within them the parser's cost stays
    small.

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
/** What an outside document may hold. This system writes a few levels, a few dozen elements and
    names, a few dozen attributes per element and hardly any character reference. */
struct Limits
{
    int maxDepth = 64;                 ///< how deeply elements nest (the root element at depth 1)
    int maxElements = 16384;           ///< elements in the document
    int maxAttributesPerElement = 256; ///< attributes of one element
    int maxAttributes = 131072;        ///< attributes in the document
    int maxNames = 2048;               ///< distinct element and attribute names in the document
    int maxReferences = 16384;         ///< character references ("&amp;", "&#10;") in the document
    /// The bytes of a quoted value before each reference in it, summed over the document: the
    /// parser appends each reference to the value read so far, scanning and often copying it.
    int maxReferenceValueBytes = 1 << 28;
};

/** The limits of every outside document. */
constexpr Limits limits {};

/** How deeply elements may nest (the root element is at depth 1). */
constexpr int maximumDepth = limits.maxDepth;

enum class Extent
{
    firstElement, ///< what follows the first element is left alone, as the parser leaves it
    singleElement ///< nothing but blanks may follow the element
};

/** ok when text holds a document the parser reads as check() does, within the limits; else fail
    with the reason. */
juce::Result check (const juce::String& text, Extent extent = Extent::firstElement, const Limits& within = limits);

/** check() with the limits but for the depth. */
juce::Result check (const juce::String& text, Extent extent, int maxDepth);

/** The document element of text once check() accepts it (and the parser reads it); else null, with
    the reason in error when given. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error = nullptr,
                                         Extent extent = Extent::firstElement);

/** An XML file read through OutsideFile: root is set only when the file was read and parsed. A
    file that is there but cannot be used (not a regular file, too large, not XML, beyond the
    limits) is refused with the reason; the caller treats it as missing but never overwrites it. */
struct FileResult
{
    OutsideFile::ReadResult file;
    std::unique_ptr<juce::XmlElement> root;

    bool isMissing() const noexcept { return file.isMissing(); }
    bool wasRefused() const noexcept { return file.wasRefused(); }
};

FileResult readFile (const juce::File& file, juce::int64 maxBytes = OutsideFile::maximumSettingsFileBytes);

/** What readFile makes of a file that holds bytes: the same cap, decoding, check and parse, on
    bytes in memory. A writer runs what it is about to write through it, so that it never writes a
    file that its reader would then refuse. */
FileResult readFromBytes (const juce::MemoryBlock& bytes, juce::int64 maxBytes = OutsideFile::maximumSettingsFileBytes);
} // namespace OutsideXml
