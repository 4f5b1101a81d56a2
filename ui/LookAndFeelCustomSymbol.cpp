/*
 * Draws captions, toggle buttons and labels in the icon font, each method taking its font height
 * from the component's current height. The draw methods keep no state of their own: colours come
 * from the component through findColour on each call, and hover, press and disabled looks are
 * derived from them. Button captions and labels also follow `scale`; the toggle drawing uses the
 * component's size and fixed pixel offsets.
 */
#include "ui/LookAndFeelCustomSymbol.h"

#include "ui/IconTypeface.h"

using namespace juce;

void LookAndFeelCustomSymbol::drawButtonText (Graphics& g, TextButton& button, bool highlighted, bool down)
{
    const int bw = button.getWidth();
    const int bh = button.getHeight();
    const int yOffset = down ? scaled (1.5f) : 0;
    const bool on = button.getToggleState();
    const auto text = button.getButtonText();

    // The height cap takes over once the button is taller than 40.8 x scale: at scale 1, 24 pixels
    // give 10, while 48 give 17, not 20.
    g.setFont (makeIconFont (jmin ((float) bh / 2.4f, 17.0f * scale)));

    const int x = scaled (2.5f);
    const int y = yOffset + scaled (1.5f);
    const int w = bw - scaled (4.5f);
    const int h = bh - scaled (4.5f);

    // The shadow belongs to the resting look; a disabled button keeps it under the mouse.
    if (! on && ! down && ! (highlighted && button.isEnabled()))
    {
        g.setColour (Colours::black.withAlpha ((uint8) 0x26));
        g.drawFittedText (text, x + 1, y + 1, w, h, Justification::centred, 2);
    }

    Colour colour;
    // withAlpha replaces the alpha of the colour found, so translucency set in the caption colours
    // has no effect here.
    if (on || down)
        colour = button.findColour (TextButton::textColourOnId).withAlpha ((uint8) 0xff);
    else
        colour = button.findColour (TextButton::textColourOffId).withAlpha ((uint8) (highlighted ? 0xe6 : 0x59));

    g.setColour (colour);
    g.drawFittedText (text, x, y, w, h, Justification::centred, 2);
}

void LookAndFeelCustomSymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool highlighted, bool down)
{
    const int bw = button.getWidth();
    const int bh = button.getHeight();
    const bool enabled = button.isEnabled();
    const bool ticked = button.getToggleState();

    auto on = button.findColour (TextButton::buttonOnColourId);
    auto off = button.findColour (TextButton::buttonColourId);

    if (down)
    {
        on = on.darker (0.2f);
        off = off.darker (0.2f);
    }
    else if (highlighted)
    {
        on = on.brighter (0.2f);
        off = off.brighter (0.2f);
    }

    if (! enabled)
    {
        on = on.withMultipliedAlpha (0.2f);
        off = off.withMultipliedAlpha (0.2f);
    }

    // Tested after the state changes, on the "on" colour even when unticked. A fully transparent
    // one drops the dark rim and enlarges the symbol: 20 instead of 16 at height 32.
    const bool onInvisible = on.getAlpha() == 0;
    const float corner = (float) (bh / 2);

    g.setColour (Colours::black.withAlpha ((uint8) (onInvisible ? 0 : 0x4c)));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) bw, (float) bh, corner);

    // Painted over the rim inset by 1 and then 2 pixels, which leaves a one-pixel lighter edge
    // around the base colour.
    const auto base = ticked ? on : off;
    g.setColour (base.brighter (0.1f));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) jmax (0, bw - 2), (float) jmax (0, bh - 2), corner);
    g.setColour (base);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) jmax (0, bw - 4), (float) jmax (0, bh - 4), corner);

    g.setFont (makeIconFont (onInvisible ? (float) bh / 1.6f : (float) bh * 0.5f));

    const auto textColour = button.findColour (ticked ? TextButton::textColourOnId : TextButton::textColourOffId);
    // Black or white, whichever stands out from the caption; the light version gets the higher
    // alpha.
    const auto shadow = textColour.contrasting (1.0f);
    const uint8 shadowAlpha = shadow.getBrightness() > 0.5f ? (uint8) 128 : (uint8) 51;

    g.setColour (shadow.withAlpha (shadowAlpha).withMultipliedAlpha (enabled ? 1.0f : 0.2f));
    g.drawFittedText (button.getButtonText(), 1, 1, bw - 2, bh, Justification::centred, 2);

    g.setColour (textColour.withMultipliedAlpha (enabled ? 1.0f : 0.3f));
    g.drawFittedText (button.getButtonText(), 1, 0, bw - 2, bh, Justification::centred, 2);
}

void LookAndFeelCustomSymbol::drawLabel (Graphics& g, Label& label)
{
    const int lw = label.getWidth();
    const int lh = label.getHeight();
    const float border = (float) label.getBorderSize().getLeft();

    // Neither the label's own font nor getLabelFont is used here: a 20-pixel label at scale 1 gets
    // height 16.
    g.setFont (makeIconFont ((float) lh - 4.0f * scale));
    g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.3f));
    g.drawText (label.getText(),
                Rectangle<float> (border, 0.0f, (float) lw - 2.0f * border, (float) (lh - scaled (2.5f))),
                label.getJustificationType(), true);
}

Font LookAndFeelCustomSymbol::getLabelFont (Label&)
{
    return makeIconFont (14.0f);
}
