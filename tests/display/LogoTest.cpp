#include <gtest/gtest.h>

#include "display/Logo.h"

namespace
{
juce::Image paintLogo (Logo& logo)
{
    juce::Image image (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    logo.paint (g);
    return image;
}

/** The horizontal extent of the pixels of a band that are opaque and bright (text, not shadow). */
juce::Range<int> litColumns (const juce::Image& image, int top, int bottom, int minBrightness)
{
    int left = image.getWidth(), right = -1;
    for (int y = std::max (0, top); y < std::min (bottom, image.getHeight()); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 128 && c.getGreen() >= minBrightness)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
        }
    return { left, right + 1 };
}
} // namespace

TEST (Logo, MarkAndTextsSitWhereTheLayoutPutsThem)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        Logo logo;
        logo.scale = scale;
        logo.setBounds (0, 0, (int) (150.5f * scale), (int) (148.5f * scale));
        const auto image = paintLogo (logo);

        const auto H = logo.getHeight();
        const auto c = (int) (78.5f * scale);
        const auto b = H - (int) (40.5f * scale);
        const auto area = logo.getOutlineArea();
        EXPECT_EQ (area, juce::Rectangle<int> (c - (int) (40.5f * scale), b - (int) (69.5f * scale),
                                               (int) (80.5f * scale), (int) (49.5f * scale)));

        // The mark's ring at the middle of its left side, in the mark's colour; the hole inside
        // it stays empty.
        const auto fitted = Logo::createOutline().getBoundsTransformed (
            Logo::createOutline().getTransformToScaleToFit (area.toFloat(), true));
        const auto ring = image.getPixelAt ((int) fitted.getX() + (int) (2.0f * scale), (int) fitted.getCentreY());
        EXPECT_EQ (ring.getAlpha(), 0xe0);
        EXPECT_NEAR (ring.getRed(), 0xf0, 1);
        EXPECT_EQ (image.getPixelAt ((int) fitted.getX() + (int) (8.0f * scale), (int) fitted.getCentreY()).getAlpha(),
                   0);
        EXPECT_LE (fitted.getWidth(), (float) area.getWidth() + 0.01f);
        EXPECT_LE (fitted.getHeight(), (float) area.getHeight() + 0.01f);

        // "GRAVLOW" (light) above its baseline b + trunc (20.5 s), "MORVELT LABS" (grey) above b;
        // both centred on c.
        const auto nameBaseline = b + (int) (20.5f * scale);
        const auto name = litColumns (image, nameBaseline - (int) (18.0f * scale), nameBaseline, 0xc0);
        ASSERT_FALSE (name.isEmpty());
        EXPECT_NEAR ((name.getStart() + name.getEnd()) * 0.5, c, 3.0);
        EXPECT_GT (name.getLength(), (int) (90 * scale)) << "seven letters at 28.75 pixels";

        const auto maker = litColumns (image, b - (int) (11.0f * scale), b, 0x50);
        ASSERT_FALSE (maker.isEmpty());
        EXPECT_NEAR ((maker.getStart() + maker.getEnd()) * 0.5, c, 3.0);

        // Nothing of the maker name is as light as the product name.
        EXPECT_TRUE (litColumns (image, b - (int) (11.0f * scale), b, 0xa0).isEmpty());
    }
}
