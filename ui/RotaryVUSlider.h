#pragma once

#include "ui/BetterSlider.h"

/**
    A BetterSlider that can draw up to two level arcs (VU arcs) around its knob, each filled from a
    low to a high normalised level over a 264-degree travel (level 0 at -132 degrees).

    The owner writes the members directly; after changing a level range it calls updateVUPath(),
    which rebuilds the arcs and repaints only the segments whose ends moved. The knob is drawn by
    the look-and-feel, before the arcs or, with knobOnTop, after them; everything is drawn in
    paintOverChildren or, with drawOverChildren false, in paint. Not buffered to an image.
    Message thread.
*/
class RotaryVUSlider : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    /** Rebuilds the arc paths from the level ranges and repaints what changed. */
    virtual void updateVUPath();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool drawOverChildren = true;                        ///< draw in paintOverChildren (true) or in paint
    float arcThickness = 1.0f;                           ///< thickness factor of the level arcs
    float arcInset = 0.0f;                               ///< inset of the arc square, unscaled pixels
    bool secondArcOn = false;                            ///< draw the second level arc
    bool knobOnTop = false;                              ///< draw the knob after the arcs
    juce::Colour vuColour { 0xffff0000u };               ///< colour of the first arc
    juce::Colour secondArcColour { 0x00000000u };        ///< colour of the second arc
    float levelLow = 1.0f, levelHigh = 1.0f;             ///< normalised range the first arc covers
    float secondLevelLow = 1.0f, secondLevelHigh = 1.0f; ///< range of the second arc (empty at first)
    float drawnLevelLow = 0.0f, drawnLevelHigh = 0.0f;   ///< the first range as last built into arcPath
    juce::Path arcPath, secondArcPath;                   ///< the arcs as built by updateVUPath

protected:
    /** Where and how thick an arc is drawn, and how levels map to angles. */
    struct ArcGeometry
    {
        juce::Rectangle<float> square; ///< the ring's bounding square
        float innerProportion = 0.0f;  ///< inner radius / outer radius
        float sweepDegrees = 264.0f;   ///< degrees of the full level range
    };

    /** Angle in radians (clockwise from 12 o'clock) of a level on a travel of sweepDegrees. */
    static float levelToAngle (float level, float sweepDegrees);

    /** Adds a ring segment between two levels; nothing for an empty square. */
    static void addArc (juce::Path& path, const ArcGeometry& geometry, float fromLevel, float toLevel);

    /** The first arc's path rebuilt, and the parts between the old and new ends repainted. */
    void rebuildFirstArc (const ArcGeometry& geometry);

    /** The arcs and marker in the paint order of this class (the indicator when withIndicator);
        markerHeight is the height the marker wedge is fitted into. */
    void paintArcsAndKnob (juce::Graphics& g, bool withIndicator, int markerHeight);

private:
    ArcGeometry getFirstArcGeometry() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider)
};
