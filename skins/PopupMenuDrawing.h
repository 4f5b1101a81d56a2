#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pop-up menu drawing that the context-menu and toolbar skins share. Each skin passes its own
    fonts, insets and separator colours; the item colours are the PopupMenu colours of the
    look-and-feel that draws. Message thread only.
*/
namespace PopupMenuDrawing
{
/** What one skin's menu items differ in. */
struct ItemLook
{
    juce::Font font;         ///< the item text's, already fitted to the item
    juce::Font shortcutFont; ///< the shortcut key text's
    int iconInset;           ///< of the icon or tick, on every side of its column
    int textRightInset;      ///< between the text and the arrow (or the item's right end)
};

/** The list's background: the look-and-feel's PopupMenu::backgroundColourId over the whole area. */
void fillBackground (juce::Graphics& g, juce::LookAndFeel& lf, int width, int height);

/** Two hairlines in the middle of the area, dark over light, inset on the left and right. */
void drawSeparator (juce::Graphics& g, juce::Rectangle<int> area, int inset, juce::Colour dark, juce::Colour light);

/** An item that is no separator, inside the area reduced by 1: the highlight, then at opacity 0.3
    when inactive the icon (or the look-and-feel's tick when ticked), the sub-menu arrow sized from
    getPopupMenuFont, the text on one line and the shortcut right-aligned over it with an ellipsis.
    A highlighted item draws in the highlighted text colour, whatever colour the item brings. */
void drawItem (juce::Graphics& g, juce::LookAndFeel& lf, juce::Rectangle<int> area, const ItemLook& look, bool isActive,
               bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
               const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour);

/** The font, lowered to itemHeight / 1.3 where it is higher, as the framework fits item texts. */
juce::Font fittedToItemHeight (juce::Font font, int itemHeight);

/** A separator's ideal height: half the standard item height, or 10 where there is none. */
int idealSeparatorHeight (int standardMenuItemHeight);

/** An item's ideal width: its text in the font, rounded up, and the item's height at each end. */
int idealItemWidth (const juce::Font& font, const juce::String& text, int itemHeight);
} // namespace PopupMenuDrawing
