#include "ui/RotaryArc.h"

#include <cmath>

void drawRotaryArc (juce::Graphics& g, int width, int height, float position, float shadowOffset)
{
    const int side = juce::jmin (width, height);
    if (side <= 0)
        return;

    const float x0 = width > height ? std::trunc (((float) width + 0.5f - (float) height) * 0.5f) : 0.0f;
    const float radius = (float) side * 0.5f;
    const float angle = (position * 264.0f - 132.0f) * 0.017453292f;

    // A radial tick of half-width 0.048 rad is 0.0288 r wide at its inner end; below 1.2 pixels
    // the wedge widens so that it never becomes thinner than about a pixel.
    const float tickWidth = 0.0288f * radius;
    const float halfWidth = tickWidth >= 1.2f ? 0.048f : 0.048f * 1.2f / tickWidth;

    juce::Path wedge;
    wedge.addPieSegment (x0, 0.0f, (float) side, (float) side, angle - halfWidth, angle + halfWidth, 0.866f);

    g.setColour (juce::Colour (0x25000000u));
    g.fillPath (wedge, juce::AffineTransform::translation (shadowOffset, shadowOffset));
    g.setColour (juce::Colours::white);
    g.fillPath (wedge);
}
