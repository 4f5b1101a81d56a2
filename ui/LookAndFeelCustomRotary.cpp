// The rotary knob of LookAndFeelCustom, kept beside the knob drawing it delegates to.

#include "ui/LookAndFeelCustom.h"
#include "ui/RotaryKnob.h"

void LookAndFeelCustom::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                          juce::Slider& slider)
{
    drawRotaryKnob (*this, g, x, y, width, height, slider, KnobArcMode::fromStart);
}
