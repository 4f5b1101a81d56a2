/*
 * Draws icon-font glyphs as captions, taking their colour from the button's on or off text colour.
 * Text buttons add a white copy under the glyph and move when pressed; toggle buttons draw the
 * glyph once and ignore presses.
 */
#include "skins/LookAndFeelOverlaySymbol.h"

#include "skins/SkinDrawing.h"
#include "ui/IconTypeface.h"

using namespace juce;

namespace
{
Colour onOffColour (Button& button)
{
    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    return button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f);
}

/** Arrows and the caret-up are drawn a little smaller than the other glyphs. */
bool isSmallGlyph (const String& text)
{
    // The whole text must equal one of these characters; a glyph followed by anything else gets
    // the larger size.
    for (juce_wchar codePoint : { 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d8 })
        if (text == String::charToString (codePoint))
            return true;

    return false;
}
} // namespace

void LookAndFeelOverlaySymbol::drawButtonText (Graphics& g, TextButton& button, bool, bool down)
{
    g.setFont (makeIconFont (11.0f * scale));

    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = SkinDrawing::textIndent (height);
    const int d = down ? 1 : 0;
    const auto text = button.getButtonText();

    g.setColour (Colours::white);
    g.drawFittedText (text, 1, yIndent + d, width - 2, height - 2 * yIndent, Justification::centred, 2);

    g.setColour (onOffColour (button));
    // The glyph sits 1 px above the indent and the white copy on it: with an indent of 4 they are
    // at 3 and 4, and at 4 and 5 while pressed.
    g.drawFittedText (text, 1, yIndent + d - 1, width - 2, height - 2 * yIndent, Justification::centred, 2);
}

void LookAndFeelOverlaySymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    g.setFont (makeIconFont ((isSmallGlyph (text) ? 10.0f : 11.0f) * scale));

    const int height = button.getHeight();
    const int yIndent = SkinDrawing::textIndent (height);

    g.setColour (onOffColour (button));
    g.drawFittedText (text, 1, yIndent, button.getWidth() - 2, height - 2 * yIndent, Justification::centred, 2);
}
