#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a marker wedge on the rim of the knob square of a width x height area: the ring
    between 0.866 and 1 of the radius, centred on position (0..1 of a 264-degree travel from
    -132 degrees), at least about a pixel wide. It is filled first in a faint shadow offset by
    shadowOffset pixels, then in white. The square is the largest one at the top, centred
    horizontally when the area is wider than high. An empty area draws nothing. */
void drawRotaryArc (juce::Graphics& g, int width, int height, float position, float shadowOffset);
