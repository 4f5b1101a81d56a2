/*
 * Fits a square ring into the component, then fills it in layers: ticks over their shadow, heavier
 * marks over theirs, and last the optional track arc. resized() works out ringBounds and paint()
 * only reads it, yet both use scale, so a new scale needs a new layout before the next paint. Each
 * layer is one path filled once, so overlapping segments within it do not add up their alpha.
 */
#include "ui/RotaryRuler.h"

#include <cmath>

namespace
{
constexpr float radiansPerDegree = 0.017453292f;

/** The colour at a tenth of its alpha (alpha byte rounded to nearest, ties to even). */
juce::Colour faded (juce::Colour colour)
{
    // With the default colours, alpha 221 gives 22.1 and becomes 22, while 85 gives 8.5, a tie
    // that goes to the even 8.
    const auto alpha = std::nearbyint ((float) colour.getAlpha() * 0.1f);
    return colour.withAlpha ((juce::uint8) juce::jmin (255.0f, alpha));
}

/** The fill of ticks in colour: a left-to-right gradient for colour modes 0 and 1, else plain. */
juce::FillType tickFill (juce::Colour colour, int colourMode, juce::Rectangle<float> ring)
{
    if (colourMode != 0 && colourMode != 1)
        return juce::FillType (colour);

    const auto left = colourMode == 0 ? faded (colour) : colour;
    const auto right = colourMode == 0 ? colour : faded (colour);
    // Both end points share one y, so the fade depends on x alone and spans the whole ring, not
    // each tick.
    return juce::FillType (
        juce::ColourGradient (left, ring.getX(), ring.getY(), right, ring.getRight(), ring.getY(), false));
}
} // namespace

RotaryRuler::RotaryRuler()
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

void RotaryRuler::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    float side = juce::jmin (width, height);
    float x = height < width ? (width + 0.5f - height) * 0.5f : 0.0f;

    if (maxRingSize > 0.0f && side > maxRingSize)
    {
        // A 100 x 60 component has side 60 and x 20.25; a maxRingSize of 40 then moves x by a
        // whole 10 pixels to 30.25. The top edge stays at the inset.
        x += std::trunc ((side - maxRingSize) * 0.5f + 0.5f);
        side = maxRingSize;
    }

    const float inset = ringInset * scale;
    x += inset;
    side = juce::jmax (side - 2.0f * inset, 0.0f);
    ringBounds = { x, inset, side, side };
}

void RotaryRuler::paint (juce::Graphics& g)
{
    const auto ring = ringBounds;
    const float s = scale;
    if (! (ring.getWidth() > 0.0f && ring.getHeight() > 0.0f))
        return;

    const float unscaledWidth = s > 0.0f ? ring.getWidth() / s : ring.getWidth();
    // Smaller rings get wider angles to keep ticks visible. An unscaled width of 50 gives 0.8 *
    // 0.0644 radians, about 3 of the default 5.5 degrees between ticks.
    const float d = unscaledWidth < 60.0f ? 0.0644f : (unscaledWidth < 80.0f ? 0.0552f : 0.046f);

    // Ticks. A ring without intervals has only its first tick.
    juce::Path ticks;
    for (int i = 0; i <= juce::jmax (0, tickCount); ++i)
    {
        const float degrees = tickCount > 0 ? (float) i * sweep / (float) tickCount + startAngle : startAngle;
        const float a = degrees * radiansPerDegree;
        ticks.addPieSegment (ring, a - 0.4f * d, a + 0.4f * d, 0.904f);
    }

    const auto shadowOffset = juce::AffineTransform::translation (s, s);
    g.setFillType (tickFill (shadowColour, colourMode, ring));
    g.fillPath (ticks, shadowOffset);
    g.setFillType (tickFill (tickColour, colourMode, ring));
    g.fillPath (ticks);

    // End marks and the default mark, on a slightly larger ring.
    const auto markRing = ring.expanded (s * 0.5f);
    juce::Path marks;
    // The position is not clamped: 0.75 in the range 0..1 lands at 0.75 * 264 - 132 = 66 degrees,
    // and a default outside the range falls beyond an end mark.
    auto addMark = [&] (float degrees) {
        const float a = degrees * radiansPerDegree;
        marks.addPieSegment (markRing, a - 0.6f * d, a + 0.6f * d, 0.88f);
    };
    addMark (startAngle);
    addMark (startAngle + sweep);

    // An empty range gives the default mark no place.
    if (defaultValue > 0.0f && rangeHigh > rangeLow)
        addMark ((defaultValue - rangeLow) * sweep / (rangeHigh - rangeLow) + startAngle);

    g.setColour (shadowColour);
    g.fillPath (marks, shadowOffset);
    g.setColour (tickColour);
    g.fillPath (marks);

    if (trackArc)
    {
        juce::Path arc;
        arc.addPieSegment (ring.getX() + 7.0f * s, ring.getY() + 7.0f * s,
                           juce::jmax (ring.getWidth() - 14.0f * s, 0.0f),
                           juce::jmax (ring.getHeight() - 14.0f * s, 0.0f), (startAngle - 5.0f) * radiansPerDegree,
                           (startAngle + sweep + 5.0f) * radiansPerDegree, 0.79f);
        g.setColour (juce::Colour (0x44000000u));
        g.fillPath (arc);
    }
}
