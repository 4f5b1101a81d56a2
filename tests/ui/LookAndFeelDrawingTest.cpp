/*
 * Calls the drawing methods of LookAndFeelCustom and LookAndFeelCustomSymbol on off-screen images
 * and checks the pixels. A test sets up a component, passes a drawing lambda to render, and then
 * reads single pixels or reduces the image to the bounds of its ink with inkBounds. As render
 * starts from a transparent image, whatever has alpha afterwards was drawn by the call under test.
 * Icon sizes are not hard-coded: glyphHeightPerFontHeight measures the glyph once at a large size,
 * and the tests scale that ratio to the font height they expect.
 */
#include <gtest/gtest.h>

#include "ui/IconTypeface.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelCustomSymbol.h"

#include <functional>

using namespace juce;

namespace
{
Image makeImage (int w, int h)
{
    // The image is cleared on creation, and the software type keeps the pixels in memory and the
    // rendering independent of the platform's own graphics engine.
    return Image (Image::ARGB, w, h, true, SoftwareImageType());
}

template <typename Draw>
Image render (int w, int h, Draw&& draw)
{
    auto image = makeImage (w, h);
    Graphics g (image);
    draw (g);
    return image;
}

/** Bounds of the pixels that pass the test (empty when none do). */
Rectangle<int> inkBounds (const Image& image, const std::function<bool (Colour)>& isInk)
{
    // The bounds start inside out, so the first ink pixel sets all four of them. Without ink x1
    // stays -1, which marks the empty result.
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                // clang-format off
                x0 = jmin (x0, x);  y0 = jmin (y0, y);
                x1 = jmax (x1, x);  y1 = jmax (y1, y);
                // clang-format on
            }
    // Both ends are inclusive pixel positions, hence the + 1: a single pixel at (5, 4) gives (5,
    // 4, 1, 1).
    return x1 < 0 ? Rectangle<int>() : Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

bool opaqueInk (Colour c)
{
    // Cutting at about half coverage leaves out the faint antialiased fringe, which would make a
    // small glyph look up to two pixels taller.
    return c.getAlpha() > 0x80;
}

/** Ink height of one icon glyph per unit of font height, measured at a large size. */
float glyphHeightPerFontHeight (juce_wchar glyph)
{
    const auto image = render (200, 200, [&] (Graphics& g) {
        g.setColour (Colours::white);
        // At a font height of 100 an error of one pixel changes the ratio by just 0.01, which is
        // about 0.1 pixel at the toggle's font height of 10.
        g.setFont (makeIconFont (100.0f));
        g.drawText (String::charToString (glyph), 0, 0, 200, 200, Justification::centred, false);
    });
    return (float) inkBounds (image, opaqueInk).getHeight() / 100.0f;
}

/** Source-over of an unpremultiplied colour onto another, as alpha bytes go. */
int compositeAlpha (int srcAlpha, int dstAlpha)
{
    // For example, 0x80 over 0x45 is 128 + 69 x (1 - 128 / 255) = 162.4, so 162.
    return roundToInt ((float) srcAlpha + (float) dstAlpha * (1.0f - (float) srcAlpha / 255.0f));
}
} // namespace

TEST (LookAndFeelDrawing, ToggleBoxSitsAtItsPlaceAndRadioBoxesAreRound)
{
    // Declared before the button, so it is destroyed after it; the button keeps pointing at it
    // until the end of the test.
    LookAndFeelCustom lf;
    ToggleButton button;
    button.setLookAndFeel (&lf);
    button.setSize (200, 24);
    button.setColour (TextButton::buttonColourId, Colour (0xff0000ff));

    // Pixel (2, 5) tells the two shapes apart. With a rounding of 4 the corner arc is centred on
    // (5, 8), and the middle of the pixel is 3.5 away, so it is mostly covered. The circle is
    // centred on (9, 12) with radius 8, and even the nearest corner of the pixel, (3, 6), is 8.5
    // away, so it stays clear.
    for (bool radio : { false, true })
    {
        button.setRadioGroupId (radio ? 1 : 0);
        const auto image = render (200, 24, [&] (Graphics& g) { lf.drawToggleButton (g, button, false, false); });

        // Box (1, 4, 16, 16) in the button colour at alpha 0x66.
        EXPECT_EQ (image.getPixelAt (9, 12).getAlpha(), 0x66);
        EXPECT_EQ (image.getPixelAt (9, 12).getBlue(), 0xff);
        // The box covers x 1 to 16 and y 4 to 19, so these four points lie just outside its sides.
        EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (17, 12).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (9, 3).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (9, 20).getAlpha(), 0);
        EXPECT_EQ (inkBounds (image, [] (Colour c) { return c.getAlpha() > 0; }), Rectangle<int> (1, 4, 16, 16));

        // Near the corner: inside a 4-pixel rounding, outside the circle.
        if (radio)
            EXPECT_EQ (image.getPixelAt (2, 5).getAlpha(), 0);
        else
            EXPECT_GT (image.getPixelAt (2, 5).getAlpha(), 0x40);
    }
}

TEST (LookAndFeelDrawing, TickedToggleDrawsItsGlyphInTheBoxAtTheSpecifiedHeight)
{
    LookAndFeelCustom lf;
    ToggleButton button;
    button.setLookAndFeel (&lf);
    button.setSize (200, 24);
    button.setColour (TextButton::buttonColourId, Colour (0xff0000ff));
    button.setToggleState (true, dontSendNotification);

    // clang-format off
    struct Case { int radioGroup; juce_wchar glyph; float fontHeight; };
    // clang-format on
    for (const auto& c : { Case { 0, 0xf00c, 24 * 0.42f }, Case { 1, 0xf111, 24 * 0.28f } })
    {
        // The group id decides the glyph and its size: 0 is a plain toggle with a font height of
        // 24 x 0.42 = 10.08, while any other id makes a radio button, here with 24 x 0.28 = 6.72.
        button.setRadioGroupId (c.radioGroup);
        const auto image = render (200, 24, [&] (Graphics& g) { lf.drawToggleButton (g, button, false, false); });

        // The white glyph, told from the blue box by its red channel.
        const auto glyph = inkBounds (image, [] (Colour p) { return p.getRed() > 0x80 && p.getAlpha() > 0x80; });
        ASSERT_FALSE (glyph.isEmpty()) << c.radioGroup;
        // This is the box (1, 4, 16, 16) grown by one pixel on each side to allow for
        // antialiasing. Its centre is (9, 12), which the last two checks use.
        EXPECT_TRUE (Rectangle<int> (0, 3, 18, 18).contains (glyph)) << glyph.toString();
        EXPECT_NEAR ((float) glyph.getHeight(), c.fontHeight * glyphHeightPerFontHeight (c.glyph), 1.5f)
            << c.radioGroup;
        EXPECT_NEAR ((float) glyph.getCentreX(), 9.0f, 1.5f);
        EXPECT_NEAR ((float) glyph.getCentreY(), 12.0f, 1.5f);
    }
}

TEST (LookAndFeelDrawing, PopupSeparatorIsOneRowInTheMenuTextColour)
{
    LookAndFeelCustom lf;
    const auto image = render (200, 10, [&] (Graphics& g) {
        lf.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });

    // roundToInt (4.5) is the even 4.
    EXPECT_EQ (inkBounds (image, [] (Colour c) { return c.getAlpha() > 0; }), Rectangle<int> (5, 4, 190, 1));
    const auto line = image.getPixelAt (100, 4);
    EXPECT_EQ (line.getAlpha(), 0x4c);
    // JUCE stores ARGB pixels premultiplied. At alpha 76 one stored step is about 255 / 76 = 3.4
    // steps of the colour read back, so an exact match cannot be expected.
    EXPECT_NEAR (line.getRed(), 0xf0, 2);
    EXPECT_NEAR (line.getBlue(), 0xf0, 2);
}

TEST (LookAndFeelDrawing, PopupTickBoxStartsAtAFixedX)
{
    LookAndFeelCustom lf;
    Rectangle<int> ticks[2];
    int i = 0;

    // Only the width changes between the two passes, so equal ink bounds show that the tick does
    // not move or grow with the menu.
    for (int width : { 60, 300 })
    {
        const auto image = render (width, 30, [&] (Graphics& g) {
            lf.drawPopupMenuItem (g, { 0, 0, width, 30 }, false, true, false, true, false, {}, {}, nullptr, nullptr);
        });
        ticks[i++] = inkBounds (image, [] (Colour c) { return c.getAlpha() > 0x20; });
    }

    // Icon box (6, 3, 18, 24) narrowed by a fifth of its width on each side: x 9.6 .. 20.4.
    EXPECT_FALSE (ticks[0].isEmpty());
    // Two empty rectangles would be equal as well, which is why emptiness is ruled out first.
    EXPECT_EQ (ticks[0], ticks[1]);
    EXPECT_GE (ticks[0].getX(), 9);
    EXPECT_LE (ticks[0].getRight(), 21);
}

TEST (LookAndFeelDrawing, DisabledComboBoxIsPaintedAtThirtyPercent)
{
    LookAndFeelCustom lf;
    ComboBox box;
    box.setLookAndFeel (&lf);
    box.setSize (120, 30);

    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image =
            render (120, 30, [&] (Graphics& g) { lf.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, box); });

        // Both alphas are scaled before they are combined. Disabled, the background is 69 x 0.3 =
        // 20.7, so 21, and the triangle 128 x 0.3 = 38.4, so 38; together they give 38 + 21 x (1 -
        // 38 / 255) = 55.9, so 56. Fading the finished enabled result of 162 would give 49
        // instead.
        const int background = enabled ? 0x45 : roundToInt (0x45 * 0.3f);
        const int triangle = enabled ? 0x80 : roundToInt (0x80 * 0.3f);
        EXPECT_NEAR (image.getPixelAt (50, 15).getAlpha(), background, 1) << enabled;

        // Triangle (108, 13), (114, 13), (111, 18), white at half alpha over the background.
        EXPECT_NEAR (image.getPixelAt (111, 14).getAlpha(), compositeAlpha (triangle, background), 2) << enabled;
        EXPECT_NEAR (image.getPixelAt (105, 14).getAlpha(), background, 1) << enabled;
        EXPECT_NEAR (image.getPixelAt (111, 20).getAlpha(), background, 1) << enabled;
        EXPECT_EQ (image.getPixelAt (50, 0).getAlpha(), 0) << enabled; // above the 1.5-pixel inset
    }
}

TEST (LookAndFeelDrawing, PressedButtonBodyMovesDownByTheScale)
{
    LookAndFeelCustom lf;
    TextButton button;
    button.setLookAndFeel (&lf);
    button.setSize (100, 30);

    // The two calls differ only in the last argument, the pressed state. The rim is 28 high in a
    // button of 30, so the pressed rim can move down by one pixel without being cut off or
    // changing its size.
    const auto up = render (100, 30, [&] (Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); });
    const auto down = render (100, 30, [&] (Graphics& g) { lf.drawButtonBackground (g, button, {}, false, true); });

    // Rim (0, 0, 100, 28) unpressed, (0, 1, 100, 28) pressed.
    EXPECT_EQ (inkBounds (up, [] (Colour c) { return c.getAlpha() > 0; }), Rectangle<int> (0, 0, 100, 28));
    EXPECT_EQ (inkBounds (down, [] (Colour c) { return c.getAlpha() > 0; }), Rectangle<int> (0, 1, 100, 28));
    EXPECT_GT (up.getPixelAt (50, 0).getAlpha(), 0);
    EXPECT_EQ (down.getPixelAt (50, 0).getAlpha(), 0);
}

TEST (LookAndFeelDrawing, LinearBarGetsNoDrawingOtherStylesGetTheirBackground)
{
    LookAndFeelCustom lf;

    for (auto style : { Slider::LinearBar, Slider::LinearBarVertical, Slider::LinearHorizontal })
    {
        Slider slider (style, Slider::NoTextBox);
        slider.setLookAndFeel (&lf);
        slider.setSize (100, 20);
        slider.setColour (Slider::backgroundColourId, Colour (0xffff0000));
        const auto image = render (
            100, 20, [&] (Graphics& g) { lf.drawLinearSlider (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, style, slider); });

        const bool drawn = ! inkBounds (image, [] (Colour c) { return c.getAlpha() > 0; }).isEmpty();
        // Both bar styles must leave the image untouched; only the horizontal slider may show the
        // opaque red background set above.
        EXPECT_EQ (drawn, style == Slider::LinearHorizontal) << style;
        if (style == Slider::LinearHorizontal)
            EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xffff0000);
    }
}

TEST (LookAndFeelDrawing, OnlyEditableLabelsGetABox)
{
    LookAndFeelCustom lf;
    Label label;
    label.setLookAndFeel (&lf);
    label.setSize (100, 24);

    for (bool editable : { false, true })
    {
        label.setEditable (editable);
        const auto image = render (100, 24, [&] (Graphics& g) { lf.drawLabel (g, label); });
        const auto ink = inkBounds (image, [] (Colour c) { return c.getAlpha() > 0; });

        if (editable)
        {
            // The label has no text, so the ink is the box alone: full width, and one pixel short
            // of the label at the top and bottom.
            EXPECT_EQ (ink, Rectangle<int> (0, 1, 100, 22));
            EXPECT_EQ (image.getPixelAt (50, 12).getARGB(), 0xff141414);
        }
        else
        {
            EXPECT_TRUE (ink.isEmpty());
        }
    }
}

TEST (LookAndFeelDrawing, VerticalTabCaptionsAreRotated)
{
    LookAndFeelCustom lf;

    // "M." has its heavy glyph first: reading upward puts it at the bottom, reading downward at the top.
    for (auto orientation : { TabbedButtonBar::TabsAtLeft, TabbedButtonBar::TabsAtRight })
    {
        TabbedButtonBar bar (orientation);
        bar.addTab ("M.", Colours::black, -1);
        // Setting the size lays out the tab button, whose width and height determine the image
        // below.
        bar.setSize (40, 300);
        auto* button = bar.getTabButton (0);
        ASSERT_NE (button, nullptr);

        const auto image = render (button->getWidth(), button->getHeight(),
                                   [&] (Graphics& g) { lf.drawTabButtonText (*button, g, false, false); });
        const auto ink = inkBounds (image, [] (Colour c) { return c.getAlpha() > 0x40; });
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GT (ink.getHeight(), ink.getWidth()) << ink.toString();

        // The heavy glyph pulls the ink's centre of mass towards its end of the caption.
        double sumY = 0.0;
        int count = 0;
        for (int y = ink.getY(); y < ink.getBottom(); ++y)
            for (int x = ink.getX(); x < ink.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0x40)
                {
                    sumY += y;
                    ++count;
                }

        // count is above zero here, because the ink bounds were found with the same alpha
        // threshold.
        const double massCentre = sumY / count;
        // The last row is getBottom() - 1, hence the - 1: rows 10 to 19 have their centre at 14.5.
        // Even ink would put both centres close together, so the one-pixel margin below needs the
        // heavy glyph at the right end.
        const double boxCentre = ink.getY() + (ink.getHeight() - 1) * 0.5;
        if (orientation == TabbedButtonBar::TabsAtLeft)
            EXPECT_GT (massCentre, boxCentre + 1.0);
        else
            EXPECT_LT (massCentre, boxCentre - 1.0);
    }
}

TEST (LookAndFeelDrawing, SymbolButtonIconHeightIsLimitedByTheScale)
{
    LookAndFeelCustomSymbol lf;
    const float perUnit = glyphHeightPerFontHeight (0xf111);

    // clang-format off
    struct Case { int height; float scale; float fontHeight; };
    // clang-format on
    const Case cases[] = {
        { 40, 1.0f, 40 / 2.4f },
        { 40, 1.5f, 40 / 2.4f },
        { 48, 1.0f, 17.0f }, // 48 / 2.4 = 20 is above the limit 17
        { 48, 1.5f, 48 / 2.4f },
    };

    for (const auto& c : cases)
    {
        // The limit is 17 x scale. At 1.5 it is 25.5, so a height of 48 gets its full 48 / 2.4 =
        // 20, while a height of 40 asks for 16.7 and stays below the limit at both scales.
        lf.scale = c.scale;
        TextButton button (String::charToString ((juce_wchar) 0xf111));
        button.setLookAndFeel (&lf);
        button.setSize (80, c.height);
        button.setToggleState (true, dontSendNotification); // on: full alpha and no shadow

        const auto image = render (80, c.height, [&] (Graphics& g) { lf.drawButtonText (g, button, false, false); });
        const auto glyph = inkBounds (image, opaqueInk);
        EXPECT_NEAR ((float) glyph.getHeight(), c.fontHeight * perUnit, 1.2f) << c.height << " at " << c.scale;
    }
}

TEST (LookAndFeelDrawing, SymbolLabelFontIsTheIconTypeface)
{
    LookAndFeelCustomSymbol lf;
    Label label;
    // The label's own font must have no influence: 30 is asked for and 14 is expected.
    label.setFont (Font (30.0f));
    const auto font = lf.getLabelFont (label);
    EXPECT_EQ (font.getTypefacePtr(), getIconTypeface());
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
}
