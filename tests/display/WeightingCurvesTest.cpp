/*
 * Evaluates weighting curves at chosen frequencies and compares the decibel values with fixed
 * reference levels, closed formulas and a table typed into the test. A small helper runs the curve
 * function on a one-element frequency list, so most checks read a single number. The C-weighting
 * helper is first tied to its mode and then serves as the reference for the top of the
 * equal-loudness curve. The last test goes through the display model instead, where rebuild()
 * turns the selected mode into one weighting value per bin.
 */
#include "display/SpectrumDisplayModel.h"
#include "display/WeightingCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The defaults give a tilt of zero slope around 1 kHz, so callers that test another mode can leave
// both out. A curve function that returned no value would make out.at() throw rather than read
// past the end.
double weightingAt (WeightingCurve mode, double hz, double tiltSlope = 0.0, double tiltPivot = 1000.0)
{
    std::vector<double> out;
    computeWeightingCurve (out, { hz }, (int) mode, tiltSlope, tiltPivot);
    return out.at (0);
}
} // namespace

// The tolerance follows the reference: figures rounded to two decimals get 0.01 dB, while values
// the curve should hit by formula or table entry get 1e-9 or less. Three curves do not read
// exactly 0 dB at 1 kHz and carry their own expected level, such as 0.65 dB for KWeighting.
TEST (WeightingCurves, ReadTheirReferenceLevels)
{
    // clang-format off
    struct Case { WeightingCurve mode; double hz; double expectedDb; double tolerance; };
    // clang-format on
    const Case cases[] = {
        // At 1 kHz the normalised curves read 0 dB.
        // clang-format off
        { WeightingCurve::Riaa, 1000.0, 0.0, 0.001 },            { WeightingCurve::RiaaIntegrated, 1000.0, 0.0, 0.001 },
        { WeightingCurve::SegmentedSlope, 1000.0, 0.0, 0.001 },  { WeightingCurve::BandLimitedSlope, 1000.0, 0.0, 0.001 },
        { WeightingCurve::AWeighting, 1000.0, 0.0, 0.001 },      { WeightingCurve::BWeighting, 1000.0, 0.0, 0.001 },
        { WeightingCurve::CWeighting, 1000.0, 0.0, 0.001 },      { WeightingCurve::DWeighting, 1000.0, 0.0, 0.001 },
        { WeightingCurve::Tilt, 1000.0, 0.0, 1e-12 },
        { WeightingCurve::EqualLoudness80, 1000.0, -0.01381, 1e-9 },
        { WeightingCurve::Itu468, 1000.0, -0.04, 0.005 },        { WeightingCurve::KWeighting, 1000.0, 0.65, 0.01 },
        // clang-format on

        // clang-format off
        { WeightingCurve::AWeighting, 100.0, -19.15, 0.01 },     { WeightingCurve::BWeighting, 100.0, -5.65, 0.01 },
        { WeightingCurve::CWeighting, 100.0, -0.30, 0.01 },      { WeightingCurve::DWeighting, 100.0, -7.20, 0.01 },
        { WeightingCurve::Riaa, 100.0, -13.09, 0.01 },           { WeightingCurve::RiaaIntegrated, 100.0, 6.91, 0.01 },
        { WeightingCurve::SegmentedSlope, 100.0, -9.97, 0.01 },  { WeightingCurve::BandLimitedSlope, 100.0, -9.97, 0.01 },
        // clang-format on

        // clang-format off
        { WeightingCurve::AWeighting, 20.0, -50.40, 0.01 },      { WeightingCurve::CWeighting, 20.0, -6.22, 0.01 },
        { WeightingCurve::Itu468, 20.0, -33.87, 0.01 },          { WeightingCurve::EqualLoudness80, 20.0, -38.99, 1e-9 },
        { WeightingCurve::KWeighting, 20.0, -13.29, 0.01 },
        // clang-format on

        { WeightingCurve::RiaaIntegrated, 2.0, 34.0, 0.5 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (weightingAt (c.mode, c.hz), c.expectedDb, c.tolerance)
            << "mode " << (int) c.mode << " at " << c.hz << " Hz";
}

TEST (WeightingCurves, CWeightingHelperIsModeNine)
{
    // EXPECT_DOUBLE_EQ allows four units in the last place, so the helper and the mode have to
    // share practically the same arithmetic.
    for (double hz : { 2.0, 31.5, 250.0, 8000.0, 20000.0 })
        EXPECT_DOUBLE_EQ (cWeightingDb (hz), weightingAt (WeightingCurve::CWeighting, hz)) << hz;
}

TEST (WeightingCurves, TiltIsAStraightLineThroughThePivot)
{
    // 500 Hz is one octave below the default pivot of 1000 Hz, so a slope of 3 dB per octave gives
    // 3 * log2 (0.5) = -3 dB.
    EXPECT_NEAR (weightingAt (WeightingCurve::Tilt, 500.0, 3.0), -3.0, 1e-12);
    EXPECT_NEAR (weightingAt (WeightingCurve::Tilt, 2000.0, 3.0), 3.0, 1e-12);
    // With the pivot moved to 100 Hz, 25 Hz lies two octaves below it, and the negative slope
    // turns that into a boost: -4.5 * -2 = 9 dB.
    EXPECT_NEAR (weightingAt (WeightingCurve::Tilt, 25.0, -4.5, 100.0), 9.0, 1e-12);

    // With the default slope of 0 the result must be exactly zero at any distance from the pivot.
    // A negative zero would compare equal too.
    for (double hz : { 2.0, 100.0, 250.0 })
        EXPECT_EQ (weightingAt (WeightingCurve::Tilt, hz), 0.0) << hz;
}

TEST (WeightingCurves, UnknownModesGiveZeros)
{
    const std::vector<double> hz { 2.0, 20.0, 100.0, 250.0 };
    // The slope passed below is 3, not 0, so a mode that wrongly fell through to the tilt would
    // show up: at 2 Hz it would read about -26.9 dB.
    for (int mode : { -1, 12, 13, 1000 })
    {
        // The output starts with one stale value and must end with four zeros, which shows that
        // the function resizes the vector and overwrites what was in it.
        std::vector<double> out { 5.0 };
        computeWeightingCurve (out, hz, mode, 3.0, 1000.0);
        ASSERT_EQ (out.size(), hz.size());
        for (double v : out)
            EXPECT_EQ (v, 0.0) << mode;
    }
}

TEST (WeightingCurves, SegmentedSlopeIsFlatBelowSixtyThreeHertz)
{
    // The flat part holds the level the 3 dB per octave line has at 63 Hz. The check against
    // -11.97 guards the test's own formula before it is used as the reference.
    const double flat = 3.0 * std::log2 (63.0 / 1000.0);
    EXPECT_NEAR (flat, -11.97, 0.005);

    // 62.9 Hz sits just under the corner and must already have the flat value, with no rounding of
    // the knee.
    for (double hz : { 2.0, 10.0, 40.0, 62.9 })
        EXPECT_NEAR (weightingAt (WeightingCurve::SegmentedSlope, hz), flat, 1e-12) << hz;

    // Above 2 kHz and 10 kHz the slope steps up by 3 dB per octave each time.
    EXPECT_NEAR (weightingAt (WeightingCurve::SegmentedSlope, 4000.0), 6.0 + 3.0, 1e-12);
    // Three slopes add up here: 12.97 dB from 1 kHz, 9.97 dB from 2 kHz and 3 dB for the octave
    // above 10 kHz, together about 25.93 dB.
    EXPECT_NEAR (weightingAt (WeightingCurve::SegmentedSlope, 20000.0),
                 3.0 * std::log2 (20.0) + 3.0 * std::log2 (10.0) + 3.0, 1e-12);
}

TEST (WeightingCurves, BandLimitedSlopeAddsItsTableToTheTilt)
{
    // The reference line rises 3 dB per octave and crosses 0 dB at 1 kHz.
    auto tilt = [] (double hz) { return 3.0 * std::log2 (hz / 1000.0); };

    // clang-format off
    struct Case { double hz; double limitDb; };
    // clang-format on
    const Case cases[] = {
        { 40.0, -8.0 },
        { 50.0, -6.0 },
        { 80.0, -1.0 },
        { 100.0, 0.0 },
        { 2000.0, 0.0 },
        { 5000.0, -5.0 },
        { 12500.0, -18.0 },
        { std::sqrt (40.0 * 50.0), -7.0 },                                      // halfway in ln f
        { 32.0, -8.0 + 2.0 * std::log (32.0 / 40.0) / std::log (50.0 / 40.0) }, // extrapolated below 40 Hz
        { 16000.0, -18.0 - 4.0 * std::log (16000.0 / 12500.0) / std::log (12500.0 / 10000.0) },
    };

    // The table value is subtracted, so a negative entry raises the result: at 40 Hz the tilt is
    // -13.93 dB and the expected level -13.93 + 8 = -5.93 dB.
    for (const auto& c : cases)
        EXPECT_NEAR (weightingAt (WeightingCurve::BandLimitedSlope, c.hz), tilt (c.hz) - c.limitDb, 1e-9) << c.hz;
}

TEST (WeightingCurves, EqualLoudnessPassesThroughItsTableAndJoinsItsExtensions)
{
    const double tableHz[] = { 20,  25,  31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,  315,  400,
                               500, 630, 800,  1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000 };
    // Entry k belongs to tableHz[k]. The loop takes its length from tableHz alone, so both arrays
    // must keep the same 28 entries in the same order.
    const double tableDb[] = { -38.99,  -34.23, -29.65, -25.34, -21.72,  -18.36,  -15.17, -12.48,   -10.09, -7.817,
                               -5.918,  -4.309, -2.895, -1.68,  -0.8651, -0.1753, 0.3292, -0.01381, -2.485, -3.743,
                               -0.5885, 2.114,  2.923,  1.686,  -1.62,   -6.81,   -11.41, -11.74 };

    for (size_t k = 0; k < std::size (tableHz); ++k)
        EXPECT_NEAR (weightingAt (WeightingCurve::EqualLoudness80, tableHz[k]), tableDb[k], 1e-9) << tableHz[k];

    // Below 20 Hz: the first interval's slope, continued.
    EXPECT_NEAR (weightingAt (WeightingCurve::EqualLoudness80, 10.0), -38.99 - 21.331559760368883 * std::log (2.0),
                 1e-9);
    // The factor is the first interval's slope per unit of ln f, 4.76 dB / ln (25 / 20) = 21.33.
    // Ten times below 20 Hz that gives about -88.11 dB.
    EXPECT_NEAR (weightingAt (WeightingCurve::EqualLoudness80, 2.0), -38.99 - 21.331559760368883 * std::log (10.0),
                 1e-9);

    // The bridge above 10 kHz meets the C-weighting curve at 20 kHz and follows it beyond.
    EXPECT_NEAR (weightingAt (WeightingCurve::EqualLoudness80, 19999.999), cWeightingDb (20000.0), 1e-4);
    EXPECT_DOUBLE_EQ (weightingAt (WeightingCurve::EqualLoudness80, 24000.0), cWeightingDb (24000.0));

    // The spline is continuous between its pieces.
    for (double hz : { 25.0, 1000.0, 8000.0 })
        EXPECT_NEAR (weightingAt (WeightingCurve::EqualLoudness80, hz * 0.999999),
                     weightingAt (WeightingCurve::EqualLoudness80, hz * 1.000001), 1e-3)
            << hz;
}

TEST (WeightingCurves, ModelFillsItsCurveOnRebuild)
{
    SpectrumDisplayModel model;
    model.rebuild();
    // The default bins number 249 and carry whole hertz from 2 to 250, so index 98 used below is
    // the 100 Hz bin.
    ASSERT_EQ (model.weighting.size(), 249u);
    for (double w : model.weighting)
        ASSERT_EQ (w, 0.0); // the product's default: Tilt with a slope of 0

    model.weightingMode = (int) WeightingCurve::AWeighting;
    model.rebuild();
    std::vector<double> expected;
    computeWeightingCurve (expected, model.frequencies, (int) WeightingCurve::AWeighting, 0.0, 1000.0);
    // The comparison is exact: the model has to pass its own frequencies through the same
    // function, with no resampling or rounding on the way.
    EXPECT_EQ (model.weighting, expected);
    EXPECT_NEAR (model.weighting[98], -19.15, 0.01);
}
