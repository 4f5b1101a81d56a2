/*
 * Turns level ranges into ring-segment paths ahead of time, so that painting only has to fill
 * them. updateVUPath() chooses the geometry, and rebuildFirstArc() compares the levels with
 * drawnLevelLow and drawnLevelHigh to find what to repaint. Both paint callbacks share
 * paintArcsAndKnob(), and drawOverChildren lets just one of them draw. The paths keep the size,
 * inset and thickness they were built with, so a change to any of these needs updateVUPath() and a
 * full repaint.
 */
#include "ui/RotaryVUSlider.h"

#include "ui/RotaryArc.h"

RotaryVUSlider::RotaryVUSlider()
{
    // Level arcs repaint small regions often; an image cache would be redrawn as a whole.
    setBufferedToImage (false);
}

RotaryVUSlider::~RotaryVUSlider() = default;

float RotaryVUSlider::levelToAngle (float level, float sweepDegrees)
{
    return (level * sweepDegrees - sweepDegrees * 0.5f) * 0.017453292f;
}

void RotaryVUSlider::addArc (juce::Path& path, const ArcGeometry& geometry, float fromLevel, float toLevel)
{
    if (! (geometry.square.getWidth() > 0.0f && geometry.square.getHeight() > 0.0f))
        return;

    path.addPieSegment (geometry.square, levelToAngle (fromLevel, geometry.sweepDegrees),
                        levelToAngle (toLevel, geometry.sweepDegrees), geometry.innerProportion);
}

RotaryVUSlider::ArcGeometry RotaryVUSlider::getFirstArcGeometry() const
{
    const float width = (float) getWidth();
    const float knobHeight = (float) (getHeight() - getTextBoxHeight());
    const float inset = arcInset * scale;

    ArcGeometry geometry;
    const float x = knobHeight < width ? (width + 0.5f - knobHeight) * 0.5f + inset : inset;
    const float side = juce::jmax (juce::jmin (knobHeight, width) - 2.0f * inset, 0.0f);
    geometry.square = { x, inset, side, side };
    // The thickness is a share of the radius: a factor of 1 leaves an inner radius of 0.88, a
    // factor of 2 leaves 0.76.
    geometry.innerProportion = 1.0f - 0.12f * arcThickness;
    geometry.sweepDegrees = 264.0f;
    return geometry;
}

void RotaryVUSlider::rebuildFirstArc (const ArcGeometry& geometry)
{
    arcPath.clear();
    addArc (arcPath, geometry, levelLow, levelHigh);

    // Only the segment between an end's old and new angle changes on screen.
    auto repaintMovedEnd = [&] (float level, float& drawnLevel) {
        if (levelToAngle (level, geometry.sweepDegrees) == levelToAngle (drawnLevel, geometry.sweepDegrees))
            return;

        // A level going from 0.5 to 0.6 covers 0 to 26.4 degrees, so only the bounding box of that
        // slice is invalidated.
        juce::Path moved;
        addArc (moved, geometry, drawnLevel, level);
        if (! moved.isEmpty())
            repaint (moved.getBounds().getSmallestIntegerContainer());
        // Stored even when the slice is empty for lack of space, since resized() repaints
        // everything once there is room.
        drawnLevel = level;
    };

    repaintMovedEnd (levelLow, drawnLevelLow);
    repaintMovedEnd (levelHigh, drawnLevelHigh);
}

void RotaryVUSlider::updateVUPath()
{
    const auto geometry = getFirstArcGeometry();
    rebuildFirstArc (geometry);

    if (secondArcOn)
    {
        secondArcPath.clear();
        addArc (secondArcPath, geometry, secondLevelLow, secondLevelHigh);
        if (! secondArcPath.isEmpty())
            repaint (secondArcPath.getBounds().getSmallestIntegerContainer());
    }
}

void RotaryVUSlider::paintArcsAndKnob (juce::Graphics& g, bool withIndicator, int markerHeight)
{
    // The qualified call skips virtual dispatch; a plain paint (g) would come back here without
    // end in RotaryVUSlider2.
    if (! knobOnTop)
        juce::Slider::paint (g);

    if (withIndicator)
        drawIndicator (g);

    if (levelLow != levelHigh)
    {
        g.setColour (vuColour);
        g.fillPath (arcPath);
    }

    if (secondArcOn && secondLevelLow != secondLevelHigh)
    {
        g.setColour (secondArcColour);
        g.fillPath (secondArcPath);
    }

    // The arc colours may be translucent, and images are drawn with the current fill's opacity, so
    // it is reset for what follows.
    g.setOpacity (1.0f);

    if (markerOn)
        drawRotaryArc (g, getWidth(), markerHeight, markerPosition, scale);

    if (knobOnTop)
        juce::Slider::paint (g);
}

void RotaryVUSlider::paint (juce::Graphics& g)
{
    if (! drawOverChildren)
        paintArcsAndKnob (g, true, getHeight() - getTextBoxHeight());
}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    if (drawOverChildren)
        paintArcsAndKnob (g, true, getHeight() - getTextBoxHeight());
}

void RotaryVUSlider::resized()
{
    BetterSlider::resized();
    // This call is virtual, so a subclass supplies its own geometry. Unchanged levels invalidate
    // nothing of the first arc, hence the full repaint after it.
    updateVUPath();
    repaint();
}
