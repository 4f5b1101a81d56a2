/*
 * Paints controls that consist of text alone by drawing each string twice with the same wrapping,
 * first white and 1 px lower, then in its own colour on top, which gives an embossed look. Both
 * classes send their labels through drawEmbossedLabel and differ there only in font height and in
 * how the text colour is chosen. Font heights are multiplied by scale on each paint, so a new
 * scale takes effect at the next repaint.
 */
#include "skins/LookAndFeelOverlayButton.h"

#include "skins/SkinColourTables.h"
#include "skins/SkinDrawing.h"

using namespace juce;

namespace
{
/** Background, then (unless editing) a white copy 1 px below the text and the text itself,
    each in a rectangle as large as the label from the border's left and top. */
void drawEmbossedLabel (Graphics& g, Label& label, const Font& font, Colour textColour)
{
    const int width = label.getWidth();
    const int height = label.getHeight();

    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // The label's editor shows the text during editing; painting it here as well would let a
    // second copy show behind it.
    if (label.isBeingEdited())
        return;

    const auto border = label.getBorderSize();
    const int left = border.getLeft();
    const int top = border.getTop();
    const auto text = label.getText();
    const auto justification = label.getJustificationType();

    // The minimum horizontal scale of 1.0 in both calls forbids squeezing, so text too long for
    // its one line is cut short instead.
    g.setFont (font);
    g.setColour (Colours::white);
    g.drawFittedText (text, left, top + 1, width, height, justification, 1, 1.0f);
    g.setColour (textColour);
    g.drawFittedText (text, left, top, width, height, justification, 1, 1.0f);
}
} // namespace

//==============================================================================
LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    SkinColours::apply (*this, SkinColours::overlayButtonColours());
}

Font LookAndFeelOverlayButton::getButtonFont()
{
    return FontStore::getBoldFont (14.0f * scale);
}

void LookAndFeelOverlayButton::drawButtonBackground (Graphics&, Button&, const Colour&, bool, bool)
{}

void LookAndFeelOverlayButton::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    g.setFont (getButtonFont());

    const int width = button.getWidth();
    const int height = button.getHeight();
    // The indent comes off both top and bottom: if it is 4 for a height of 30, the text gets 22 px
    // from y = 4, and the white copy the same 22 px from y = 5.
    const int yIndent = SkinDrawing::textIndent (height);
    const auto text = button.getButtonText();

    g.setColour (Colours::white);
    g.drawFittedText (text, 1, yIndent + 1, width - 2, height - 2 * yIndent, Justification::centred, 2);
    g.setColour (Colour (0xff111111));
    g.drawFittedText (text, 1, yIndent, width - 2, height - 2 * yIndent, Justification::centred, 2);

    if (SkinDrawing::showsKeyboardFocus (button))
        SkinDrawing::drawKeyboardFocusMark (g, button.getLocalBounds().toFloat(), scale);
}

void LookAndFeelOverlayButton::drawToggleButton (Graphics& g, ToggleButton& button, bool highlighted, bool)
{
    g.setFont (FontStore::getBoldFont (16.0f * scale));

    const int width = button.getWidth();
    const int height = button.getHeight();
    const auto text = button.getButtonText();

    g.setColour (Colours::white);
    g.drawFittedText (text, 0, 1, width, height, Justification::centredLeft, 10);

    // The || binds before the ?:, so either hovering or being on is enough for black.
    g.setColour (Colour (highlighted || button.getToggleState() ? 0xff000000 : 0xff999999));
    g.drawFittedText (text, 0, 0, width, height, Justification::centredLeft, 10);

    if (SkinDrawing::showsKeyboardFocus (button))
        SkinDrawing::drawKeyboardFocusMark (g, button.getLocalBounds().toFloat(), scale);
}

void LookAndFeelOverlayButton::drawLabel (Graphics& g, Label& label)
{
    auto colour = label.findColour (Label::textColourId);
    // Only the upper text fades when the label is disabled; the white copy under it stays opaque.
    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    drawEmbossedLabel (g, label, FontStore::getBoldFont (16.0f * scale), colour);
}

//==============================================================================
void LookAndFeelBigLabel::drawLabel (Graphics& g, Label& label)
{
    drawEmbossedLabel (g, label, FontStore::getBoldFont (24.0f * scale), Colour (0xff111111));
}
