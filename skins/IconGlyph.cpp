/*
 * Draws an icon as a string of one character, which leaves the centring to the text layout.
 */
#include "skins/IconGlyph.h"

void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight, juce::Rectangle<float> area)
{
    // makeIconFont holds the height to 0.1 .. 10000.
    g.setFont (makeIconFont (fontHeight));
    g.drawText (juce::String::charToString (codePoint), area, juce::Justification::centred, false);
}
