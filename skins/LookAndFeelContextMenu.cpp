/*
 * Draws the context menu and the plain controls that use its skin: buttons, toggles, combo boxes
 * and tooltips. Items and separators go through shared menu helpers, to which this class passes
 * its fonts, indents and colours. The methods that measure and those that draw have to agree:
 * getIdealPopupMenuItemSize() and drawPopupMenuItem() start from the same menu font, and both
 * tooltip methods use one layout function. The scale reaches the menu items and section headers,
 * while buttons, toggles and tooltips keep fixed sizes.
 */
#include "skins/LookAndFeelContextMenu.h"

#include "skins/PopupMenuDrawing.h"
#include "skins/SkinColourTables.h"
#include "skins/SkinDrawing.h"
#include "skins/TooltipDrawing.h"

using namespace juce;
using SkinDrawing::truncated;

LookAndFeelContextMenu::LookAndFeelContextMenu()
{
    SkinColours::apply (*this, SkinColours::contextMenuColours());
}

Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const Font& font)
{
    return SkinDrawing::typefaceOr (fontStore->regular, *this, font);
}

// clang-format off
Font LookAndFeelContextMenu::getButtonFont()          { return FontStore::getRegularFont (14.0f); }
// The menu font follows the scale; the button and label fonts beside it stay at 14.
Font LookAndFeelContextMenu::getPopupMenuFont()       { return FontStore::getRegularFont (14.0f * scale); }
Font LookAndFeelContextMenu::getLabelFont (Label&)    { return FontStore::getRegularFont (14.0f); }
// clang-format on

Font LookAndFeelContextMenu::getComboBoxFont (ComboBox& box)
{
    // The font grows with the box up to 15: a height of 16 gives 13.6, and from 18 px on the limit
    // holds.
    return FontStore::getRegularFont (jmin (0.85f * (float) box.getHeight(), 15.0f));
}

//==============================================================================
void LookAndFeelContextMenu::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = getButtonFont();
    g.setFont (font);

    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = SkinDrawing::textIndent (height);
    const int cornerSize = jmin (width, height) / 2;
    const int fontHeight = roundToInt (font.getHeight() * 0.6f);
    // A connected side gets a smaller indent, as it has no rounded corner to clear. For an 80 x 24
    // button with a font height of 14, cornerSize is 12 and fontHeight 8: a free side gets min (8,
    // 2 + 6) = 8, a connected one 2 + 3 = 5. With both sides free, 64 px remain for the text.
    const int leftIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;
    const int textHeight = height - 2 * yIndent;
    const auto text = button.getButtonText();

    // The shadow goes first, one pixel to the right and down, so that the text drawn afterwards
    // covers all but its edge.
    g.setColour (Colour (0x55000000));
    g.drawFittedText (text, leftIndent + 1, yIndent + 1, textWidth, textHeight, Justification::centred, 2);

    auto colour =
        button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.drawFittedText (text, leftIndent, yIndent, textWidth, textHeight, Justification::centred, 2);
}

void LookAndFeelContextMenu::drawToggleButton (Graphics& g, ToggleButton& button, bool highlighted, bool down)
{
    // A named local, so that it lasts until the function returns; a temporary would be gone before
    // the tick box is drawn.
    const SkinDrawing::ScopedHalfOpacity dimmed (g, ! button.isEnabled());

    // The box has a fixed place and size, from 4 to 24 px, whatever the button's height. The text
    // below relies on that: it starts at 26, with its shadow at 27.
    drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setFont (13.0f);

    const int width = button.getWidth();
    const int height = button.getHeight();
    const auto text = button.getButtonText();

    g.setColour (Colour (0x55000000));
    g.drawFittedText (text, 27, 1, width - 28, height, Justification::centredLeft, 10);

    g.setColour (button.findColour (ToggleButton::textColourId));
    g.drawFittedText (text, 26, 0, width - 28, height, Justification::centredLeft, 10);
}

void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    const int height = button.getHeight();
    // The allowance beside the text grows with the height up to 24: a button 20 px high adds 20 +
    // 8 = 28 px, one of 24 px or more adds 32.
    button.setSize (SkinDrawing::toggleTextWidth (button) + jmin (height, 24) + 8, height);
}

//==============================================================================
void LookAndFeelContextMenu::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    PopupMenuDrawing::fillBackground (g, *this, width, height);
}

void LookAndFeelContextMenu::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                const String& text, const String& shortcutKeyText, const Drawable* icon,
                                                const Colour* textColourToUse)
{
    if (isSeparator)
    {
        // Two hairlines 4 px in from each side at every scale.
        PopupMenuDrawing::drawSeparator (g, area, 4, Colour (0x20000000), Colour (0x10ffffff));
        return;
    }

    const auto font = PopupMenuDrawing::fittedToItemHeight (getPopupMenuFont(), area.getHeight());
    auto shortcutFont = font;
    // Taken from the fitted font, not the menu font, so the shortcut shrinks along with the item
    // text: 14 gives 10.5.
    shortcutFont.setHeight (font.getHeight() * 0.75f);
    shortcutFont.setHorizontalScale (0.95f);

    PopupMenuDrawing::drawItem (g, *this, area, { font, shortcutFont, truncated (5.5f, scale), 3 }, isActive,
                                isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColourToUse);
}

void LookAndFeelContextMenu::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area,
                                                         const String& sectionName)
{
    g.setFont (FontStore::getBoldFont (14.0f * scale));
    g.setColour (findColour (PopupMenu::headerTextColourId));
    // Bottom alignment in the upper 80 % of the area lifts the title off the items under it: an
    // area 30 px high puts the text in the first 24 and leaves 6 free.
    g.drawFittedText (sectionName, area.getX() + truncated (4.5f, scale), area.getY(),
                      area.getWidth() - truncated (8.5f, scale), (int) (0.8f * (float) area.getHeight()),
                      Justification::bottomLeft, 1);
}

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // Names LookAndFeel_V2 directly, so the arrow drawing of a class in between, if there is one,
    // is passed over.
    LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // The separator's width is the same at every scale and does not depend on the text.
        idealWidth = 50;
        idealHeight = PopupMenuDrawing::idealSeparatorHeight (standardMenuItemHeight);
        return;
    }

    // The standard height only caps the font; the item keeps 1.5 times the font height.
    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
        font = PopupMenuDrawing::fittedToItemHeight (font, standardMenuItemHeight);

    // A font height of 14 gives an item 21 px high, and 28 gives 42. The width calculation takes
    // this height as input, so it has to be set first.
    idealHeight = roundToInt (font.getHeight() * 1.5f);
    idealWidth = PopupMenuDrawing::idealItemWidth (font, text, idealHeight);
}

//==============================================================================
Label* LookAndFeelContextMenu::createComboBoxTextBox (ComboBox&)
{
    // The combo box takes ownership of the new label.
    return new Label (String(), String());
}

void LookAndFeelContextMenu::positionComboBoxText (ComboBox& box, Label& label)
{
    // Leaves one pixel free on each side: a 100 x 24 box gets a 98 x 22 label. The font is set
    // again here because it depends on the box's height.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
TextLayout LookAndFeelContextMenu::layoutTooltipText (const String& text, Colour colour)
{
    // The single source for measuring and drawing a tip. If only one of the two used another font
    // or width, the text would no longer fit the window sized for it.
    return TooltipDrawing::layOut (text, FontStore::getRegularFont (14.0f), colour, Justification::centred, 200.0f);
}

Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const String& tipText, Point<int>, Rectangle<int>)
{
    const auto layout = layoutTooltipText (tipText, findColour (TooltipWindow::textColourId));
    // Only the size is worked out; the origin stays at (0, 0), and the pointer position and the
    // parent area are not used. A layout of 100.4 x 16.2 gives 106 x 22, with the 6 px as room
    // around the text.
    return { 0, 0, (int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f) };
}

void LookAndFeelContextMenu::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    TooltipDrawing::draw (g, *this, layoutTooltipText (text, findColour (TooltipWindow::textColourId)), width, height);
}
