/*
 * Draws the toolbar's controls from a few shared pieces. Text buttons, toggle buttons and the
 * combo box all get their body from drawToolbarButtonShape, and both button kinds get their
 * caption from drawShadowedCaption. Menu items are measured and drawn with the same font, and
 * tooltips are measured and drawn through the same layout function, so the sizes reported to the
 * framework match what is painted later. Most text sizes and paddings follow scale, while bevel
 * offsets and outlines stay at fixed pixel widths.
 */
#include "skins/LookAndFeelToolbar.h"

#include "skins/PopupMenuDrawing.h"
#include "skins/SkinColourTables.h"
#include "skins/SkinDrawing.h"
#include "skins/TooltipDrawing.h"

using namespace juce;
using SkinDrawing::truncated;

LookAndFeelToolbar::LookAndFeelToolbar()
{
    SkinColours::apply (*this, SkinColours::toolbarColours());
}

Typeface::Ptr LookAndFeelToolbar::getTypefaceForFont (const Font& font)
{
    return SkinDrawing::typefaceOr (fontStore->regular, *this, font);
}

// clang-format off
Font LookAndFeelToolbar::getButtonFont()          { return FontStore::getRegularFont (14.0f); }
Font LookAndFeelToolbar::getPopupMenuFont()       { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelToolbar::getComboBoxFont (ComboBox&) { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelToolbar::getLabelFont (Label&)    { return FontStore::getRegularFont (14.0f * scale); }
// clang-format on

//==============================================================================
void LookAndFeelToolbar::drawToolbarButtonShape (Graphics& g, bool darkened, bool enabled, Colour c, float w, float h)
{
    // One rounded rectangle and its vertical gradient, which runs from top at y1 to bottom at y2.
    struct Layer
    {
        Rectangle<float> area;
        float y1, y2;
        Colour top, bottom;
    };

    // Stops very small buttons from giving negative sizes: a width of 3 makes w - 4 equal -1,
    // which becomes 0.
    const auto size = [] (float v) { return jmax (0.0f, v); };
    const auto times = [&c] (float brightness) { return c.withMultipliedBrightness (brightness); };

    // Layer 2 shows as a band along the left and top edges, layer 1 along the right and bottom.
    Layer layers[] = {
        { { 1.0f, 1.0f, size (w - 2.0f), size (h - 1.0f) }, 1.0f, h - 1.0f, times (0.52f), times (0.34f) },
        { { 1.0f, 1.0f, size (w - 4.0f), size (h - 2.0f) }, 1.0f, h - 3.0f, c, times (0.7f) },
        { { 2.0f, 2.0f, size (w - 4.0f), size (h - 3.0f) }, 2.0f, h - 3.0f, times (0.64f), times (0.36f) },
    };

    // Painted in array order, each layer covering most of the one before. For a 100 x 24 button
    // the layers span x 1 to 99, 1 to 97 and 2 to 98, and y 1 to 24, 1 to 23 and 2 to 23, so 1 px
    // edges of the first two stay visible. The loop variable must be a reference, because the test
    // for the outer layer below compares addresses.
    for (auto& layer : layers)
    {
        if (darkened)
        {
            layer.top = layer.top.withMultipliedBrightness (0.7f);
            layer.bottom = layer.bottom.withMultipliedBrightness (0.7f);
        }

        // Applied on top of the darkening, so the two multiply: the second layer's top, the plain
        // base colour, falls to 0.7 x 0.5 = 0.35 of its brightness when both hold.
        if (! enabled)
        {
            // The outer layer's top keeps its brightness and turns half transparent.
            layer.top =
                &layer == &layers[0] ? layer.top.withMultipliedAlpha (0.5f) : layer.top.withMultipliedBrightness (0.5f);
            layer.bottom = layer.bottom.withMultipliedBrightness (0.5f);
        }

        SkinDrawing::setVerticalGradient (g, layer.top, layer.y1, layer.bottom, layer.y2);
        g.fillRoundedRectangle (layer.area, 3.0f * scale);
    }
}

void LookAndFeelToolbar::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool, bool down)
{
    // The base colour is looked up on the button and the colour passed in is ignored. A text
    // button's toggle state therefore leaves the body alone and shows only in the caption colour.
    drawToolbarButtonShape (g, down, button.isEnabled(), button.findColour (TextButton::buttonColourId),
                            (float) button.getWidth(), (float) button.getHeight());
}

namespace
{
/** The caption of the toolbar's text and toggle buttons, in the font already set on g. */
void drawShadowedCaption (Graphics& g, Button& button)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = SkinDrawing::textIndent (height);
    const auto text = button.getButtonText();

    // The shadow lies 1 px right of and below the caption and keeps its strength when the button
    // is disabled; only the caption fades.
    g.setColour (Colour (0x55000000));
    g.drawFittedText (text, 2, yIndent + 1, width - 2, height - 2 * yIndent, Justification::centred, 2);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, 1, yIndent, width - 2, height - 2 * yIndent, Justification::centred, 2);
}
} // namespace

void LookAndFeelToolbar::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    // An override of getButtonFont can change the typeface or style but not the size, because the
    // height is replaced here: 14 at scale 1, 21 at scale 1.5.
    g.setFont (getButtonFont().withHeight (14.0f * scale));
    drawShadowedCaption (g, button);
}

void LookAndFeelToolbar::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    drawToolbarButtonShape (g, down || button.getToggleState(), button.isEnabled(),
                            button.findColour (TextButton::buttonColourId), (float) button.getWidth(),
                            (float) button.getHeight());

    // Keeps the font already set on g and changes only its height; getButtonFont is not consulted
    // for toggle buttons.
    g.setFont (g.getCurrentFont().withHeight (14.0f * scale));
    drawShadowedCaption (g, button);
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    const int height = button.getHeight();
    // The height is kept and adds at most 24 to the width: a button 30 high becomes its text width
    // plus 32, one 20 high its text width plus 28.
    button.setSize (SkinDrawing::toggleTextWidth (button) + jmin (height, 24) + 8, height);
}

//==============================================================================
void LookAndFeelToolbar::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor& editor)
{
    g.setColour (editor.findColour (TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (TextEditor::shadowColourId);

    // A read-only editor keeps the thin outline even with the focus, as nothing can be typed into
    // it.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);

        const auto faint = shadow.withMultipliedAlpha (0.75f);
        LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, faint, faint);
    }
    else
    {
        g.setColour (editor.findColour (TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height, 1);

        // The bevel is 2 px taller than the editor, here and in the focused case, so its two
        // outermost bottom rows fall outside and the shadow is weaker there than at the top.
        LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

//==============================================================================
void LookAndFeelToolbar::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    PopupMenuDrawing::fillBackground (g, *this, width, height);

    g.setColour (Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);

    // The light lines go over the dark frame, on the top and left edges only. The left one starts
    // at y = 1, below the top line, so the two translucent strokes do not run over each other
    // along the edge.
    g.setColour (Colour (0x33ffffff));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) (height - 1), 1.0f);
}

void LookAndFeelToolbar::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                            bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                            const String& shortcutKeyText, const Drawable* icon,
                                            const Colour* textColourToUse)
{
    const float s = scale;

    if (isSeparator)
    {
        PopupMenuDrawing::drawSeparator (g, area, truncated (15.5f, s), Colour (0x33000000), Colour (0x22ffffff));
        return;
    }

    // The font keeps its size whatever the item's height.
    const PopupMenuDrawing::ItemLook look { FontStore::getRegularFont (14.0f * s),
                                            FontStore::getRegularFont (11.0f * s), truncated (4.5f, s),
                                            truncated (3.5f, s) };
    PopupMenuDrawing::drawItem (g, *this, area, look, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                shortcutKeyText, icon, textColourToUse);
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // The qualified call picks the V2 drawing directly, bypassing any override in the classes
    // between.
    LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = PopupMenuDrawing::idealSeparatorHeight (standardMenuItemHeight);
        return;
    }

    // Must stay the same font as the item font in drawPopupMenuItem, or the measured width would
    // no longer fit the drawn text. At scale 1 an item is 14 x 1.5 = 21 px high.
    const auto font = FontStore::getRegularFont (14.0f * scale);
    idealHeight = roundToInt (font.getHeight() * 1.5f);
    idealWidth = PopupMenuDrawing::idealItemWidth (font, text, idealHeight);
}

//==============================================================================
void LookAndFeelToolbar::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    // The body is never darkened, so an open or pressed box looks like an idle one. If several
    // boxes share this look-and-feel, the one painted last decides the menu background set below.
    drawToolbarButtonShape (g, false, box.isEnabled(), box.findColour (TextButton::buttonColourId), (float) width,
                            (float) height);

    // The list the box opens is drawn by this look-and-feel: hand it the box's colour.
    setColour (PopupMenu::backgroundColourId, box.findColour (PopupMenu::backgroundColourId));
}

Label* LookAndFeelToolbar::createComboBoxTextBox (ComboBox&)
{
    // The combo box takes ownership of the returned label.
    return new Label (String(), String());
}

void LookAndFeelToolbar::positionComboBoxText (ComboBox& box, Label& label)
{
    // At scale 1 the label starts at x = 8 and is 16 px narrower than the box, so a box 120 wide
    // has its text between 8 and 112; 1 px stays free above and below.
    label.setBounds (truncated (8.5f, scale), 1, box.getWidth() - truncated (16.5f, scale), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeelToolbar::drawLabel (Graphics& g, Label& label)
{
    const int width = label.getWidth();
    const int height = label.getHeight();

    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRect (0, 0, width, height);

    if (label.isBeingEdited())
        return;

    const float factor = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    // As many whole lines as fit, but at least one: 40 px with a 14 px font gives 2, while 10 px
    // gives 0 and is raised to 1.
    const int lines = jmax (1, (int) ((float) height / font.getHeight()));
    const auto text = label.getText();
    const auto justification = label.getJustificationType();
    const float minimumScale = label.getMinimumHorizontalScale();

    g.setFont (font);
    // The dark copy has the same position as the text, so it shows only through the soft edges of
    // the letters, or through the text itself when that is translucent.
    g.setColour (Colour (0x55000000).withMultipliedAlpha (factor));
    g.drawFittedText (text, 0, 0, width, height, justification, lines, minimumScale);

    g.setFont (font);
    g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (factor));
    g.drawFittedText (text, 0, 0, width, height, justification, lines, minimumScale);
}

//==============================================================================
TextLayout LookAndFeelToolbar::layoutTooltipText (const String& text, Colour colour)
{
    return TooltipDrawing::layOut (text, FontStore::getRegularFont (13.0f * scale), colour, Justification::centred,
                                   (float) truncated (360.5f, scale));
}

Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int>)
{
    const float s = scale;
    // Only the size is used here, and colour does not affect it, so black will do.
    const auto layout = layoutTooltipText (tipText, Colours::black);

    // Fractions are dropped and padding added: at scale 1 a layout of 100.7 x 15.2 gives a box of
    // 116 x 23, placed 10 px right of and below the mouse.
    return { screenPos.x + truncated (10.5f, s), screenPos.y + truncated (10.5f, s),
             (int) layout.getWidth() + truncated (16.5f, s), (int) layout.getHeight() + truncated (8.5f, s) };
}

void LookAndFeelToolbar::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    // Lays the text out again with the same font and maximum width as getTooltipBounds, so the
    // lines break as they did when the box was measured.
    TooltipDrawing::draw (g, *this, layoutTooltipText (text, findColour (TooltipWindow::textColourId)), width, height);
}
