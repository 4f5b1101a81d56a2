/*
 * Draws text fields and labels for two light overlay skins, one with a grey field and one with a
 * white one. Each constructor lays its own colour table over the inherited colours, and the grey
 * skin's drawLabel() looks its colours up there. Both outline methods are empty, so the fill is
 * all these skins add to a text editor. The two drawLabel() methods share the line count but treat
 * colours and disabled labels differently.
 */
#include "skins/LfTextEditor.h"

#include "skins/SkinColourTables.h"

using namespace juce;

namespace
{
int fittedLines (int height, const Font& font)
{
    // Counts whole lines only, and at least one: a height of 40 with a font height of 15 gives 2,
    // and a height of 10 still gives 1.
    return jmax (1, (int) ((float) height / font.getHeight()));
}
} // namespace

//==============================================================================
LfTextEditor::LfTextEditor()
{
    SkinColours::apply (*this, SkinColours::lfTextEditorColours());
}

void LfTextEditor::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    g.setColour (Colour (0xffeeeeee));
    g.fillRect (0, 0, width, height);
}

void LfTextEditor::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{}

Font LfTextEditor::getLabelFont (Label&)
{
    return FontStore::getRegularFont (15.0f * scale);
}

void LfTextEditor::drawLabel (Graphics& g, Label& label)
{
    const int width = label.getWidth();
    const int height = label.getHeight();

    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // The text is left out during an edit, because the label's own editor shows it. If the label
    // is disabled then, the frame at the end takes the background colour still set in g.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (Label::outlineColourId));
    }
    else
    {
        const auto font = getLabelFont (label);
        auto colour = label.findColour (Label::textColourId);
        if (! label.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);

        g.setFont (font);
        g.setColour (colour);
        g.drawFittedText (label.getText(), 0, 0, width, height, label.getJustificationType(),
                          fittedLines (height, font), label.getMinimumHorizontalScale());

        // Without this the frame of a label at rest would take the text colour, dimmed when the
        // label is disabled.
        g.setColour (Colours::black);
    }

    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
LfBubbleTextEditor::LfBubbleTextEditor()
{
    SkinColours::apply (*this, SkinColours::lfBubbleTextEditorColours());
}

void LfBubbleTextEditor::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    g.setColour (Colours::white);
    g.fillRect (0, 0, width, height);
}

void LfBubbleTextEditor::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{}

Font LfBubbleTextEditor::getLabelFont (Label&)
{
    return FontStore::getRegularFont (15.0f * scale);
}

void LfBubbleTextEditor::drawLabel (Graphics& g, Label& label)
{
    const int width = label.getWidth();
    const int height = label.getHeight();

    // Only an enabled label under edit stops at its frame; a disabled one goes on and is drawn
    // with its text, as at rest.
    if (label.isBeingEdited() && label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
        return;
    }

    const auto font = FontStore::getRegularFont (15.0f * scale);
    g.setFont (font);
    // Stays set for the frame below; a disabled label is not dimmed here.
    g.setColour (Colours::black);
    g.drawFittedText (label.getText(), 0, 0, width, height, label.getJustificationType(), fittedLines (height, font),
                      label.getMinimumHorizontalScale());
    g.drawRect (0, 0, width, height, 1);
}
