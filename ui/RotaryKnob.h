#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class ScalableLookAndFeel;
}

/** Where the value arc of a rotary knob starts (the mode of drawRotaryKnob).
    Values other than the three named ones draw no value arc. */
enum class KnobArcMode : int
{
    fromStart = 0, ///< from the start of the travel (-140 degrees) up to the gap before the value
    toEnd = 1,     ///< from the end of the travel (+140 degrees) back to the gap after the value
    bipolar = 2    ///< from the top centre toward the value, ending at the gap on the centre side
};

/** Draws the product's rotary knob: glossy body, 280-degree track, value arc, pointer, glows,
    gloss ring and the slider's name as a caption.

    The knob position is the slider's value read directly (bound sliders work in the normalised
    range 0..1), not the proportion the framework passes to drawRotarySlider. Sizes scale with
    the look-and-feel's scale. Colours are the slider's own where it has one for the id, else the
    look-and-feel's: trackColourId (track), rotarySliderOutlineColourId (value arc and its glow),
    rotarySliderFillColourId (pointer and its glow), thumbColourId (caption).

    A rectangle that leaves no knob area (width or height not above twice the margin) draws
    nothing; values outside 0..1 are drawn at the nearer end. Message thread. */
void drawRotaryKnob (juce::ScalableLookAndFeel& lookAndFeel, juce::Graphics& g, int x, int y, int width, int height,
                     juce::Slider& slider, KnobArcMode mode);

/** Draws one gloss ring: a full ring thickness pixels wide (on the horizontal axis) inside the
    ellipse (x, y, w, h), filled with a vertical white gradient from alpha 0x28 at the top of the
    drawing area (not of the ellipse) to alpha 0x05 at reach x w. Draws nothing for w or h <= 0. */
void drawGlossyEllipse (juce::Graphics& g, float x, float y, float w, float h, float thickness, float reach);
