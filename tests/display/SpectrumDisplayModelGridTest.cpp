/*
 * Follows a spectrum frame from its source bins onto the fixed display grid and out as a dB curve.
 * rebuild() lays out the grid, addFrame() copies or resamples the powers into gridPower,
 * advanceSmoothing() moves the display on by one step, and getCurve() reads the result. A frame
 * whose bins already lie on the grid is copied; other layouts are resampled, either by averaging
 * over a band or by taking its maximum. Grid index i stands for i + 2 Hz throughout, so 100 Hz is
 * index 98.
 */
#include "SpectrumFrames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace spectrumframes;

namespace
{
SpectrumDisplayModel rebuiltModel()
{
    SpectrumDisplayModel model;
    model.rebuild();
    return model;
}

std::vector<double> curveOf (SpectrumDisplayModel& model, const std::vector<double>& frame)
{
    // The order matters: the new powers reach the displayed curve through the smoothers, which
    // move in advanceSmoothing(). With the default identity smoothers one step is enough to show
    // the frame in full.
    model.addFrame (frame);
    model.advanceSmoothing();
    std::vector<double> curve;
    model.getCurve (curve);
    return curve;
}

double unitBinAt100 (double hz)
{
    return hz == 100.0 ? 1.0 : 0.0;
}
} // namespace

TEST (SpectrumDisplayGrid, GridRunsFromTwoToTwoHundredFiftyHertz)
{
    const auto model = rebuiltModel();
    // The count is asserted first because later tests index these vectors directly with Hz minus
    // 2.
    ASSERT_EQ (model.frequencies.size(), 249u);

    for (size_t i = 0; i < model.frequencies.size(); ++i)
        EXPECT_EQ (model.frequencies[i], 2.0 + (double) i);

    // These vectors are indexed side by side with the frequencies, so a rebuild has to size them
    // together.
    for (const auto* perPoint :
         { &model.gridPower, &model.gridDb, &model.sum, &model.maxHold, &model.weighting, &model.logBandWidths })
        EXPECT_EQ (perPoint->size(), 249u);

    EXPECT_EQ (model.powerSmoothers.size(), 249u);
    EXPECT_EQ (model.dbSmoothers.size(), 249u);
    EXPECT_EQ (model.dcWindow.size(), 2u);
}

TEST (SpectrumDisplayGrid, BandEdgesAreGeometricMidpointsWithMirroredEnds)
{
    // An inner edge is the square root of the product of two neighbouring frequencies. At the ends
    // the missing neighbour is mirrored on a log scale: below 2 Hz it is 2 · 2 / 3 = 4/3, which
    // gives a lower edge of sqrt(8/3) = 1.633. A log width is then half the log of the ratio of
    // the outer neighbours.
    const auto model = rebuiltModel();
    const auto& edges = model.bandEdges;
    const auto& widths = model.logBandWidths;

    // clang-format off
    struct Case { size_t index; double lo, hi, logWidth; };
    // clang-format on
    const Case cases[] = {
        { 0, 1.632993161855452, 2.449489742783178, 0.5 * std::log (3.0 / (4.0 / 3.0)) },
        { 1, std::sqrt (6.0), std::sqrt (12.0), 0.5 * std::log (4.0 / 2.0) },
        { 98, std::sqrt (99.0 * 100.0), std::sqrt (100.0 * 101.0), 0.5 * std::log (101.0 / 99.0) },
        { 248, std::sqrt (249.0 * 250.0), std::sqrt (250.0 * 250.0 * 250.0 / 249.0),
          0.5 * std::log ((250.0 * 250.0 / 249.0) / 249.0) },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (edges[c.index][0], c.lo, 1e-12) << model.frequencies[c.index] << " Hz";
        EXPECT_NEAR (edges[c.index][1], c.hi, 1e-12) << model.frequencies[c.index] << " Hz";
        EXPECT_NEAR (widths[c.index], c.logWidth, 1e-15) << model.frequencies[c.index] << " Hz";
    }

    // The rounded figures: first band [1.633, 2.449] Hz, last [249.5, 250.5] Hz.
    EXPECT_NEAR (edges.front()[0], 1.633, 5e-4);
    EXPECT_NEAR (edges.front()[1], 2.449, 5e-4);
    EXPECT_NEAR (edges.back()[0], 249.5, 0.05);
    EXPECT_NEAR (edges.back()[1], 250.5, 0.05);

    // Adjacent bands meet without gaps.
    for (size_t i = 1; i < edges.size(); ++i)
        EXPECT_NEAR (edges[i][0], edges[i - 1][1], 1e-12) << i;
}

TEST (SpectrumDisplayGrid, SingleUnitBinIsSpreadByBandAveraging)
{
    // clang-format off
    struct Case { double hz; double expectedDb; double tolerance; };
    // clang-format on
    const Case cases[] = {
        { 98.0, -210.0, 0.0 },   { 99.0, -9.053, 1e-3 }, { 100.0, -1.249, 1e-3 },
        { 101.0, -9.009, 1e-3 }, { 102.0, -210.0, 0.0 },
    };

    // The analyser's own layout (DC record first) and a plain 1 ... 251 Hz frame average alike.
    for (bool dcFirst : { false, true })
    {
        // Averaging integrates the straight lines between source points. Around the unit bin they
        // form a triangle from 99 to 101 Hz: the band 99.499 ... 100.499 covers its middle with
        // mean 0.75, or -1.249 dB, while the band of 99 Hz catches a corner of 0.4987² / 2 =
        // 0.1244, or -9.053 dB. The band of 98 Hz ends before the triangle starts and reads the
        // floor.
        auto model = rebuiltModel();
        const auto curve =
            curveOf (model, dcFirst ? analyserFrame (0.0, 0.0, unitBinAt100) : powerFrame (1, 251, unitBinAt100));

        for (const auto& c : cases)
            EXPECT_NEAR (curve[(size_t) c.hz - 2], c.expectedDb, c.tolerance) << c.hz << " Hz, dc first " << dcFirst;
    }
}

TEST (SpectrumDisplayGrid, FrameOnTheGridIsCopiedPointForPoint)
{
    auto model = rebuiltModel();
    const auto frame = powerFrame (2, 250, unitBinAt100);
    model.addFrame (frame);

    // Exact comparison is intended: averaging would leave 0.75 at 100 Hz and spill power into both
    // neighbours.
    for (size_t i = 0; i < 249; ++i)
        EXPECT_EQ (model.gridPower[i], i == 98 ? 1.0 : 0.0) << model.frequencies[i];
}

TEST (SpectrumDisplayGrid, ShorterFrameOnTheGridIsCopiedAndTheRestCleared)
{
    auto model = rebuiltModel();
    // The 7.0 marks stale values. The frame fills 100 points, indices 0 to 99, and the rest must
    // be zeroed or an earlier, longer frame would show through.
    model.gridPower.assign (249, 7.0);
    model.addFrame (powerFrame (2, 101, [] (double hz) { return hz; }));

    EXPECT_DOUBLE_EQ (model.gridPower[0], 2.0);
    EXPECT_DOUBLE_EQ (model.gridPower[99], 101.0);
    EXPECT_EQ (model.gridPower[100], 0.0);
    EXPECT_EQ (model.gridPower[248], 0.0);
}

TEST (SpectrumDisplayGrid, FrameWithLeadingDcAlwaysGoesThroughAveraging)
{
    // The editor's layout: 0 Hz, then 2 ... 250 Hz. The same bins without the DC record are copied.
    std::vector<double> hz { 0.0 };
    std::vector<Record> records { { 0.0, 0.0, 0.0, 0.0 } };
    for (int f = 2; f <= 250; ++f)
    {
        hz.push_back (f);
        records.push_back (f == 100 ? Record { 1.0, 0.0, 1.0, 0.0 } : Record {});
    }

    auto model = rebuiltModel();
    model.addFrame (makeFrame (hz, records));
    // 0.75 is the averaged value of the unit bin; a plain copy would give 1 here and 0 at 99 Hz.
    EXPECT_NEAR (model.gridPower[98], std::pow (10.0, -1.249 / 10.0), 1e-4);
    EXPECT_GT (model.gridPower[97], 0.1);
}

TEST (SpectrumDisplayGrid, ConstantPowerGivesAFlatCurve)
{
    for (int mode = SpectrumDisplayModel::None; mode <= SpectrumDisplayModel::Erb; ++mode)
    {
        auto model = rebuiltModel();
        model.setSmoothingMode (mode);
        // The frame runs from 1 to 251 Hz, beyond the outermost band edges at 1.633 and 250.5 Hz,
        // so the end bands have data on both sides. Any weighted mean of a constant is that
        // constant, which makes a wrong normalisation visible in each mode.
        const auto curve = curveOf (model, powerFrame (1, 251, [] (double) { return 0.01; }));

        ASSERT_EQ (curve.size(), 249u);
        for (size_t i = 0; i < curve.size(); ++i)
            ASSERT_NEAR (curve[i], -20.0, 1e-9) << "mode " << mode << ", " << model.frequencies[i] << " Hz";
    }
}

TEST (SpectrumDisplayGrid, SparseDataIsInterpolatedInsideABand)
{
    // Source points 10 Hz apart: most bands hold none, so the line through the neighbours is averaged.
    std::vector<double> x, y;
    for (int f = 0; f <= 300; f += 10)
    {
        x.push_back (f);
        y.push_back (f);
    }

    auto model = rebuiltModel();
    // The last argument picks the rule: true averages over the band, false takes the maximum.
    model.resampleToGrid (x, y, true);
    for (size_t i = 0; i < 249; ++i)
    {
        const double expected =
            0.5 * (model.bandEdges[i][0] + model.bandEdges[i][1]); // a line averages to its midpoint
        ASSERT_NEAR (model.gridPower[i], expected, 1e-9) << model.frequencies[i];
    }
}

TEST (SpectrumDisplayGrid, BandsOutsideTheDataReadZero)
{
    auto model = rebuiltModel();
    // Nothing is extrapolated: the band of 48 Hz ends at sqrt(48 · 49) = 48.497 Hz, short of the
    // first point at 50 Hz.
    model.resampleToGrid ({ 50.0, 60.0, 70.0 }, { 1.0, 1.0, 1.0 }, true);

    EXPECT_EQ (model.gridPower[0], 0.0);   // 2 Hz, below the data
    EXPECT_EQ (model.gridPower[46], 0.0);  // 48 Hz: band ends below 50 Hz
    EXPECT_EQ (model.gridPower[248], 0.0); // 250 Hz, above the data
    EXPECT_NEAR (model.gridPower[58], 1.0, 1e-12);
}

TEST (SpectrumDisplayGrid, MaximumRuleTakesThePeakOrTheLineAtTheGridFrequency)
{
    auto model = rebuiltModel();

    // Points inside the band: the largest, never below 0.
    model.resampleToGrid ({ 99.0, 99.6, 100.2, 101.0 }, { 9.0, 3.0, -4.0, 9.0 }, false);
    EXPECT_EQ (model.gridPower[98], 3.0);
    model.resampleToGrid ({ 99.0, 99.6, 100.2, 101.0 }, { 9.0, -3.0, -4.0, 9.0 }, false);
    EXPECT_EQ (model.gridPower[98], 0.0);

    // No point inside: the line through the neighbours at the grid frequency itself, not at the band centre.
    model.resampleToGrid ({ 90.0, 110.0 }, { 0.0, 20.0 }, false);
    EXPECT_NEAR (model.gridPower[98], 10.0, 1e-12);
    EXPECT_NEAR (model.gridPower[3], 0.0, 1e-12); // 5 Hz lies below the data
}

TEST (SpectrumDisplayGrid, FramesWithTooFewBinsLeaveTheGridAlone)
{
    auto model = rebuiltModel();
    // A line needs two points, so the marker value 3.0 must survive frames that leave fewer than
    // two usable bins.
    model.gridPower.assign (249, 3.0);

    model.addFrame (powerFrame (100, 100, [] (double) { return 1.0; }));        // one bin
    model.addFrame ({ 1.0, 2.0, 3.0, 4.0 });                                    // shorter than one record
    model.addFrame (makeFrame ({ 50.0, 0.0 }, { { 1.0, 0.0, 1.0, 0.0 }, {} })); // one bin and a trailing DC record

    for (double p : model.gridPower)
        ASSERT_EQ (p, 3.0);
}

TEST (SpectrumDisplayGrid, EmptyFrameChangesNothing)
{
    auto model = rebuiltModel();
    // Two display steps pass first, so a frame that counted would record an interval of 2 and move
    // lastFrameCounter.
    model.advanceSmoothing();
    model.advanceSmoothing();
    const auto intervalsBefore = model.frameIntervals.slots;
    const auto lastBefore = model.lastFrameCounter;

    model.addFrame ({});

    EXPECT_EQ (model.frameIntervals.slots, intervalsBefore);
    EXPECT_EQ (model.lastFrameCounter, lastBefore);
    EXPECT_EQ (model.dcTotalCount, 0u);
    EXPECT_TRUE (model.framePower.empty());
}

TEST (SpectrumDisplayGrid, PowerAtOrBelowTheFloorReadsMinus210)
{
    // clang-format off
    struct Case { double power; double expectedDb; };
    // clang-format on
    const Case cases[] = {
        { 1.0e-21, -210.0 }, { 1.0e-22, -210.0 }, { 0.0, -210.0 }, { 1.0e-20, -200.0 }, { 1.0, 0.0 }
    };

    // The floor of 1e-21 is -210 dB. It also keeps a power of zero away from the logarithm.
    for (const auto& c : cases)
    {
        auto model = rebuiltModel();
        const auto curve = curveOf (model, powerFrame (1, 251, [&] (double) { return c.power; }));
        EXPECT_NEAR (curve[50], c.expectedDb, 1e-9) << c.power;
    }
}

TEST (SpectrumDisplayGrid, ModelWithoutAGridStaysQuiet)
{
    // Used before the first rebuild: nothing to show, and nothing must turn into NaN.
    SpectrumDisplayModel model;
    model.addFrame (analyserFrame (0.5, 0.5, unitBinAt100));
    model.advanceSmoothing();
    model.advanceSmoothing();

    // The curve starts with one stale value to show that getCurve() empties the vector when there
    // is no grid.
    std::vector<double> curve { 1.0 };
    model.getCurve (curve);
    EXPECT_TRUE (curve.empty());
    EXPECT_FALSE (std::isnan (model.dcSmoother.y1));
}
