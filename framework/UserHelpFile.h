#pragma once

#include "framework/OutsideFile.h"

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
constexpr juce::int64 maximumBytes = OutsideFile::maximumHelpFileBytes;

/** The JSON parser descends once per nested object or array; a file nested deeper than any help
    file would be is refused before it could exhaust the stack. */
constexpr int maximumNesting = 32;

/** The parser looks up every key among the keys of its object before it adds it (a cost that
    grows with the square of the keys per object) and keeps every key it has not seen before in
    the framework's sorted pool of names: a file with more keys than any help file holds is
    refused before it is parsed. */
constexpr int maximumKeysPerObject = 1024;
constexpr int maximumKeys = 4096;

/** The longest title and description of an entry that a tip shows: several times the built-in
    texts' longest. An entry with a longer one is left out (the built-in text for its key shows). */
constexpr int maximumTitleLength = 100;
constexpr int maximumDescriptionLength = 1024;

/** Reads and parses file into parsed. Missing, or something other than a file in its place (a
    folder, a pipe, a device): ok with parsed void, as no file. Otherwise the text (UTF-16 with its
    byte order mark, else UTF-8) must be within maximumBytes, nest no deeper than maximumNesting,
    hold no more keys than maximumKeysPerObject and maximumKeys allow and parse as JSON; else fail with the reason, as a sentence the user can be shown, and parsed
    void. The members of "help" whose title or description is longer than maximumTitleLength or
    maximumDescriptionLength are left out of parsed. */
juce::Result read (const juce::File& file, juce::var& parsed);
} // namespace UserHelpFile
