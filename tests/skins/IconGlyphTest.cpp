/*
 * Checks the shared icon typeface and the function that draws one of its glyphs. The tests draw
 * into small off-screen images and measure the ink left there, or read back the font selected in
 * the Graphics context. They cover concurrent first use of the typeface, the presence of each
 * listed code point, position and colour, the height range, and an empty target area.
 */
#include <gtest/gtest.h>

#include "SkinTestHelpers.h"
#include "skins/IconGlyph.h"

#include <thread>
#include <vector>

using namespace juce;
using namespace skintest;

namespace
{
// Counts a pixel as ink from just over half alpha, which leaves the faint antialiased rim out of
// the measured bounds.
bool opaque (Colour c)
{
    return c.getAlpha() > 0x80;
}
} // namespace

TEST (IconGlyph, FirstCallsFromManyThreadsShareOneTypeface)
{
    std::vector<Typeface::Ptr> seen (8);
    std::vector<std::thread> threads;

    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed
    // here; the elements are read after the joins.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = getIconTypeface(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    for (const auto& typeface : seen)
        EXPECT_EQ (typeface.get(), seen[0].get());
    EXPECT_EQ (getIconTypeface().get(), seen[0].get());
}

TEST (IconGlyph, EveryCodePointTheSkinsAndWindowsDrawHasAGlyph)
{
    // Top bar, check box, settings badge and buttons, banner close, overlay arrows.
    const juce_wchar codePoints[] = { 0xf004, 0xf00c, 0xf00d, 0xf013, 0xf060, 0xf061, 0xf062, 0xf063, 0xf07c, 0xf099,
                                      0xf09a, 0xf0ac, 0xf0d7, 0xf0d8, 0xf108, 0xf128, 0xf12a, 0xf1f8, 0xf27e };
    const auto typeface = getIconTypeface();
    ASSERT_NE (typeface, nullptr);

    for (auto codePoint : codePoints)
    {
        Array<int> glyphs;
        Array<float> offsets;
        typeface->getGlyphPositions (String::charToString (codePoint), glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 1) << std::hex << codePoint;
        // In TrueType and OpenType fonts glyph 0 is the missing-glyph shape, so a real match has a
        // higher index.
        EXPECT_GT (glyphs[0], 0) << "no glyph for U+" << std::hex << codePoint;

        const auto image = render (60, 60, [&] (Graphics& g) {
            g.setColour (Colours::white);
            drawIconGlyph (g, codePoint, 40.0f, { 0.0f, 0.0f, 60.0f, 60.0f });
        });
        EXPECT_GT (inkBounds (image, opaque).getHeight(), 10) << std::hex << codePoint;
    }
}

TEST (IconGlyph, DrawsCentredInTheCurrentColour)
{
    const auto image = render (80, 80, [] (Graphics& g) {
        g.setColour (Colours::red);
        drawIconGlyph (g, 0xf00c, 24.0f, { 10.0f, 20.0f, 40.0f, 40.0f });
    });

    const auto ink = inkBounds (image, opaque);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (Rectangle<int> (10, 20, 40, 40).contains (ink)) << ink.toString();
    EXPECT_NEAR (ink.toFloat().getCentreX(), 30.0f, 2.0f);
    EXPECT_NEAR (ink.toFloat().getCentreY(), 40.0f, 2.0f);

    // The middle of the ink's bounds may fall in a gap or on a soft edge of the check mark, so its
    // red is tested only where it is nearly opaque.
    const auto pixel = image.getPixelAt (ink.getCentreX(), ink.getCentreY());
    if (pixel.getAlpha() > 0xf0)
        EXPECT_EQ (pixel.getRed(), 0xff);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_LE (image.getPixelAt (x, y).getGreen(), 0) << x << "," << y;
}

TEST (IconGlyph, HeightIsHeldToItsRangeAndTheFontStaysSelected)
{
    // clang-format off
    struct Case { float asked, used; };
    // clang-format on
    for (const auto& c :
         { Case { 0.0f, 0.1f }, Case { -5.0f, 0.1f }, Case { 20000.0f, 10000.0f }, Case { 12.5f, 12.5f } })
    {
        auto image = makeImage (10, 10);
        Graphics g (image);
        g.setColour (Colours::white);
        drawIconGlyph (g, 0xf013, c.asked, { 0.0f, 0.0f, 10.0f, 10.0f });

        // The height is read back from the context: 20000 must come back as 10000, 0 and -5 as
        // 0.1, and 12.5 unchanged.
        const auto font = g.getCurrentFont();
        EXPECT_FLOAT_EQ (font.getHeight(), c.used) << c.asked;
        EXPECT_EQ (font.getTypefacePtr().get(), getIconTypeface().get());
    }
}

TEST (IconGlyph, AnEmptyAreaDrawsNothingButSelectsTheFont)
{
    auto image = makeImage (40, 40);
    {
        // The inner scope ends the Graphics context before the image is measured.
        Graphics g (image);
        g.setColour (Colours::white);
        drawIconGlyph (g, 0xf00c, 30.0f, { 20.0f, 20.0f, 0.0f, 0.0f });
        EXPECT_EQ (g.getCurrentFont().getTypefacePtr().get(), getIconTypeface().get());
        EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 30.0f);
    }

    EXPECT_TRUE (inkBounds (image, [] (Colour c) { return c.getAlpha() > 0; }).isEmpty());
}
