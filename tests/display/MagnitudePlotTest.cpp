/*
 * Checks the plot's grid geometry, its animated values, its colour conversion and its request for
 * a new frame. The grid tests call buildGrid with plain numbers, without a component, and tell
 * vertical from horizontal lines by their equal x or equal y ends. The animation cases compare one
 * step with a formula, and the last test plays the render thread's part by clearing textureDirty
 * itself.
 */
#include <gtest/gtest.h>

#include "display/MagnitudePlot.h"

#include <cmath>

namespace
{
// Keeps the grid's order, so a comparison with a list of rising frequencies also checks that the
// lines are built in that order.
std::vector<float> verticalLineXs (const MagnitudePlot::GridGeometry& grid)
{
    std::vector<float> xs;
    for (const auto& s : grid.lines)
        if (s.x1 == s.x2)
            xs.push_back (s.x1);
    return xs;
}

// The position is truncated first and then moved back by half a pixel. For 5 Hz in 2 to 250 Hz
// over 800 pixels: 151.8 becomes 151, then 150.5.
float expectedX (int width, float hz, float minHz, float maxHz)
{
    return (float) (int) (width * (std::log (hz) - std::log (minHz)) / (std::log (maxHz) - std::log (minHz))) - 0.5f;
}
} // namespace

TEST (MagnitudePlotGrid, DisplayRangeGivesTheExpectedLines)
{
    const int W = 800, H = 400;
    const auto grid = MagnitudePlot::buildGrid (W, H, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);

    std::vector<float> expected;
    for (float f : { 5.0f, 10.0f, 30.0f, 40.0f, 50.0f, 100.0f, 150.0f, 200.0f })
        expected.push_back (expectedX (W, f, 2.0f, 250.0f));
    EXPECT_EQ (verticalLineXs (grid), expected) << "no line at 20 Hz: that is the divider";

    for (const auto& s : grid.lines)
        if (s.x1 == s.x2)
        {
            EXPECT_EQ (s.y1, 0.0f);
            // The bottom strip is 130.5 x scale, truncated: 130 at scale 1, so the lines end at
            // 270.
            EXPECT_EQ (s.y2, (float) (H - 130));
        }

    std::vector<float> levels;
    for (const auto& s : grid.lines)
        if (s.y1 == s.y2)
            levels.push_back (s.y1);
    ASSERT_EQ (levels.size(), 17u) << "0 .. -160 dB; the 10 dB line lies at y = -1";
    // 0 dB lies 160 of the 170 dB above the bottom: 400 - 376.5 - 1 = 22.5.
    EXPECT_FLOAT_EQ (levels.front(), H - H * 160.0f / 170.0f - 1.0f);
    EXPECT_FLOAT_EQ (levels.back(), H - 1.0f);

    // The divider: 2-pixel dashes every 4 pixels at 20 Hz down to the bottom strip.
    ASSERT_FALSE (grid.divider.empty());
    // Unlike the grid lines, the divider has no half-pixel shift: 381.5 truncates to 381 and stays
    // there.
    const auto x20 =
        (float) (int) (W * (std::log10 (20.0f) - std::log10 (2.0f)) / (std::log10 (250.0f) - std::log10 (2.0f)));
    EXPECT_EQ (grid.divider.front().x1, x20);
    EXPECT_EQ (grid.divider[1].y1 - grid.divider[0].y1, 4.0f);
    EXPECT_EQ (grid.divider[0].y2 - grid.divider[0].y1, 2.0f);
    EXPECT_LT (grid.divider.back().y1, (float) (H - 130));
    // 270 / 4 = 67.5, and the begun step still gets its dash, which makes 68.
    EXPECT_EQ (grid.divider.size(), (size_t) std::ceil ((H - 130) / 4.0));
}

TEST (MagnitudePlotGrid, ConstructorRangeLeavesOutLinesLeftOfThePlot)
{
    const auto grid = MagnitudePlot::buildGrid (600, 300, 1.0f, 20.0f, 40000.0f, -100.0f, 10.0f);
    const auto xs = verticalLineXs (grid);
    ASSERT_FALSE (xs.empty());
    EXPECT_EQ (xs.front(), expectedX (600, 30.0f, 20.0f, 40000.0f))
        << "5 and 10 Hz fall left of the plot, 20 Hz is the divider";
    for (auto x : xs)
        EXPECT_GE (x, 0.0f);
}

TEST (MagnitudePlotGrid, ScaleWidensTheBottomStripAndTheDashes)
{
    const auto grid = MagnitudePlot::buildGrid (800, 400, 1.5f, 2.0f, 250.0f, -160.0f, 10.0f);
    // 130.5 x 1.5 = 195.75 truncates to 195, so the lines end at 205. Scaling an already truncated
    // 130 would give the same here, but not at every scale.
    EXPECT_EQ (grid.lines.front().y2, (float) (400 - (int) (130.5f * 1.5f)));
    EXPECT_EQ (grid.divider[1].y1 - grid.divider[0].y1, 6.0f);
    EXPECT_EQ (grid.divider[0].y2 - grid.divider[0].y1, 3.0f);
}

TEST (MagnitudePlotGrid, InvalidRangesBuildNoLines)
{
    // Both calls have an empty level span and an unusable lower frequency: first 0, which has no
    // logarithm, then 300, above the upper end of 250.
    EXPECT_TRUE (MagnitudePlot::buildGrid (800, 400, 1.0f, 0.0f, 250.0f, -160.0f, -160.0f).lines.empty());
    EXPECT_TRUE (MagnitudePlot::buildGrid (800, 400, 1.0f, 300.0f, 250.0f, 10.0f, 10.0f).divider.empty());
}

TEST (AnimatedValue, StepFractionShrinksWithFrameTimeAndIsLimited)
{
    // Reference: the fraction covered is 2^(-rate x dt), the step at most 0.2.
    // clang-format off
    struct Case { double rate, dt, from, to; };
    // clang-format on
    const Case cases[] {
        { MagnitudePlot::slowLineRate, 0.0, 0.0, 1.0 },   // the first frame: the whole distance, limited
        { MagnitudePlot::slowLineRate, 0.01, 0.9, 1.0 },  // about 22 % per 100 fps frame
        { MagnitudePlot::slowHoverRate, 0.01, 0.9, 1.0 }, // about 35 %
        { MagnitudePlot::fastRate, 0.01, 0.9, 1.0 },      // about 63 %
        { MagnitudePlot::slowLineRate, 0.02, 0.9, 1.0 },  // a longer frame covers less
        { MagnitudePlot::slowLineRate, 5.0, 0.0, 1.0 },   // after a long pause almost nothing
        { MagnitudePlot::fastRate, 0.01, 1.0, 0.0 },      // downward, limited to -0.2
    };

    for (const auto& c : cases)
    {
        AnimatedValue v;
        v.rate = c.rate;
        v.current = c.from;
        v.target = c.to;
        v.step (c.dt);

        // With dt = 0 the power is 1, so the whole distance of 1 is cut to 0.2. From 0.9 to 1.0
        // the distance is only 0.1, so the limit can't act and the rate itself is tested.
        const auto naive = std::clamp ((c.to - c.from) * std::pow (2.0, -c.rate * c.dt), -0.2, 0.2);
        EXPECT_NEAR (v.current - c.from, naive, 1e-12) << "rate " << c.rate << " dt " << c.dt;
        // No case gets to its target in one step, so each value must still be moving.
        EXPECT_TRUE (v.isMoving());
    }

    AnimatedValue v;
    v.rate = MagnitudePlot::slowLineRate;
    v.current = 0.1;
    v.target = 0.1 + 5e-6;
    EXPECT_FALSE (v.isMoving());
    v.step (0.01);
    // Exact equality is meant: the formula alone would leave a remainder of the 5e-6.
    EXPECT_EQ (v.current, v.target) << "snaps within the tolerance";

    // At 100 frames per second the value settles from 0 to 1 within a few dozen frames.
    AnimatedValue a;
    a.rate = MagnitudePlot::slowLineRate;
    a.target = 1.0;
    int frames = 0;
    // The frame limit ends the loop if the value should never settle, so the test fails instead of
    // hanging.
    while (a.isMoving() && frames < 1000)
    {
        a.step (0.01);
        ++frames;
    }
    EXPECT_LT (frames, 60);
    // The loop stops as soon as the value is within the tolerance, before a further step could
    // snap it, so a small remainder is allowed.
    EXPECT_NEAR (a.current, 1.0, 1e-5) << "settled within the tolerance";
}

TEST (MagnitudePlotColours, LinearisedWithGamma22)
{
    const auto c = MagnitudePlot::linearise (juce::Colour (0x80ff8000));
    EXPECT_FLOAT_EQ (c[0], 1.0f);
    // Green is 128 of 255, about 0.50, and comes out at about 0.22. Alpha has the same 128 but
    // stays at 0.50, as the gamma is for the colour channels only.
    EXPECT_NEAR (c[1], std::pow (128.0 / 255.0, 2.2), 1e-6);
    EXPECT_EQ (c[2], 0.0f);
    EXPECT_NEAR (c[3], 128.0f / 255.0f, 1e-6);
}

TEST (MagnitudePlotTexture, OnlyARowThatChangedAsksForANewFrame)
{
    MagnitudePlot plot;
    PlotLayer layer;
    layer.setRange (-160.0f, 10.0f, 2.0f, 250.0f);
    layer.setBufferedToImage (false);
    plot.addLayer (&layer);
    plot.setBounds (0, 0, 400, 300);
    {
        const juce::ScopedLock sl (plot.lock);
        plot.plotArea = { 0, 0, 400, 300 };
    }
    // setBounds has already run a layout, but before plotArea was set, so it is run again.
    plot.resized();

    std::vector<double> x, flat, raised;
    for (int f = 2; f <= 250; ++f)
    {
        x.push_back (f);
        flat.push_back (-40.0);
        raised.push_back (-30.0);
    }

    // The render thread uploads the image and clears the flag.
    const auto uploaded = [&plot] {
        const juce::ScopedLock sl (plot.lock);
        plot.textureDirty = false;
    };
    const auto dirty = [&plot] {
        const juce::ScopedLock sl (plot.lock);
        return plot.textureDirty;
    };

    // clang-format off
    struct Case { const char* what; const std::vector<double>* curve; bool newFrame; };
    // The order matters, as each case starts from the curve that the one before it left in the
    // layer.
    const Case cases[] = {
        { "a first curve",        &flat,   true  },
        { "the same curve again", &flat,   false },
        { "a changed curve",      &raised, true  },
        { "that again",           &raised, false },
        { "back to the first",    &flat,   true  },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Cleared before each case, so a flag found set afterwards must come from this
        // setCurveData.
        uploaded();
        layer.setCurveData (x.data(), c.curve->data(), (int) x.size());
        EXPECT_EQ (dirty(), c.newFrame) << c.what;
    }
}
