/*
 * Pins down the arithmetic of the two filters behind the display's smoothing: a first-order
 * recursive filter with its lowpass design, and a moving mean over a fixed number of values. Both
 * carry state from call to call, so the tests look at the public state fields as well as at the
 * results. MovingSum needs resize() before fillWith() and push(), since the length fixes both the
 * wrap of the index and the scale of the mean.
 */
#include "display/MovingSum.h"
#include "display/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numeric>
#include <random>

TEST (OnePole, FeedbackTermIsAdded)
{
    OnePole filter;
    filter.b0 = 0.5;
    filter.b1 = 0.25;
    filter.a1 = 0.5;

    EXPECT_DOUBLE_EQ (filter.process (1.0), 0.5);               // 0.5·1
    EXPECT_DOUBLE_EQ (filter.process (1.0), 0.5 + 0.25 + 0.25); // b0·x + b1·x1 + a1·y1
    EXPECT_DOUBLE_EQ (filter.x1, 1.0);
}

TEST (OnePole, ResetReachesTheSteadyStateOfAConstantInput)
{
    OnePole filter = designOnePoleLowpass (0.02);
    // A lowpass with unity gain holds a constant only if its past input and past output both equal
    // it; otherwise the first outputs would drift.
    filter.reset (-40.0);
    EXPECT_DOUBLE_EQ (filter.x1, -40.0);

    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (filter.process (-40.0), -40.0, 1e-12);
}

TEST (OnePole, LowpassDesignMatchesTheBilinearFormula)
{
    // The display's DC smoother: corner at 1/pi cycles per second at 100 frames per second.
    const OnePole dc = designOnePoleLowpass (1.0 / (M_PI * 100.0));
    // With k = 1 / tan(0.01) = 99.9967, b0 and b1 are 1 / (k + 1) and a1 is (k - 1) / (k + 1).
    EXPECT_NEAR (dc.b0, 0.009901316877322996, 1e-15);
    EXPECT_NEAR (dc.b1, 0.009901316877322996, 1e-15);
    EXPECT_NEAR (dc.a1, 0.980197366245354, 1e-14);

    // Unity gain at DC, zero at Nyquist.
    for (double fc : { 0.001, 0.1, 0.3, 0.49 })
    {
        const OnePole f = designOnePoleLowpass (fc);
        EXPECT_NEAR ((f.b0 + f.b1) / (1.0 - f.a1), 1.0, 1e-12) << fc;
        EXPECT_NEAR (f.b0 - f.b1, 0.0, 1e-15) << fc;
    }
}

TEST (OnePole, CutoffsAtOrAboveHalfAreTheIdentity)
{
    // At 0.732936 the tangent is negative and the formula would give an a1 far below -1, an
    // unstable filter, so such cutoffs must bypass it.
    for (double fc : { 0.5, 0.732936, 3.0 })
    {
        const OnePole f = designOnePoleLowpass (fc);
        EXPECT_EQ (f.b0, 1.0) << fc;
        EXPECT_EQ (f.b1, 0.0) << fc;
        EXPECT_EQ (f.a1, 0.0) << fc;
    }
}

TEST (MovingSum, MeanFollowsTheLastValuesAcrossManyResums)
{
    MovingSum sum;
    sum.resize (7);
    sum.fillWith (2.0);
    EXPECT_DOUBLE_EQ (sum.mean(), 2.0);

    std::mt19937 random (1234);
    std::uniform_real_distribution<double> value (-1.0e6, 1.0e6);
    std::deque<double> last (7, 2.0);

    // 1000 pushes pass through the window of 7 more than 140 times, so rounding errors left in a
    // running total would have time to build up.
    for (int i = 0; i < 1000; ++i)
    {
        const double v = value (random);
        sum.push (v);
        last.pop_front();
        last.push_back (v);
        const double expected = std::accumulate (last.begin(), last.end(), 0.0) / 7.0;
        ASSERT_NEAR (sum.mean(), expected, 1e-6) << i;
    }
}

TEST (MovingSum, ResumReplacesTheRunningTotal)
{
    MovingSum sum;
    sum.resize (3);
    sum.fillWith (0.0);

    for (double v : { 1.0, 2.0, 3.0 })
        sum.push (v);

    // The third push completes a pass: the fresh sum 1 + 2 + 3 becomes the running total, and the
    // next pass starts again from zero.
    EXPECT_EQ (sum.fill, 0u);
    EXPECT_DOUBLE_EQ (sum.sumPrevious, 6.0);
    EXPECT_DOUBLE_EQ (sum.sumCurrent, 0.0);
    EXPECT_EQ (sum.index, 0u);
}

TEST (MovingSum, EmptySumIsZeroAndIgnoresPushes)
{
    MovingSum sum;
    EXPECT_EQ (sum.mean(), 0.0);

    // A zero length has no finite 1 / length, so the mean must not be computed from it.
    sum.resize (0);
    sum.fillWith (5.0);
    sum.push (3.0);
    EXPECT_EQ (sum.mean(), 0.0);
    EXPECT_FALSE (std::isnan (sum.mean()));
}

TEST (MovingSum, ShrinkingWrapsAnIndexPastTheEnd)
{
    MovingSum sum;
    sum.resize (4);
    sum.fillWith (0.0);
    for (int i = 0; i < 3; ++i)
        sum.push (1.0);
    ASSERT_EQ (sum.index, 3u);

    // Index 3 would point past a buffer of two values on the next push.
    sum.resize (2);
    EXPECT_EQ (sum.index, 0u);
    EXPECT_DOUBLE_EQ (sum.scale, 0.5);
}
