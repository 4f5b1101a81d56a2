/*
 * Draws buttons whose text is an icon glyph, in two independent ways. Toggle buttons get a toolbar
 * body, a glyph sized by its code point and a constant shadow; text buttons get only the glyph
 * here, sized from the button's height, with the shadow and opacity depending on the button's
 * state.
 */
#include "skins/LookAndFeelToolbarSymbol.h"

#include "skins/SkinDrawing.h"
#include "ui/IconTypeface.h"

using namespace juce;
using SkinDrawing::truncated;

float LookAndFeelToolbarSymbol::glyphHeightFor (const String& text, float scale)
{
    // Compares the whole text, so an empty text or one with further characters matches no glyph
    // and gets the default height.
    const auto is = [&text] (juce_wchar codePoint) { return text == String::charToString (codePoint); };

    if (is (0xf063) || is (0xf062) || is (0xf060) || is (0xf061) || is (0xf0d8))
        return 10.0f * scale;
    if (is (0xf27e))
        return 13.0f * scale;
    if (is (0xf004))
        return 10.0f * scale;

    return 12.4f * scale;
}

void LookAndFeelToolbarSymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    const int width = button.getWidth();
    const int height = button.getHeight();

    // Unlike the plain toolbar skin, a button that is on is not darkened.
    drawToolbarButtonShape (g, down, button.isEnabled(), button.findColour (TextButton::buttonColourId), (float) width,
                            (float) height);

    const auto text = button.getButtonText();
    g.setFont (makeIconFont (glyphHeightFor (text, scale)));

    const int yIndent = SkinDrawing::textIndent (height);

    // The shadow goes first, 1 px right and down, so that the glyph covers it.
    g.setColour (Colour (0x99000000));
    g.drawFittedText (text, 2, yIndent + 1, width - 2, height - 2 * yIndent, Justification::centred, 2);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, 1, yIndent, width - 2, height - 2 * yIndent, Justification::centred, 2);
}

void LookAndFeelToolbarSymbol::drawButtonText (Graphics& g, TextButton& button, bool highlighted, bool down)
{
    const float s = scale;
    const int width = button.getWidth();
    const int height = button.getHeight();
    const auto text = button.getButtonText();

    // At scale 1 a 30 px high button gives a 15 px glyph; from 36 px on it stays at 18.
    g.setFont (makeIconFont (jmin ((float) height * 0.5f, 18.0f * s)));

    const bool on = button.getToggleState();
    // A disabled button ignores the pointer and keeps its resting look.
    const bool hovered = highlighted && button.isEnabled();
    const int inset = truncated (1.5f, s);
    // Only a press moves the glyph down; being on changes the colour alone.
    const int dy = down ? inset : 0;
    const int textWidth = width - truncated (2.5f, s);
    const int textHeight = height - truncated (0.5f, s);

    if (! on && ! down && ! hovered)
    {
        g.setColour (Colour (0x26000000));
        g.drawFittedText (text, inset + 1, inset + 1, textWidth, textHeight, Justification::centred, 2);
    }

    // withAlpha replaces the alpha of the looked-up colour, so only its RGB counts: opaque when on
    // or down, about 90% when hovered, 35% at rest.
    Colour colour;
    if (on || down)
        colour = button.findColour (TextButton::textColourOnId).withAlpha ((uint8) 0xff);
    else
        colour = button.findColour (TextButton::textColourOffId).withAlpha ((uint8) (hovered ? 0xe6 : 0x59));

    g.setColour (colour);
    g.drawFittedText (text, inset, inset + dy, textWidth, textHeight, Justification::centred, 2);
}
