/*
 * Checks what a PlotLayer draws and which areas it asks to repaint while it stands on its own. The
 * fixture's scale maps one decibel to one pixel row, so -50 dB is row 50 and expectations can be
 * plain pixel numbers. Curves go in through setKnots; results are read from the layer's fields and
 * paths, from a painted image, or from the areas a substitute image buffer collected. That list
 * keeps growing, so a test clears it between preparation and the update it examines.
 */
#include <gtest/gtest.h>

#include "display/PlotLayer.h"

namespace
{
/** Stands in for the layer's image buffer and records every area the layer asks to repaint. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (std::vector<juce::Rectangle<int>>& target) : areas (target) {}
    void paint (juce::Graphics&) override {}
    // clang-format off
    bool invalidateAll() override { areas.push_back ({ 0, 0, 1 << 20, 1 << 20 }); return false; }
    // The false result keeps JUCE from passing the repaint on to a parent.
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    // clang-format on
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>>& areas;
};

struct FreeLayer
{
    explicit FreeLayer (int width, int height = 100)
    {
        layer.setBounds (0, 0, width, height);
        // 100 dB over the default height of 100 gives one row per decibel; inverted, 0 dB lies on
        // row 0 and -100 dB on row 100.
        layer.setRange (-100.0f, 0.0f, 10.0f, 1000.0f);
        layer.setCentred (false);
        layer.setInverted (true);
        layer.tangentMode = 4;
        // JUCE drops repaint requests of an invisible component, so without this the recorder
        // would see nothing.
        layer.setVisible (true);
        layer.setCachedComponentImage (new RepaintRecorder (repainted));
    }

    // Spreads the values evenly over log frequency: three values land on 10, 100 and 1000 Hz. A
    // single value would divide zero by zero, so at least two are needed.
    void setKnots (const std::vector<double>& y)
    {
        std::vector<double> x;
        for (size_t i = 0; i < y.size(); ++i)
            x.push_back (10.0 * std::pow (100.0, (double) i / (double) (y.size() - 1)));
        ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) y.size()));
    }

    // Declared before the layer so that it is destroyed after it: the recorder owned by the layer
    // refers to this list.
    std::vector<juce::Rectangle<int>> repainted;
    PlotLayer layer;
};

// Collects the vertices in drawing order; close commands are passed over, so a closed outline does
// not repeat its start point.
std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}
} // namespace

TEST (PlotLayerDrawing, StrokeSegmentsShareTheirEndColumns)
{
    FreeLayer fixture (10);
    fixture.setKnots ({ -50.0, -50.0 });

    juce::Image image (juce::Image::ARGB, 10, 100, true);
    juce::Graphics g (image);
    fixture.layer.paint (g);

    // A flat line: each segment keeps only its first and last column.
    const std::vector<std::pair<float, float>> expected { { 0, 2 }, { 2, 4 }, { 4, 6 }, { 6, 8 }, { 8, 9 } };

    for (size_t k = 0; k < expected.size(); ++k)
    {
        const auto points = pathPoints (fixture.layer.strokePaths[k]);
        ASSERT_EQ (points.size(), 3u) << "segment " << k;
        EXPECT_EQ (points.front().x, expected[k].first) << "segment " << k;
        EXPECT_EQ (points.back().x, expected[k].second) << "segment " << k;
        EXPECT_FLOAT_EQ (points.front().y, 50.0f - 1.0f) << "one pixel above the value";
    }
}

TEST (PlotLayerDrawing, BendsBecomePointsAndFillPathsCloseAtTheBottom)
{
    FreeLayer fixture (50);
    fixture.layer.fillBelow = true;
    // The layer's bottom edge is now y = 20 + 100 = 120 in the parent, which tells parent
    // coordinates from local ones in the fill check.
    fixture.layer.setBounds (0, 20, 50, 100);
    fixture.setKnots ({ -90.0, -10.0, -90.0 });

    juce::Path stroke, fill;
    fixture.layer.buildPath (stroke, 0, 50, true);
    fixture.layer.buildPath (fill, 0, 50, false);

    EXPECT_GT (pathPoints (stroke).size(), 10u) << "a curved line keeps its bending columns";
    const auto fillPoints = pathPoints (fill);
    ASSERT_GE (fillPoints.size(), 3u);
    EXPECT_EQ (fillPoints.back(), juce::Point<float> (0.0f, 120.0f)) << "closes along the parent's bottom edge";
    EXPECT_EQ (fillPoints[fillPoints.size() - 2], juce::Point<float> (49.0f, 120.0f));
}

TEST (PlotLayerDrawing, PaintsTheLineAtItsValuesAndMasksTheMargins)
{
    FreeLayer fixture (200);
    fixture.layer.lineColour = juce::Colours::white;
    fixture.layer.lineThickness = 3.0f;
    // Margins of 30 with fades of 20: on the left, columns 0 to 29 are hidden and the fade runs
    // from 30 to 50, so column 40 is half way. The right margin begins at column 170.
    fixture.layer.setMask (20, 20, 0, 0, 30, 30, 0, 0);
    fixture.setKnots ({ -40.0, -40.0 });

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        fixture.layer.paint (g);
    }

    EXPECT_GT (image.getPixelAt (100, 39).getAlpha(), 200) << "full strength in the middle, row 40 - 1";
    EXPECT_EQ (image.getPixelAt (100, 70).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (10, 39).getAlpha(), 5) << "hidden inside the left margin";
    EXPECT_LT (image.getPixelAt (190, 39).getAlpha(), 5) << "hidden inside the right margin";
    const auto fading = image.getPixelAt (40, 39).getAlpha();
    EXPECT_GT (fading, 30);
    EXPECT_LT (fading, 220) << "half way through the left fade";
}

TEST (PlotLayerDrawing, RepaintsOnlyTheStripsWhoseValuesMoved)
{
    FreeLayer fixture (160);
    // Sixty intervals over 160 columns are about 2.7 columns each, so knot 54 sits at column 144
    // and knot 55 near 147.
    std::vector<double> y (61, -50.0);
    fixture.setKnots (y);
    fixture.repainted.clear();

    // Unchanged values: nothing repaints.
    fixture.setKnots (y);
    EXPECT_TRUE (fixture.repainted.empty());

    // Raise the knots near the right end only: the columns of the last strips move.
    for (size_t i = 55; i < y.size(); ++i)
        y[i] = -20.0;
    fixture.setKnots (y);

    ASSERT_FALSE (fixture.repainted.empty());
    int lowestX = 160;
    for (const auto& r : fixture.repainted)
    {
        lowestX = std::min (lowestX, r.getX());
        EXPECT_TRUE (r.intersects (juce::Rectangle<int> (0, 0, 160, 100)));
    }

    int firstMoved = 160;
    for (int i = 0; i < 160; ++i)
        if (std::abs (fixture.layer.values[(size_t) i] - 50.0f) > 0.05f)
        {
            firstMoved = i;
            break;
        }

    // Eight strips of 20 columns. If column 145 moved first, its strip would start at 7 x 20 =
    // 140, and the spare pixel permits 139.
    const int strip = 160 / 8;
    EXPECT_GE (lowestX, (firstMoved / strip) * strip - 1) << "strips left of the first moved column stay untouched";
    EXPECT_LT (lowestX, firstMoved);

    // The repainted areas cover both the new curve and, through the remembered areas, the old one.
    bool coversOld = false, coversNew = false;
    for (const auto& r : fixture.repainted)
    {
        coversOld = coversOld || r.contains (159, 50);
        coversNew = coversNew || r.contains (159, (int) fixture.layer.values[159]);
    }
    EXPECT_TRUE (coversNew);

    fixture.repainted.clear();
    for (auto& v : y)
        v = -50.0;
    fixture.setKnots (y);
    for (const auto& r : fixture.repainted)
        coversOld = coversOld || r.contains (159, 20);
    EXPECT_TRUE (coversOld) << "moving back repaints where the curve was";
}

TEST (PlotLayerDrawing, FillBelowRepaintsEveryStripDownToTheBottom)
{
    FreeLayer fixture (100);
    fixture.layer.fillBelow = true;
    std::vector<double> y (11, -50.0);
    fixture.setKnots (y);
    fixture.repainted.clear();

    // The values are the same as before, yet with the fill switched on a repaint of the full width
    // is expected.
    fixture.setKnots (y);

    std::vector<bool> covered (100, false);
    for (const auto& r : fixture.repainted)
    {
        EXPECT_GE (r.getBottom(), 100);
        // Areas may reach past the layer's sides, so the range is clamped before it indexes the
        // 100 flags.
        for (int x = std::max (0, r.getX()); x < std::min (100, r.getRight()); ++x)
            covered[(size_t) x] = true;
    }

    for (int x = 0; x < 100; ++x)
        EXPECT_TRUE (covered[(size_t) x]) << "column " << x;
}

TEST (PlotLayerDrawing, HighlightFadesShrinkToFitTheWidth)
{
    FreeLayer fixture (100);
    std::vector<int> calls;

    fixture.layer.setHighlightedArea (true, juce::Colours::blue, 30, 30, 40, 20, false, false);
    // 30 + 30 + 40 + 20 = 120 exceeds 100 by 20: each fade gives up 10.
    EXPECT_EQ (fixture.layer.highlightFadeIn, 30);
    EXPECT_EQ (fixture.layer.highlightFadeOut, 10);
    // The scale is the share of the requested fades that is left: 30 + 10 out of 40 + 20.
    EXPECT_FLOAT_EQ (fixture.layer.highlightFadeScale, 40.0f / 60.0f);
    EXPECT_TRUE (fixture.layer.highlightChanged);

    // 10 + 10 + 20 + 20 = 60 fits into 100, so the fades stay as requested and the earlier
    // shrinking leaves no trace.
    fixture.layer.setHighlightedArea (true, juce::Colours::blue, 10, 10, 20, 20, false, false);
    EXPECT_EQ (fixture.layer.highlightFadeIn, 20);
    EXPECT_FLOAT_EQ (fixture.layer.highlightFadeScale, 1.0f);
}
