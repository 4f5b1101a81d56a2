#pragma once

#include "skins/LookAndFeelOverlay.h"

/** The overlay skin of buttons whose text is one icon-font code point (settings window, info
    banner): the glyph in the icon font, embossed on text buttons, plain on toggle buttons.
    Message thread only. */
class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
public:
    /** The overlay colours; no table of its own. */
    LookAndFeelOverlaySymbol() = default;
    ~LookAndFeelOverlaySymbol() override = default;

    /** Icon font 11 x scale over a white copy 1 px below; pressing moves both down 1 px. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** No body: the glyph alone, 10 x scale for the arrows and the caret-up, else 11 x scale. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlaySymbol)
};
