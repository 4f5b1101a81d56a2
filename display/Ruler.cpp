/*
 * Supplies what the rulers share: an exact check for an unchanged range, the marker's fill colour,
 * and the drawing of texts and markers. A marker arrives already laid out; its shapes are filled
 * first and its label then goes through the common text function, so the text lies on top.
 */
#include "display/Ruler.h"

#include "ui/FontStore.h"
#include "ui/ThemeColours.h"

Ruler::Ruler()
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

bool Ruler::hasRange (float newFMin, float newFMax, float newDBMin, float newDBMax) const noexcept
{
    return fMin == newFMin && fMax == newFMax && dBMin == newDBMin && dBMax == newDBMax;
}

juce::Colour Ruler::getMarkerFillColour()
{
    return ThemeColours::accent.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f);
}

void drawRulerText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, float fontHeight,
                    juce::Justification justification, juce::Colour colour)
{
    g.setFont (FontStore::getSemiBoldFont (fontHeight));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<int> (x, y, width, height).toFloat(), justification, true);
}

void Ruler::paintMarker (juce::Graphics& g, const Marker& marker, float fontHeight,
                         juce::Justification justification) const
{
    g.setColour (getMarkerFillColour());
    // Only the corner radius is scaled here; the box, triangle, label area and font height are
    // used as passed.
    g.fillRoundedRectangle (marker.box, 2.0f * scale);
    g.fillPath (marker.triangle);
    const auto& area = marker.label.area;
    drawRulerText (g, marker.label.text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), fontHeight,
                   justification, marker.textColour);
}
