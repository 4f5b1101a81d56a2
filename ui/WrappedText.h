#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Text prepared for a multi-line, word-wrapping juce::TextEditor. The editor breaks at blanks;
    a run without one that is wider than a line it lays out again from the line's start for every
    line it fills, a cost that grows with the square of the run's length (a long word, a URL, CJK
    text). Here each such run gets a line break where the editor would break it, so the editor
    only ever lays out runs that fit, and the text ends after a number of lines.

    Any thread (it measures with the font; nothing is drawn).
*/
namespace WrappedText
{
/** text as a text editor with this font and word-wrap width shows it: a run of non-blank
    characters wider than wrapWidth gets a line break before each character that would reach
    past the line, and after maximumLines lines the rest gives way to an ellipsis (U+2026).
    Lines are counted as the editor wraps them (line breaks, words that no longer fit). A text
    with neither comes back unchanged. Time linear in the part of text that is kept. */
juce::String forTextEditor (const juce::String& text, const juce::Font& font, float wrapWidth, int maximumLines);
} // namespace WrappedText
