#pragma once

#include "ui/LookAndFeelCustom.h"

/** LookAndFeelCustom with bipolar rotary knobs: the value arc runs from the top centre toward
    the value. Everything else is LookAndFeelCustom's. Message thread. */
class LookAndFeelGRSlider : public LookAndFeelCustom
{
public:
    LookAndFeelGRSlider() = default;
    ~LookAndFeelGRSlider() override = default;

    /** drawRotaryKnob in the bipolar mode; the proportion and angles passed in are not used. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelGRSlider)
};
