/*
 * Checks the engine's small building blocks one at a time: ring buffer, fade ramp, biquad and
 * constant table. Short hand-made signals go in whose result can be worked out on paper, and the
 * tests compare the samples and, for the ring and the ramp, the position left behind. Moved
 * samples are compared exactly; where arithmetic is involved a small tolerance is used.
 */
#include "engine/Biquad.h"
#include "engine/DspConstants.h"
#include "engine/FadeRamp.h"
#include "engine/FrameBlock.h"
#include "engine/RingBuffer.h"
#include "engine/S_Sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
template <typename T>
std::vector<T> contents (const RingBuffer<T>& ring)
{
    std::vector<T> v;
    for (uint32_t i = 0; i < ring.getLength(); ++i)
        v.push_back (ring[i]);
    return v;
}

RingBuffer<double> ringHolding1234()
{
    RingBuffer<double> ring (4);
    for (double x : { 1.0, 2.0, 3.0, 4.0 })
        ring.pushSample (x);
    return ring;
}
} // namespace

TEST (RingBuffer, GrowingKeepsNewestAtTheEnd)
{
    auto ring = ringHolding1234();
    // The two new cells come in front as zeros, older than the 1, and the write index of 0 points
    // at them, so later pushes use up the padding before real history.
    ring.resize (6);
    EXPECT_EQ (contents (ring), (std::vector<double> { 0, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (ring.getWriteIndex(), 0u);
}

TEST (RingBuffer, ShrinkingKeepsOnlyTheNewest)
{
    auto ring = ringHolding1234();
    ring.resize (2);
    EXPECT_EQ (contents (ring), (std::vector<double> { 3, 4 }));
    EXPECT_EQ (ring.getWriteIndex(), 0u);
}

TEST (RingBuffer, ResizeFollowsTheWriteIndexWhenWrapped)
{
    auto ring = ringHolding1234();
    ring.pushSample (5.0); // cells 5 2 3 4, oldest at 1
    // In time order the ring holds 2 3 4 5, so three cells keep 3 4 5. Copying the last three
    // cells without regard to the write index would give 2 3 4.
    ring.resize (3);
    EXPECT_EQ (contents (ring), (std::vector<double> { 3, 4, 5 }));
    ring.resize (3); // unchanged length: nothing happens
    EXPECT_EQ (contents (ring), (std::vector<double> { 3, 4, 5 }));
}

TEST (RingBuffer, SwapBlockDelaysByItsLength)
{
    for (uint32_t delay : { 0u, 1u, 7u, 40u })
    {
        RingBuffer<S_Sample> ring (delay);
        std::vector<S_Sample> out;
        int n = 0;
        for (int blockSize : { 32, 5, 33, 1, 32, 17 })
        {
            FrameBlock<S_Sample> block;
            block.count = blockSize;
            for (int i = 0; i < blockSize; ++i, ++n)
                block[i] = { double (n + 1), -double (n + 1) };
            ring.swapBlock (block);
            out.insert (out.end(), block.samples, block.samples + blockSize);
        }
        for (int i = 0; i < n; ++i)
        {
            // With a delay of 7, frames 0 to 6 are the ring's initial zeros and frame 7 gives 7 -
            // 7 + 1 = 1, the first input value.
            const double expected = i < int (delay) ? 0.0 : double (i - int (delay) + 1);
            ASSERT_EQ (out[(size_t) i].left, expected) << "delay " << delay << " frame " << i;
            ASSERT_EQ (out[(size_t) i].right, -expected);
        }
    }
}

TEST (RingBuffer, PushKeepsHistoryForALaterSwap)
{
    RingBuffer<double> ring (3);
    FrameBlock<double> block;
    block.count = 4;
    for (int i = 0; i < 4; ++i)
        block[i] = i + 1;
    // The block is one frame longer than the ring, so the 1 is lost and 2 3 4 remain; the swap
    // below then returns the 2 while storing the 9.
    ring.pushBlock (block);
    EXPECT_EQ (block[0], 1.0); // push does not read back
    EXPECT_EQ (ring.swapSample (9.0), 2.0);
}

TEST (FadeRamp, FadingOutReachesReferenceAfterLengthMinusStart)
{
    FadeRamp ramp { 10, 4, 10, true };
    FrameBlock<double> processed, reference;
    processed.count = reference.count = 12;
    for (int i = 0; i < 12; ++i)
    {
        processed[i] = 1.0;
        reference[i] = 0.0;
    }
    ramp.apply (processed, reference);
    // Weights of positions 10, 9, ..., 5 then pure reference from position 4 on.
    for (int i = 0; i < 12; ++i)
    {
        // The weight is (position - start) / (length - start), so frame 3 at position 7 gives (7 -
        // 4) / 6 = 0.5. With processed at 1 and reference at 0 the output is the weight itself,
        // and the position stops at 0 although the block is longer than the ramp.
        const int pos = std::max (10 - i, 0);
        const double t = pos > 4 ? (pos - 4) / 6.0 : 0.0;
        EXPECT_DOUBLE_EQ (processed[i], t) << i;
    }
    EXPECT_EQ (ramp.position, 0u);
}

TEST (FadeRamp, FadingInGivesPureReferenceForStartPlusOneFrames)
{
    FadeRamp ramp { 8, 3, 0, false };
    FrameBlock<S_Sample> processed, reference;
    processed.count = reference.count = 10;
    for (int i = 0; i < 10; ++i)
    {
        processed[i] = { 2.0, 4.0 };
        reference[i] = { 1.0, 1.0 };
    }
    ramp.apply (processed, reference);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ (processed[i], (S_Sample { 1.0, 1.0 })) << i;
    // Position 4 has the weight (4 - 3) / (8 - 3) = 0.2, so left is 1 + 0.2 * (2 - 1) and right 1
    // + 0.2 * (4 - 1).
    EXPECT_DOUBLE_EQ (processed[4].left, 1.2);
    EXPECT_DOUBLE_EQ (processed[4].right, 1.6);
    EXPECT_EQ (processed[8], (S_Sample { 2.0, 4.0 }));
    EXPECT_EQ (ramp.position, 8u);
}

TEST (FadeRamp, SettledStatesCopyReferenceOrLeaveProcessed)
{
    FrameBlock<double> processed, reference;
    processed.count = reference.count = 2;
    processed[0] = processed[1] = 5.0;
    reference[0] = reference[1] = 1.0;

    FadeRamp on { 4, 0, 4, false };
    on.apply (processed, reference);
    EXPECT_EQ (processed[1], 5.0);

    FadeRamp off { 4, 0, 0, true };
    off.apply (processed, reference);
    EXPECT_EQ (processed[1], 1.0);
    EXPECT_EQ (off.position, 0u);
}

TEST (Biquad, MatchesDirectFormAcrossBlocksPerLane)
{
    Biquad<S_Sample> bq;
    bq.setCoefficients (0.2, 0.3, -0.1, 0.5, -0.25);
    FrameBlock<S_Sample> block;
    block.count = 3;
    const double xs[] = { 1.0, 0.0, 0.0, 2.0, -1.0, 0.5 };
    std::vector<double> expectedL, x { 0, 0 }, y { 0, 0 };
    for (double v : xs)
    {
        // The feedback coefficients are added with the signs they were passed with, not
        // subtracted. For the leading impulse this gives 0.2, then 0.3 + 0.5 * 0.2 = 0.4.
        const double out = 0.2 * v + 0.3 * x[1] - 0.1 * x[0] + 0.5 * y[1] - 0.25 * y[0];
        x = { x[1], v };
        y = { y[1], out };
        expectedL.push_back (out);
    }
    // With three frames a call, the fourth output depends on state kept from the first call. The
    // right lane gets the input times -2, so its output must be the left one times -2 if the lanes
    // stay apart.
    for (int b = 0; b < 2; ++b)
    {
        for (int i = 0; i < 3; ++i)
            block[i] = { xs[b * 3 + i], -2.0 * xs[b * 3 + i] };
        bq.processBlock (block);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_DOUBLE_EQ (block[i].left, expectedL[(size_t) (b * 3 + i)]);
            EXPECT_DOUBLE_EQ (block[i].right, -2.0 * expectedL[(size_t) (b * 3 + i)]);
        }
    }
}

TEST (DspConstants, TableMatchesItsDefinitions)
{
    const double ln10over20 = std::log (10.0) / 20.0;
    const double expected[] = { 0.0,
                                std::log (2.0),
                                std::log (2.0) / 3,
                                std::log (2.0) / 6,
                                std::log (2.0) / 12,
                                -420.0,
                                std::exp (-210 * ln10over20),
                                std::exp (-420 * ln10over20) };
    // The tolerance is relative, so the first entry, 0, has to match exactly.
    for (int i = 0; i < dspConstantCount; ++i)
        EXPECT_NEAR (dspConstants[i], expected[i], std::abs (expected[i]) * 1e-13) << i;
    EXPECT_NEAR (decibelsToGain (-6.0), 0.501187233627272, 1e-15);
    EXPECT_DOUBLE_EQ (decibelsToGain (20.0), 10.0);
}
