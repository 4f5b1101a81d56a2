/*
 * Paints buttons, fields, dialogs, menus and tooltips by stacking translucent shadows, white rims
 * and grey gradients, so the order of the fills within a method makes the picture. Scaled sizes
 * are worked out from the inherited scale at each call: a new scale shows at the next repaint, but
 * bounds already set on components stay until they are set again. Buttons and combo boxes share
 * one body routine, and toggle buttons draw their box through the tick box method. The factory
 * methods hand new components to the framework, which later calls the matching positioning and
 * drawing methods. Fixed greys are mixed with colours looked up in the table that the constructor
 * fills.
 */
#include "skins/LookAndFeelOverlay.h"

#include "skins/PopupMenuDrawing.h"
#include "skins/SkinColourTables.h"
#include "skins/SkinDrawing.h"
#include "skins/TooltipDrawing.h"
#include "skins/WindowTitleSpace.h"

#include <iterator>

using namespace juce;
using SkinDrawing::truncated;

LookAndFeelOverlay::LookAndFeelOverlay()
{
    // Components that set no colour of their own fall back to these entries in findColour, so the
    // drawing methods below depend on this table.
    SkinColours::apply (*this, SkinColours::overlayColours());
}

Typeface::Ptr LookAndFeelOverlay::getTypefaceForFont (const Font& font)
{
    // As the process default, this resolves every font that carries no typeface of its own.
    return SkinDrawing::typefaceOr (fontStore->regular, *this, font);
}

std::unique_ptr<DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (Component&)
{
    // The radius is cut to a whole number: 1 at scale 1, 2 at scale 1.5 and 3 at scale 2.
    return std::make_unique<DropShadower> (DropShadow (Colours::black, truncated (1.5f, scale), {}));
}

// clang-format off
Font LookAndFeelOverlay::getButtonFont()              { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelOverlay::getPopupMenuFont()           { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelOverlay::getLabelFont (Label&)        { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelOverlay::getAlertWindowMessageFont()  { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelOverlay::getAlertWindowFont()         { return FontStore::getRegularFont (14.0f * scale); }
// clang-format on

Font LookAndFeelOverlay::getComboBoxFont (ComboBox& box)
{
    // A box 16 high gets a 13.6 font; from a height of 18 upwards the cap of 15 applies.
    return FontStore::getRegularFont (jmin (0.85f * (float) box.getHeight(), 15.0f));
}

// clang-format off
int LookAndFeelOverlay::getAlertBoxWindowFlags()      { return 0; }
// Gives 22 at scale 1, 33 at scale 1.5 and 45 at scale 2.
int LookAndFeelOverlay::getAlertWindowButtonHeight()  { return truncated (22.5f, scale); }
// clang-format on

//==============================================================================
void LookAndFeelOverlay::drawButtonShape (Graphics& g, bool isOver, bool isDown, bool isEnabled, float x, float y,
                                          float w, float h)
{
    // Must stay a named local: it has to live until the method returns so that every layer below
    // is drawn dimmed.
    const SkinDrawing::ScopedHalfOpacity dimmed (g, ! isEnabled);

    const float s = scale;
    // At rest the body is one pixel shorter, which leaves room for the offset shadow below it; a
    // pressed body fills the full height.
    const float bodyHeight = isDown ? h : h - 1.0f;
    // Insets can exceed a tiny button: a width of 3 less 4 would be -1, which becomes 0 here.
    const auto size = [] (float v) { return jmax (0.0f, v); };

    g.setColour (Colour (0x33000000));
    g.fillRoundedRectangle (x, y, size (w), size (bodyHeight), 3.0f * s);

    // The second, offset shadow lifts a button at rest off the panel.
    if (! isDown)
        g.fillRoundedRectangle (x + 0.5f, y + 0.5f, size (w), size (bodyHeight), 4.0f * s);

    // White goes one pixel inside the shadow and the gradient one pixel inside the white, so a
    // one-pixel white rim stays visible between them.
    g.setColour (Colours::white);
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, size (w - 2.0f), size (bodyHeight - 2.0f), 3.0f * s);

    Colour top (0xffeaeaea), bottom (0xffdddddd);
    // Pressed is tested first, so a button that is both pressed and under the mouse takes the
    // darker shades.
    if (isDown)
        top = Colour (0xffe7e7e7), bottom = Colour (0xffd9d9d9);
    else if (isOver)
        top = Colour (0xfff9f9f9), bottom = Colour (0xffebebeb);

    SkinDrawing::setVerticalGradient (g, top, 2.0f, bottom, h - 4.0f);
    g.fillRoundedRectangle (x + 2.0f, y + 2.0f, size (w - 4.0f), size (bodyHeight - 4.0f), 3.0f * s);
}

void LookAndFeelOverlay::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    drawButtonShape (g, highlighted, down, button.isEnabled(), 0.0f, 0.0f, (float) button.getWidth(),
                     (float) button.getHeight());
    // The mark comes after the body so that the body cannot cover it, and it is outside the
    // dimming, which ended when drawButtonShape returned.
    if (SkinDrawing::showsKeyboardFocus (button))
        SkinDrawing::drawKeyboardFocusMark (g, button.getLocalBounds().toFloat(), scale);
}

void LookAndFeelOverlay::drawButtonText (Graphics& g, TextButton& button, bool, bool down)
{
    g.setFont (getButtonFont());

    // The indent is taken off both top and bottom. With an indent of 4, the white copy is drawn at
    // y 3 and the coloured text at y 2; when pressed they move to 4 and 3.
    const int yIndent = SkinDrawing::textIndent (button.getHeight());
    const int d = down ? 1 : 0;
    const int textWidth = button.getWidth() - 2;
    const int textHeight = button.getHeight() - 2 * yIndent;
    const auto text = button.getButtonText();

    // A white copy one pixel below the text; a pressed button's text moves down by one.
    g.setColour (Colours::white);
    g.drawFittedText (text, 1, yIndent + d - 1, textWidth, textHeight, Justification::centred, 2);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    // The dimming inside drawButtonShape does not reach this separate call, so the text colour is
    // faded by itself.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, 1, yIndent + d - 2, textWidth, textHeight, Justification::centred, 2);
}

void LookAndFeelOverlay::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool down)
{
    const float s = scale;
    const float t = 15.0f * s;
    // Covers both the box and the caption. drawTickBox ignores its enabled argument, so a disabled
    // toggle is dimmed only through this object.
    const SkinDrawing::ScopedHalfOpacity dimmed (g, ! button.isEnabled());

    // The box always shows the hover shading.
    drawTickBox (g, button, 0.0f, 2.0f, t, t, button.getToggleState(), button.isEnabled(), true, down);

    g.setFont (FontStore::getRegularFont (14.0f * s));

    // At scale 1 the box takes 15, e becomes 18 and the caption starts at tx = 22. Each term is
    // truncated separately, so rounding can differ slightly from scaling the sum.
    const int e = (int) t + truncated (3.5f, s);
    const int tx = e + truncated (4.5f, s);
    const int width = button.getWidth();
    const int height = button.getHeight();
    const auto text = button.getButtonText();

    // Here the white copy lies one pixel above the dark text, the reverse of drawButtonText. It is
    // drawn first so that the dark letters stay whole.
    g.setColour (Colours::white);
    g.drawFittedText (text, tx, 0, width - e, height, Justification::centredLeft, 10);

    g.setColour (button.findColour (ToggleButton::textColourId));
    g.drawFittedText (text, tx, 1, width - e, height, Justification::centredLeft, 10);
}

void LookAndFeelOverlay::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    const float s = scale;
    const int height = button.getHeight();
    const int textWidth = SkinDrawing::toggleTextWidth (button);

    // Adds room for the box and gaps and keeps the height. At scale 1 and height 20 the text gets
    // 20 + 8 = 28 extra; at scale 1.5 and height 30 the height counts as 24, giving 36 + 12 = 48.
    // The result is fixed at this scale, so it must be called again after a scale change.
    button.setSize (textWidth + (int) (s * ((float) jmin (height, 24) + 0.5f)) + truncated (8.5f, s), height);
}

void LookAndFeelOverlay::drawTickBox (Graphics& g, Component&, float x, float y, float w, float h, bool ticked, bool,
                                      bool highlighted, bool down)
{
    const float s = scale;
    // The disc is built in a frame larger than the one passed in. For the 15 x 15 box that
    // drawToggleButton requests at scale 1, the frame is 17 x 17 and starts one pixel lower.
    const float top = y + s;
    const float width = w + 2.0f * s;
    const float height = h + 2.0f * s;
    const auto size = [] (float v) { return jmax (0.0f, v); };

    // Two translucent discs overlap, so the shadow is darker towards the middle. In the 17-pixel
    // frame they measure 15 and 13 and sit slightly right of and below the white disc, so their
    // edge shows at the lower right.
    g.setColour (Colour (0x22000000));
    g.fillEllipse (x + 1.5f, top + 2.0f, size (width - 2.0f), size (height - 2.0f));
    g.fillEllipse (x + 2.5f, top + 3.0f, size (width - 4.0f), size (height - 4.0f));

    g.setColour (Colours::white);
    g.fillEllipse (x + 2.0f, top + 2.0f, size (width - 4.0f), size (height - 4.0f));

    // Pressing overrides the hover shading. As drawToggleButton always passes highlighted as true,
    // only its down state changes the shade.
    const bool light = highlighted && ! down;
    SkinDrawing::setVerticalGradient (g, Colour (light ? 0xfff9f9f9 : 0xffe7e7e7), 2.0f,
                                      Colour (light ? 0xffebebeb : 0xffd9d9d9), h - 4.0f);
    // The inset of 3.5 and the 7 taken off the size keep this disc on the centre of the white one:
    // with a 17-pixel frame, 10 wide inside 13.
    g.fillEllipse (x + 3.5f, top + 3.5f, size (width - 7.0f), size (height - 7.0f));

    if (ticked)
    {
        // Inset and diameter both follow the scale, so the dot stays centred: 17 - 12 = 5 wide at
        // scale 1, and 34 - 24 = 10 at scale 2 for a 30-pixel box. The faint copy one pixel down
        // and right is its shadow and must come first.
        const float inset = 6.0f * s;
        g.setColour (Colour (0x22000000));
        g.fillEllipse (x + inset + 1.0f, top + inset + 1.0f, size (width - 12.0f * s), size (height - 12.0f * s));
        g.setColour (Colours::black);
        g.fillEllipse (x + inset, top + inset, size (width - 12.0f * s), size (height - 12.0f * s));
    }
}

//==============================================================================
AlertWindow* LookAndFeelOverlay::createAlertWindow (const String& title, const String& message, const String& button1,
                                                    const String& button2, const String& button3,
                                                    MessageBoxIconType iconType, int numButtons,
                                                    Component* associatedComponent)
{
    auto* alert = new AlertWindow (title, message, iconType, associatedComponent);
    // drawAlertBox leaves the rounded corners unpainted, and an opaque component would have to
    // fill every pixel.
    alert->setOpaque (false);

    if (numButtons == 1)
    {
        alert->addButton (button1, 0, KeyPress (KeyPress::escapeKey), KeyPress (KeyPress::returnKey));
    }
    else if (numButtons == 2 || numButtons == 3)
    {
        // The letter shortcut comes from the caption's first character in lower case. An empty
        // caption yields key code 0, which is not a valid key press and so triggers nothing.
        const KeyPress shortcut1 ((int) CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        KeyPress shortcut2 ((int) CharacterFunctions::toLowerCase (button2[0]), 0, 0);
        // When both captions start with the same letter, such as "Cancel" and "Continue", the
        // first button keeps it and the second is left with an empty key press.
        if (shortcut1 == shortcut2)
            shortcut2 = KeyPress();

        if (numButtons == 2)
        {
            alert->addButton (button1, 1, KeyPress (KeyPress::returnKey), shortcut1);
            alert->addButton (button2, 0, KeyPress (KeyPress::escapeKey), shortcut2);
        }
        else
        {
            alert->addButton (button1, 1, shortcut1);
            alert->addButton (button2, 2, shortcut2);
            // With three buttons Return is bound to none of them, and the third has no letter
            // shortcut.
            alert->addButton (button3, 0, KeyPress (KeyPress::escapeKey));
        }
    }

    return alert;
}

void LookAndFeelOverlay::drawAlertBox (Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea,
                                       TextLayout& textLayout)
{
    const float s = scale;
    const auto w = (float) alert.getWidth();
    const auto h = (float) alert.getHeight();
    const auto size = [] (float v) { return jmax (0.0f, v); };

    // Each layer is inset further than the one before. The shadow shows one pixel at the sides and
    // two at the bottom, then a one-pixel white rim surrounds the grey body.
    g.setColour (Colour (0x22000000));
    g.fillRoundedRectangle (1.0f, 2.0f, size (w - 2.0f), size (h - 2.0f), 6.0f * s);
    g.setColour (Colours::white);
    g.fillRoundedRectangle (2.0f, 2.0f, size (w - 4.0f), size (h - 4.0f), 5.0f * s);
    g.setColour (Colour (0xffeeeeee));
    g.fillRoundedRectangle (3.0f, 3.0f, size (w - 6.0f), size (h - 6.0f), 4.0f * s);

    // The header: a gradient whose rounded bottom is squared off by the body colour.
    SkinDrawing::setVerticalGradient (g, Colour (0xffeeeeee), (float) (truncated (6.5f, s) + 2), Colour (0xffd1d1d1),
                                      (float) (truncated (32.5f, s) + 2));
    g.fillRoundedRectangle (3.0f, 3.0f, size (w - 6.0f), (float) truncated (40.5f, s), 4.0f * s);

    g.setColour (Colour (0xffeeeeee));
    // At scale 1 the header reaches down to y 43 with its gradient ending at 34; this rectangle
    // starts at 35 and hides the rounded lower corners.
    g.fillRect (Rectangle<float> (3.5f, 33.0f * s + 2.0f, size (w - 6.0f), 40.0f * s));

    // Shadow lines under the header, one pixel apart; at the larger scales one line more.
    const float y0 = 32.0f * s + 2.5f;
    static constexpr uint32 linesAtOne[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
    static constexpr uint32 linesScaled[] = { 0x99000000, 0x55000000, 0x22000000, 0x15000000, 0x10000000 };
    // The comparison is exact, so any scale other than 1 uses the five-line table, including one
    // below 1.
    const bool unscaled = s == 1.0f;
    const auto* lines = unscaled ? linesAtOne : linesScaled;
    const int numLines = unscaled ? (int) std::size (linesAtOne) : (int) std::size (linesScaled);

    for (int i = 0; i < numLines; ++i)
    {
        // The alpha falls from line to line, which makes the shadow fade out downwards. At scale 1
        // the lines lie at y 34.5, 35.5, 36.5 and 37.5, on pixel centres, so each fills one row
        // sharply.
        g.setColour (Colour (lines[i]));
        g.drawLine (3.0f, y0 + (float) i, w - 3.5f, y0 + (float) i, 1.0f);
    }

    // Shares its y with the first shadow line and covers it, so it has to follow the loop.
    g.setColour (Colours::white);
    g.drawLine (2.5f, y0, w - 2.5f, y0, 1.0f);

    g.setColour (Colours::black);
    textLayout.draw (g, Rectangle<int> (textArea.getX(), textArea.getY() + truncated (0.5f, s), textArea.getWidth(),
                                        textArea.getHeight())
                            .toFloat());
}

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    // A fixed grey: the editor's own background colour is not consulted, so setting it changes
    // nothing here.
    g.setColour (Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    // A disabled editor gets neither the frame nor the bevel.
    if (! editor.isEnabled())
        return;

    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // fainter outline even when focused.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
    else
        g.setColour (editor.findColour (TextEditor::outlineColourId).withMultipliedAlpha (0.75f));

    g.drawRect (0, 0, width, height, 1);

    g.setOpacity (1.0f);
    const auto shadow = editor.findColour (TextEditor::shadowColourId);
    // The extra pixel of height pushes the outer of the two bevel rings below the component, so
    // along the bottom edge only the inner ring is visible.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow, true, true);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    PopupMenuDrawing::fillBackground (g, *this, width, height);
}

void LookAndFeelOverlay::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // The qualified call reaches the V2 arrow directly, whatever the classes in between override.
    LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void LookAndFeelOverlay::getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // A separator needs no font, so it leaves early with a nominal width: 50 at scale 1 and
        // 101 at scale 2.
        idealWidth = truncated (50.5f, scale);
        idealHeight = PopupMenuDrawing::idealSeparatorHeight (standardMenuItemHeight);
        return;
    }

    // A given standard height is binding and the font is fitted to it. With zero or less, the font
    // decides: a height of 14 gives 18.2, rounded to 18.
    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
        font = PopupMenuDrawing::fittedToItemHeight (font, standardMenuItemHeight);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : roundToInt (font.getHeight() * 1.3f);
    // Has to come after the height, because the width calculation takes the height just stored.
    idealWidth = PopupMenuDrawing::idealItemWidth (font, text, idealHeight);
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                       int, int, ComboBox& box)
{
    // The hover argument is fixed at false, so a combo box does not brighten under the mouse; it
    // only changes when pressed or disabled.
    drawButtonShape (g, false, isButtonDown, box.isEnabled(), (float) buttonX, (float) buttonY, (float) width,
                     (float) height);
}

Label* LookAndFeelOverlay::createComboBoxTextBox (ComboBox&)
{
    // The caller takes ownership of the label, and positionComboBoxText later sets its bounds and
    // font.
    return new Label (String(), String());
}

void LookAndFeelOverlay::positionComboBoxText (ComboBox& box, Label& label)
{
    // At scale 1 two pixels are taken off, leaving one free on each side. At scale 2 it is five,
    // so the extra room falls on the right and at the bottom.
    label.setBounds (1, 1, box.getWidth() - truncated (2.5f, scale), box.getHeight() - truncated (2.5f, scale));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeelOverlay::drawLabel (Graphics& g, Label& label)
{
    const int width = label.getWidth();
    const int height = label.getHeight();

    // Painted before the early return below, so this is the one thing that a label with invisible
    // text shows.
    g.setColour (label.findColour (Label::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // A label with invisible text is there for screen readers only (the framework's alert
    // windows lay one over their message): it shows nothing, not even a frame across the text.
    if (! label.isBeingEdited() && label.findColour (Label::textColourId).isTransparent())
        return;

    // While editing, the text is left to the editor and only the frame colour is chosen here. If
    // the label is disabled, the background colour stays set and the frame is drawn in it.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (Label::outlineColourId));
    }
    else
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        // Inside the label's own side borders, so the first and last letters stay clear of the frame.
        const auto border = label.getBorderSize();
        g.setFont (font);
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        // Allows as many whole lines as fit, but at least one: a height of 40 with a 14 font gives
        // 2, and a height of 10 gives 1. The final 1.0 forbids squeezing the letters horizontally.
        g.drawFittedText (label.getText(), border.getLeft(), 0, width - border.getLeftAndRight(), height,
                          label.getJustificationType(), jmax (1, (int) ((float) height / font.getHeight())), 1.0f);

        // The frame stays fully black even when the text of a disabled label is faded.
        g.setColour (Colours::black);
    }

    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void LookAndFeelOverlay::drawLinearSlider (Graphics& g, int, int, int width, int height, float, float, float,
                                           Slider::SliderStyle, Slider& slider)
{
    // Text editor colour ids are looked up on the slider, so a bar field can match the focused
    // outline of the text fields. The slider's position arguments play no part.
    g.setColour (slider.findColour (TextEditor::focusedOutlineColourId));
    g.drawRect (0, 0, width, height, 2);

    g.setOpacity (1.0f);
    const auto shadow = slider.findColour (TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    // The bevel is four rings thick and two pixels taller than the slider, so its two outer rings
    // fall below the bottom edge.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow, true, true);
}

Label* LookAndFeelOverlay::createSliderTextBox (Slider& slider)
{
    auto* label = new Label (String(), String());
    // Tests for the horizontal bar style alone; a vertical bar is handled like any slider with a
    // separate text box.
    const bool bar = slider.getSliderStyle() == Slider::LinearBar;
    const auto boxBackground = slider.findColour (Slider::textBoxBackgroundColourId);

    label->setFont (FontStore::getRegularFont (14.0f));
    label->setJustificationType (Justification::centred);
    label->setSize (50, 20);

    // The value at rest uses the slider's label text colour; the text box text colour applies only
    // while the value is being typed.
    label->setColour (Label::textColourId, slider.findColour (Label::textColourId));
    // A bar's label lies over the slider itself, so its background is clear to let the frame and
    // bevel of drawLinearSlider show through.
    label->setColour (Label::backgroundColourId, bar ? Colours::transparentBlack : boxBackground);
    // Hides the frame that drawLabel draws during editing. At rest drawLabel ignores this colour
    // and uses black.
    label->setColour (Label::outlineColourId, Colours::transparentBlack);
    label->setColour (TextEditor::textColourId, slider.findColour (Slider::textBoxTextColourId));
    // withAlpha replaces the alpha rather than multiplying it, so even a transparent box
    // background becomes visible during typing: 70% on a bar, solid elsewhere.
    label->setColour (TextEditor::backgroundColourId, boxBackground.withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, Colours::transparentBlack);
    return label;
}

//==============================================================================
TextLayout LookAndFeelOverlay::layoutTooltipText (const String& text, Colour colour)
{
    return TooltipDrawing::layOut (text, FontStore::getRegularFont (14.0f * scale), colour, Justification::left,
                                   (float) truncated (300.5f, scale));
}

Rectangle<int> LookAndFeelOverlay::getTooltipBounds (const String& tipText, Point<int>, Rectangle<int>)
{
    // The colour has no effect on the size, so black will do. Using the same layout routine as
    // drawTooltip keeps the measured size in step with the drawn text.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    return { 0, 0, (int) layout.getWidth(), (int) layout.getHeight() };
}

void LookAndFeelOverlay::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    // Lays the text out again with the real text colour, since nothing is kept from
    // getTooltipBounds.
    TooltipDrawing::draw (g, *this, layoutTooltipText (text, findColour (TooltipWindow::textColourId)), width, height);
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (DocumentWindow& window, Graphics& g, int w, int h, int titleSpaceX,
                                                     int titleSpaceW, const Image*, bool)
{
    const float s = scale;

    // The gradient stops are those of the alert box header without its two-pixel inset: 6 and 32
    // at scale 1.
    SkinDrawing::setVerticalGradient (g, Colours::white, (float) truncated (6.5f, s), Colour (0xffd1d1d1),
                                      (float) truncated (32.5f, s));
    g.fillRect (0, 0, w, 2 * h);

    g.setColour (Colour (0xffeeeeee));
    // Covers the gradient from just below its end, at y 33.5 for scale 1, so this must follow the
    // first fill.
    g.fillRect (Rectangle<float> (0.5f, 33.0f * s + 0.5f, jmax (0.0f, (float) w - 2.0f), 2.0f * (float) h));

    g.setFont (FontStore::getBoldFont (16.0f * s));
    const auto space = WindowTitleSpace::clearOfControls (window, titleSpaceX, titleSpaceW);
    // The margin is added to the start, but the width is measured back from the end, so the title
    // cannot run past the free space. A space from 0 to 200 at scale 1 gives x 10 and width 190;
    // one narrower than the margin gives width 0.
    const int tx = truncated (10.5f, s) + space.getStart();
    const int tw = jmax (0, space.getEnd() - tx);

    g.setColour (Colours::white);
    g.drawText (window.getName(), Rectangle<int> (tx, 1, tw, h), Justification::centredLeft, true);
    g.setColour (Colour (0xff111111));
    g.drawText (window.getName(), Rectangle<int> (tx, 0, tw, h), Justification::centredLeft, true);
}

Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    if (buttonType != DocumentWindow::closeButton)
        return nullptr;

    const Colour colour (0xff050505);
    // Normal, hover and pressed share one colour, so the cross gives no visual response to the
    // mouse.
    auto* button = new ShapeButton ("close", colour, colour, colour);

    Path cross;
    // The coordinates are in a unit square and only the proportions matter: the button stretches
    // the shape to its bounds, keeping its aspect ratio, and positionDocumentWindowButtons sets
    // those bounds.
    cross.addLineSegment ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0.1f);
    cross.addLineSegment ({ 0.75f, 0.25f, 0.25f, 0.75f }, 0.1f);
    button->setShape (cross, true, true, false);
    return button;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                                        int titleBarH, Button*, Button*, Button* closeButton, bool)
{
    // A window created without a close button passes null, and there is nothing else to place.
    if (closeButton == nullptr)
        return;

    // For a title bar 32 high the button is 32 - 4 = 28 wide and 12 high. It sits 11 below the
    // top, and its right edge is 7 + 3 = 10 from the bar's end at scale 1. Only the last few
    // pixels of that gap follow the scale; the rest follows the bar height.
    const int bw = titleBarH - titleBarH / 8;
    const int bh = (int) ((double) titleBarH / 2.6);
    closeButton->setBounds (titleBarX + titleBarW - bw - bw / 4 - truncated (3.5f, scale), titleBarY + bh - 1, bw, bh);
}
