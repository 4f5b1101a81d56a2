#include "skins/LookAndFeelOverlayCheckbox.h"

#include "skins/IconGlyph.h"
#include "skins/SkinColourTables.h"

using namespace juce;

LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox()
{
    SkinColours::apply (*this, SkinColours::overlayCheckboxColours());
}

void LookAndFeelOverlayCheckbox::drawTickBox (Graphics& g, Component& component, float x, float y, float w, float h,
                                              bool ticked, bool, bool highlighted, bool down)
{
    const Rectangle<float> box (x, y + 3.0f, w, h);
    drawButtonShape (g, highlighted, down, component.isEnabled(), box.getX(), box.getY(), box.getWidth(),
                     box.getHeight());

    if (! ticked)
        return;

    // The glyph is centred in the grown box: the black mark 1 px right of and below the centre
    // of the box asked for, its faint copy 1 px further.
    const auto area = box.expanded (10.0f * scale);
    const float glyphHeight = 13.0f * scale;

    g.setColour (Colour (0x22000000));
    drawIconGlyph (g, 0xf00c, glyphHeight, area.translated (2.0f, -1.0f));
    g.setColour (Colours::black);
    drawIconGlyph (g, 0xf00c, glyphHeight, area.translated (1.0f, -2.0f));
}
