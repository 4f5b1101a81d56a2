/*
 * Paints a two-letter toggle button: both skins forward to one helper, which paints the body
 * first, then each letter's dark copy, then the letter itself. The skins differ only in the flag
 * they pass, and both ignore the hover argument.
 */
#include "skins/LookAndFeelToolbarAB.h"

#include "skins/SkinDrawing.h"

using namespace juce;

namespace
{
/** The body, then each letter over its dark copy 1 px lower; only which letter is bright
    differs between the two skins (and, as drawn, where the dark copy of "A" lies). */
void drawStateLetters (LookAndFeelToolbar& lf, Graphics& g, ToggleButton& button, bool down, bool brightA)
{
    const float s = lf.scale;
    const int width = button.getWidth();
    const int height = button.getHeight();
    const bool enabled = button.isEnabled();

    lf.drawToolbarButtonShape (g, down, enabled, button.findColour (TextButton::buttonColourId), (float) width,
                               (float) height);

    g.setFont (g.getCurrentFont().withHeight (14.0f * s));

    const int yIndent = SkinDrawing::textIndent (height);
    // Half the distance between the letters: the boxes of "A" and "B" start at 1 - o and 1 + o
    // with equal widths, so their centres lie 2 * o apart.
    const int o = SkinDrawing::truncated (5.5f, s);
    const int textWidth = width - 2;
    const int textHeight = height - 2 * yIndent;

    // Disabling halves both strengths, so the letters stay distinguishable: bright falls from 1.0
    // to 0.5, dim from about 0.5 to 0.25.
    const auto bright = Colours::white.withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    const auto dim = Colours::white.withAlpha ((uint8) (enabled ? 0x7f : 0x40));
    const Colour shadow (0x55000000);

    const auto draw = [&] (const char* letter, Colour colour, int x, int y) {
        g.setColour (colour);
        g.drawFittedText (letter, x, y, textWidth, textHeight, Justification::centred, 2);
    };

    // The copy of "A" sits 1 px to the right only when "A" is bright.
    draw ("A", shadow, (brightA ? 2 : 1) - o, yIndent + 1);
    draw ("A", brightA ? bright : dim, 1 - o, yIndent);
    draw ("B", shadow, o + 2, yIndent + 1);
    draw ("B", brightA ? dim : bright, o + 1, yIndent);
}
} // namespace

void LookAndFeelToolbarAB::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    drawStateLetters (*this, g, button, down, true);
}

void LookAndFeelToolbarBA::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    drawStateLetters (*this, g, button, down, false);
}
