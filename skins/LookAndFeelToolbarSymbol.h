#pragma once

#include "skins/LookAndFeelToolbar.h"

/** The toolbar skin of the top bar's icon buttons, whose text is one icon-font code point:
    the glyph in the shared icon typeface over a dark shadow. Everything else is the toolbar
    skin's. Message thread only. */
class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
public:
    /** The toolbar colours; no table of its own. */
    LookAndFeelToolbarSymbol() = default;
    ~LookAndFeelToolbarSymbol() override = default;

    /** The glyph of a text button: min(h x 0.5, 18 x scale) high, dim at rest, brighter while
        hovered, fully lit and 1.5 x scale lower while pressed or on. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** The top-bar icon toggle: a body darkened only while pressed, then the glyph at its height. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The icon font height of a top-bar glyph at the given scale: 10 x scale for the arrows,
        the caret-up and the heart, 13 x scale for U+F27E, else 12.4 x scale. */
    static float glyphHeightFor (const juce::String& buttonText, float scale);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarSymbol)
};
