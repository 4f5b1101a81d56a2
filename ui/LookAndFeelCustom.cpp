/*
 * Replaces the framework's painting and sizing of buttons, toggles, popup menus, combo boxes,
 * labels, sliders and tab captions. The constructor loads a fixed colour table into the
 * look-and-feel, and the paint methods look colours up by id, many of them through the widget so
 * that it can override the table. Sizes are design values passed through scale or scaled(), apart
 * from some fixed pixel margins. Sizing and painting depend on each other: getSliderLayout makes
 * room for the thumb and the text box, and getIdealPopupMenuItemSize asks for the space that
 * drawPopupMenuItem divides up.
 */
#include "ui/LookAndFeelCustom.h"

#include "ui/FontStore.h"
#include "ui/IconTypeface.h"
#include "ui/ThemeColours.h"
#include "ui/ValueTextLabel.h"

#include <cmath>

using namespace juce;

namespace
{
// Packed as alpha, red, green, blue from the top byte down: 0x4c000000 is black with alpha 76 of
// 255, about 30 % opaque, and 0x00000000 is fully transparent.
Colour argb (uint32 value)
{
    return Colour (value);
}

std::vector<LookAndFeelCustom::ColourPair> buildCustomColours()
{
    // Two muted shades derive from the accent: c has half its saturation, and d is c at 30 %
    // brightness. Changing the accent therefore also moves the idle button and combo button
    // colours (d) and the idle button text (c at 60 % brightness and 90 % alpha).
    const auto c = ThemeColours::accent.withMultipliedSaturation (0.5f);
    const auto d = c.withMultipliedBrightness (0.3f);

    // Numeric framework ids; the name each id had when the table was drawn up is in the comment.
    return {
        // clang-format off
        { 0x1000100, d },                                                   // TextButton::buttonColourId
        { 0x1000101, ThemeColours::accent },                                // TextButton::buttonOnColourId
        { 0x1000103, ThemeColours::text.withMultipliedAlpha (0.9f) },       // TextButton::textColourOnId
        { 0x1000102, c.withMultipliedBrightness (0.6f).withMultipliedAlpha (0.9f) }, // TextButton::textColourOffId
        { 0x1006501, argb (0xffffffff) },                                   // ToggleButton::textColourId
        { 0x1000200, ThemeColours::background },                            // TextEditor::backgroundColourId
        { 0x1000201, argb (0xffffffff) },                                   // TextEditor::textColourId
        { 0x1000202, argb (0xff606060) },                                   // TextEditor::highlightColourId
        { 0x1000203, argb (0xffffffff) },                                   // TextEditor::highlightedTextColourId
        { 0x1000205, argb (0x00000000) },                                   // TextEditor::outlineColourId
        { 0x1000206, argb (0xffffcc99) },                                   // TextEditor::focusedOutlineColourId
        { 0x1000207, argb (0x38000000) },                                   // TextEditor::shadowColourId
        { 0x1000204, argb (0xffaaaaaa) },                                   // CaretComponent::caretColourId
        { 0x1000280, ThemeColours::background },                            // Label::backgroundColourId
        { 0x1000281, argb (0xffffffff) },                                   // Label::textColourId
        { 0x1000282, argb (0x00000000) },                                   // Label::outlineColourId
        { 0x1000284, argb (0xffffffff) },                                   // Label::textWhenEditingColourId
        { 0x1000300, argb (0x00000000) },                                   // ScrollBar::backgroundColourId
        { 0x1000400, argb (0xff656565) },                                   // ScrollBar::thumbColourId
        { 0x1000501, argb (0x4c000000) },                                   // TreeView::linesColourId
        { 0x1000500, argb (0x00000000) },                                   // TreeView::backgroundColourId
        { 0x1000502, argb (0x80ff0000) },                                   // TreeView::dragAndDropIndicatorColourId
        { 0x1000700, argb (0xff36383a) },                                   // PopupMenu::backgroundColourId
        { 0x1000600, argb (0xfff0f0f0) },                                   // PopupMenu::textColourId
        { 0x1000601, argb (0xfff0f0f0) },                                   // PopupMenu::headerTextColourId
        { 0x1000800, argb (0xfff0f0f0) },                                   // PopupMenu::highlightedTextColourId
        { 0x1000900, argb (0xff404245) },                                   // PopupMenu::highlightedBackgroundColourId
        { 0x1000d00, d },                                                   // ComboBox::buttonColourId
        { 0x1000c00, argb (0xb2808080) },                                   // ComboBox::outlineColourId
        { 0x1000a00, argb (0xffffffff) },                                   // ComboBox::textColourId
        { 0x1000b00, argb (0x45000000) },                                   // ComboBox::backgroundColourId
        { 0x1000e00, argb (0x99ffffff) },                                   // ComboBox::arrowColourId
        { 0x100e401, argb (0xffffffff) },                                   // TextPropertyComponent::backgroundColourId
        { 0x100e402, argb (0xff000000) },                                   // TextPropertyComponent::textColourId
        { 0x100e403, argb (0xb2808080) },                                   // TextPropertyComponent::outlineColourId
        { 0x1002800, argb (0xffffffff) },                                   // ListBox::backgroundColourId
        { 0x1002810, argb (0xb2808080) },                                   // ListBox::outlineColourId
        { 0x1002820, argb (0xff000000) },                                   // ListBox::textColourId
        { 0x1001200, argb (0x00000000) },                                   // Slider::backgroundColourId
        { 0x1001300, argb (0xffffffff) },                                   // Slider::thumbColourId
        { 0x1001310, argb (0x80404040) },                                   // Slider::trackColourId
        { 0x1001311, argb (0xff4b8699) },                                   // Slider::rotarySliderFillColourId
        { 0x1001312, argb (0x884b8699) },                                   // Slider::rotarySliderOutlineColourId
        { 0x1001400, argb (0xffffffff) },                                   // Slider::textBoxTextColourId
        { 0x1001500, ThemeColours::background },                            // Slider::textBoxBackgroundColourId
        { 0x1001600, argb (0xff606060) },                                   // Slider::textBoxHighlightColourId
        { 0x1001700, argb (0xb2808080) },                                   // Slider::textBoxOutlineColourId
        { 0x1005700, argb (0xff777777) },                                   // ResizableWindow::backgroundColourId
        { 0x1001800, argb (0xffededed) },                                   // AlertWindow::backgroundColourId
        { 0x1001810, argb (0xff000000) },                                   // AlertWindow::textColourId
        { 0x1001820, argb (0xff666666) },                                   // AlertWindow::outlineColourId
        { 0x1001900, argb (0xffeeeeee) },                                   // ProgressBar::backgroundColourId
        { 0x1001a00, argb (0xffaaaaee) },                                   // ProgressBar::foregroundColourId
        { 0x1001b00, argb (0xffffffff) },                                   // TooltipWindow::backgroundColourId
        { 0x1001c00, argb (0xff000000) },                                   // TooltipWindow::textColourId
        { 0x1001c10, argb (0x4c000000) },                                   // TooltipWindow::outlineColourId
        { 0x1005800, argb (0x00000000) },                                   // TabbedComponent::backgroundColourId
        { 0x1005801, argb (0xff777777) },                                   // TabbedComponent::outlineColourId
        { 0x1005812, argb (0x80000000) },                                   // TabbedButtonBar::tabOutlineColourId
        { 0x1005814, argb (0x90000000) },                                   // TabbedButtonBar::frontOutlineColourId
        { 0x1003200, argb (0xfff6f8f9) },                                   // Toolbar::backgroundColourId
        { 0x1003210, argb (0x4c000000) },                                   // Toolbar::separatorColourId
        { 0x1003220, argb (0x4c0000ff) },                                   // Toolbar::buttonMouseOverBackgroundColourId
        { 0x1003230, argb (0x800000ff) },                                   // Toolbar::buttonMouseDownBackgroundColourId
        { 0x1003240, argb (0xff000000) },                                   // Toolbar::labelTextColourId
        { 0x1003250, argb (0xffff0000) },                                   // Toolbar::editingModeOutlineColourId
        { 0x1004010, argb (0xff000000) },                                   // DrawableButton::textColourId
        { 0x1004013, argb (0xff000000) },                                   // DrawableButton::textColourOnId
        { 0x1004011, argb (0x00000000) },                                   // DrawableButton::backgroundColourId
        { 0x1004012, argb (0xaabbbbff) },                                   // DrawableButton::backgroundOnColourId
        { 0x1001f00, argb (0xcc1111ee) },                                   // HyperlinkButton::textColourId
        { 0x1005400, argb (0x66000000) },                                   // GroupComponent::outlineColourId
        { 0x1005410, argb (0xff000000) },                                   // GroupComponent::textColourId
        { 0x1000af0, argb (0xeeeeeebb) },                                   // BubbleComponent::backgroundColourId
        { 0x1000af1, argb (0x77000000) },                                   // BubbleComponent::outlineColourId
        { 0x1000540, argb (0xff606060) },                                   // DirectoryContentsDisplayComponent::highlightColourId
        { 0x1000541, argb (0xff000000) },                                   // DirectoryContentsDisplayComponent::textColourId
        { 0x1000440, argb (0x66dddddd) },                                   // LassoComponent::lassoFillColourId
        { 0x1000441, argb (0x99111111) },                                   // LassoComponent::lassoOutlineColourId
        { 0x1005000, argb (0xffffffff) },                                   // MidiKeyboardComponent::whiteNoteColourId
        { 0x1005001, argb (0xff000000) },                                   // MidiKeyboardComponent::blackNoteColourId
        { 0x1005002, argb (0x66000000) },                                   // MidiKeyboardComponent::keySeparatorLineColourId
        { 0x1005003, argb (0x80ffff00) },                                   // MidiKeyboardComponent::mouseOverKeyOverlayColourId
        { 0x1005004, argb (0xffb6b600) },                                   // MidiKeyboardComponent::keyDownOverlayColourId
        { 0x1005005, argb (0xff000000) },                                   // MidiKeyboardComponent::textLabelColourId
        { 0x1005006, argb (0xffd3d3d3) },                                   // MidiKeyboardComponent up/down button background (older id)
        { 0x1005007, argb (0xff000000) },                                   // MidiKeyboardComponent up/down button arrow (older id)
        { 0x1004500, argb (0xffffffff) },                                   // CodeEditorComponent::backgroundColourId
        { 0x1004502, argb (0xff606060) },                                   // CodeEditorComponent::highlightColourId
        { 0x1004503, argb (0xff000000) },                                   // CodeEditorComponent::defaultTextColourId
        { 0x1004504, argb (0x44999999) },                                   // CodeEditorComponent::lineNumberBackgroundId
        { 0x1004505, argb (0x44000000) },                                   // CodeEditorComponent::lineNumberTextId
        { 0x1007000, argb (0xffe5e5e5) },                                   // ColourSelector::backgroundColourId
        { 0x1007001, argb (0xffffffff) },                                   // ColourSelector::labelTextColourId
        { 0x100ad00, argb (0x00000000) },                                   // KeyMappingEditorComponent::backgroundColourId
        { 0x100ad01, argb (0xff000000) },                                   // KeyMappingEditorComponent::textColourId
        { 0x1004100, argb (0xffffffff) },                                   // FileSearchPathListComponent::backgroundColourId
        { 0x1000850, argb (0xff000000) },                                   // FileChooserDialogBox::titleTextColourId
        // clang-format on
    };
}

// Bar styles are treated apart in two places: drawLinearSlider paints nothing for them and
// getSliderLayout gives them a layout of their own. Both ask here, so they agree on which styles
// count.
bool isBarStyle (Slider::SliderStyle style)
{
    return style == Slider::LinearBar || style == Slider::LinearBarVertical;
}
} // namespace

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom()
{
    // The base class has set its own colours by now, so an id in the table replaces the
    // framework's value and an id missing from it keeps that value.
    // LookAndFeel_V4::setColourScheme would write the framework's colours over these again.
    for (const auto& [id, colour] : getCustomColours())
        setColour (id, colour);
}

const std::vector<LookAndFeelCustom::ColourPair>& LookAndFeelCustom::getCustomColours()
{
    // Built on the first call, with thread-safe initialisation, and kept until exit, so the
    // returned reference stays valid and can be shared. The theme colours are read at that moment
    // only.
    static const std::vector<ColourPair> table = buildCustomColours();
    return table;
}

// The framework asks this for a font that carries no typeface of its own. The name, weight and
// slant in the font are ignored: even a bold request gets Open Sans Regular. Text that needs
// another weight has to use the FontStore getters, whose fonts already hold their typeface.
Typeface::Ptr LookAndFeelCustom::getTypefaceForFont (const Font& font)
{
    if (fontStore->regular != nullptr)
        return fontStore->regular;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

std::unique_ptr<DropShadower> LookAndFeelCustom::createDropShadowerForComponent (Component&)
{
    // Without a shadower object, a window that asks the look-and-feel for one goes without the
    // framework's drawn shadow.
    return nullptr;
}

//==============================================================================
void LookAndFeelCustom::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    const float s = scale;
    Colour base;

    // The colour argument is ignored in favour of the button's own colour ids. A disabled button
    // takes the idle colour whatever its toggle state, and hover changes only a button that is
    // off, mixing the idle and on colours half and half.
    if (! button.isEnabled())
        base = button.findColour (TextButton::buttonColourId);
    else if (button.getToggleState())
        base = button.findColour (TextButton::buttonOnColourId);
    else
    {
        base = button.findColour (TextButton::buttonColourId);
        if (highlighted)
            base = base.interpolatedWith (button.findColour (TextButton::buttonOnColourId), 0.5f);
    }

    // A press moves the shape down by one scaled unit. The height gives up two units to leave room
    // for that: at scale 1 a 30 px button has h = 28, so the pressed rim covers y 1 to 29 and is
    // not cut off.
    const float offset = down ? s : 0.0f;
    const float bw = (float) button.getWidth();
    const int h = jmax (0, (int) ((float) button.getHeight() - 2.0f * s));
    const float hf = (float) h;

    if (h == 0)
        return; // nothing to fill, and a gradient needs two distinct points

    // The body is inset by 0.9 units on each side, which is why its size shrinks by 1.8. At scale
    // 1 an unpressed 100 x 30 button gets x 0.9 to 99.1 and y 0.9 to 27.1. The limits at zero keep
    // a tiny button from producing negative sizes.
    Path inner;
    inner.addRoundedRectangle (0.9f * s, 0.9f * s + offset, jmax (0.0f, bw - 1.8f * s), jmax (0.0f, hf - 1.8f * s),
                               3.0f * s);

    // A button that is off and not hovered gets a first coat that is almost grey, at 10 % of the
    // saturation and half the alpha. The others skip it, so the gradient laid on next keeps more
    // of its own colour there.
    if (! button.getToggleState() && ! highlighted)
    {
        g.setColour (base.withMultipliedSaturation (0.1f).withMultipliedAlpha (0.5f));
        g.fillPath (inner);
    }

    // The gradients span y 0 .. h whatever the press offset.
    g.setGradientFill (ColourGradient (base.withMultipliedAlpha (0.35f), 0.0f, 0.0f, base.withMultipliedAlpha (0.45f),
                                       0.0f, hf, false));
    g.fillPath (inner);

    Path rim;
    rim.addRoundedRectangle (0.0f, offset, bw, hf, 4.0f * s);
    rim.addRoundedRectangle (1.2f * s, 1.2f * s + offset, jmax (0.0f, bw - 2.4f * s), jmax (0.0f, hf - 2.4f * s),
                             3.0f * s);
    // Even-odd filling turns the inner outline into a hole and leaves a ring 1.2 units wide. With
    // non-zero winding the path would fill solid and cover the body. The body starts 0.9 units in,
    // so it runs 0.3 units under the ring and no gap shows between them.
    rim.setUsingNonZeroWinding (false);

    // The rim goes from 1.9 times the base brightness at the top to 1.4 times at the bottom, so
    // the upper edge looks lit.
    g.setGradientFill (ColourGradient (base.withMultipliedBrightness (1.9f).withMultipliedAlpha (0.45f), 0.0f, 0.0f,
                                       base.withMultipliedBrightness (1.4f).withMultipliedAlpha (0.45f), 0.0f, hf,
                                       false));
    g.fillPath (rim);
}

void LookAndFeelCustom::drawButtonText (Graphics& g, TextButton& button, bool highlighted, bool down)
{
    const int bw = button.getWidth();
    const int bh = button.getHeight();
    // The caption drops along with the pressed background. The reduced height below centres it
    // slightly above the middle of the button, because the background leaves a strip free at the
    // bottom.
    const int yOffset = down ? scaled (2.5f) : scaled (1.5f);
    const int textHeight = bh - scaled (6.5f);
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();
    const auto text = button.getButtonText();

    g.setFont (FontStore::getBoldFont (15.0f * scale));

    const bool strongShadow = on || down || (highlighted && enabled);
    // The shadow goes first so that the caption covers it, offset by one fixed pixel right and
    // down whatever the scale. Its alpha is 76 of 255 for a button that is on, pressed, or hovered
    // while enabled, otherwise 38. The uint8 cast picks the 0 to 255 overload of withAlpha; the
    // other one takes a float from 0 to 1.
    g.setColour (Colours::black.withAlpha ((uint8) (strongShadow ? 0x4c : 0x26)));
    g.drawFittedText (text, 1, yOffset + 1, bw, textHeight, Justification::centred, 2);

    Colour textColour;
    // The same cases as in drawButtonBackground, except that hover goes 70 % of the way to the on
    // colour, so the caption changes more than the fill does.
    if (! enabled)
        textColour = button.findColour (TextButton::textColourOffId);
    else if (on)
        textColour = button.findColour (TextButton::textColourOnId);
    else
    {
        textColour = button.findColour (TextButton::textColourOffId);
        if (highlighted)
            textColour = textColour.interpolatedWith (button.findColour (TextButton::textColourOnId), 0.7f);
    }

    g.setColour (textColour);
    g.drawFittedText (text, 0, yOffset, bw, textHeight, Justification::centred, 2);
}

void LookAndFeelCustom::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    const float s = scale;
    const int bw = button.getWidth();
    const int bh = button.getHeight();
    // Centres a row that holds the box and its margin; the mark and the caption start from the
    // same top. If scaled (18.5f) comes to 18, a 30 px button has top = 6, and the caption's
    // height is worked out from the remaining 30 - 12 = 18.
    const int top = (bh - scaled (18.5f)) / 2;
    const int textX = scaled (24.5f);
    const bool radio = button.getRadioGroupId() > 0;

    auto boxColour = button.findColour (TextButton::buttonColourId);
    if (down)
        boxColour = boxColour.darker (0.2f);

    // withAlpha replaces the alpha instead of multiplying it, so the box is 40 % opaque whatever
    // alpha the button colour has.
    g.setColour (boxColour.withAlpha ((uint8) 0x66));
    const float side = jmax (0.0f, 16.0f * s);
    // A radio button passes half its height as the corner size, and the path limits that to half
    // the side. At scale 1 and 30 px height, 15 becomes 8 on a 16 px square, which gives a full
    // circle; a plain toggle keeps corners of 4.
    g.fillRoundedRectangle (s, (float) top + s, side, side, radio ? (float) (bh / 2) : 4.0f * s);

    auto textColour = button.findColour (ToggleButton::textColourId);
    if (! button.isEnabled())
        textColour = textColour.withMultipliedAlpha (0.3f);
    g.setColour (textColour);

    if (button.getToggleState())
    {
        // The mark's size follows the button height, not the scale: at 30 px the radio glyph is
        // 8.4 high and the other one 12.6. Both are private-use code points, so they need the icon
        // font. The colour set above still applies, so the mark dims with the caption.
        g.setFont (makeIconFont ((float) bh * (radio ? 0.28f : 0.42f)));
        const int glyphBox = scaled (18.0f);
        g.drawFittedText (String::charToString (radio ? (juce_wchar) 0xf111 : (juce_wchar) 0xf00c), 0, top, glyphBox,
                          glyphBox, Justification::centred, 1);
    }

    const auto text = button.getButtonText();
    if (text.isNotEmpty())
    {
        g.setFont (FontStore::getSemiBoldFont (16.0f * s));
        g.drawFittedText (text, textX, top, bw - textX - 1, bh - 2 * top - scaled (2.5f), Justification::centredLeft,
                          1);
    }
}

// Framework code that calls this for a tick box paints nothing. drawToggleButton does not depend
// on it, since it paints its box and mark itself.
void LookAndFeelCustom::drawTickBox (Graphics&, Component&, float, float, float, float, bool, bool, bool, bool)
{}

// Text editors get no border here, focused or not, so the outline colours in the table have no
// effect through this method.
void LookAndFeelCustom::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{}

//==============================================================================
void LookAndFeelCustom::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setColour (findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (Colours::black.withAlpha ((uint8) 0x33));
    g.drawRect (0, 0, width, height, 1);

    // A faint light edge goes over the dark frame along the top and left. The vertical line starts
    // at y 1 so that the corner is not lightened twice.
    g.setColour (Colours::white.withAlpha ((uint8) 0x19));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) (height - 1));
}

void LookAndFeelCustom::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                           const String& shortcutKeyText, const Drawable* icon,
                                           const Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves a one-pixel line in the middle of the row: at height 11 this removes 5 rows, the
        // line takes the sixth and 5 remain below.
        r.removeFromTop (roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (PopupMenu::textColourId).withAlpha ((uint8) 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only active items can be highlighted; a disabled item under the mouse gets no fill and keeps
    // its half-strength text. Both branches leave the text colour set, and the tick, the arrow and
    // the texts below are painted with it.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (textColour);
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin shrinks with narrow menus: 60 px wide gives 3 on each side, and from 100 px
    // on it stays at 5.
    r.reduce (jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text within a low row. A 28 px item leaves r 26 high, so the font may be at most
    // 20 high; a smaller menu font is left alone.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The icon column; its box starts at the fixed x 6, not at the column's left edge.
    const int iconWidth = jmin (r.getWidth(), roundToInt (maxFontHeight));
    // The column is taken off with or without an icon, so plain and ticked items start their text
    // at the same x. An item with an icon gives up half of maxFontHeight more below: with 20, its
    // text starts 10 px further right.
    r.removeFromLeft (iconWidth);
    // With r 26 px high, an icon column of 20 and an inset of 2, the box comes to 16 x 22. The
    // limits at zero below cover rows smaller than the two insets.
    const int inset = scaled (2.5f);
    const Rectangle<float> iconBox (6.0f, (float) (r.getY() + inset), (float) jmax (0, iconWidth - 2 * inset),
                                    (float) jmax (0, r.getHeight() - 2 * inset));

    // An icon takes the place of the tick, so a ticked item that has one shows no tick.
    // onlyReduceInSize shrinks a large icon into the box and leaves a small one at its own size.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconBox, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (jmin (r.getWidth(), roundToInt (maxFontHeight * 0.5f)));
    }
    else if (isTicked)
    {
        // The height passed here does not matter for the result, because the transform scales the
        // shape into the box with its proportions kept. A fifth of the box width stays free on
        // either side: of 16 px, 9.6 remain.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconBox.reduced (iconBox.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Measured from the full menu font, not from the copy that may have been shrunk for a low
        // row. With an ascent of 20 the arrow is 12 high and its tip lies 7.2 to the right of x.
        // Its strip comes off r before the text is drawn, so the text cannot run under it.
        const float arrowSize = 0.6f * getPopupMenuFont().getAscent();
        const auto arrowArea = r.removeFromRight ((int) arrowSize);
        const float x = (float) arrowArea.getX();
        const float middle = (float) r.getY() + (float) r.getHeight() * 0.5f;

        Path arrow;
        arrow.startNewSubPath (x, middle - arrowSize * 0.5f);
        arrow.lineTo (x + 0.6f * arrowSize, middle);
        arrow.lineTo (x, middle + arrowSize * 0.5f);
        g.strokePath (arrow, PathStrokeType (2.0f, PathStrokeType::mitered, PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy at three quarters of the label's height, slightly condensed. It is
        // right-aligned in the same rectangle as the label, and a shortcut too long for it ends in
        // an ellipsis.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), Justification::centredRight, true);
    }
}

Font LookAndFeelCustom::getPopupMenuFont()
{
    return FontStore::getSemiBoldFont (16.0f * scale);
}

void LookAndFeelCustom::getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = scaled (50.5f);
        // The standard height counts for separators only: 20 gives 10, and zero or less falls back
        // to a scaled height.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : scaled (10.5f);
        return;
    }

    // Measured in Bold 17 while rows are drawn in SemiBold 16, which leaves some slack. At scale 1
    // the height is 25.5, rounded to 26, and a text 80 wide asks for 80 + 2 * 26 = 132, the extra
    // covering icon column, margins and arrow. drawPopupMenuItem then has 24 px after its own
    // reduction and allows a font of about 18.5, so the 16 px menu font keeps its size.
    const auto font = FontStore::getBoldFont (17.0f * scale);
    idealHeight = roundToInt (font.getHeight() * 1.5f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookAndFeelCustom::drawMenuBarBackground (Graphics& g, int width, int height, bool, MenuBarComponent& menuBar)
{
    // Looked up through the menu bar, so a single bar can have its own colour; otherwise it
    // matches the popup menus.
    g.setColour (menuBar.findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

//==============================================================================
void LookAndFeelCustom::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    // The framework's Graphics::setOpacity is replaced by the next setColour, so the disabled
    // box's 30 % opacity is applied to each colour it paints.
    const float opacity = box.isEnabled() ? 1.0f : 0.3f;
    const float s = scale;

    g.setColour (box.findColour (ComboBox::backgroundColourId).withMultipliedAlpha (opacity));
    // The inset of 1.5 px at top and bottom is fixed, while the corner size follows the scale.
    g.fillRoundedRectangle (0.0f, 1.5f, (float) box.getWidth(), (float) jmax (0, box.getHeight() - 3), 3.0f * s);

    // Places a triangle 6 units wide and 5 high near the right edge. At scale 1 in a 100 x 24 box
    // its top side runs from x 88 to 94 at y 10, and its tip is at (91, 15).
    const float cy = ((float) height - 4.0f * s) * 0.5f;
    Path triangle;
    triangle.addTriangle ((float) width - 12.0f * s, cy, (float) width - 6.0f * s, cy, (float) width - 9.0f * s,
                          cy + 5.0f * s);

    // Half strength, then 30 % of that for a disabled box, so its triangle ends at 15 % of the
    // text colour's alpha.
    g.setColour (box.findColour (ComboBox::textColourId).withMultipliedAlpha (0.5f).withMultipliedAlpha (opacity));
    g.fillPath (triangle);
}

Font LookAndFeelCustom::getComboBoxFont (ComboBox&)
{
    return FontStore::getSemiBoldFont (16.0f * scale);
}

void LookAndFeelCustom::positionComboBoxText (ComboBox& box, Label& label)
{
    // The width gives up more than the left offset, so the label ends short of the triangle that
    // drawComboBox paints, which begins 12 units from the right edge.
    label.setBounds (scaled (3.5f), 0, box.getWidth() - scaled (16.5f), box.getHeight() - scaled (2.5f));
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (box.getJustificationType());
}

//==============================================================================
void LookAndFeelCustom::drawLabel (Graphics& g, Label& label)
{
    const float s = scale;
    const int lw = label.getWidth();
    const int lh = label.getHeight();
    const float alpha = label.isEnabled() ? 1.0f : 0.3f;
    const bool editable = label.isEditable();

    // Only an editable label gets a background, which marks it as a field; other labels let their
    // parent show through. Disabling dims the text to 30 % but leaves this background as it is.
    // The inset of 1.5 units matches the rounded box to y 1.5 to 22.5 for a 24 px label at scale
    // 1.
    if (editable)
    {
        g.setColour (label.findColour (Label::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 1.5f * s, (float) jmax (0, lw), jmax (0.0f, (float) lh - 3.0f * s), 3.0f * s);
    }

    g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
    // The painted font is fixed here, so a font set on the label does not change how its text is
    // drawn.
    g.setFont (FontStore::getSemiBoldFont (16.0f * s));
    // One line only: a long text is squeezed to at most 80 % of its width and then shortened with
    // an ellipsis. An editable label centres its text in one pixel less height.
    g.drawFittedText (label.getText(), scaled (4.5f), 0, lw - scaled (8.5f), editable ? lh - 1 : lh,
                      label.getJustificationType(), 1, 0.8f);
}

Font LookAndFeelCustom::getLabelFont (Label& label)
{
    // drawLabel does not use this. The framework's Label asks for it when it opens its text
    // editor, so a font set on a label shows while editing.
    return label.getFont();
}

//==============================================================================
void LookAndFeelCustom::drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, Slider::SliderStyle style,
                                          Slider& slider)
{
    // Bar styles are left unpainted here. When such a slider has a text box, getSliderLayout
    // stretches that box over the whole slider.
    if (isBarStyle (style))
        return;

    // The table makes this colour fully transparent, so the fill shows only on a slider that sets
    // its own background colour. The order below matters: the thumb has to go over the track.
    g.fillAll (slider.findColour (Slider::backgroundColourId));
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

int LookAndFeelCustom::getSliderThumbRadius (Slider&)
{
    // getSliderLayout also uses this radius to pull in the ends of linear tracks, so a change
    // moves the track as well as the thumb.
    return scaled (8.5f);
}

Label* LookAndFeelCustom::createSliderTextBox (Slider& slider)
{
    // The raw pointer passes to the calling slider, which owns and deletes the label.
    auto* label = new ValueTextLabel();
    const bool bar = slider.getSliderStyle() == Slider::LinearBar;

    label->setFont (FontStore::getSemiBoldFont (16.0f * scale));
    label->setJustificationType (Justification::centred);

    // The text colour comes from the slider's Label::textColourId, not from
    // Slider::textBoxTextColourId, so a slider that wants another value colour has to set the
    // label id on itself.
    const auto textColour = slider.findColour (Label::textColourId);
    const auto boxBackground = slider.findColour (Slider::textBoxBackgroundColourId);
    const auto boxOutline = slider.findColour (Slider::textBoxOutlineColourId);

    label->setColour (Label::textColourId, textColour);
    label->setColour (Label::textWhenEditingColourId, textColour);
    label->setColour (Label::backgroundWhenEditingColourId, ThemeColours::background);
    label->setColour (Label::backgroundColourId, bar ? Colours::transparentBlack : boxBackground);
    label->setColour (Label::outlineColourId, boxOutline);
    // These ids belong to the editor, not the label. The framework's Label copies the colours set
    // on it to the editor it opens, which is how they get there.
    label->setColour (TextEditor::textColourId, ThemeColours::text);
    label->setColour (TextEditor::highlightedTextColourId, ThemeColours::text);
    label->setColour (TextEditor::backgroundColourId, boxBackground.withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, boxOutline);

    // Over a knob the value text is part of the knob: a press or drag on it reaches the slider
    // (which opens the text for editing on a double-click there); the editor shown while editing
    // still takes its clicks. A bar's text box is the whole bar and keeps the framework's routing.
    if (! bar)
        label->setInterceptsMouseClicks (false, true);

    // A starting size only, since the slider places the box from getSliderLayout. The width is the
    // same as the upper limit used there.
    label->setSize (scaled (64.5f), scaled (20.5f));
    return label;
}

Slider::SliderLayout LookAndFeelCustom::getSliderLayout (Slider& slider)
{
    const int width = slider.getWidth();
    const int height = slider.getHeight();
    const auto position = slider.getTextBoxPosition();
    const auto style = slider.getSliderStyle();
    const bool sideways = position == Slider::TextBoxLeft || position == Slider::TextBoxRight;

    // The least room the slider keeps beside its text box: 30 px of width when the box is at the
    // left or right, otherwise 15 px of height.
    const int minX = sideways ? 30 : 0;
    const int minY = sideways ? 0 : 15;
    // The requested width gives way to the slider's minimum and is capped at the scaled design
    // width. A 60 px wide slider asking for 80 at the right gets 60 - 30 = 30, if the cap is not
    // lower; on a slider narrower than the minimum the box shrinks to 0.
    const int boxWidth = jmin (scaled (64.5f), jmax (0, jmin (slider.getTextBoxWidth(), width - minX)));
    const int boxHeight = jmax (0, jmin (slider.getTextBoxHeight(), height - minY));

    Slider::SliderLayout layout;

    // Without a text box its bounds stay empty, as the layout was created.
    if (position != Slider::NoTextBox)
    {
        if (isBarStyle (style))
        {
            layout.textBoxBounds = { 0, 0, width, height };
        }
        else
        {
            // A box at the left keeps x = 0; above and below it is centred, and at the right it
            // ends at the slider's edge.
            int x = 0;
            if (position == Slider::TextBoxRight)
                x = width - boxWidth;
            else if (position == Slider::TextBoxAbove || position == Slider::TextBoxBelow)
                x = (width - boxWidth) / 2;

            // The text box sits a little below the centre; the product is taken in float.
            const int y = position == Slider::TextBoxAbove ? 0 : (int) ((float) (height - boxHeight) * 0.59f);
            // The 0.59 factor also applies to a box below, which is therefore not at the bottom
            // edge. With a slider 80 high and a box 20 high, y is 60 * 0.59 = 35.4, cut to 35,
            // where the exact centre would be 30.
            layout.textBoxBounds = { x, y, boxWidth, boxHeight };
        }
    }

    layout.sliderBounds = { 0, 0, width, height };

    // A bar keeps a one-pixel border and returns early: its text box overlaps it by design of this
    // layout, so nothing is taken off for the box, and there is no thumb to make room for.
    if (isBarStyle (style))
    {
        layout.sliderBounds = { 1, 1, jmax (0, width - 2), jmax (0, height - 2) };
        return layout;
    }

    // A text box below lies inside the slider's area, so it takes nothing away.
    if (position == Slider::TextBoxLeft)
        layout.sliderBounds.removeFromLeft (jmin (boxWidth, width));
    else if (position == Slider::TextBoxRight)
        layout.sliderBounds.removeFromRight (boxWidth);
    else if (position == Slider::TextBoxAbove)
        layout.sliderBounds.removeFromTop (jmin (boxHeight, height));

    // The framework maps the value range onto sliderBounds, so the ends move in by one thumb
    // radius; otherwise the thumb would stick out at the minimum and maximum. With a radius of 8,
    // a 120 px wide horizontal slider gets x 8 to 112.
    const int radius = getSliderThumbRadius (slider);
    auto& b = layout.sliderBounds;

    switch (style)
    {
        // Only the axis along which the thumb travels is shortened, and a slider shorter than two
        // radii ends at length 0 instead of a negative one.
        case Slider::LinearHorizontal:
        case Slider::TwoValueHorizontal:
        case Slider::ThreeValueHorizontal:
            b = { b.getX() + radius, b.getY(), jmax (0, b.getWidth() - 2 * radius), b.getHeight() };
            break;

        case Slider::LinearVertical:
        case Slider::TwoValueVertical:
        case Slider::ThreeValueVertical:
            b = { b.getX(), b.getY() + radius, b.getWidth(), jmax (0, b.getHeight() - 2 * radius) };
            break;

        // Rotary and other styles use the whole remaining area.
        default: break;
    }

    return layout;
}

//==============================================================================
void LookAndFeelCustom::drawTabButtonText (TabBarButton& button, Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const bool vertical = orientation == TabbedButtonBar::TabsAtLeft || orientation == TabbedButtonBar::TabsAtRight;

    // Length runs along the text and depth across it. On side tabs the text is turned, so the
    // area's height becomes the length: 30 x 100 gives length 100 and depth 30.
    float length = area.getWidth();
    float depth = area.getHeight();
    if (vertical)
        std::swap (length, depth);

    // The height is 60 % of the depth, so 18 for a depth of 30. The underline marks the tab that
    // has keyboard focus itself, not through a child.
    Font font (depth * 0.6f);
    font.setUnderline (button.hasKeyboardFocus (false));

    // The text is laid out in a box at the origin, length by depth, and this transform moves it
    // onto the tab. The rotation has to come before the translation, because it turns around the
    // origin.
    AffineTransform transform;
    switch (orientation)
    {
        case TabbedButtonBar::TabsAtLeft:
            // The text reads upwards from the bottom left corner. For an area 30 x 100 at the
            // origin, (0, 0) lands on (0, 100) and (100, 30) on (30, 0).
            transform = transform.rotated (-MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case TabbedButtonBar::TabsAtRight:
            // The text reads downwards from the top right corner: in the same area, (0, 0) lands
            // on (30, 0) and (100, 30) on (0, 100).
            transform = transform.rotated (MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case TabbedButtonBar::TabsAtTop:
        case TabbedButtonBar::TabsAtBottom:
        default: transform = transform.translated (area.getX(), area.getY()); break;
    }

    Colour colour;
    // A front tab for which no front text colour is specified falls through to the ordinary tab
    // text colour. With neither id specified, the text takes a colour that contrasts with the
    // tab's background.
    if (button.isFrontTab()
        && (button.isColourSpecified (TabbedButtonBar::frontTextColourId)
            || isColourSpecified (TabbedButtonBar::frontTextColourId)))
        colour = findColour (TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (TabbedButtonBar::tabTextColourId)
             || isColourSpecified (TabbedButtonBar::tabTextColourId))
        colour = findColour (TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting (1.0f);

    // Disabled is tested first, so hovering over a disabled tab does not brighten it; an enabled
    // tab rests at 80 % and goes to full strength under the mouse.
    const float alpha = ! button.isEnabled() ? 0.3f : ((isMouseOver || isMouseDown) ? 1.0f : 0.8f);

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    // The transform stays on g, as no state is saved around it, so anything painted after this
    // point would be turned and moved too. The caption therefore has to come last.
    g.addTransform (transform);
    // One line is allowed for each full 12 px of depth, so 30 gives 2; the lower limit of 1 keeps
    // a caption on tabs thinner than 12.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth, Justification::centred,
                      jmax (1, (int) depth / 12));
}
