/*
 * Builds a tooltip's wrapped text as a layout, which the caller keeps and hands back to be painted
 * over a plain filled box.
 */
#include "skins/TooltipDrawing.h"

using namespace juce;

namespace TooltipDrawing
{
TextLayout layOut (const String& text, const Font& font, Colour colour, Justification justification, float maxWidth)
{
    AttributedString s;
    s.setJustification (justification);
    s.setWordWrap (AttributedString::byWord);
    s.append (text, font, colour);

    TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

void draw (Graphics& g, LookAndFeel& lf, const TextLayout& layout, int width, int height)
{
    g.setColour (lf.findColour (TooltipWindow::backgroundColourId));
    // The box is filled first, as it would otherwise cover the text.
    g.fillRect (0, 0, width, height);

    layout.draw (g, Rectangle<int> (0, 0, width, height).toFloat());
}
} // namespace TooltipDrawing
