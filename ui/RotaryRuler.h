#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A tick ring laid over a rotary knob: tickCount + 1 radial ticks over a sweep, marks at both
    ends and at a default position, optionally a dark track arc.

    The ring is drawn in ringBounds, the square that resized() fits into the component. Angles are
    degrees clockwise from 12 o'clock. The ruler is buffered to an image and ignores the mouse.
    Its owner writes the members directly and repaints (or, after changing scale, ringInset or
    maxRingSize, lays it out again with resized()). Message thread.
*/
class RotaryRuler : public juce::Component
{
public:
    RotaryRuler();
    ~RotaryRuler() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float startAngle = -132.0f; ///< angle of the first tick, degrees
    float sweep = 264.0f;       ///< degrees from the first to the last tick
    float ringInset = 0.0f;     ///< inset of the ring square on every side, unscaled pixels
    float defaultValue = -1.0f; ///< normalised position of the default mark; drawn only when above 0
    float rangeLow = 0.0f;      ///< normalised range that the default mark is placed in
    float rangeHigh = 1.0f;
    bool trackArc = false; ///< draw a dark track arc
    int tickCount = 48;    ///< number of intervals (tickCount + 1 ticks)
    float scale = 1.0f;    ///< UI scale
    juce::Colour tickColour { 0xddffffffu };
    juce::Colour shadowColour { 0x55000000u };
    int colourMode = 0;                ///< 0: ticks fade in from left to right; 1: they fade out; else uniform
    float maxRingSize = 0.0f;          ///< largest ring side in pixels; 0 means no limit
    juce::Rectangle<float> ringBounds; ///< square the ring is drawn in, set by resized()

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryRuler)
};
