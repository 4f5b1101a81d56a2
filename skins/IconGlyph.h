#pragma once

#include "ui/IconTypeface.h"

#include <juce_graphics/juce_graphics.h>

/** Draws one glyph of the shared icon typeface (getIconTypeface), centred in the area, in the
    colour currently set in g (the caller sets it first); no ellipsis.

    The font height is held to 0.1 .. 10000. The icon font stays selected in g after the call,
    also when the area is empty and nothing is drawn. Any code point, also above U+FFFF.
    Message thread (or any thread drawing into its own image).
*/
void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight, juce::Rectangle<float> area);
