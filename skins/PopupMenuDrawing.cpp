/*
 * Paints and measures pop-up menu parts without keeping any state between calls. An item is laid
 * out by cutting pieces off one rectangle: icon column from the left, arrow strip and inset from
 * the right, and the text and shortcut share what remains.
 */
#include "skins/PopupMenuDrawing.h"

#include <cmath>

using namespace juce;

namespace PopupMenuDrawing
{
void fillBackground (Graphics& g, LookAndFeel& lf, int width, int height)
{
    g.setColour (lf.findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void drawSeparator (Graphics& g, Rectangle<int> area, int inset, Colour dark, Colour light)
{
    auto r = area.reduced (inset, 0);
    // Leaves the two lines around the middle: at height 10, 4 rows are skipped and rows 4 and 5
    // are filled. The clamp stops a height below 2 from giving a negative amount.
    r.removeFromTop (jmax (0, r.getHeight() / 2 - 1));

    g.setColour (dark);
    g.fillRect (r.removeFromTop (1));
    g.setColour (light);
    g.fillRect (r.removeFromTop (1));
}

void drawItem (Graphics& g, LookAndFeel& lf, Rectangle<int> area, const ItemLook& look, bool isActive,
               bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text, const String& shortcutKeyText,
               const Drawable* icon, const Colour* textColourToUse)
{
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : lf.findColour (PopupMenu::textColourId);
    auto r = area.reduced (1);

    // The highlight does not depend on the item being active.
    if (isHighlighted)
    {
        g.setColour (lf.findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (lf.findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Must follow the setColour calls above, since each of them would bring back the colour's own
    // alpha.
    if (! isActive)
        g.setOpacity (0.3f);

    g.setFont (look.font);

    // Cut off even without an icon or tick, so the texts of equally high items line up. An area 24
    // high leaves 22, giving a column 27 wide.
    const auto iconColumn = r.removeFromLeft (jmin (r.getWidth(), r.getHeight() * 5 / 4));
    const auto iconArea = iconColumn.reduced (look.iconInset).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked && ! iconArea.isEmpty())
    {
        const auto tick = lf.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // With an ascent of 15 the arrow is 9 high and 5.4 wide, in a strip 9 wide.
        const float arrowH = 0.6f * lf.getPopupMenuFont().getAscent();
        const auto strip = r.removeFromRight (jmin ((int) arrowH, r.getWidth()));
        const auto x = (float) strip.getX();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + 0.6f * arrowH, cy);
        g.fillPath (arrow);
    }

    // Applies with or without an arrow, and moves the shortcut inwards too.
    r.removeFromRight (look.textRightInset);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (look.shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

Font fittedToItemHeight (Font font, int itemHeight)
{
    // An item 26 high allows a font height of 20: a font of 24 is lowered to 20, one of 15 is
    // kept.
    const float maxFontHeight = (float) itemHeight / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    return font;
}

int idealSeparatorHeight (int standardMenuItemHeight)
{
    return standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
}

int idealItemWidth (const Font& font, const String& text, int itemHeight)
{
    // A text 80.2 wide in an item 22 high gives 81 + 44 = 125.
    return (int) std::ceil (font.getStringWidthFloat (text)) + 2 * itemHeight;
}
} // namespace PopupMenuDrawing
