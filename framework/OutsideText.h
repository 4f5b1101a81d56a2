#pragma once

#include <juce_core/juce_core.h>

/**
    Outside text (names from files, packages, the host or pasted text, paths) cut to a length fit
    for the place that shows it. The framework's text layout slows down with the length of a run
    of characters it has to break, and a label, menu item or message box grows with its text, so
    the editor shows no more of an outside text than these bounds.

    Any thread; no shared state.
*/
namespace OutsideText
{
/** A name the editor shows (a preset's, an instance's): twice what the name dialogs let a user
    type. */
constexpr int maximumNameLength = 64;

/** A path quoted in a banner or a message box: far more than a path usually takes. */
constexpr int maximumPathLength = 256;

/** The ellipsis that ends a text cut short. */
constexpr juce::juce_wchar ellipsis = 0x2026;

/** text when it holds at most maximumLength characters; else its first maximumLength - 1
    characters and an ellipsis. Reads at most maximumLength + 1 characters of text. */
juce::String bounded (const juce::String& text, int maximumLength);

/** bounded, on one line: each control character (line breaks, tabs, the Unicode line and
    paragraph separators) becomes a space. */
juce::String oneLine (const juce::String& text, int maximumLength);

/** A name as the editor shows it: oneLine within maximumNameLength. */
inline juce::String shownName (const juce::String& name)
{
    return oneLine (name, maximumNameLength);
}
} // namespace OutsideText
