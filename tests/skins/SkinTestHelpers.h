#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace skintest
{
inline juce::Image makeImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** An image of the given size (transparent, or filled with the background) drawn into by draw. */
template <typename Draw>
juce::Image render (int w, int h, Draw&& draw, juce::Colour background = juce::Colours::transparentBlack)
{
    auto image = makeImage (w, h);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

/** Bounds of the pixels that pass the test (empty when none do). */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, const std::function<bool (juce::Colour)>& isInk,
                                       juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();

    int x0 = within.getRight(), y0 = within.getBottom(), x1 = -1, y1 = -1;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                // clang-format off
                x0 = juce::jmin (x0, x);  y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x);  y1 = juce::jmax (y1, y);
                // clang-format on
            }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

/** The centre of the ink, weighted by how strongly each pixel passes (0 .. 1). */
inline juce::Point<float> inkCentre (const juce::Image& image, const std::function<float (juce::Colour)>& weight,
                                     juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();

    double sx = 0, sy = 0, sw = 0;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
        {
            const double w = weight (image.getPixelAt (x, y));
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
            sw += w;
        }
    return sw > 0 ? juce::Point<float> ((float) (sx / sw), (float) (sy / sw)) : juce::Point<float> (-1.0f, -1.0f);
}

/** The largest and smallest value of one channel over an area. */
inline std::pair<int, int> channelRange (const juce::Image& image, juce::Rectangle<int> area,
                                         const std::function<int (juce::Colour)>& channel)
{
    int lo = 256, hi = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const int v = channel (image.getPixelAt (x, y));
            lo = juce::jmin (lo, v);
            hi = juce::jmax (hi, v);
        }
    return { lo, hi };
}

// clang-format off
inline int red (juce::Colour c)   { return c.getRed(); }
inline int alpha (juce::Colour c) { return c.getAlpha(); }
// clang-format on
} // namespace skintest
