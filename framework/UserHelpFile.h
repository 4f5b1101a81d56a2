#pragma once

#include <juce_core/juce_core.h>

/**
    The user's help file ("<product>_help.json" in the maker folder), which replaces help texts of
    the built-in ones: read as outside input, and the one check of it for the editor's help mode
    and for a local data package that brings one.

    Any thread; no shared state.
*/
namespace UserHelpFile
{
/** The help file is a few kilobytes; anything far larger is not one. */
constexpr juce::int64 maximumBytes = 1024 * 1024;

/** The JSON parser descends once per nested object or array; a file nested deeper than any help
    file would be is refused before it could exhaust the stack. */
constexpr int maximumNesting = 32;

/** Reads and parses file into parsed. Missing, or something other than a file in its place (a
    folder, a pipe, a device): ok with parsed void, as no file. Otherwise the text (UTF-16 with its
    byte order mark, else UTF-8) must be within maximumBytes, nest no deeper than maximumNesting
    and parse as JSON; else fail with the reason, as a sentence the user can be shown, and parsed
    void. */
juce::Result read (const juce::File& file, juce::var& parsed);
} // namespace UserHelpFile
