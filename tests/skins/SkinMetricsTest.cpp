/*
 * Checks the sizes, bounds and fonts that five look-and-feel classes report at scales between 1.0
 * and 1.5. The tests set the public scale member, call the layout methods directly, and compare
 * the results with tables of worked-out numbers. Text widths are measured at run time with the
 * same font the class should use, so the tables hold just the padding and limits around the text.
 * Where a font is chosen during drawing, the test draws into a small image and reads back the font
 * left in the Graphics.
 */
#include <gtest/gtest.h>

#include "SkinTestHelpers.h"
#include "skins/LookAndFeelContextMenu.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlaySymbol.h"
#include "skins/LookAndFeelToolbar.h"
#include "skins/LookAndFeelToolbarSymbol.h"
#include "ui/FontStore.h"
#include "ui/IconTypeface.h"

#include <cmath>
#include <memory>

using namespace juce;

namespace
{
// Must stay long enough to wrap at the largest limit tested, 540 at scale 1.5. With a shorter text
// the lower bounds on the layout width would fail, because the text and not the limit would set
// the width.
const String longTip = "A tooltip long enough to need several lines at every scale, so that its width "
                       "is set by the limit of the balanced layout and not by the length of the text.";

const String itemText = "Copy state to clipboard";

// Rounds up, so a text 80.2 wide counts as 81. The expected widths below add whole-pixel padding
// to this value.
int textWidth (const Font& font, const String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

/** The font a Graphics ends up with after a drawing call. */
template <typename Draw>
Font fontAfter (Draw&& draw)
{
    // The image is declared before the Graphics that draws into it, so it is also destroyed after
    // it. Its size need not match the component: drawing outside it is clipped, and only the font
    // is read.
    auto image = skintest::makeImage (40, 40);
    Graphics g (image);
    draw (g);
    // Reports the last font set on this context. A drawing method that set its font between
    // saveState and restoreState would leave the earlier font here, and the checks would then see
    // the wrong one.
    return g.getCurrentFont();
}
} // namespace

//==============================================================================
TEST (SkinMetrics, OverlaySizesFollowTheScaleTruncated)
{
    // clang-format off
    struct Case { float scale; int alertButtonHeight, separatorWidth, tooltipLimit, closeInset, comboInset, toggleExtra; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { 1.0f,  22, 50, 300, 38, 2, 20 + 8 },
        { 1.25f, 28, 63, 375, 39, 3, 25 + 10 },
        { 1.5f,  33, 75, 450, 40, 3, 30 + 12 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        LookAndFeelOverlay lf;
        lf.scale = c.scale;

        // The expected height is 22 times the scale, with a half going up: 22 x 1.25 = 27.5 is
        // expected as 28.
        EXPECT_EQ (lf.getAlertWindowButtonHeight(), c.alertButtonHeight);

        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        // The overlay's separator width grows with the scale, 50 x 1.25 = 62.5 being expected as
        // 63, while its height does not. With no standard height it is 10; with one it is half of
        // that, so 24 gives 12.
        EXPECT_EQ (w, c.separatorWidth);
        EXPECT_EQ (h, 10);
        lf.getIdealPopupMenuItemSize ({}, true, 24, w, h);
        EXPECT_EQ (h, 12);

        // Items: the standard height when given (capping the font), else 1.3 x the font height.
        lf.getIdealPopupMenuItemSize (itemText, false, 0, w, h);
        const auto font = FontStore::getRegularFont (14.0f * c.scale);
        EXPECT_EQ (h, roundToInt (14.0f * c.scale * 1.3f));
        // The padding is one item height on each side of the text. At scale 1.25 the font is 17.5
        // high, the item is 22.75 rounded to 23, and the width is the text plus 46.
        EXPECT_EQ (w, textWidth (font, itemText) + 2 * h);
        lf.getIdealPopupMenuItemSize (itemText, false, 16, w, h);
        EXPECT_EQ (h, 16);

        // Tooltips: balanced lines up to the limit, reported at (0, 0) wherever the mouse is.
        const auto layout = lf.layoutTooltipText (longTip, Colours::black);
        EXPECT_LE (layout.getWidth(), (float) c.tooltipLimit);
        // The lower bound shows that the limit really shapes the layout. At scale 1.0 the width
        // has to lie above 225 and at most at 300, so a limit that failed to grow with the scale
        // would be caught in the larger cases.
        EXPECT_GT (layout.getWidth(), 0.75f * (float) c.tooltipLimit);
        EXPECT_GT (layout.getNumLines(), 1);
        const auto bounds = lf.getTooltipBounds (longTip, { 700, 500 }, { 0, 0, 1600, 1200 });
        EXPECT_EQ (bounds, Rectangle<int> (0, 0, (int) layout.getWidth(), (int) layout.getHeight()));

        // The dialog window's close button.
        DocumentWindow window ("Dialog", Colours::grey, 0, false);
        // The look-and-feel returns a raw pointer that the caller owns, hence the unique_ptr. The
        // null check that follows is an ASSERT because the button is dereferenced afterwards.
        std::unique_ptr<Button> close (lf.createDocumentWindowButton (DocumentWindow::closeButton));
        ASSERT_NE (close, nullptr);
        lf.positionDocumentWindowButtons (window, 5, 3, 300, 32, nullptr, nullptr, close.get(), false);
        // The inset is counted from the right end of the title bar area, which itself starts at x
        // = 5. At scale 1.0 that gives x = 5 + 300 - 38 = 267 and y = 14. The button stays 28 by
        // 12 at each scale; only its inset changes.
        EXPECT_EQ (close->getBounds(), Rectangle<int> (5 + 300 - c.closeInset, 3 + 11, 28, 12));

        ComboBox box;
        box.setSize (120, 24);
        Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), Rectangle<int> (1, 1, 120 - c.comboInset, 24 - c.comboInset));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);

        ToggleButton toggle ("Show tips");
        toggle.setBounds (7, 9, 10, 20);
        lf.changeToggleButtonWidthToFitText (toggle);
        // Only the width may change; position and height are kept, and the starting width of 10 is
        // ignored. The text is measured at a fixed 12.0 font while the extra space scales, so 1.25
        // adds 35.
        EXPECT_EQ (toggle.getBounds(),
                   Rectangle<int> (7, 9, textWidth (Font (12.0f), "Show tips") + c.toggleExtra, 20));
    }
}

TEST (SkinMetrics, OverlayWindowButtonsAreOnlyTheCloseCross)
{
    LookAndFeelOverlay lf;
    std::unique_ptr<Button> close (lf.createDocumentWindowButton (DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<ShapeButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");

    // The unique_ptr in the check deletes a button that is returned unexpectedly, so a failure
    // does not leak it.
    for (int type : { (int) DocumentWindow::minimiseButton, (int) DocumentWindow::maximiseButton })
        EXPECT_EQ (std::unique_ptr<Button> (lf.createDocumentWindowButton (type)), nullptr);

    // Without a close button nothing is placed and nothing fails.
    DocumentWindow window ("Dialog", Colours::grey, 0, false);
    // There is no result to compare: the step passes if the call returns without dereferencing the
    // null buttons.
    lf.positionDocumentWindowButtons (window, 0, 0, 300, 32, nullptr, nullptr, nullptr, false);

    EXPECT_EQ (lf.getAlertBoxWindowFlags(), 0);
    EXPECT_NE (lf.createDropShadowerForComponent (window), nullptr);
}

TEST (SkinMetrics, ContextMenuItemHeightIsOneAndAHalfFontsCappedByTheStandardHeight)
{
    // clang-format off
    struct Case { float scale; int standardHeight; int height; float fontHeight; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { 1.0f,  0,  21, 14.0f },
        { 1.5f,  0,  32, 21.0f },          // 31.5 rounds to the even 32
        { 1.25f, 20, 23, 20.0f / 1.3f },   // the font is capped, the item is not held to 20
        { 1.0f,  20, 21, 14.0f },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.scale) + " / " + String (c.standardHeight));
        LookAndFeelContextMenu lf;
        lf.scale = c.scale;

        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize (itemText, false, c.standardHeight, w, h);
        EXPECT_EQ (h, c.height);
        // In the capped case the font is 20 / 1.3 = 15.38 instead of 17.5, and 1.5 times that is
        // 23.08, giving 23. In the last case the cap of 15.38 lies above the 14.0 font and changes
        // nothing. The padding uses the final item height, not the standard height.
        EXPECT_EQ (w, textWidth (FontStore::getRegularFont (c.fontHeight), itemText) + 2 * c.height);

        // The framework asks through its ...WithOptions variant.
        int w2 = 0, h2 = 0;
        // Both variants must agree, otherwise the menu would be laid out with sizes the checks
        // above do not cover.
        lf.getIdealPopupMenuItemSizeWithOptions (itemText, false, c.standardHeight, w2, h2, PopupMenu::Options());
        EXPECT_EQ (w2, w);
        EXPECT_EQ (h2, h);
    }

    // clang-format off
    struct Separator { float scale; int standardHeight; int width, height; };
    // clang-format on
    for (const auto& c :
         { Separator { 1.0f, 0, 50, 10 }, Separator { 1.0f, 24, 50, 12 }, Separator { 1.5f, 0, 50, 10 } })
    {
        LookAndFeelContextMenu lf;
        lf.scale = c.scale;
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ({}, true, c.standardHeight, w, h);
        // Unlike the overlay's separators, these keep a width of 50 at scale 1.5. The height again
        // is 10, or half the standard height when one is given.
        EXPECT_EQ (w, c.width);
        EXPECT_EQ (h, c.height);
    }
}

TEST (SkinMetrics, ContextMenuTooltipIsAtTheOriginAndUnscaled)
{
    LookAndFeelContextMenu lf;
    const auto layout = lf.layoutTooltipText (longTip, Colours::black);
    EXPECT_LE (layout.getWidth(), 200.0f);
    EXPECT_GT (layout.getNumLines(), 1);

    const auto bounds = lf.getTooltipBounds (longTip, { 640, 480 }, { 0, 0, 1600, 1200 });
    // The margin of 6 is the total for both sides, added before the fraction is cut off: a layout
    // 190.7 wide gives 196.
    EXPECT_EQ (bounds, Rectangle<int> (0, 0, (int) (layout.getWidth() + 6), (int) (layout.getHeight() + 6)));

    lf.scale = 1.5f;
    // Scale, mouse position and parent area all change here, the last to an empty rectangle, and
    // the bounds must still equal those computed before.
    EXPECT_EQ (lf.getTooltipBounds (longTip, { 10, 10 }, {}), bounds);

    ComboBox box;
    box.setSize (100, 30);
    Label label;
    lf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), Rectangle<int> (1, 1, 98, 28));
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 15.0f);
    box.setSize (100, 10);
    // A low box shrinks the font to 0.85 of its height, 10 x 0.85 = 8.5. For the box 30 high the
    // same rule would give 25.5, so the limit of 15 applies.
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 8.5f);
}

TEST (SkinMetrics, ToolbarSizesFollowTheScaleTruncated)
{
    // clang-format off
    struct Case { float scale; int tipOffset, tipExtraWidth, tipExtraHeight, tipLimit, itemHeight, comboLeft, comboInset, separatorInset; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { 1.0f,  10, 16, 8,  360, 21, 8,  16, 15 },
        { 1.25f, 13, 20, 10, 450, 26, 10, 20, 19 },
        { 1.5f,  15, 24, 12, 540, 32, 12, 24, 23 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        LookAndFeelToolbar lf;
        lf.scale = c.scale;

        const auto layout = lf.layoutTooltipText (longTip, Colours::black);
        EXPECT_LE (layout.getWidth(), (float) c.tipLimit);
        EXPECT_GT (layout.getWidth(), 0.75f * (float) c.tipLimit);

        // Below and to the right of the mouse, even where that leaves the parent area.
        const auto bounds = lf.getTooltipBounds (longTip, { 1590, 1190 }, { 0, 0, 1600, 1200 });
        // At scale 1.0 the tooltip starts at (1600, 1200), just outside the parent area, which
        // shows that it is not moved back in. The layout size is cut to whole pixels before the
        // scaled margins are added.
        EXPECT_EQ (bounds,
                   Rectangle<int> (1590 + c.tipOffset, 1190 + c.tipOffset, (int) layout.getWidth() + c.tipExtraWidth,
                                   (int) layout.getHeight() + c.tipExtraHeight));

        // Items keep 1.5 x the font whatever the menu's standard height.
        for (int standardHeight : { 0, 16, 40 })
        {
            int w = 0, h = 0;
            lf.getIdealPopupMenuItemSize (itemText, false, standardHeight, w, h);
            // The heights are 14 x scale x 1.5: 26.25 becomes 26 at scale 1.25 and 31.5 becomes 32
            // at 1.5. A standard height of 16 is below all of these and would expose a cap.
            EXPECT_EQ (h, c.itemHeight) << standardHeight;
            EXPECT_EQ (w, textWidth (FontStore::getRegularFont (14.0f * c.scale), itemText) + 2 * c.itemHeight);
        }

        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, 10);

        ComboBox box;
        box.setSize (200, 26);
        Label label;
        lf.positionComboBoxText (box, label);
        // The horizontal inset scales while the one-pixel gap above and below is fixed. At scale
        // 1.25 the label runs from x = 10 to 190 in a box 200 wide, leaving 10 on both sides.
        EXPECT_EQ (label.getBounds(), Rectangle<int> (c.comboLeft, 1, 200 - c.comboInset, 24));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f * c.scale);

        ToggleButton toggle ("Bypass");
        toggle.setBounds (3, 4, 10, 30);
        lf.changeToggleButtonWidthToFitText (toggle);
        // Here neither the 13.0 font nor the extra 24 + 8 follows the scale, in contrast to the
        // overlay's toggle.
        EXPECT_EQ (toggle.getBounds(), Rectangle<int> (3, 4, textWidth (Font (13.0f), "Bypass") + 24 + 8, 30));
    }
}

TEST (SkinMetrics, ToolbarGlyphHeightsByCodePoint)
{
    // clang-format off
    struct Case { juce_wchar codePoint; float atOne; };
    // clang-format on
    const Case cases[] = {
        { 0xf060, 10.0f }, { 0xf061, 10.0f }, { 0xf062, 10.0f }, { 0xf063, 10.0f },
        { 0xf0d8, 10.0f }, { 0xf27e, 13.0f }, { 0xf004, 10.0f }, { 0xf128, 12.4f },
        { 0xf013, 12.4f }, { 0xf0d7, 12.4f }, { 0xf108, 12.4f },
    };

    for (float scale : { 1.0f, 1.25f, 1.5f })
        for (const auto& c : cases)
        {
            LookAndFeelToolbarSymbol lf;
            lf.scale = scale;
            ToggleButton button (String::charToString (c.codePoint));
            button.setSize (30, 24);

            const auto font = fontAfter ([&] (Graphics& g) { lf.drawToggleButton (g, button, false, false); });
            // Each code point has one height at scale 1.0 that is multiplied by the scale without
            // rounding, so 12.4 becomes 15.5 at 1.25. The button's own height plays no part in the
            // expected value.
            EXPECT_FLOAT_EQ (font.getHeight(), c.atOne * scale) << std::hex << c.codePoint << " at " << scale;
            // Compares pointers, so the font has to use the shared icon typeface itself and not an
            // equal copy.
            EXPECT_EQ (font.getTypefacePtr().get(), getIconTypeface().get());
        }

    // The examples at 1.25 and 1.5.
    // clang-format off
    EXPECT_FLOAT_EQ (LookAndFeelToolbarSymbol::glyphHeightFor (String::charToString ((juce_wchar) 0xf060), 1.25f), 12.5f);
    EXPECT_FLOAT_EQ (LookAndFeelToolbarSymbol::glyphHeightFor (String::charToString ((juce_wchar) 0xf128), 1.25f), 15.5f);
    EXPECT_FLOAT_EQ (LookAndFeelToolbarSymbol::glyphHeightFor (String::charToString ((juce_wchar) 0xf27e), 1.5f), 19.5f);
    EXPECT_NEAR (LookAndFeelToolbarSymbol::glyphHeightFor (String::charToString ((juce_wchar) 0xf128), 1.5f), 18.6f, 1e-5f);
    // clang-format on
}

TEST (SkinMetrics, SymbolTextButtonGlyphIsHalfTheHeightUpToEighteenScaled)
{
    // clang-format off
    struct Case { float scale; int height; float glyph; };
    // clang-format on
    for (const auto& c :
         { Case { 1.0f, 20, 10.0f }, Case { 1.0f, 40, 18.0f }, Case { 1.5f, 40, 20.0f }, Case { 1.5f, 60, 27.0f } })
    {
        LookAndFeelToolbarSymbol lf;
        lf.scale = c.scale;
        TextButton button (String::charToString ((juce_wchar) 0xf013));
        button.setSize (60, c.height);

        const auto font = fontAfter ([&] (Graphics& g) { lf.drawButtonText (g, button, false, false); });
        // The glyph is the smaller of half the button height and 18 x scale. A height of 40 gives
        // 18 at scale 1.0, where the limit applies, but 20 at 1.5, where the limit is 27. A height
        // of 60 reaches that limit.
        EXPECT_FLOAT_EQ (font.getHeight(), c.glyph) << c.scale << " / " << c.height;
    }
}

TEST (SkinMetrics, OverlaySymbolToggleArrowsAreSmaller)
{
    // clang-format off
    struct Case { juce_wchar codePoint; float scale; float glyph; };
    // clang-format on
    for (const auto& c : { Case { 0xf061, 1.5f, 15.0f }, Case { 0xf00d, 1.5f, 16.5f }, Case { 0xf0d8, 1.0f, 10.0f },
                           Case { 0xf0d7, 1.0f, 11.0f }, Case { 0xf063, 1.25f, 12.5f } })
    {
        LookAndFeelOverlaySymbol lf;
        lf.scale = c.scale;
        ToggleButton button (String::charToString (c.codePoint));
        button.setSize (30, 30);

        const auto font = fontAfter ([&] (Graphics& g) { lf.drawToggleButton (g, button, false, false); });
        // The smaller group is 10 x scale and the rest 11 x scale. 0xf0d8 belongs to the smaller
        // group and 0xf0d7 does not, so a change to the list of code points has to keep those two
        // apart.
        EXPECT_FLOAT_EQ (font.getHeight(), c.glyph) << std::hex << c.codePoint;
        EXPECT_EQ (font.getTypefacePtr().get(), getIconTypeface().get());
    }

    LookAndFeelOverlaySymbol lf;
    lf.scale = 1.25f;
    TextButton button (String::charToString ((juce_wchar) 0xf00d));
    button.setSize (30, 30);
    // Text buttons use 11 x scale here, 11 x 1.25 = 13.75. Half the button height, the rule of the
    // toolbar's symbol buttons, would give 15.
    EXPECT_FLOAT_EQ (fontAfter ([&] (Graphics& g) { lf.drawButtonText (g, button, false, false); }).getHeight(),
                     13.75f);
}

TEST (SkinMetrics, FontsComeFromTheFontStoreAtTheirHeights)
{
    // Gives the test the store's regular typeface, against which the fonts below are compared by
    // pointer.
    const FontStore::Holder store;
    ComboBox box;
    box.setSize (100, 30);
    Label label;

    LookAndFeelOverlay overlay;
    overlay.scale = 1.5f;
    for (const auto& font : { overlay.getButtonFont(), overlay.getPopupMenuFont(), overlay.getLabelFont (label),
                              overlay.getAlertWindowMessageFont(), overlay.getAlertWindowFont() })
    {
        // All five overlay fonts are 14 x 1.5 = 21, so none of them may be left unscaled.
        EXPECT_FLOAT_EQ (font.getHeight(), 21.0f);
        EXPECT_EQ (font.getTypefacePtr().get(), store->regular.get());
    }
    // The requested name and bold style are disregarded: even a bold serif font resolves to the
    // regular typeface.
    EXPECT_EQ (overlay.getTypefaceForFont (Font ("Serif", 12.0f, Font::bold)).get(), store->regular.get());

    LookAndFeelContextMenu menu;
    menu.scale = 1.5f;
    EXPECT_FLOAT_EQ (menu.getPopupMenuFont().getHeight(), 21.0f);
    // In the context menu only the popup font above follows the scale; button and label fonts stay
    // at 14.
    EXPECT_FLOAT_EQ (menu.getButtonFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (menu.getLabelFont (label).getHeight(), 14.0f);
    EXPECT_EQ (menu.getTypefaceForFont (Font (10.0f)).get(), store->regular.get());

    LookAndFeelToolbar toolbar;
    toolbar.scale = 1.25f;
    // The toolbar's button font also stays at 14, while its popup, combo box and label fonts
    // become 14 x 1.25 = 17.5.
    EXPECT_FLOAT_EQ (toolbar.getButtonFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (toolbar.getPopupMenuFont().getHeight(), 17.5f);
    EXPECT_FLOAT_EQ (toolbar.getComboBoxFont (box).getHeight(), 17.5f);
    EXPECT_FLOAT_EQ (toolbar.getLabelFont (label).getHeight(), 17.5f);
    EXPECT_EQ (toolbar.getTypefaceForFont (Font (10.0f)).get(), store->regular.get());
}
