#pragma once

// Pixel probes for screenshots: a pixel's brightness and the darkest in an area, how far two
// colours are apart, a curve's brightness down a column, the first row that stands out from the
// background, and how much of two pictures agrees (all of them, or where one stands out from its
// background).

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gravlow::test
{
/** A pixel's brightness: the mean of its three channels. */
inline int brightness (juce::Colour c)
{
    return ((int) c.getRed() + (int) c.getGreen() + (int) c.getBlue()) / 3;
}

/** The largest difference between two colours in any one channel. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** The lowest brightness of any pixel in the area, clipped to the image (255 for an all-white
    area). */
inline int darkestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int darkest = 255;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            darkest = juce::jmin (darkest, brightness (image.getPixelAt (x, y)));
    return darkest;
}

/** The median brightness (mean of the three channels) over a column segment: a curve running
    down the column shows, the few grid rows it crosses do not. */
inline double medianBrightness (const juce::Image& image, int x, int y0, int y1)
{
    std::vector<double> values;
    for (int y = y0; y < y1; ++y)
    {
        const auto c = image.getPixelAt (x, y);
        values.push_back (((double) c.getRed() + c.getGreen() + c.getBlue()) / 3.0);
    }
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + (ptrdiff_t) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** The first row from y0 down whose pixel in column x stands out from the background. */
inline int firstMarkedRow (const juce::Image& image, int x, int y0, int y1, juce::Colour background)
{
    for (int y = y0; y < y1; ++y)
    {
        const auto c = image.getPixelAt (x, y);
        if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                + std::abs (c.getBlue() - background.getBlue())
            > 40)
            return y;
    }
    return -1;
}
} // namespace gravlow::test

namespace gravlow::test
{
/** Whether two colours are alike, each channel within tolerance. */
inline bool alike (juce::Colour p, juce::Colour q, int tolerance)
{
    return std::abs (p.getRed() - q.getRed()) <= tolerance && std::abs (p.getGreen() - q.getGreen()) <= tolerance
           && std::abs (p.getBlue() - q.getBlue()) <= tolerance;
}

/** The share (0 to 1) of pixels two images of one size have alike, each channel within
    tolerance: how much of a window's own drawing a capture of the screen shows. */
inline double shareOfMatchingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 8)
{
    if (a.getBounds() != b.getBounds() || a.getBounds().isEmpty())
        return 0.0;
    int matching = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            matching += alike (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 1 : 0;
    return (double) matching / (double) (a.getWidth() * a.getHeight());
}

/** The pixels where a drawing over a plain background stands out from it (a channel more than
    three tolerances apart), and the share (0 to 1) of them that an image of its size shows alike,
    each channel within tolerance (0 without any): how much of what some components draw over a
    background painted by something else a capture of the screen shows where they draw it. */
struct MarkedPixelsShown
{
    int marked = 0;
    double share = 0.0;
};

inline MarkedPixelsShown markedPixelsShown (const juce::Image& shown, const juce::Image& drawing,
                                            juce::Colour background, int tolerance = 8)
{
    MarkedPixelsShown result;
    if (shown.getBounds() != drawing.getBounds())
        return result;
    int matching = 0;
    for (int y = 0; y < drawing.getHeight(); ++y)
        for (int x = 0; x < drawing.getWidth(); ++x)
        {
            const auto q = drawing.getPixelAt (x, y);
            if (alike (q, background, 3 * tolerance))
                continue;
            ++result.marked;
            matching += alike (shown.getPixelAt (x, y), q, tolerance) ? 1 : 0;
        }
    result.share = result.marked > 0 ? (double) matching / (double) result.marked : 0.0;
    return result;
}
} // namespace gravlow::test
