/*
 * Draws two small components from their current size and, for the switch, its toggle state. Each
 * paint works out the positions afresh, so both resized() methods have nothing to do. The mouse
 * path is built once, in the constructor, and only scaled when painting.
 */
#include "overlays/SettingsControls.h"

#include "overlays/SettingsArtwork.h"
#include "skins/IconGlyph.h"

MouseToggleButton::MouseToggleButton() : mousePath (SettingsArtwork::createMouseDrawing())
{
    setRepaintsOnMouseActivity (true);
}

MouseToggleButton::~MouseToggleButton() = default;

void MouseToggleButton::resized()
{}

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setFont (FontStore::getRegularFont ((float) (h / 4)));

    const bool on = getToggleState();
    const juce::String left (on ? "Continuous" : "Stepped");
    const juce::String right (on ? "Stepped" : "Continuous");

    // A right-justified line ends at its x, so the captions grow outwards from the mouse. At 200 x
    // 60 pixels the left one ends at 60, the right one starts at 140, and the baseline is 20.
    const int leftEnd = (int) (0.3 * w);
    const int rightStart = (int) (0.7 * w);
    const auto drawCaptions = [&] (int baseline) {
        g.drawSingleLineText (left, leftEnd, baseline, juce::Justification::right);
        g.drawSingleLineText (right, rightStart, baseline, juce::Justification::left);
    };

    // A white copy one pixel higher shows as a highlight above the black captions.
    g.setColour (juce::Colour (0xffffffffu));
    drawCaptions (h / 3 - 1);
    g.setColour (juce::Colour (0xff000000u));
    drawCaptions (h / 3);

    g.setColour (juce::Colour (0xff202020u));
    // The proportions are kept, so the height usually decides: in 120 x 60 pixels the mouse
    // becomes about 32 x 60.
    const juce::Rectangle<float> area ((float) (int) (0.2 * w), 0.0f, (float) (int) (0.6 * w), (float) h);
    g.fillPath (mousePath, mousePath.getTransformToScaleToFit (area, true, juce::Justification::centred));
}

//==============================================================================
MenuMarker::~MenuMarker() = default;

void MenuMarker::paint (juce::Graphics& g)
{
    // The badge is round only while the component is square.
    const auto area = getLocalBounds().toFloat();
    g.setColour (juce::Colour (badgeColour));
    g.fillEllipse (area);

    g.setColour (juce::Colour (0xffffffffu));
    drawIconGlyph (g, glyph, (float) getHeight(), area);
}

void MenuMarker::resized()
{}
