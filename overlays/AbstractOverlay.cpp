/*
 * Gives panels a base with empty event handlers, so that a subclass overrides just the ones it
 * needs, together with a scale change and two text helpers. A new scale reaches a subclass through
 * resized and paint, which setScale triggers. Both helpers draw the text twice, the light copy
 * first.
 */
#include "overlays/AbstractOverlay.h"

AbstractOverlay::AbstractOverlay()
{
    setName ({});
    setBufferedToImage (true);
}

AbstractOverlay::~AbstractOverlay() = default;

void AbstractOverlay::mouseDown (const juce::MouseEvent&)
{}
void AbstractOverlay::paint (juce::Graphics&)
{}
void AbstractOverlay::resized()
{}
void AbstractOverlay::buttonClicked (juce::Button*)
{}

void AbstractOverlay::setScale (float s)
{
    if (s == scale)
        return;

    // Stored before resized, because a subclass's layout may read scale.
    scale = s;
    resized();
    repaint();
}

void AbstractOverlay::drawShadowedText (juce::Graphics& g, const juce::String& text, int x, int y, int width,
                                        int height, float fontHeight, bool bold, juce::Justification justification,
                                        bool useColour, juce::Colour colour)
{
    g.setFont (bold ? FontStore::getBoldFont (fontHeight) : FontStore::getRegularFont (fontHeight));

    g.setColour (juce::Colour (0x7fffffffu));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) (y + 1), (float) width, (float) height), justification,
                true);

    g.setColour (useColour ? colour : juce::Colour (0x55000000u));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), justification,
                true);
}

void AbstractOverlay::drawCaption (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                                   int maximumLineWidth, juce::Colour colour)
{
    // The size follows scale (14 at 1.0, 21 at 1.5), whereas drawShadowedText takes its fontHeight
    // as already scaled.
    g.setFont (FontStore::getRegularFont (14.0f * scale));

    g.setColour (juce::Colour (0x99ffffffu));
    g.drawMultiLineText (text, x, baselineY + 1, maximumLineWidth, juce::Justification::left, 0.0f);

    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maximumLineWidth, juce::Justification::left, 0.0f);
}
