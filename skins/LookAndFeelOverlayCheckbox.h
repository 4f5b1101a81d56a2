#pragma once

#include "skins/LookAndFeelOverlay.h"

/** The overlay skin of the settings window's check boxes: the overlay button shape as the box,
    3 px lower than asked, and the icon font's check mark (U+F00C) over it when ticked.
    Message thread only. */
class LookAndFeelOverlayCheckbox : public LookAndFeelOverlay
{
public:
    /** The overlay colours, then the check-box table (79 pairs) over them. */
    LookAndFeelOverlayCheckbox();
    ~LookAndFeelOverlayCheckbox() override = default;

    /** The box follows the component's enabled state; the isEnabled argument is not used. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlayCheckbox)
};
