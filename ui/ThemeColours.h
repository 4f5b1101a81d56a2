#pragma once

#include <juce_graphics/juce_graphics.h>

/** The plug-in's palette: 42 process-wide ARGB constants, set up when the library is loaded and
    never changed afterwards. Derived entries are computed with juce::Colour's own operations.

    Seven entries are read by the rest of the plug-in and carry names; the others complete the
    palette. The values are initialised dynamically at load, so they must not be read from the
    static initialisers of other files. Any thread may read them.
*/
struct ThemeColours
{
    static constexpr int numEntries = 42;

    /** All entries in palette order. */
    static const juce::Colour entries[numEntries];

    static const juce::Colour& text;             ///< entry 0
    static const juce::Colour& neutral;          ///< entry 6
    static const juce::Colour& background;       ///< entry 9
    static const juce::Colour& accent;           ///< entry 17
    static const juce::Colour& accentComplement; ///< entry 26: accent with its hue rotated by half a turn
    static const juce::Colour& highlight;        ///< entry 28
    static const juce::Colour& dimText;          ///< entry 29
};
