#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tooltip text and box that the skins share; each skin passes its own font, justification and
    width limit. Message thread only.
*/
namespace TooltipDrawing
{
/** The text in one font and colour, wrapped by word into balanced lines at most maxWidth wide. */
juce::TextLayout layOut (const juce::String& text, const juce::Font& font, juce::Colour colour,
                         juce::Justification justification, float maxWidth);

/** The look-and-feel's TooltipWindow::backgroundColourId over the whole tip, then the layout over
    it; no outline. */
void draw (juce::Graphics& g, juce::LookAndFeel& lf, const juce::TextLayout& layout, int width, int height);
} // namespace TooltipDrawing
