/*
 * Covers what happens to the grid powers after a frame has arrived: smoothing across frequency,
 * smoothing or accumulation over time, channel combination, the separate DC level and the
 * weighting. Most tests deliver a frame that already lies on the grid, so resampling does not blur
 * the figures under test. Within a test, addFrame() supplies new powers, advanceSmoothing() stands
 * for one display frame and getCurve() reads the outcome. Expected values come from independent
 * reference code or from small sums that can be checked by hand.
 */
#include "SpectrumFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace spectrumframes;

namespace
{
/** Feeds the grid directly (a frame on the grid is copied) and returns the displayed curve. */
std::vector<double> smoothedCurve (SpectrumDisplayModel& model, const std::vector<double>& gridPower)
{
    // The frame callback receives Hz while the vector is indexed from 2 Hz, hence the offset.
    // gridPower must hold 249 values.
    model.addFrame (powerFrame (2, 250, [&] (double hz) { return gridPower[(size_t) hz - 2]; }));
    model.advanceSmoothing();
    std::vector<double> curve;
    model.getCurve (curve);
    return curve;
}

std::vector<double> randomGridPower (unsigned seed)
{
    // A fixed seed repeats the same spectrum from run to run. Levels between -30 and 0 dB give
    // neighbouring points clearly different powers, so a window that is off by one point shows up.
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> level (-30.0, 0.0);
    std::vector<double> power (249);
    for (auto& p : power)
        p = std::pow (10.0, level (random) / 10.0);
    return power;
}

/** Reference smoothing written from the definition with direct sums: each point averages, weighted by
    band width, the longest run of points ending at it whose widths sum to no more than the point's
    smoothing width and which starts no earlier than the previous point's run. Points whose own band
    is at least that wide are kept. Run forward, then backward over the result. */
std::vector<double> referenceSmoothing (const std::vector<double>& p, const std::vector<double>& w,
                                        const std::vector<double>& width)
{
    const int n = (int) p.size();

    // One pass looks in a single direction, so its run lies entirely on one side of the point. The
    // sums are taken afresh for each point, which keeps rounding residue of a sliding sum out of
    // the reference.
    auto pass = [&] (const std::vector<double>& in, int direction) {
        // Starting from a copy leaves the points skipped below at their input value.
        std::vector<double> out (in);
        int previousStart = -1; // the first point that joins has only itself in its run

        for (int step = 0; step < n; ++step)
        {
            const int j = direction > 0 ? step : n - 1 - step;
            // A skipped point does not touch previousStart either. Points too wide for the window
            // at the low end therefore stay outside the runs of the forward pass, which begin at
            // the first point that joins.
            if (w[(size_t) j] >= width[(size_t) j])
                continue;

            if (previousStart < 0)
                previousStart = j;

            int start = j;
            // Sums the widths from the candidate start up to and including point j. Stepping by
            // direction lets the same loop serve both passes.
            auto runWidth = [&] (int from) {
                double total = 0.0;
                for (int s = from; s != j + direction; s += direction)
                    total += w[(size_t) s];
                return total;
            };
            // The next point is tested before the start moves, so the run stays within the limit.
            // With widths of 0.3 and a limit of 0.7, two points fit (0.6) and a third does not
            // (0.9). Stopping at previousStart keeps the window from reaching back over points it
            // has already dropped.
            while (start != previousStart && runWidth (start - direction) <= width[(size_t) j])
                start -= direction;
            previousStart = start;

            double widthSum = 0.0, weighted = 0.0;
            for (int s = start; s != j + direction; s += direction)
            {
                widthSum += w[(size_t) s];
                weighted += w[(size_t) s] * in[(size_t) s];
            }
            // Dividing by the widths actually summed, not by the nominal limit, keeps a constant
            // spectrum constant even where the run is cut short.
            out[(size_t) j] = weighted / widthSum;
        }
        return out;
    };

    // The forward runs reach towards lower frequencies and so shift features upwards; running
    // backward over that result shifts them down again.
    return pass (pass (p, +1), -1);
}

std::vector<double> widthsFor (const SpectrumDisplayModel& model, int mode)
{
    // Indexed by mode, so the entries must keep the order of the mode constants. The table ends at
    // the twelfth octave, which is why Erb has to return before the lookup. A third octave is
    // ln(2) / 3 = 0.231 in the same log units as the band widths.
    const double octaveFraction[] = { 0.0, 1.0, 1.0 / 3.0, 1.0 / 6.0, 1.0 / 12.0 };
    if (mode == SpectrumDisplayModel::Erb)
        return model.erbWidths;
    return std::vector<double> (model.frequencies.size(), std::log (2.0) * octaveFraction[mode]);
}
} // namespace

TEST (SpectrumDisplaySmoothing, FrequencySmoothingMatchesTheReference)
{
    const auto power = randomGridPower (42);

    for (int mode = SpectrumDisplayModel::Octave; mode <= SpectrumDisplayModel::Erb; ++mode)
    {
        // A fresh model for each mode keeps smoothing state from one mode out of the next.
        SpectrumDisplayModel model;
        model.rebuild();
        model.setSmoothingMode (mode);
        const auto curve = smoothedCurve (model, power);
        const auto expected = referenceSmoothing (power, model.logBandWidths, widthsFor (model, mode));

        for (size_t i = 0; i < curve.size(); ++i)
            ASSERT_NEAR (curve[i], toDb (expected[i]), 1e-7)
                << "mode " << mode << ", " << model.frequencies[i] << " Hz";
    }
}

TEST (SpectrumDisplaySmoothing, PointsWiderThanTheWindowAreCopied)
{
    // Below these frequencies a point's own band is at least as wide as the smoothing window, so it
    // is shown unchanged; from there on it takes part in the window (the reference test checks how).
    // clang-format off
    struct Case { int mode; double firstSmoothedHz; };
    // clang-format on
    const Case cases[] = {
        { SpectrumDisplayModel::Octave, 2.0 },      { SpectrumDisplayModel::ThirdOctave, 5.0 },
        { SpectrumDisplayModel::SixthOctave, 9.0 }, { SpectrumDisplayModel::TwelfthOctave, 18.0 },
        { SpectrumDisplayModel::Erb, 4.0 },
    };

    // For a third octave the limit is 0.231: the band of 4 Hz has a width of 0.5 · ln(5/3) = 0.255
    // and is copied, the band of 5 Hz has 0.5 · ln(6/4) = 0.203 and is smoothed.
    const auto power = randomGridPower (7);

    for (const auto& c : cases)
    {
        SpectrumDisplayModel model;
        model.rebuild();
        model.setSmoothingMode (c.mode);
        const auto curve = smoothedCurve (model, power);
        const auto width = widthsFor (model, c.mode);

        for (size_t i = 0; i < curve.size(); ++i)
        {
            const double hz = model.frequencies[i];
            EXPECT_EQ (model.logBandWidths[i] >= width[i], hz < c.firstSmoothedHz)
                << "mode " << c.mode << ", " << hz << " Hz";
            if (hz < c.firstSmoothedHz)
                EXPECT_NEAR (curve[i], toDb (power[i]), 1e-9) << "mode " << c.mode << ", " << hz << " Hz copied";
        }

        // At 100, 200 and 250 Hz the curve must differ from the input. Without this check a model
        // that skipped smoothing altogether would pass the copy test above.
        for (size_t i : { 98, 198, 248 })
            EXPECT_GT (std::abs (curve[i] - toDb (power[i])), 1e-3)
                << "mode " << c.mode << ", " << model.frequencies[i] << " Hz";
    }
}

TEST (SpectrumDisplaySmoothing, NoSmoothingShowsTheGridAsIs)
{
    SpectrumDisplayModel model;
    model.rebuild();
    const auto power = randomGridPower (3);
    const auto curve = smoothedCurve (model, power);

    for (size_t i = 0; i < curve.size(); ++i)
        ASSERT_NEAR (curve[i], toDb (power[i]), 1e-9);
}

TEST (SpectrumDisplaySmoothing, ResidueOfTinyWindowSumsIsDropped)
{
    // At -180 dB the weighted window sums fall below the residue threshold once points leave the
    // window, so the smoothed level drops under the input; at -120 dB the curve stays flat.
    for (double levelDb : { -180.0, -120.0 })
    {
        SpectrumDisplayModel model;
        model.rebuild();
        model.setSmoothingMode (SpectrumDisplayModel::TwelfthOctave);
        // A power of 1e-18 times a log band width of about 0.01 near 100 Hz contributes only about
        // 1e-20 to a window sum, while -120 dB contributes a million times more.
        const auto curve = smoothedCurve (model, std::vector<double> (249, std::pow (10.0, levelDb / 10.0)));

        EXPECT_NEAR (curve[0], levelDb, 1e-9); // copied
        double lowest = 0.0;
        for (double v : curve)
            lowest = std::min (lowest, v);

        if (levelDb < -150.0)
            EXPECT_LT (lowest, levelDb - 1.0);
        else
            EXPECT_NEAR (lowest, levelDb, 1e-9);
    }
}

TEST (SpectrumDisplaySmoothing, ErbWidthsClampTheCentreFrequency)
{
    SpectrumDisplayModel model;
    model.rebuild();
    model.setSmoothingMode (SpectrumDisplayModel::Erb);
    ASSERT_EQ (model.erbWidths.size(), 249u);

    // The width is ln(1 + (24.7 + 0.108 · f) / f) with f held at 100 Hz or more. At the clamp that
    // is ln(1.355) = 0.304; at 150 Hz it is ln(1 + 40.9 / 150) = 0.241.
    const double belowClamp = std::log (1.0 + (24.7 + 0.108 * 100.0) / 100.0);
    EXPECT_DOUBLE_EQ (model.erbWidths[0], belowClamp);  // 2 Hz counts as 100 Hz
    EXPECT_DOUBLE_EQ (model.erbWidths[97], belowClamp); // 99 Hz
    EXPECT_DOUBLE_EQ (model.erbWidths[148], std::log (1.0 + (24.7 + 0.108 * 150.0) / 150.0));
    EXPECT_DOUBLE_EQ (model.erbWidths[248], std::log (1.0 + (24.7 + 0.108 * 250.0) / 250.0));
}

TEST (SpectrumDisplaySmoothing, ErbWidthsAreBuiltOncePerRebuild)
{
    SpectrumDisplayModel model;
    model.rebuild();
    // The widths are built on demand: rebuild() marks them stale, and they are computed when Erb
    // is selected or already active.
    EXPECT_TRUE (model.erbWidthsDirty);
    EXPECT_TRUE (model.erbWidths.empty()); // other modes never build them

    model.setSmoothingMode (SpectrumDisplayModel::Erb);
    EXPECT_FALSE (model.erbWidthsDirty);
    const double built = model.erbWidths[10];

    model.erbWidths[10] = 99.0; // marks the vector: a second build would overwrite it
    model.setSmoothingMode (SpectrumDisplayModel::Erb);
    EXPECT_EQ (model.erbWidths[10], 99.0);

    model.rebuild(); // the mode is still Erb, so the widths are built afresh
    EXPECT_FALSE (model.erbWidthsDirty);
    EXPECT_EQ (model.erbWidths[10], built);
}

//==============================================================================
namespace
{
/** Delivers frames every interval display frames, count times. */
void deliverFrames (SpectrumDisplayModel& model, int interval, int count)
{
    // The frame content does not matter here, only its timing: the model measures how many
    // advanceSmoothing() calls lie between two frames. An interval of 0 delivers frames with no
    // display step in between.
    const auto frame = powerFrame (2, 250, [] (double) { return 1.0; });
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < interval; ++k)
            model.advanceSmoothing();
        model.addFrame (frame);
    }
}

bool isIdentity (const OnePole& f)
{
    // Exact comparison works because the identity coefficients are assigned, not calculated.
    return f.b0 == 1.0 && f.b1 == 0.0 && f.a1 == 0.0;
}
} // namespace

TEST (SpectrumDisplayAttack, AttackIsTheIdentityWhileFramesComeOften)
{
    // clang-format off
    struct Case { std::vector<int> intervals; bool identity; };
    // clang-format on
    const Case cases[] = {
        { { 1 }, true },                             // mean 1
        { { 2, 2, 2, 2, 1, 1, 1, 1, 1, 1 }, true },  // mean 1.4, below 1.465872
        { { 2, 2, 2, 2, 2, 1, 1, 1, 1, 1 }, false }, // mean 1.5
    };

    // The attack cutoff is 0.732936 divided by the mean interval, and a cutoff of 0.5 or more
    // gives the identity. The limit is therefore a mean of 1.465872: four 2s and six 1s give 1.4
    // and stay below it, while five of each give 1.5 and a cutoff of 0.489, a real filter.
    for (const auto& c : cases)
    {
        SpectrumDisplayModel model;
        model.rebuild();
        for (int interval : c.intervals)
            deliverFrames (model, interval, 1);
        EXPECT_EQ (isIdentity (model.attackSmoother), c.identity) << model.frameIntervals.mean();
    }
}

TEST (SpectrumDisplayAttack, CutoffFollowsTheMeanFrameInterval)
{
    // clang-format off
    struct Case { int interval; double expectedFc; };
    // clang-format on
    const Case cases[] = { { 10, 0.0732936 }, { 100, 0.00732936 }, { 250, 0.00732936 } }; // capped at 100

    for (const auto& c : cases)
    {
        SpectrumDisplayModel model;
        model.rebuild();
        // Ten equal intervals bring the mean to exactly that interval. An interval of 250 has to
        // produce the coefficients of 100, since the cap stops the attack from slowing down
        // further.
        deliverFrames (model, c.interval, 10);

        const double k = 1.0 / std::tan (M_PI * c.expectedFc);
        EXPECT_NEAR (model.attackSmoother.b0, 1.0 / (k + 1.0), 1e-12) << c.interval;
        EXPECT_NEAR (model.attackSmoother.b1, 1.0 / (k + 1.0), 1e-12) << c.interval;
        EXPECT_NEAR (model.attackSmoother.a1, (k - 1.0) / (k + 1.0), 1e-12) << c.interval;
    }
}

TEST (SpectrumDisplayAttack, FramesWithinOneDisplayFrameLeaveTheAttackAlone)
{
    SpectrumDisplayModel model;
    model.rebuild();
    deliverFrames (model, 10, 10);
    const OnePole before = model.attackSmoother;

    // Counting these as intervals of 0 would pull the mean below 10 and make the attack faster
    // than the frames really arrive.
    deliverFrames (model, 0, 3); // no display frame in between: no interval to measure
    EXPECT_EQ (model.attackSmoother.b0, before.b0);
    EXPECT_DOUBLE_EQ (model.frameIntervals.mean(), 10.0);
}

//==============================================================================
TEST (SpectrumDisplayTime, PeakModeRisesWithTheAttackAndFallsWithTheRelease)
{
    SpectrumDisplayModel model;
    // The template is set before rebuild(), which sets up the smoothers of the grid points.
    model.smootherTemplate = designOnePoleLowpass (0.01); // the release
    model.rebuild();
    model.peakMode = true;

    const auto loud = powerFrame (2, 250, [] (double) { return 1.0; });
    const auto quiet = powerFrame (2, 250, [] (double) { return 1.0e-6; });

    // This step before the first frame makes the measured interval 1. The cutoff is then 0.732936,
    // above one half, so the rise to 0 dB is immediate and the fall can be tested on its own.
    model.advanceSmoothing();
    model.addFrame (loud); // interval 1: the attack is the identity
    model.advanceSmoothing();
    std::vector<double> curve;
    model.getCurve (curve);
    EXPECT_NEAR (curve[100], 0.0, 1e-12);

    // Falling: the release one-pole from 0 dB towards -60 dB.
    OnePole release = model.smootherTemplate;
    // Past input and output are both 0 dB, the level reached above. Peak mode smooths levels in
    // dB, so the reference is fed -60 and not the power 1e-6.
    release.x1 = 0.0;
    release.y1 = 0.0;
    model.addFrame (quiet);
    for (int i = 0; i < 20; ++i)
    {
        model.advanceSmoothing();
        release.process (-60.0);
    }
    model.getCurve (curve);
    EXPECT_NEAR (curve[100], release.y1, 1e-9);
    // After 20 steps the level must still be on its way down; a fall without the release would
    // already sit at -60 dB.
    EXPECT_GT (curve[100], -60.0);
}

TEST (SpectrumDisplayTime, PowerSmoothersFollowTheirOwnCoefficients)
{
    SpectrumDisplayModel model;
    model.smootherTemplate = designOnePoleLowpass (0.05);
    model.rebuild();

    model.addFrame (powerFrame (2, 250, [] (double) { return 1.0; }));
    // Outside peak mode the smoothing acts on power, so the reference runs from 0 towards 1 and is
    // converted to dB afterwards. Smoothing the dB values instead would give a different curve.
    OnePole reference = model.smootherTemplate;
    reference.x1 = reference.y1 = 0.0;
    std::vector<double> curve;
    for (int i = 0; i < 5; ++i)
    {
        model.advanceSmoothing();
        reference.process (1.0);
    }
    model.getCurve (curve);
    EXPECT_NEAR (curve[0], toDb (reference.y1), 1e-9);
}

TEST (SpectrumDisplayTime, AccumulateAveragesOrHoldsTheMaximum)
{
    const auto a = powerFrame (2, 250, [] (double hz) { return hz == 50.0 ? 4.0 : 1.0; });
    const auto b = powerFrame (2, 250, [] (double) { return 2.0; });

    SpectrumDisplayModel average;
    average.rebuild();
    std::vector<double> curve;
    average.accumulate = true;
    average.getCurve (curve);
    EXPECT_EQ (curve[0], -210.0); // nothing accumulated yet: no division by a zero count

    // At 50 Hz the mean is (4 + 2) / 2 = 3 and elsewhere (1 + 2) / 2 = 1.5. The curve is read with
    // no advanceSmoothing() call, as accumulated powers do not pass through the time smoothers.
    average.addFrame (a);
    average.addFrame (b);
    average.getCurve (curve);
    EXPECT_EQ (average.frameCount, 2u);
    EXPECT_NEAR (curve[48], toDb (3.0), 1e-12);
    EXPECT_NEAR (curve[0], toDb (1.5), 1e-12);

    SpectrumDisplayModel hold;
    hold.rebuild();
    // With peakMode also set, accumulation keeps the larger power: 4 against 2 at 50 Hz, 2 against
    // 1 elsewhere.
    hold.accumulate = true;
    hold.peakMode = true;
    hold.addFrame (a);
    hold.addFrame (b);
    hold.getCurve (curve);
    EXPECT_NEAR (curve[48], toDb (4.0), 1e-12);
    EXPECT_NEAR (curve[0], toDb (2.0), 1e-12);
}

TEST (SpectrumDisplayTime, LeavingPeakModeCarriesTheLevelOver)
{
    SpectrumDisplayModel model;
    model.rebuild();
    model.peakMode = true;
    model.addFrame (powerFrame (2, 250, [] (double) { return 0.01; }));
    model.advanceSmoothing();

    // No display step follows before the curve is read, so the reset itself must hand the peak
    // level of -20 dB to the power smoothers. Otherwise the curve would drop and climb again.
    model.resetSmoothing();
    EXPECT_FALSE (model.peakMode);
    std::vector<double> curve;
    model.getCurve (curve);
    EXPECT_NEAR (curve[10], -20.0, 1e-9);
}

TEST (SpectrumDisplayTime, HeldStoredSpectrumIsShownUntilTheNextFrame)
{
    SpectrumDisplayModel model;
    model.storedSpectrum.frequencies.clear();
    for (int hz = 2; hz <= 250; ++hz)
        model.storedSpectrum.frequencies.push_back (hz);
    for (int mode = 0; mode < SpectrumDisplayModel::channelModeCount; ++mode)
    {
        // Mode m is stored at -(10 + m) dB, so the displayed level tells which vector was read.
        // The peak vectors sit at 0 dB and would stand out if they were used by mistake.
        model.storedSpectrum.average[(size_t) mode].assign (249, std::pow (10.0, -(10.0 + mode) / 10.0));
        model.storedSpectrum.peak[(size_t) mode].assign (249, 1.0);
    }
    model.storedSpectrumHeld = true;
    model.rebuild();

    std::vector<double> curve;
    model.getCurve (curve);
    EXPECT_NEAR (curve[20], -10.0, 1e-9);

    // Side has index 4, hence -14 dB. Changing the channel mode takes effect on a held spectrum at
    // once, without a new frame.
    model.setChannelMode (SpectrumDisplayModel::Side);
    model.advanceSmoothing(); // held: only counts
    model.getCurve (curve);
    EXPECT_NEAR (curve[20], -14.0, 1e-9);
    EXPECT_EQ (model.displayFrameCounter, 1);

    model.setChannelMode (SpectrumDisplayModel::Stereo);
    // An arriving frame ends the hold; the live level of -30 dB then appears after the next
    // display step.
    model.addFrame (powerFrame (2, 250, [] (double) { return 1.0e-3; }));
    EXPECT_FALSE (model.storedSpectrumHeld);
    model.advanceSmoothing();
    model.getCurve (curve);
    EXPECT_NEAR (curve[20], -30.0, 1e-9);
}

TEST (SpectrumDisplayTime, HeldSpectrumWithMissingValuesReadsNoFurtherThanItsFrequencies)
{
    SpectrumDisplayModel model;
    model.storedSpectrum.frequencies = { 10.0, 20.0 };
    // 249 values face only two frequencies, so the number of usable points is limited by the
    // shorter vector.
    model.storedSpectrum.average[0].assign (249, 1.0); // longer than its abscissae
    model.storedSpectrumHeld = true;
    model.rebuild();
    model.setChannelMode (7); // no stored vectors for this mode

    std::vector<double> curve;
    model.getCurve (curve);
    for (double v : curve)
        ASSERT_FALSE (std::isnan (v));
}

//==============================================================================
TEST (SpectrumDisplayChannels, ChannelModesCombineTheTwoChannels)
{
    // clang-format off
    struct Case { int mode; bool peak; double power; double dc; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { SpectrumDisplayModel::Stereo, false, 7.5, 0.3 },  { SpectrumDisplayModel::Stereo, true, 10.0, 0.3 },
        { SpectrumDisplayModel::Left, false, 5.0, 0.4 },    { SpectrumDisplayModel::Right, false, 10.0, 0.2 },
        { SpectrumDisplayModel::Mid, false, 4.25, 0.3 },    { SpectrumDisplayModel::Side, false, 3.25, 0.1 },
        // clang-format on
    };

    // Every bin {1, 2, 3, -1}: |ch0|² = 5, |ch1|² = 10; a trailing DC record with 0.4 and 0.2.
    std::vector<double> hz;
    std::vector<Record> records;
    for (int f = 2; f <= 250; ++f)
    {
        hz.push_back (f);
        records.push_back ({ 1.0, 2.0, 3.0, -1.0 });
    }
    hz.push_back (0.0);
    records.push_back ({ 0.4, 0.0, 0.2, 0.0 });
    const auto frame = makeFrame (hz, records);

    // Mid halves the sum of the complex channel values: (1 + 3) / 2 = 2 and (2 - 1) / 2 = 0.5 give
    // 4 + 0.25 = 4.25. Side halves the difference: -1 and 1.5 give 1 + 2.25 = 3.25. Stereo is the
    // mean 7.5, or the larger power 10 in peak mode.
    for (const auto& c : cases)
    {
        SpectrumDisplayModel model;
        model.rebuild();
        // Mode and peak flag are set before the frame because the channels are combined while it
        // is being added.
        model.setChannelMode (c.mode);
        model.peakMode = c.peak;
        model.addFrame (frame);

        // 250 records went in; the trailing DC record is split off and the remaining 249 match the
        // grid.
        ASSERT_EQ (model.framePower.size(), 249u);
        EXPECT_DOUBLE_EQ (model.gridPower[0], c.power) << "mode " << c.mode;
        EXPECT_DOUBLE_EQ (model.gridPower[248], c.power) << "mode " << c.mode;
        EXPECT_DOUBLE_EQ (model.dcTotal, c.dc) << "mode " << c.mode;
        EXPECT_EQ (model.dcTotalCount, 1u);
    }
}

TEST (SpectrumDisplayChannels, UnknownChannelModeKeepsThePreviousPowers)
{
    SpectrumDisplayModel model;
    model.rebuild();
    model.addFrame (analyserFrame (0.5, 0.5, [] (double) { return 2.0; }));
    // The leading DC record keeps its slot: one value plus 1 ... 251 Hz makes 252, so index 10 is
    // 10 Hz.
    ASSERT_EQ (model.framePower.size(), 252u);

    model.setChannelMode (5);
    model.addFrame (analyserFrame (0.5, 0.5, [] (double) { return 8.0; }));
    EXPECT_DOUBLE_EQ (model.framePower[10], 2.0);
    EXPECT_DOUBLE_EQ (model.dcTotal, 0.5); // the unknown mode's DC value is 0
}

//==============================================================================
TEST (SpectrumDisplayDc, LevelStartsWithTheSecondDcValueAndSettlesInHalfASecond)
{
    SpectrumDisplayModel model;
    configureLikeProduct (model, 0);
    const auto frame = analyserFrame (0.1, 0.1, [] (double) { return 1.0; }); // DC of -20 dB

    // One DC value does not fill the window of two, so the level stays at the floor however many
    // display frames pass.
    model.addFrame (frame);
    model.advanceSmoothing();
    EXPECT_EQ (model.dcSmoother.y1, -210.0);
    model.advanceSmoothing();
    EXPECT_EQ (model.dcSmoother.y1, -210.0);

    OnePole reference = designOnePoleLowpass (1.0 / (M_PI * 100.0));
    // The reference starts at the floor and is fed the full -20 dB from the first loop pass on,
    // because that pass delivers the second DC value.
    reference.reset (-210.0);
    for (int i = 0; i < 50; ++i)
    {
        model.addFrame (frame);
        model.advanceSmoothing();
        reference.process (-20.0);
        ASSERT_NEAR (model.dcSmoother.y1, reference.y1, 1e-9) << i;
    }

    // 50 display frames (half a second at 100 frames per second): about 1/e of the step is left.
    const double remaining = (model.dcSmoother.y1 + 20.0) / (-210.0 + 20.0);
    EXPECT_NEAR (remaining, std::exp (-1.0), 0.01);
}

TEST (SpectrumDisplayDc, LevelIsTheMeanOfTheLastTwoDcValues)
{
    SpectrumDisplayModel model;
    model.rebuild(); // identity DC smoother, so y1 is the level itself

    // The mean is taken over signed values: (0.3 - 0.1) / 2 = 0.1, which is -20 dB. Averaging
    // magnitudes would give 0.2.
    model.addFrame (analyserFrame (0.3, 0.3, [] (double) { return 1.0; }));
    model.addFrame (analyserFrame (-0.1, -0.1, [] (double) { return 1.0; }));
    model.advanceSmoothing();
    EXPECT_NEAR (model.dcSmoother.y1, 20.0 * std::log10 (0.1), 1e-12);

    model.addFrame (analyserFrame (0.1, 0.1, [] (double) { return 1.0; }));
    model.advanceSmoothing();
    EXPECT_EQ (model.dcSmoother.y1, -210.0); // mean 0, below the amplitude floor
    EXPECT_EQ (model.dcTotalCount, 3u);
    // The running total covers the three frames, 0.3 - 0.1 + 0.1, while the level looks at the
    // last two.
    EXPECT_NEAR (model.dcTotal, 0.3, 1e-15);
}

TEST (SpectrumDisplayDc, RebuildRestartsTheDcLevel)
{
    SpectrumDisplayModel model;
    model.rebuild();
    for (int i = 0; i < 3; ++i)
    {
        model.addFrame (analyserFrame (0.5, 0.5, [] (double) { return 1.0; }));
        model.advanceSmoothing();
    }
    // A DC of 0.5 is about -6 dB, so the level has clearly left the floor before the second
    // rebuild.
    ASSERT_GT (model.dcSmoother.y1, -10.0);

    model.rebuild();
    EXPECT_EQ (model.dcSmoother.y1, -210.0);
    EXPECT_EQ (model.dcTotalCount, 0u);
    // After the restart the window needs two new values again; a leftover from before the rebuild
    // would lift the level with this one frame.
    model.addFrame (analyserFrame (0.5, 0.5, [] (double) { return 1.0; }));
    model.advanceSmoothing();
    EXPECT_EQ (model.dcSmoother.y1, -210.0);
}

//==============================================================================
TEST (SpectrumDisplayProduct, ProductSetupShowsTheLatestFrameWithoutTimeSmoothing)
{
    for (int setting = 0; setting < 3; ++setting)
    {
        SpectrumDisplayModel model;
        configureLikeProduct (model, setting);
        EXPECT_EQ (model.smoothingMode, analyzerSmoothingModes[(size_t) setting]);

        model.addFrame (analyserFrame (0.0, 0.0, [] (double) { return 1.0; }));
        model.advanceSmoothing();
        // The power falls from 1 to 1e-4, that is from 0 to -40 dB. Reading exactly -40 dB after
        // one step shows that no trace of the louder frame is left.
        model.addFrame (analyserFrame (0.0, 0.0, [] (double) { return 1.0e-4; }));
        model.advanceSmoothing();

        std::vector<double> curve;
        model.getCurve (curve);
        for (size_t i = 10; i < curve.size(); ++i)
            ASSERT_NEAR (curve[i], -40.0, 1e-9) << "setting " << setting << ", " << model.frequencies[i] << " Hz";
    }

    EXPECT_EQ (analyzerSmoothingModes[0], SpectrumDisplayModel::None);
    EXPECT_EQ (analyzerSmoothingModes[1], SpectrumDisplayModel::TwelfthOctave);
    EXPECT_EQ (analyzerSmoothingModes[2], SpectrumDisplayModel::ThirdOctave);
}

TEST (SpectrumDisplayProduct, WeightingIsAddedAboveTheFloorOnly)
{
    SpectrumDisplayModel model;
    model.weightingEnabled = true;
    // The weighting is set before rebuild(), which prepares the weighting value of each grid
    // point. The tilt adds 6 · log2(f / 100) dB: 0 at the pivot, +6 at 200 Hz and -6 at 50 Hz.
    model.weightingMode = 0;
    model.tiltSlope = 6.0;
    model.tiltPivot = 100.0;
    model.rebuild();

    model.addFrame (powerFrame (2, 250, [] (double hz) { return hz < 50.0 ? 0.0 : 1.0; }));
    model.advanceSmoothing();
    std::vector<double> curve;
    model.getCurve (curve);

    // With the tilt of about -18.4 dB added, 12 Hz would sink below the floor to about -228 dB.
    EXPECT_EQ (curve[10], -210.0);        // 12 Hz: floor, unweighted
    EXPECT_NEAR (curve[98], 0.0, 1e-12);  // the pivot
    EXPECT_NEAR (curve[198], 6.0, 1e-12); // 200 Hz, one octave up
    EXPECT_NEAR (curve[48], -6.0, 1e-12); // 50 Hz, one octave down
}
