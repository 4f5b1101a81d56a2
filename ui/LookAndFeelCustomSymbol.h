#pragma once

#include "ui/LookAndFeelCustom.h"

/** LookAndFeelCustom drawing button captions, toggle buttons and labels with the icon typeface,
    so a caption made of icon-font characters shows as symbols. Message thread only. */
class LookAndFeelCustomSymbol : public LookAndFeelCustom
{
public:
    LookAndFeelCustomSymbol() = default;
    ~LookAndFeelCustomSymbol() override = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The icon typeface at the framework's default height 14, whatever the label. */
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelCustomSymbol)
};
