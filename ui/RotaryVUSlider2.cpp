/*
 * Replaces the base class's arc geometry and keeps its path building, change tracking and paint
 * order. The arcs use the width alone, so the height does not affect them.
 */
#include "ui/RotaryVUSlider2.h"

namespace
{
/** Rounds half up for the non-negative sizes used here (+ 0.5, then truncation). */
int roundUpHalf (float x)
{
    return (int) (x + 0.5f);
}
} // namespace

RotaryVUSlider2::RotaryVUSlider2() = default;

RotaryVUSlider2::~RotaryVUSlider2() = default;

void RotaryVUSlider2::updateVUPath()
{
    const auto width = (float) getWidth();

    ArcGeometry first;
    first.square = { 0.0f, 0.0f, width, width };
    // Thickness 1 at scale 1.25 rounds to one step (0.94), at scale 1.5 to two (0.88).
    first.innerProportion = 1.0f - 0.06f * (float) roundUpHalf (arcThickness * scale);
    first.sweepDegrees = 280.0f;
    rebuildFirstArc (first);

    if (secondArcOn)
    {
        const auto k = (float) roundUpHalf (4.0f * scale);
        const float side = width - (float) roundUpHalf (8.0f * scale);

        ArcGeometry second;
        second.square = { k, k, juce::jmax (side, 0.0f), juce::jmax (side, 0.0f) };
        // Dividing by side keeps the ring 6.5 percent of the full width thick, however large the
        // inset.
        second.innerProportion = side > 0.0f ? 1.0f - 0.13f * width / side : 0.0f;
        second.sweepDegrees = 280.0f;

        secondArcPath.clear();
        addArc (secondArcPath, second, secondLevelLow, secondLevelHigh);
        repaint (0, 0, getWidth(), getWidth());
    }
}

void RotaryVUSlider2::paint (juce::Graphics& g)
{
    paintArcsAndKnob (g, false, getHeight());
}

// Left empty because drawOverChildren starts true and the base version would draw everything a
// second time.
void RotaryVUSlider2::paintOverChildren (juce::Graphics&)
{}

void RotaryVUSlider2::resized()
{
    RotaryVUSlider::resized();
    ruler.setBounds (0, 0, getWidth(), getHeight());
    updateVUPath();
}
