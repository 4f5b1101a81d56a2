#pragma once

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

/** Embossed dark text without a body: the overlays' bold buttons, toggle buttons and labels
    (the settings window's bold labels). Everything else is the framework's V4 look with the
    overlay-button colour table. Message thread only. */
class LookAndFeelOverlayButton : public juce::ScalableLookAndFeel
{
public:
    /** The V4 defaults overwritten by the overlay-button colour table; scale 1.0. */
    LookAndFeelOverlayButton();
    ~LookAndFeelOverlayButton() override = default;

    /** Draws nothing: the buttons have no body. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** 0xff111111 over a white copy 1 px below; colours, hover, press and toggle state play no part.
        The keyboard focus mark round the button while it has the focus. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** No tick box: Bold 16 x scale, grey (0xff999999) turning black while hovered or on; the
        keyboard focus mark round it while it has the focus. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    /** Bold 16 x scale on one line, never squeezed, over a white copy 1 px below; nothing but the
        background while being edited. */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The font of drawButtonText: Bold 14 x scale. */
    virtual juce::Font getButtonFont();

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlayButton)
};

/** Large embossed headings (the settings window's product name): Bold 24 x scale in 0xff111111
    over a white copy 1 px below, one line, never squeezed. No colour table of its own.
    Message thread only. */
class LookAndFeelBigLabel : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelBigLabel() = default;
    ~LookAndFeelBigLabel() override = default;

    /** The label's text colour and enabled state are not used. */
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelBigLabel)
};
