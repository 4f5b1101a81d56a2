/*
 * Checks how a PlotLayer turns curve knots, given in hertz and decibels, into a pixel row for each
 * column, and when it tells its listeners. Knots pass through validation, tangent calculation and
 * spline evaluation over ln f, after which values holds the rows; the tests look into these stages
 * through the layer's own fields. Expected rows come from separate plain formulas. Most tests
 * share one set-up that marks the layer as attached, so notifications have already arrived when a
 * call returns.
 */
#include <gtest/gtest.h>

#include "display/PlotLayer.h"

#include <cmath>
#include <random>

namespace
{
// Counts notifications by kind. Several listeners can share one order list, in which each values
// call leaves its id, so the sequence across listeners can be compared.
struct CountingListener : PlotLayer::Listener
{
    // clang-format off
    void plotLayerValuesChanged (PlotLayer*) override { ++valuesCalls; order.push_back (id); if (onValues) onValues(); }
    void plotLayerHighlightChanged (PlotLayer*) override { ++highlightCalls; }
    void plotLayerMaskChanged (PlotLayer*) override { ++maskCalls; }
    // clang-format on

    int id = 0;
    int valuesCalls = 0, highlightCalls = 0, maskCalls = 0;
    // Held by reference, so the test's vector must outlive the listener.
    std::vector<int>& order;
    // Optional hook, run after the call is recorded: a listener that removes itself here still
    // appears in the order.
    std::function<void()> onValues;

    explicit CountingListener (std::vector<int>& sharedOrder, int listenerId = 0) : id (listenerId), order (sharedOrder)
    {}
};

// The product's layer set-up: 10 dB at the top, -160 dB at the bottom, counting downward.
void setUpLikeDisplay (PlotLayer& layer, int width, int height, float fMinHz, float fMaxHz)
{
    layer.attachedToPlot = true; // synchronous notifications, no repaint
    layer.setBounds (0, 0, width, height);
    layer.setRange (-160.0f, 10.0f, fMinHz, fMaxHz);
    layer.setCentred (false);
    layer.setInverted (true);
    // Together with the range this puts 10 dB on row 0. The span is 170 dB, so a height of 170
    // gives one row per decibel.
    layer.setValueOffset (-10.0f);
    layer.tangentMode = 4;
    layer.interpolate = true;
}

// Reference mapping for the set-up above: 10 dB gives row 0 and -160 dB gives row height, so at
// height 170, -40 dB gives row 50. Louder means a smaller row, which turns comparisons round in
// the tests below.
float decibelsToPixel (float decibels, int height)
{
    return -(decibels - 10.0f) * (float) height / 170.0f;
}

// Evenly spaced frequencies with both ends included. The step divides by count - 1, so count must
// be at least 2; 249 points from 2 to 250 are exactly 1 Hz apart.
std::vector<double> grid (double fromHz, double toHz, int count)
{
    std::vector<double> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = fromHz + (toHz - fromHz) * i / (count - 1);
    return x;
}

/** ln f of column i, as the layer places its columns. */
double columnLogFrequency (const PlotLayer& layer, int i, int columns)
{
    // The arithmetic stays in float until the end, so that a column close to a knot falls on the
    // same side of it here as in the layer.
    const float perLogUnit = (float) columns / (layer.logXMax - layer.logXMin);
    return (double) (layer.logXMin + (float) i / perLogUnit);
}
} // namespace

TEST (PlotLayer, ConstantKnotsMapToTheirPixelRow)
{
    PlotLayer layer;
    setUpLikeDisplay (layer, 200, 170, 2.0f, 250.0f);
    const auto x = grid (2.0, 250.0, 249);
    const std::vector<double> y (x.size(), -40.0);

    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) x.size()));
    ASSERT_EQ (layer.values.size(), 200u);

    for (size_t i = 0; i < layer.values.size(); ++i)
        ASSERT_NEAR (layer.values[i], decibelsToPixel (-40.0f, 170), 1e-3) << "column " << i;
}

TEST (PlotLayer, ColumnsPastLastKnotReadYMinAndColumnsBeforeFirstExtrapolate)
{
    PlotLayer layer;
    // The range is wider than the knots on both sides: 2 Hz lies near column 30.1 and 250 Hz near
    // column 239.8, which leaves 31 columns before the first knot and 60 after the last.
    setUpLikeDisplay (layer, 300, 170, 1.0f, 1000.0f);

    // A curve that is a straight line in ln f: the monotone spline reproduces it exactly, so the
    // extrapolated first interval continues the same line.
    const auto x = grid (2.0, 250.0, 249);
    std::vector<double> y;
    for (auto f : x)
        y.push_back (-100.0 + 10.0 * std::log (f));

    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) x.size()));

    // Half the window in which a column looks for its peak, 0.4 of a column, converted to units of
    // ln f.
    const auto w = 0.4f / ((float) 300 / (layer.logXMax - layer.logXMin));
    int below = 0, past = 0;

    for (int i = 0; i < 300; ++i)
    {
        const auto lx = columnLogFrequency (layer, i, 300);

        // From the last knot on the curve is not continued; the layer reads its lower limit, which
        // is row 170 here.
        if (lx >= std::log (250.0))
        {
            ++past;
            EXPECT_FLOAT_EQ (layer.values[(size_t) i], decibelsToPixel (-160.0f, 170)) << "column " << i;
        }
        else if (lx < std::log (2.0))
        {
            ++below;
            // The column's peak over +-0.4 column of a rising line lies at its right end.
            const auto hi = (double) (float) (lx + (double) w);
            EXPECT_NEAR (layer.values[(size_t) i], decibelsToPixel ((float) (-100.0 + 10.0 * hi), 170), 1e-3)
                << "column " << i;
        }
    }

    // Makes sure that both branches of the loop really compared something.
    EXPECT_GT (below, 10);
    EXPECT_GT (past, 50);
}

TEST (PlotLayer, NarrowPeakBetweenColumnCentresIsKept)
{
    PlotLayer layer;
    const int columns = 64;
    // Has to come before the positions below, which read the logXMin and logXMax that the range
    // sets.
    setUpLikeDisplay (layer, columns, 170, 2.0f, 250.0f);

    // A spike knot 0.3 of a column right of column 20's centre, on a floor of -150 dB.
    const auto perLogUnit = (double) columns / (layer.logXMax - layer.logXMin);
    const auto spikeLog = columnLogFrequency (layer, 20, columns) + 0.3 / perLogUnit;
    const auto spikeHz = std::exp (spikeLog);
    // The spike spans columns 20.25 to 20.35, inside column 20's window of 19.6 to 20.4. Column
    // 19's window ends at 19.4 and column 21's starts at 20.6, so both must stay on the floor.
    const auto sideHz = 0.05 / perLogUnit; // neighbours a twentieth of a column away (ln units)

    std::vector<double> x {
        2.0, 4.0, std::exp (spikeLog - sideHz), spikeHz, std::exp (spikeLog + sideHz), 100.0, 250.0
    };
    std::vector<double> y { -150.0, -150.0, -150.0, 0.0, -150.0, -150.0, -150.0 };
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) x.size()));

    EXPECT_NEAR (layer.values[20], decibelsToPixel (0.0f, 170), 1e-3);

    // Sampling the curve at column centres alone would miss the spike entirely.
    EXPECT_LT (layer.evaluateInterval (1, columnLogFrequency (layer, 20, columns)), -100.0);
    EXPECT_NEAR (layer.values[19], decibelsToPixel (-150.0f, 170), 1e-3);
    EXPECT_NEAR (layer.values[21], decibelsToPixel (-150.0f, 170), 1e-3);
}

TEST (PlotLayer, MonotoneKnotsGiveMonotoneValuesWithoutOvershoot)
{
    // The fixed seed gives the same twenty curves on each run, so a failure can be repeated.
    std::mt19937 random (1234);
    std::uniform_real_distribution<double> step (0.0, 1.0);

    for (int trial = 0; trial < 20; ++trial)
    {
        PlotLayer layer;
        setUpLikeDisplay (layer, 500, 170, 2.0f, 250.0f);

        // Rising knots with flat runs and cliffs, the shapes that make other tangent rules overshoot.
        const auto x = grid (2.0, 250.0, 40);
        std::vector<double> y { -150.0 };
        for (size_t i = 1; i < x.size(); ++i)
        {
            const auto r = step (random);
            // Below 0.4 the level is kept, below 0.8 it rises by r itself, and above that it jumps
            // by 40 r: 0.3 adds nothing, 0.5 adds 0.5 dB and 0.9 adds 36 dB.
            y.push_back (y.back() + (r < 0.4 ? 0.0 : r < 0.8 ? r : 40.0 * r));
        }

        ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) x.size()));

        // A rising curve runs toward smaller rows, so the last knot gives the smallest row allowed
        // and the first knot the largest. Anything outside the two would be overshoot.
        const auto top = decibelsToPixel ((float) y.back(), 170);
        const auto bottom = decibelsToPixel ((float) y.front(), 170);

        for (size_t i = 1; i < layer.values.size(); ++i)
            ASSERT_LE (layer.values[i], layer.values[i - 1] + 1e-4f) << "trial " << trial << " column " << i;

        for (auto v : layer.values)
        {
            ASSERT_GE (v, top - 1e-3f);
            ASSERT_LE (v, bottom + 1e-3f);
        }
    }
}

TEST (PlotLayer, TangentRulesMatchTheirDefinitions)
{
    // Unevenly spaced knots in ln f with a turning point, against naive formulas per rule.
    const std::vector<double> f { 3.0, 7.0, 9.0, 30.0, 70.0 };
    const std::vector<double> y { -20.0, 5.0, 0.0, -30.0, -10.0 };
    std::vector<double> x;
    for (auto hz : f)
        x.push_back (std::log (hz));

    // Slope of interval k in decibels per unit of ln f. It reads knot k + 1, so k must stay below
    // the index of the last knot.
    const auto s = [&] (size_t k) { return (y[k + 1] - y[k]) / (x[k + 1] - x[k]); };

    // clang-format off
    struct Case { int mode; std::function<double (size_t)> interior; };
    // clang-format on
    const std::vector<Case> cases {
        { 0, [&] (size_t k) { return (y[k + 1] - y[k - 1]) / (x[k + 1] - x[k - 1]); } },
        { 2, [&] (size_t k) { return 0.5 * (s (k - 1) + s (k)); } },
        { 7,
          [&] (size_t k) {
              // When one step is more than ten times the other, the smaller one alone forms the
              // numerator, which keeps the tangent low beside a cliff. At knot 1 the steps are 25
              // and -5, so the whole rise is used: 0 - (-20) = 20.
              const auto dl = y[k] - y[k - 1], dr = y[k + 1] - y[k];
              const auto num = std::abs (dl) > 10 * std::abs (dr)   ? dr
                               : std::abs (dr) > 10 * std::abs (dl) ? dl
                                                                    : y[k + 1] - y[k - 1];
              return num / (x[k + 1] - x[k - 1]);
          } },
    };

    for (const auto& c : cases)
    {
        // A layer without a size is enough here, because knots and tangents are worked out even
        // when there are no columns to fill.
        PlotLayer layer;
        layer.tangentMode = c.mode;
        ASSERT_TRUE (layer.setCurveData (f.data(), y.data(), (int) f.size()));
        // An end knot has a neighbour on one side only, so these modes take the slope of that
        // single interval.
        EXPECT_NEAR (layer.tangents.front(), s (0), 1e-9) << "mode " << c.mode;
        EXPECT_NEAR (layer.tangents.back(), s (3), 1e-9) << "mode " << c.mode;
        for (size_t k = 1; k + 1 < f.size(); ++k)
            EXPECT_NEAR (layer.tangents[k], c.interior (k), 1e-9) << "mode " << c.mode << " knot " << k;
    }

    PlotLayer flat;
    flat.tangentMode = 5;
    ASSERT_TRUE (flat.setCurveData (f.data(), y.data(), (int) f.size()));
    for (auto m : flat.tangents)
        EXPECT_EQ (m, 0.0);

    // The spline passes through every knot with the tangents as its slopes.
    PlotLayer monotone;
    monotone.tangentMode = 4;
    ASSERT_TRUE (monotone.setCurveData (f.data(), y.data(), (int) f.size()));
    for (int k = 0; k + 1 < (int) f.size(); ++k)
    {
        // An inner knot is checked from both of its intervals, which also shows that adjoining
        // pieces meet there.
        EXPECT_NEAR (monotone.evaluateInterval (k, x[(size_t) k]), y[(size_t) k], 1e-9);
        EXPECT_NEAR (monotone.evaluateInterval (k, x[(size_t) k + 1]), y[(size_t) k + 1], 1e-9);
        // Central difference around the knot. The point at -h lies just outside interval k, where
        // the same cubic is simply continued, so the measured slope belongs to one piece.
        const double h = 1e-6;
        const auto slope =
            (monotone.evaluateInterval (k, x[(size_t) k] + h) - monotone.evaluateInterval (k, x[(size_t) k] - h))
            / (2 * h);
        EXPECT_NEAR (slope, monotone.tangents[(size_t) k], 1e-4);
    }
    // The turning points at knots 1 and 3 get flat tangents.
    EXPECT_EQ (monotone.tangents[1], 0.0);
    EXPECT_EQ (monotone.tangents[3], 0.0);
}

TEST (PlotLayer, RejectedUpdatesChangeNothing)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // clang-format off
    struct Case { const char* name; std::vector<double> x, y; };
    // clang-format on
    const std::vector<Case> cases {
        { "one knot", { 10.0 }, { 0.0 } },
        { "zero frequency", { 0.0, 20.0, 30.0 }, { 0.0, 0.0, 0.0 } },
        { "negative frequency", { -5.0, 20.0, 30.0 }, { 0.0, 0.0, 0.0 } },
        { "NaN value", { 10.0, 20.0, 30.0 }, { 0.0, nan, 0.0 } },
        { "NaN frequency", { 10.0, nan, 30.0 }, { 0.0, 0.0, 0.0 } },
        { "infinite value", { 10.0, 20.0, 30.0 }, { 0.0, -inf, 0.0 } },
        { "value too large", { 10.0, 20.0, 30.0 }, { 0.0, 200000.0, 0.0 } },
        { "frequency too high", { 10.0, 20.0, 1.0e7 }, { 0.0, 0.0, 0.0 } },
        { "frequencies not rising", { 10.0, 30.0, 30.0 }, { 0.0, 0.0, 0.0 } },
    };

    for (const auto& c : cases)
    {
        std::vector<int> order;
        CountingListener listener (order);
        // A fresh layer for each case, so that a change made by one cannot hide or cause a failure
        // in the next.
        PlotLayer layer;
        setUpLikeDisplay (layer, 100, 170, 2.0f, 250.0f);
        layer.listeners.add (&listener);

        // Valid data goes in first, because on an empty layer a wrongly cleared result would look
        // the same as an untouched one.
        const std::vector<double> goodX { 5.0, 50.0, 200.0 }, goodY { -20.0, -60.0, -30.0 };
        ASSERT_TRUE (layer.setCurveData (goodX.data(), goodY.data(), 3));

        // Copies from several stages are kept, since an update that stored its knots before it
        // failed a later check would leave the stages out of step with each other.
        const auto values = layer.values;
        const auto rawX = layer.rawX;
        const auto knotX = layer.knotX;
        const auto knotY = layer.knotY;
        const auto tangents = layer.tangents;
        const auto calls = listener.valuesCalls;

        EXPECT_FALSE (layer.setCurveData (c.x.data(), c.y.data(), (int) c.x.size())) << c.name;
        EXPECT_EQ (layer.values, values) << c.name;
        EXPECT_EQ (layer.rawX, rawX) << c.name;
        EXPECT_EQ (layer.knotX, knotX) << c.name;
        EXPECT_EQ (layer.knotY, knotY) << c.name;
        EXPECT_EQ (layer.tangents, tangents) << c.name;
        EXPECT_EQ (listener.valuesCalls, calls) << c.name;
    }

    PlotLayer layer;
    // The count promises five knots that the null pointers cannot provide; the call must refuse
    // before reading them, and the layer must still count as having no data.
    EXPECT_FALSE (layer.setCurveData (nullptr, nullptr, 5));
    EXPECT_TRUE (layer.noDataYet);
}

TEST (PlotLayer, RejectedRangeChangesNothing)
{
    PlotLayer layer;
    setUpLikeDisplay (layer, 100, 170, 2.0f, 250.0f);
    const std::vector<double> x { 5.0, 50.0, 200.0 }, y { -20.0, -60.0, -30.0 };
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), 3));
    const auto values = layer.values;

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Equal limits, a zero or reversed frequency range and NaN are refused. The last row does have
    // a positive span, but a tiny one: 170 / 1e-39 is more than a float can hold, so a scale
    // computed from it would become infinite.
    const std::vector<std::array<float, 4>> bad {
        { 10.0f, 10.0f, 2.0f, 250.0f },     { -160.0f, 10.0f, 0.0f, 250.0f }, { -160.0f, 10.0f, 250.0f, 250.0f },
        { -160.0f, 10.0f, 300.0f, 250.0f }, { nan, 10.0f, 2.0f, 250.0f },     { -160.0f, 10.0f, 2.0f, nan },
        { 0.0f, 1.0e-39f, 2.0f, 250.0f },
    };

    for (const auto& r : bad)
    {
        EXPECT_FALSE (layer.setRange (r[0], r[1], r[2], r[3]));
        EXPECT_EQ (layer.yMin, -160.0f);
        EXPECT_EQ (layer.xMin, 2.0f);
        EXPECT_EQ (layer.xMax, 250.0f);
        EXPECT_EQ (layer.values, values);
    }
}

TEST (PlotLayer, AttachedLayerIsCappedAt1024ColumnsOverTheWholeRange)
{
    PlotLayer layer;
    setUpLikeDisplay (layer, 1500, 170, 2.0f, 250.0f);
    const auto x = grid (2.0, 250.0, 249);
    std::vector<double> y;
    for (auto f : x)
        y.push_back (-150.0 + 20.0 * std::log (f));
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), (int) x.size()));

    // The cap lowers the number of columns, not the range they cover. Cutting the curve off after
    // 1024 of 1500 pixels would fail the check at the upper end below.
    ASSERT_EQ (layer.values.size(), 1024u);
    // The first and last columns lie at the ends of the frequency range.
    EXPECT_NEAR (layer.values.front(), decibelsToPixel ((float) (-150.0 + 20.0 * std::log (2.0)), 170), 0.1);
    // One column is ln (125) / 1024, about 0.0047, which at 20 dB per unit makes about 0.09 rows.
    // The tolerance of 0.1 therefore allows a shift of roughly one column.
    EXPECT_NEAR (layer.values.back(), decibelsToPixel ((float) (-150.0 + 20.0 * std::log (250.0)), 170), 0.1);

    // Without attachedToPlot the cap does not apply, and there is one value per pixel of width.
    PlotLayer free;
    free.setBounds (0, 0, 1500, 170);
    ASSERT_TRUE (free.setCurveData (x.data(), y.data(), (int) x.size()));
    EXPECT_EQ (free.values.size(), 1500u);
}

TEST (PlotLayer, NoListenerCallBeforeFirstData)
{
    std::vector<int> order;
    CountingListener listener (order);
    PlotLayer layer;
    layer.listeners.add (&listener);
    // The listener is registered before the set-up runs, so the zero count below covers the
    // setters too.
    setUpLikeDisplay (layer, 100, 170, 2.0f, 250.0f);
    layer.generatePixelValues();
    layer.resetValues (false);

    EXPECT_TRUE (layer.values.empty());
    EXPECT_EQ (listener.valuesCalls, 0);

    const std::vector<double> x { 5.0, 50.0 }, y { -20.0, -60.0 };
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), 2));
    EXPECT_EQ (listener.valuesCalls, 1);

    // Identical knots again: the pixel values are generated (and announced) again.
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), 2));
    EXPECT_EQ (listener.valuesCalls, 2);
}

TEST (PlotLayer, ListenersRunFromTheNewestAndMayRemoveThemselves)
{
    std::vector<int> order;
    PlotLayer layer;
    CountingListener first (order, 1), second (order, 2), third (order, 3);
    // Removes the listener in the middle of a notification; the ones still waiting must be reached
    // all the same.
    third.onValues = [&] { layer.listeners.remove (&third); };
    layer.listeners.add (&first);
    layer.listeners.add (&second);
    layer.listeners.add (&third);
    setUpLikeDisplay (layer, 100, 170, 2.0f, 250.0f);

    const std::vector<double> x { 5.0, 50.0 }, y { -20.0, -60.0 };
    ASSERT_TRUE (layer.setCurveData (x.data(), y.data(), 2));
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));

    layer.generatePixelValues();
    // The list was not cleared, so the second round follows the first: 3 is gone, then come 2 and
    // 1.
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1, 2, 1 }));
}

TEST (PlotLayer, MaskMarginsAreFittedToTheWidth)
{
    std::vector<int> order;
    CountingListener listener (order);

    // clang-format off
    struct Case { int width, left, right, expectedLeft, expectedRight; };
    // clang-format on
    for (const auto& c : { Case { 100, 80, 60, 30, 30 }, Case { 50, 46, 20, 17, 17 }, Case { 100, 20, 30, 20, 30 } })
    {
        PlotLayer layer;
        layer.listeners.add (&listener);
        setUpLikeDisplay (layer, c.width, 170, 2.0f, 250.0f);
        // The listener is shared by the three layers and its counts carry over, so the check
        // compares with the count at this point.
        const auto before = listener.maskCalls;

        // 80 + 60 exceeds 100 by 40, and (100 - 40) / 2 = 30; 46 + 20 exceeds 50 by 16, and (50 -
        // 16) / 2 = 17. Margins of 20 and 30 fit and stay as they are. The negative fade of -3
        // becomes 0.
        layer.setMask (5, -3, 2, 4, c.left, c.right, 7, 9);
        EXPECT_EQ (layer.marginLeft, c.expectedLeft);
        EXPECT_EQ (layer.marginRight, c.expectedRight);
        EXPECT_EQ (layer.marginTop, 7);
        EXPECT_EQ (layer.marginBottom, 9);
        EXPECT_EQ (layer.fadeRight, 0);
        EXPECT_EQ (listener.maskCalls, before + 1);

        // In the first case the request still says 80 and 60 while the layer holds 30 and 30, so
        // comparing the raw request with the stored margins would report a change that is none.
        layer.setMask (5, -3, 2, 4, c.left, c.right, 7, 9);
        EXPECT_EQ (listener.maskCalls, before + 1) << "the same mask again changes nothing";
    }
}

TEST (PlotLayer, LineAlphaFollowsShownAndDimmed)
{
    PlotLayer layer;
    // A layer that is not shown has alpha 0; dimming then lowers the full strength of a shown one
    // to 0.4.
    EXPECT_EQ (layer.getLineAlpha(), 0.0f);
    layer.shown = true;
    EXPECT_EQ (layer.getLineAlpha(), 1.0f);
    layer.setDimmed (true);
    EXPECT_FLOAT_EQ (layer.getLineAlpha(), 0.4f);
}
