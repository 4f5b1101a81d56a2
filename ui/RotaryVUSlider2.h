#pragma once

#include "ui/RotaryVUSlider.h"

/**
    A RotaryVUSlider with the arc geometry of the product's knob style: a 280-degree travel (level
    0 at -140 degrees) on the square of the full width, the first arc's thickness in whole scaled
    steps, the second arc on a square inset by 4 scaled pixels. It paints in paint() only (without
    the indicator); the ruler covers the whole slider. Message thread.
*/
class RotaryVUSlider2 : public RotaryVUSlider
{
public:
    RotaryVUSlider2();
    ~RotaryVUSlider2() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void updateVUPath() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider2)
};
