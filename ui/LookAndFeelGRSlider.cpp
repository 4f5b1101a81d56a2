/*
 * Hands the knob area to drawRotaryKnob, which works out the angles from the slider's own value.
 */
#include "ui/LookAndFeelGRSlider.h"

#include "ui/RotaryKnob.h"

void LookAndFeelGRSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                            juce::Slider& slider)
{
    drawRotaryKnob (*this, g, x, y, width, height, slider, KnobArcMode::bipolar);
}
