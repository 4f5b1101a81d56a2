/*
 * Checks what the skins paint, by calling their drawing methods directly and reading pixels back
 * from off-screen images. Expected values are worked out from alpha, scale and gradient figures,
 * or taken from a second image drawn in a known way. The skintest helpers reduce an image to ink
 * bounds, an ink centre or the range of a channel. The subjects are menu items, overlay and
 * toolbar buttons, tick boxes, a combo box with its list, text fields and labels. Images start
 * transparent unless a background is passed to render, so alpha shows what a method left
 * untouched.
 */
#include <gtest/gtest.h>

#include "SkinTestHelpers.h"
#include "skins/IconGlyph.h"
#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelContextMenu.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlayCheckbox.h"
#include "skins/LookAndFeelToolbar.h"
#include "skins/LookAndFeelToolbarAB.h"
#include "skins/LookAndFeelToolbarSymbol.h"

#include <memory>

using namespace juce;
using namespace skintest;

namespace
{
// Compares pixels exactly, over the width and height of the first image only, so both must be
// rendered at the same size. An empty first image counts as equal to anything.
bool sameImages (const Image& a, const Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

void expectColourNear (Colour actual, Colour expected, int tolerance, const String& what)
{
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << what;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}
} // namespace

//==============================================================================
TEST (SkinDrawing, MenuSeparatorsAreADarkRowOverALightRow)
{
    // clang-format off
    struct Case { const char* skin; float scale; int inset; uint8 darkAlpha, lightAlpha; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { "context menu", 1.0f, 4,  0x20, 0x10 },
        { "context menu", 1.5f, 4,  0x20, 0x10 },   // the context menu's separator does not scale
        { "toolbar",      1.0f, 15, 0x33, 0x22 },
        { "toolbar",      1.5f, 23, 0x33, 0x22 },
        // clang-format on
    };

    // The inset scales for the toolbar only: 15 * 1.5 is 22.5 and the expected inset is 23. With
    // an inset of 15 on a width of 200, the ink must span x 15 to 184, which is 170 pixels.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.skin) + " at " + String (c.scale));
        std::unique_ptr<ScalableLookAndFeel> lf;
        if (String (c.skin) == "toolbar")
            lf = std::make_unique<LookAndFeelToolbar>();
        else
            lf = std::make_unique<LookAndFeelContextMenu>();
        lf->scale = c.scale;

        const auto image = render (200, 10, [&] (Graphics& g) {
            lf->drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });

        // In a separator 10 high the dark row is the fifth, the light one the sixth.
        EXPECT_EQ (inkBounds (image, [] (Colour p) { return p.getAlpha() > 0; }),
                   Rectangle<int> (c.inset, 4, 200 - 2 * c.inset, 2));
        const auto dark = image.getPixelAt (100, 4);
        const auto light = image.getPixelAt (100, 5);
        EXPECT_EQ (dark.getAlpha(), c.darkAlpha);
        EXPECT_EQ (dark.getRed(), 0);
        EXPECT_EQ (light.getAlpha(), c.lightAlpha);
        // Only a lower bound, because the image stores colours multiplied by alpha: at alpha 0x10
        // a channel has just 16 steps, so white may not come back exactly.
        EXPECT_GT (light.getRed(), 0xf0);

        // The framework draws menu items through the ...WithOptions call.
        PopupMenu::Item separator;
        separator.isSeparator = true;
        const auto viaOptions = render (200, 10, [&] (Graphics& g) {
            lf->drawPopupMenuItemWithOptions (g, { 0, 0, 200, 10 }, false, separator, PopupMenu::Options());
        });
        EXPECT_TRUE (sameImages (image, viaOptions));
    }
}

TEST (SkinDrawing, InactiveHighlightedMenuItemKeepsTheFullHighlightAndDimsItsText)
{
    LookAndFeelContextMenu lf;
    const Rectangle<int> textArea (28, 1, 150, 22);

    // clang-format off
    struct Case { bool active, highlighted; int darkestLow, darkestHigh; };
    // clang-format on
    // Black text over 0xffe0e0e0: at alpha 0x4c it composes to about 0x9d.
    for (const auto& c : { Case { false, true, 0x98, 0xa2 }, Case { true, true, 0x00, 0x30 } })
    {
        const auto image = render (200, 24, [&] (Graphics& g) {
            lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, c.active, c.highlighted, false, false, "Menu Item", {},
                                  nullptr, nullptr);
        });

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);                         // outside the 1-px inset
        EXPECT_EQ (image.getPixelAt (197, 12).getARGB(), 0xffe0e0e0u) << c.active; // full-strength highlight
        const auto [darkest, lightest] = channelRange (image, textArea, red);
        // Black at alpha 0x4c (76) over 0xe0 (224) gives 224 * (1 - 76 / 255), about 157 or 0x9d,
        // and the case allows 0x98 to 0xa2. Active text is not dimmed and must reach 0x30 or
        // darker.
        EXPECT_GE (darkest, c.darkestLow) << c.active;
        EXPECT_LE (darkest, c.darkestHigh) << c.active;
        EXPECT_EQ (lightest, 0xe0);
    }

    // Not highlighted: nothing behind the item; inactive text is black at alpha 0x4c.
    const auto plain = render (200, 24, [&] (Graphics& g) {
        lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, false, false, false, false, "Menu Item", {}, nullptr,
                              nullptr);
    });
    EXPECT_EQ (plain.getPixelAt (197, 12).getAlpha(), 0);
    // With no highlight behind it, the text's own alpha can be read. It must not pass 0x4c, and
    // the floor of 0x40 lets thin antialiased strokes stop a little short.
    const int textAlpha = channelRange (plain, textArea, alpha).second;
    EXPECT_LE (textAlpha, 0x4c);
    EXPECT_GE (textAlpha, 0x40);
}

TEST (SkinDrawing, PressedOverlayButtonHasAFullBodyAndOneShadow)
{
    LookAndFeelOverlay lf;
    TextButton button ("OK");
    button.setSize (100, 30);

    // The red passed as the base colour must leave no trace in the body: the pressed button is
    // checked as pure white at row 28.
    const auto draw = [&] (bool over, bool down) {
        return render (100, 30, [&] (Graphics& g) { lf.drawButtonBackground (g, button, Colours::red, over, down); });
    };

    const auto up = draw (false, false);
    const auto pressed = draw (false, true);
    const auto hovered = draw (true, false);

    // At rest the body is one row shorter, with both shadows below it.
    EXPECT_NEAR (up.getPixelAt (50, 28).getAlpha(), 0x5c, 2);
    EXPECT_EQ (up.getPixelAt (50, 28).getRed(), 0);
    EXPECT_NEAR (up.getPixelAt (50, 29).getAlpha(), 0x1a, 2); // the offset shadow's half row
    EXPECT_EQ (pressed.getPixelAt (50, 28).getARGB(), 0xffffffffu);
    EXPECT_EQ (pressed.getPixelAt (50, 29).getAlpha(), 0x33); // one shadow, full height

    // The gradient near its top: 0xeaeaea at rest, 0xe7e7e7 pressed, 0xf9f9f9 hovered.
    EXPECT_NEAR (up.getPixelAt (50, 3).getRed(), 0xe9, 1);
    EXPECT_NEAR (pressed.getPixelAt (50, 3).getRed(), 0xe6, 1);
    EXPECT_NEAR (hovered.getPixelAt (50, 3).getRed(), 0xf8, 1);
    EXPECT_EQ (up.getPixelAt (50, 3).getAlpha(), 0xff);

    // Disabled: the whole shape at half opacity.
    button.setEnabled (false);
    const auto disabled = draw (false, false);
    // Halving the opacity halves the alphas, 0xff to 0x80 and 0x5c to 0x2e, while the gradient's
    // red value stays as it was at rest.
    EXPECT_NEAR (disabled.getPixelAt (50, 3).getAlpha(), 0x80, 1);
    EXPECT_NEAR (disabled.getPixelAt (50, 3).getRed(), 0xe9, 2);
    EXPECT_NEAR (disabled.getPixelAt (50, 28).getAlpha(), 0x2e, 2);
}

TEST (SkinDrawing, DisabledOverlayButtonTextIsAtHalfAlphaOverAFullWhiteCopy)
{
    LookAndFeelOverlay lf;
    TextButton button ("Cancel");
    button.setSize (100, 24);
    button.setColour (TextButton::textColourOffId, Colours::black);
    button.setEnabled (false);

    const auto image = render (100, 24, [&] (Graphics& g) { lf.drawButtonText (g, button, false, false); });

    // Sorts pixels by brightness to tell the two copies apart. Where half-transparent black lies
    // over opaque white the result is a mid-grey near 0x7f and counts for neither, so the dark
    // maximum comes from text with no white under it.
    int darkAlpha = 0, whiteAlpha = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getRed() < 0x20)
                darkAlpha = jmax (darkAlpha, (int) p.getAlpha());
            if (p.getRed() > 0xf0)
                whiteAlpha = jmax (whiteAlpha, (int) p.getAlpha());
        }

    EXPECT_LE (darkAlpha, 0x80);
    EXPECT_GE (darkAlpha, 0x70);
    EXPECT_EQ (whiteAlpha, 0xff);
}

TEST (SkinDrawing, TickedRoundTickBoxShowsABlackDotEnlargedByTheScale)
{
    // clang-format off
    struct Case { float scale; Point<float> dotCentre; };
    // clang-format on
    for (const auto& c : { Case { 1.0f, { 8.5f, 11.5f } }, Case { 1.5f, { 12.75f, 16.25f } } })
    {
        SCOPED_TRACE (c.scale);
        LookAndFeelOverlay lf;
        lf.scale = c.scale;
        ToggleButton toggle;
        const float t = 15.0f * c.scale;

        const auto draw = [&] (bool ticked) {
            return render (
                40, 40, [&] (Graphics& g) { lf.drawTickBox (g, toggle, 0.0f, 2.0f, t, t, ticked, true, true, false); });
        };
        const auto ticked = draw (true);
        const auto unticked = draw (false);

        // Acts as a weight for inkCentre, 1 for dark ink and 0 otherwise, so the light body of the
        // box has no pull on the result.
        const auto dark = [] (Colour p) { return p.getAlpha() > 0x80 && p.getRed() < 0x60 ? 1.0f : 0.0f; };
        const auto centre = inkCentre (ticked, dark);
        EXPECT_NEAR (centre.x, c.dotCentre.x, 0.6f);
        EXPECT_NEAR (centre.y, c.dotCentre.y, 0.6f);

        const auto dot = c.dotCentre.toInt();
        EXPECT_LT (ticked.getPixelAt (dot.x, dot.y).getRed(), 0x10);
        EXPECT_EQ (ticked.getPixelAt (dot.x, dot.y).getAlpha(), 0xff);
        EXPECT_GT (unticked.getPixelAt (dot.x, dot.y).getRed(), 0xe0); // the light hover gradient
        // An x of -1 stands for no weighted pixel at all, so the unticked box must hold no dark
        // ink.
        EXPECT_EQ (inkCentre (unticked, dark).x, -1.0f);
    }
}

// The tick is placed against the box as asked for, not as lowered: a 16-px box at 10 has its
// centre at 18, and one more pixel gives the 19 used below.
TEST (SkinDrawing, CheckBoxIsDrawnLowerWithTheCheckMarkCentredOffByOne)
{
    LookAndFeelOverlayCheckbox lf;
    ToggleButton toggle;

    const auto draw = [&] (bool ticked) {
        return render (40, 40, [&] (Graphics& g) {
            lf.drawTickBox (g, toggle, 10.0f, 10.0f, 16.0f, 16.0f, ticked, true, true, false);
        });
    };

    // The box moved 3 px down.
    const auto unticked = draw (false);
    const auto box = inkBounds (unticked, [] (Colour p) { return p.getAlpha() > 0; });
    EXPECT_EQ (box.getX(), 10);
    EXPECT_EQ (box.getY(), 13);
    // This filter must find nothing in an empty box, outline included, so that the same filter on
    // the ticked image isolates the tick.
    EXPECT_TRUE (inkBounds (unticked, [] (Colour p) { return p.getAlpha() > 0xc0 && p.getRed() < 0x50; }).isEmpty());

    // The black tick where a 13-px check mark centred at (19, 19) would be.
    const auto reference = render (40, 40, [] (Graphics& g) {
        g.setColour (Colours::black);
        drawIconGlyph (g, 0xf00c, 13.0f, Rectangle<float> (0.0f, 0.0f, 36.0f, 36.0f).withCentre ({ 19.0f, 19.0f }));
    });
    const auto expected = inkBounds (reference, [] (Colour p) { return p.getAlpha() > 0xc0; });
    const auto tick = inkBounds (draw (true), [] (Colour p) { return p.getAlpha() > 0xc0 && p.getRed() < 0x50; });
    ASSERT_FALSE (expected.isEmpty());
    EXPECT_NEAR (tick.getX(), expected.getX(), 1);
    EXPECT_NEAR (tick.getY(), expected.getY(), 1);
    EXPECT_NEAR (tick.getRight(), expected.getRight(), 1);
    EXPECT_NEAR (tick.getBottom(), expected.getBottom(), 1);
}

TEST (SkinDrawing, ABButtonsShowOneBrightAndOneDimLetterEitherSideOfTheCentre)
{
    // clang-format off
    struct Case { float scale; int width, height; int offset; bool brightA; bool enabled; };
    // clang-format on
    const Case cases[] = {
        { 1.0f, 60, 24, 5, true, true },   { 1.0f, 60, 24, 5, false, true }, { 1.5f, 90, 36, 8, true, true },
        { 1.25f, 80, 30, 6, false, true }, { 1.0f, 60, 24, 5, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.scale) + (c.brightA ? " AB" : " BA") + (c.enabled ? "" : " disabled"));
        std::unique_ptr<LookAndFeelToolbar> lf;
        if (c.brightA)
            lf = std::make_unique<LookAndFeelToolbarAB>();
        else
            lf = std::make_unique<LookAndFeelToolbarBA>();
        lf->scale = c.scale;

        ToggleButton button ("ignored text");
        // The button is declared after the skin it uses, so it is destroyed first; JUCE asserts
        // when a look-and-feel is deleted while a component still refers to it.
        button.setLookAndFeel (lf.get());
        button.setSize (c.width, c.height);
        button.setEnabled (c.enabled);
        button.setToggleState (! c.brightA, dontSendNotification); // the toggle state plays no part

        const auto image =
            render (c.width, c.height, [&] (Graphics& g) { lf->drawToggleButton (g, button, false, false); });
        const auto body = render (c.width, c.height, [&] (Graphics& g) {
            lf->drawToolbarButtonShape (g, false, c.enabled, Colour (0xff666666), (float) c.width, (float) c.height);
        });

        const int middle = c.width / 2;
        const Rectangle<int> left (0, 0, middle, c.height), right (middle, 0, c.width - middle, c.height);
        const int leftMax = channelRange (image, left, red).second;
        const int rightMax = channelRange (image, right, red).second;
        const int brightMax = c.brightA ? leftMax : rightMax;
        const int dimMax = c.brightA ? rightMax : leftMax;

        if (c.enabled)
        {
            EXPECT_GT (brightMax, 0xf0);
            EXPECT_GT (dimMax, 0x80);
            EXPECT_LT (dimMax, 0xc0);
        }
        else
        {
            // Disabled letters are both dimmer, so the gap between them, more than 0x20, is what
            // tells the bright one.
            EXPECT_LT (brightMax, 0xb0);
            EXPECT_GT (brightMax, dimMax + 0x20);
        }

        // Each letter's ink (where it lightens the body) is centred at the offset from the centre line.
        Image lightening (Image::ARGB, c.width, c.height, true, SoftwareImageType());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                lightening.setPixelAt (
                    x, y,
                    Colour::greyLevel (
                        (float) jmax (0, image.getPixelAt (x, y).getRed() - body.getPixelAt (x, y).getRed()) / 255.0f));
        const auto letterWeight = [] (Colour p) { return (float) p.getRed() / 255.0f; };
        // With a width of 60 and an offset of 5 the letters must centre near x 25 and x 35; the
        // slack of 1.5 px covers their uneven shapes.
        EXPECT_NEAR (inkCentre (lightening, letterWeight, left).x, (float) (middle - c.offset), 1.5f);
        EXPECT_NEAR (inkCentre (lightening, letterWeight, right).x, (float) (middle + c.offset), 1.5f);
    }
}

TEST (SkinDrawing, ToolbarBodyLayersAreBrightnessMultiplesOfTheBaseColour)
{
    LookAndFeelToolbar lf;
    const Colour c (0xff666666);
    const auto times = [] (Colour colour, float b) { return colour.withMultipliedBrightness (b); };

    // clang-format off
    struct Probe { int x; float y1, y2; float top, bottom; const char* layer; };
    // clang-format on
    // At y 9.5: the face inside, the highlight band at x 1, the dark edge at x 38.
    const Probe probes[] = {
        { 20, 2.0f, 17.0f, 0.64f, 0.36f, "face" },
        { 1, 1.0f, 17.0f, 1.0f, 0.7f, "highlight" },
        { 38, 1.0f, 19.0f, 0.52f, 0.34f, "edge" },
    };

    for (bool darkened : { false, true })
        for (bool enabled : { true, false })
        {
            const auto image = render (
                40, 20, [&] (Graphics& g) { lf.drawToolbarButtonShape (g, darkened, enabled, c, 40.0f, 20.0f); });

            for (const auto& p : probes)
            {
                auto top = p.top == 1.0f ? c : times (c, p.top);
                auto bottom = times (c, p.bottom);
                // Darkening comes first and disabling works on its result, so the top of a
                // darkened, disabled face ends at 0.64 * 0.7 * 0.5 of the base brightness.
                if (darkened)
                    top = times (top, 0.7f), bottom = times (bottom, 0.7f);
                if (! enabled)
                {
                    // The edge is the exception: when disabled its top fades in alpha, while its
                    // bottom loses brightness like the other layers.
                    top = String (p.layer) == "edge" ? top.withMultipliedAlpha (0.5f) : times (top, 0.5f);
                    bottom = times (bottom, 0.5f);
                }

                const float t = (9.5f - p.y1) / (p.y2 - p.y1);
                expectColourNear (image.getPixelAt (p.x, 9), top.interpolatedWith (bottom, t), 3,
                                  String (p.layer) + (darkened ? " darkened" : "") + (enabled ? "" : " disabled"));
            }
        }

    // A toggle that is on is darkened without being pressed; the icon skin darkens only when pressed.
    // clang-format off
    LookAndFeelToolbarSymbol symbol;
    ToggleButton toggle ("On");
    toggle.setLookAndFeel (&lf);
    toggle.setSize (40, 20);
    toggle.setToggleState (true, dontSendNotification);
    // The two reference bodies differ only in the darkened flag. The comparisons use x 38, on the
    // edge layer, which keeps the button's text out of them.
    const auto darkened = render (40, 20, [&] (Graphics& g) { lf.drawToolbarButtonShape (g, true, true, c, 40.0f, 20.0f); });
    const auto plain = render (40, 20, [&] (Graphics& g) { lf.drawToolbarButtonShape (g, false, true, c, 40.0f, 20.0f); });
    const auto on = render (40, 20, [&] (Graphics& g) { lf.drawToggleButton (g, toggle, false, false); });
    EXPECT_EQ (on.getPixelAt (38, 9), darkened.getPixelAt (38, 9));
    // clang-format on

    toggle.setLookAndFeel (&symbol);
    toggle.setButtonText (String::charToString ((juce_wchar) 0xf128));
    const auto symbolOn = render (40, 20, [&] (Graphics& g) { symbol.drawToggleButton (g, toggle, false, false); });
    const auto symbolDown = render (40, 20, [&] (Graphics& g) { symbol.drawToggleButton (g, toggle, false, true); });
    EXPECT_EQ (symbolOn.getPixelAt (38, 9), plain.getPixelAt (38, 9));
    EXPECT_EQ (symbolDown.getPixelAt (38, 9), darkened.getPixelAt (38, 9));
}

// Drawing the box is what carries the colour over: after drawComboBox the look-and-feel itself
// holds the box's popup colour, and the list background is painted with it. The list has to be
// drawn after its box for the colours to match.
TEST (SkinDrawing, ToolbarComboBoxHandsItsPopupColourToItsList)
{
    LookAndFeelToolbar lf;
    ComboBox box;
    box.setLookAndFeel (&lf);
    box.setSize (120, 24);

    EXPECT_EQ (lf.findColour (PopupMenu::backgroundColourId).getARGB(), 0xff323232u);
    box.setColour (PopupMenu::backgroundColourId, Colour (0xff204060));
    render (120, 24, [&] (Graphics& g) { lf.drawComboBox (g, 120, 24, false, 100, 0, 20, 24, box); });
    EXPECT_EQ (lf.findColour (PopupMenu::backgroundColourId).getARGB(), 0xff204060u);

    const auto list =
        render (50, 50, [&] (Graphics& g) { lf.drawPopupMenuBackgroundWithOptions (g, 50, 50, PopupMenu::Options()); });
    EXPECT_EQ (list.getPixelAt (25, 25).getARGB(), 0xff204060u);
    // A dark outline all round, lightened along the top by the light rule.
    EXPECT_LT (list.getPixelAt (49, 25).getBlue(), 0x60);
    EXPECT_LT (list.getPixelAt (25, 49).getBlue(), 0x60);
    EXPECT_GT (list.getPixelAt (25, 0).getBlue(), list.getPixelAt (25, 49).getBlue() + 8);
}

TEST (SkinDrawing, ALabelsTextStaysInsideItsBordersClearOfTheFrame)
{
    // A notice line as the Standalone window shows one under its title bar: black text in a
    // label with the framework's default borders, drawn by the process-wide skin.
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        LookAndFeelOverlay overlay;
        overlay.scale = scale;
        Label label ({}, "Audio input is muted to avoid feedback loop");
        label.setLookAndFeel (&overlay);
        label.setColour (Label::textColourId, Colours::black);
        const int w = (int) (300 * scale), h = (int) (20 * scale);
        label.setSize (w, h);

        // The white background gives untouched pixels a high brightness, where clear ones would
        // read as black and fail the check below.
        const auto image = render (
            w, h, [&] (Graphics& g) { overlay.drawLabel (g, label); }, Colours::white);
        int darkest = 255;
        // Scans the gap between the frame and the text: x starts at 1 to skip the frame's column
        // and stops before the left border width, 5 by default, so it covers x 1 to 4. The limit
        // of 0xc0 allows a faint antialiased spill.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < label.getBorderSize().getLeft(); ++x)
                darkest = jmin (darkest, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));
        EXPECT_GT (darkest, 0xc0) << scale << ": the first letter touches the frame";
        EXPECT_EQ (image.getPixelAt (0, h / 2).getARGB(), 0xff000000u) << scale << ": the frame";
        label.setLookAndFeel (nullptr);
    }
}

TEST (SkinDrawing, ALabelWithInvisibleTextShowsNoFrame)
{
    // The framework's alert windows lay such a label over their message for screen readers.
    LookAndFeelOverlay overlay;
    Label label ({}, "Message");
    label.setLookAndFeel (&overlay);
    label.setColour (Label::textColourId, Colours::transparentBlack);
    label.setSize (80, 20);
    const auto image = render (80, 20, [&] (Graphics& g) { overlay.drawLabel (g, label); });
    // One point on the left frame, one on the top frame and one in the text area; the image must
    // still be clear at all three.
    for (const auto& p : { Point<int> (0, 10), Point<int> (40, 0), Point<int> (10, 10) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
    label.setLookAndFeel (nullptr);
}

TEST (SkinDrawing, LabelsAtRestGetABlackFrameAndTextFieldsTheirFixedFill)
{
    LookAndFeelOverlay overlay;
    LfTextEditor textEditor;
    LfBubbleTextEditor bubble;

    for (LookAndFeel* lf : { (LookAndFeel*) &overlay, (LookAndFeel*) &textEditor, (LookAndFeel*) &bubble })
    {
        Label label ({}, "Value");
        label.setLookAndFeel (lf);
        label.setSize (80, 20);
        label.setColour (Label::textColourId, Colours::red);

        const auto image = render (80, 20, [&] (Graphics& g) { lf->drawLabel (g, label); });
        for (const auto& p : { Point<int> (0, 10), Point<int> (79, 10), Point<int> (40, 0), Point<int> (40, 19) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff000000u) << p.toString();
        // Just inside the top right corner and clear of the short text, this pixel shows that the
        // label gets a frame but no fill.
        EXPECT_EQ (image.getPixelAt (78, 2).getAlpha(), 0);
    }

    // The bubble draws its text black whatever the label's colour.
    Label label ({}, "Help");
    label.setLookAndFeel (&bubble);
    label.setSize (80, 20);
    label.setColour (Label::textColourId, Colours::red);
    const auto bubbleText = render (80, 20, [&] (Graphics& g) { bubble.drawLabel (g, label); });
    // Text in the label's red would raise this channel above 0, while black ink and clear pixels
    // both read 0.
    EXPECT_EQ (channelRange (bubbleText, { 1, 1, 78, 18 }, red).second, 0);

    TextEditor editor;
    editor.setLookAndFeel (&textEditor);
    editor.setColour (TextEditor::backgroundColourId, Colours::red);
    // The expected 0xffeeeeee is neither the red set on the editor nor the 0xffe3e3e3 the grid in
    // the colour tests gives this skin, so the fill follows neither. The corners are read after
    // the outline call, which must leave them unchanged.
    const auto field = render (60, 20, [&] (Graphics& g) {
        textEditor.fillTextEditorBackground (g, 60, 20, editor);
        textEditor.drawTextEditorOutline (g, 60, 20, editor);
    });
    EXPECT_EQ (field.getPixelAt (0, 0).getARGB(), 0xffeeeeeeu);
    EXPECT_EQ (field.getPixelAt (30, 10).getARGB(), 0xffeeeeeeu);
    EXPECT_EQ (field.getPixelAt (59, 19).getARGB(), 0xffeeeeeeu);
}

// The text starts at the left and top borders but its rectangle keeps the full label size, so 100
// by 24 at (5, 1) reaches past the right and bottom edges. Justification works in that shifted
// rectangle, not in the area between the borders.
TEST (SkinDrawing, BoldLabelsStartAtTheBorderAndFillTheWholeLabel)
{
    LookAndFeelOverlayButton lf;
    Label label ({}, "Bold");
    label.setLookAndFeel (&lf);
    label.setSize (100, 24);
    label.setBorderSize ({ 1, 5, 1, 5 });
    label.setColour (Label::textColourId, Colours::black);

    const auto image = render (100, 24, [&] (Graphics& g) { lf.drawLabel (g, label); });

    // White copy at (5, 2), text at (5, 1), each in a rectangle as large as the label.
    const auto reference = render (100, 24, [&] (Graphics& g) {
        g.setFont (FontStore::getBoldFont (16.0f));
        g.setColour (Colours::white);
        // The white copy goes first, one pixel lower, so the black text covers it where they meet.
        // Swapping the two would change those pixels and fail the exact comparison.
        g.drawFittedText ("Bold", 5, 2, 100, 24, label.getJustificationType(), 1, 1.0f);
        g.setColour (Colours::black);
        g.drawFittedText ("Bold", 5, 1, 100, 24, label.getJustificationType(), 1, 1.0f);
    });
    EXPECT_TRUE (sameImages (image, reference));
}
