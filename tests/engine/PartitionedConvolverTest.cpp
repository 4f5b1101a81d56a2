#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "engine/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t B = PartitionedConvolver::tailBlockSize;

std::vector<double> randomSignal (size_t count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (count);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

/** y[n] = sum_k h[k] x[n - k] in long double. */
double directAt (const std::vector<double>& x, const std::vector<double>& h, size_t n)
{
    long double sum = 0;
    const size_t last = std::min (n, h.size() - 1);
    for (size_t k = 0; k <= last; ++k)
        sum += (long double) h[k] * x[n - k];
    return (double) sum;
}

/** Feeds x in random host blocks of 1 ... 4096 samples. */
std::vector<double> processInRandomBlocks (PartitionedConvolver& convolver, const std::vector<double>& x, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<size_t> blockSize (1, 4096);
    std::vector<double> y (x.size());

    for (size_t start = 0; start < x.size();)
    {
        const size_t end = std::min (x.size(), start + blockSize (rng));
        for (size_t n = start; n < end; ++n)
            y[n] = convolver.processSample (x[n]);
        start = end;
    }
    return y;
}

std::unique_ptr<PartitionedConvolver> makeConvolver (uint32_t tailLength)
{
    auto convolver = std::make_unique<PartitionedConvolver>();
    convolver->tail.configure (tailLength);
    return convolver;
}

/** Largest deviation from the direct convolution over [from, to) with the given stride,
    relative to the reference's RMS there. */
double relativeError (const std::vector<double>& y, const std::vector<double>& x, const std::vector<double>& h,
                      size_t from, size_t to, size_t stride)
{
    double worst = 0;
    long double power = 0;
    size_t count = 0;
    for (size_t n = from; n < to; n += stride)
    {
        const double reference = directAt (x, h, n);
        worst = std::max (worst, std::abs (y[n] - reference));
        power += (long double) reference * reference;
        ++count;
    }
    const double rms = std::sqrt ((double) (power / (long double) std::max<size_t> (count, 1)));
    return worst / std::max (rms, 1e-300);
}

uint32_t expectedFirstActive (size_t length)
{
    const size_t n = std::min<size_t> (length, 8192);
    uint32_t index = 0;
    for (size_t k = 4096; k > 128; k /= 2, ++index)
        if (k < n)
            return index;
    return 5;
}
} // namespace

//==============================================================================

class ConvolverLength : public ::testing::TestWithParam<int>
{
};

TEST_P (ConvolverLength, MatchesDirectConvolutionInRandomBlocks)
{
    const int length = GetParam();
    auto convolver = makeConvolver (65536); // eight tail partitions, as at 48 kHz
    const auto h = randomSignal ((size_t) length, 1000u + (unsigned) length);
    convolver->setImpulseResponse (h.data(), length, false);

    EXPECT_EQ (convolver->head.firstActiveSegment, expectedFirstActive ((size_t) length));
    EXPECT_EQ (convolver->tail.activePartitions, length > 8192 ? uint32_t ((length - 8192 + B - 1) / B) : 0u);

    const size_t total = (size_t) length + 2 * B + 777;
    const auto x = randomSignal (total, 7u + (unsigned) length);
    const auto y = processInRandomBlocks (*convolver, x, 3u + (unsigned) length);

    const size_t stride = length > 8193 ? 3 : 1;
    EXPECT_LE (relativeError (y, x, h, 0, total, stride), 1e-10) << "length " << length;
}

INSTANTIATE_TEST_SUITE_P (Convolver, ConvolverLength,
                          ::testing::Values (1, 255, 256, 257, 300, 8191, 8192, 8193, 20000, 32768));

TEST (Convolver, UnitImpulseReturnsTheInputExactly)
{
    auto convolver = makeConvolver (65536);
    const double one = 1.0;
    convolver->setImpulseResponse (&one, 1, false);
    const auto x = randomSignal (20000, 5);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ (convolver->processSample (x[n]), x[n]) << n;
}

TEST (Convolver, SegmentsAndTailFollowTheResponseLength)
{
    // Tail of four partitions: responses are cut at 8192 + 4 * 8192 taps.
    auto convolver = makeConvolver (4 * B);
    const size_t cap = 8192 + 4 * B;
    const int lengths[] = { 20000, 300, 5000, 50000, 0, 257, 9000, 4097 };

    const size_t warmUp = (4 + 2) * B;
    const size_t checked = 2 * B;
    std::vector<double> x, y;
    unsigned seed = 1;

    for (int length : lengths)
    {
        const auto h = randomSignal ((size_t) length, 50u + seed);
        convolver->setImpulseResponse (h.data(), length, false);
        EXPECT_EQ (convolver->head.firstActiveSegment, expectedFirstActive ((size_t) length)) << length;
        const size_t kept = std::min<size_t> ((size_t) length, cap);
        EXPECT_EQ (convolver->tail.activePartitions, kept > 8192 ? uint32_t ((kept - 8192 + B - 1) / B) : 0u) << length;

        const auto more = randomSignal (warmUp + checked, 90u + seed++);
        const size_t start = x.size();
        x.insert (x.end(), more.begin(), more.end());
        for (size_t n = start; n < x.size(); ++n)
            y.push_back (convolver->processSample (x[n]));

        if (length == 0)
        {
            for (size_t n = start; n < x.size(); ++n)
                ASSERT_EQ (y[n], 0.0);
            continue;
        }

        const std::vector<double> effective (h.begin(), h.begin() + (std::ptrdiff_t) kept);
        EXPECT_LE (relativeError (y, x, effective, start + warmUp, x.size(), 5), 1e-10) << "length " << length;
    }
}

TEST (Convolver, DirectPartCrossfadesLinearlyAndQueuesAFurtherRequest)
{
    auto convolver = makeConvolver (65536);
    const auto a = randomSignal (200, 1), b = randomSignal (200, 2), c = randomSignal (200, 3);
    convolver->setImpulseResponse (a.data(), 200, false);

    const auto x = randomSignal (4000, 4);
    const size_t firstFade = 1000, secondRequest = firstFade + 100;
    std::vector<double> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        if (n == firstFade)
            convolver->setImpulseResponse (b.data(), 200, true);
        if (n == secondRequest)
            convolver->setImpulseResponse (c.data(), 200, true);
        y[n] = convolver->processSample (x[n]);
    }

    const size_t secondFade = firstFade + 256;
    for (size_t n = 0; n < x.size(); ++n)
    {
        double expected;
        if (n < firstFade)
            expected = directAt (x, a, n);
        else if (n < secondFade)
        {
            const double w = double (256 - (n - firstFade)) / 256.0;
            expected = w * directAt (x, a, n) + (1.0 - w) * directAt (x, b, n);
        }
        else if (n < secondFade + 256)
        {
            const double w = double (256 - (n - secondFade)) / 256.0;
            expected = w * directAt (x, b, n) + (1.0 - w) * directAt (x, c, n);
        }
        else
            expected = directAt (x, c, n);

        ASSERT_NEAR (y[n], expected, 1e-12) << "sample " << n;
    }
}

TEST (Convolver, PrimingDuringTheDirectFadeKeepsBothHistoriesCurrent)
{
    auto convolver = makeConvolver (65536);
    const auto a = randomSignal (200, 5), b = randomSignal (200, 6);
    convolver->setImpulseResponse (a.data(), 200, false);
    const auto x = randomSignal (2000, 7);
    const size_t fadeStart = 1000, primeStart = fadeStart + 100, primeEnd = primeStart + 50;

    std::vector<double> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        if (n == fadeStart)
            convolver->setImpulseResponse (b.data(), 200, true);
        if (n >= primeStart && n < primeEnd)
            convolver->primeSample (x[n]);
        else
            y[n] = convolver->processSample (x[n]);
    }

    // The fade resumes where it stopped, on the true history of both responses.
    for (size_t n = primeEnd; n < primeEnd + 156; ++n)
    {
        const double w = double (256 - 100 - (n - primeEnd)) / 256.0;
        ASSERT_NEAR (y[n], w * directAt (x, a, n) + (1.0 - w) * directAt (x, b, n), 1e-12) << n;
    }
    for (size_t n = primeEnd + 156; n < x.size(); ++n)
        ASSERT_NEAR (y[n], directAt (x, b, n), 1e-12) << n;
}

namespace
{
/** The contribution of one block-convolved part (taps K .. 2K - 1 held in g, K long) whose kernel
    changes from gOld to gNew at block `switchBlock`: that block's 2K-sample result is blended
    linearly (j / 2K towards the new one), later blocks use the new kernel. Returns the blended
    contribution and the one the old kernel alone would give. */
std::pair<std::vector<double>, std::vector<double>> blockPartModel (const std::vector<double>& x, const std::vector<double>& gOld,
                                                                    const std::vector<double>& gNew, size_t K, size_t switchBlock)
{
    const size_t blocks = x.size() / K + 1;
    std::vector<std::vector<double>> blended (blocks, std::vector<double> (2 * K, 0.0)), oldOnly = blended;

    for (size_t b = 0; b < blocks; ++b)
    {
        for (size_t m = 0; m < 2 * K - 1; ++m)
        {
            // j runs over the block's inputs with 0 <= m - j < K.
            const size_t jFirst = m >= K ? m - K + 1 : 0, jLast = std::min (m, K - 1);
            double sumOld = 0, sumNew = 0;
            for (size_t j = jFirst; j <= jLast; ++j)
            {
                const size_t n = b * K + j;
                if (n >= x.size())
                    break;
                sumOld += x[n] * gOld[m - j];
                sumNew += x[n] * gNew[m - j];
            }
            const double w = b < switchBlock ? 0.0 : b > switchBlock ? 1.0 : double (m) / double (2 * K);
            blended[b][m] = (1.0 - w) * sumOld + w * sumNew;
            oldOnly[b][m] = sumOld;
        }
    }

    std::vector<double> y (x.size(), 0.0), yOld (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const size_t block = n / K, p = n % K;
        if (block >= 1)
        {
            y[n] += blended[block - 1][p];
            yOld[n] += oldOnly[block - 1][p];
        }
        if (block >= 2)
        {
            y[n] += blended[block - 2][p + K];
            yOld[n] += oldOnly[block - 2][p + K];
        }
    }
    return { y, yOld };
}
} // namespace

TEST (Convolver, SegmentsAndTailBlendOverOneBlockAtTheirNextBoundary)
{
    // One tail partition; the two responses differ only in the 256-tap segment's taps and in the
    // tail, so the output is the old response plus the blended change of those two parts.
    auto convolver = makeConvolver (B);
    const size_t length = 2 * B;
    auto a = randomSignal (length, 11);
    auto b = a;
    const auto changedSegment = randomSignal (256, 12), changedTail = randomSignal (B, 13);
    std::copy (changedSegment.begin(), changedSegment.end(), b.begin() + 256);
    std::copy (changedTail.begin(), changedTail.end(), b.begin() + B);

    convolver->setImpulseResponse (a.data(), (int) length, false);
    const auto x = randomSignal (6 * B, 14);
    const size_t switchAt = 2 * B + 1234;
    std::vector<double> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        if (n == switchAt)
            convolver->setImpulseResponse (b.data(), (int) length, true);
        y[n] = convolver->processSample (x[n]);
    }

    const std::vector<double> segmentOld (a.begin() + 256, a.begin() + 512), segmentNew (b.begin() + 256, b.begin() + 512);
    const std::vector<double> tailOld (a.begin() + B, a.end()), tailNew (b.begin() + B, b.end());
    const auto [segmentPart, segmentOldOnly] = blockPartModel (x, segmentOld, segmentNew, 256, switchAt / 256);
    const auto [tailPart, tailOldOnly] = blockPartModel (x, tailOld, tailNew, B, switchAt / B);

    double worst = 0, power = 0;
    for (size_t n = 0; n < x.size(); n += 3)
    {
        const double expected = directAt (x, a, n) - segmentOldOnly[n] - tailOldOnly[n] + segmentPart[n] + tailPart[n];
        worst = std::max (worst, std::abs (y[n] - expected));
        power += expected * expected;
    }
    EXPECT_LE (worst / std::sqrt (power / double (x.size() / 3)), 1e-10);

    // Once the blended block has been read out, the output is the new response's convolution.
    EXPECT_LE (relativeError (y, x, b, 5 * B, x.size(), 7), 1e-10);
}

TEST (Convolver, TailThatWasInactiveStartsFromClearedStateWithoutFade)
{
    auto convolver = makeConvolver (2 * B);
    const auto shortResponse = randomSignal (300, 21), longResponse = randomSignal (3 * B, 22);
    convolver->setImpulseResponse (shortResponse.data(), 300, false);
    const auto x = randomSignal (3 * B, 23);
    for (size_t n = 0; n < B + 100; ++n)
        convolver->processSample (x[n]);

    convolver->setImpulseResponse (longResponse.data(), (int) longResponse.size(), true);
    EXPECT_FALSE (convolver->tail.crossfadePending);
    EXPECT_EQ (convolver->tail.position, 0);
    EXPECT_EQ (convolver->tail.activePartitions, 2u);

    // The tail now runs exactly like a fresh one loaded at once and fed from this point on.
    auto fresh = makeConvolver (2 * B);
    fresh->setImpulseResponse (longResponse.data(), (int) longResponse.size(), false);
    for (size_t n = B + 100; n < x.size(); ++n)
        ASSERT_EQ (convolver->tail.processSample (x[n]), fresh->tail.processSample (x[n])) << n;
}

TEST (Convolver, CompleteStagedSetLeavesNoStalePartitions)
{
    auto convolver = makeConvolver (65536);
    const auto longResponse = randomSignal (4 * B, 31), shortResponse = randomSignal (B + 800, 32);
    convolver->setImpulseResponse (longResponse.data(), (int) longResponse.size(), false);
    const auto x = randomSignal (8 * B, 33);
    size_t n = 0;
    for (; n < B; ++n)
        convolver->processSample (x[n]);

    convolver->setImpulseResponse (shortResponse.data(), (int) shortResponse.size(), true);
    for (; n < 3 * B; ++n)
        convolver->processSample (x[n]);

    EXPECT_EQ (convolver->tail.activePartitions, 1u);
    for (uint32_t p = 1; p < convolver->tail.partitionCount; ++p)
        for (double v : convolver->tail.kernels[p])
            ASSERT_EQ (v, 0.0) << "partition " << p;

    // A later, longer response fades from the short one, whose missing partitions are silent.
    convolver->setImpulseResponse (longResponse.data(), (int) longResponse.size(), true);
    std::vector<double> y (x.size());
    for (; n < x.size(); ++n)
        y[n] = convolver->processSample (x[n]);
    EXPECT_LE (relativeError (y, x, longResponse, 6 * B, x.size(), 7), 1e-10);
}

TEST (Convolver, ResetMatchesAFreshConvolver)
{
    for (bool resetDuringFade : { false, true })
    {
        auto convolver = makeConvolver (65536);
        const auto first = randomSignal (20000, 41), second = randomSignal (20000, 42);
        convolver->setImpulseResponse (first.data(), 20000, false);
        const auto x = randomSignal (3 * B, 43);
        for (size_t n = 0; n < B + 77; ++n)
            convolver->processSample (x[n]);

        convolver->setImpulseResponse (second.data(), 20000, true);
        // 100 samples into the direct part's fade, before the segments' and tail's boundaries.
        for (size_t n = 0; n < (resetDuringFade ? 100u : 3 * B); ++n)
            convolver->processSample (x[n]);
        EXPECT_EQ (convolver->head.crossfadeRemaining > 0, resetDuringFade);

        convolver->reset();

        auto fresh = makeConvolver (65536);
        fresh->setImpulseResponse (second.data(), 20000, false);
        const auto after = randomSignal (4 * B, 44);
        for (size_t n = 0; n < after.size(); ++n)
            ASSERT_NEAR (convolver->processSample (after[n]), fresh->processSample (after[n]), 1e-13)
                << "sample " << n << (resetDuringFade ? " (reset during fade)" : "");
    }
}

TEST (Convolver, PrimingKeepsTheWholeHistoryCurrent)
{
    // Process A, prime over B, process C. The second convolver had silence instead of A, so any
    // trace of A in the first one's output would show as a difference.
    const size_t length = 32768;
    const auto h = randomSignal (length, 51);
    auto withA = makeConvolver (65536);
    auto withoutA = makeConvolver (65536);
    withA->setImpulseResponse (h.data(), (int) length, false);
    withoutA->setImpulseResponse (h.data(), (int) length, false);

    const auto a = randomSignal (30011, 52);
    const auto bPart = randomSignal (9 * B + 333, 53);
    const size_t warmUp = (withA->tail.activePartitions + 2) * B;
    const auto c = randomSignal (warmUp + 2 * B, 54);

    for (double v : a)
    {
        withA->processSample (v);
        withoutA->processSample (0.0);
    }
    for (double v : bPart)
    {
        withA->primeSample (v);
        withoutA->primeSample (v);
    }

    std::vector<double> history (a.size(), 0.0);
    history.insert (history.end(), bPart.begin(), bPart.end());
    const size_t cStart = history.size();
    history.insert (history.end(), c.begin(), c.end());

    std::vector<double> y (history.size(), 0.0);
    double worstDifference = 0;
    for (size_t n = 0; n < c.size(); ++n)
    {
        y[cStart + n] = withA->processSample (c[n]);
        worstDifference = std::max (worstDifference, std::abs (y[cStart + n] - withoutA->processSample (c[n])));
    }
    EXPECT_LE (worstDifference, 1e-12);

    // After the warm-up the output is the direct convolution of the true history.
    EXPECT_LE (relativeError (y, history, h, cStart + warmUp, history.size(), 4), 1e-10);
}

TEST (Convolver, InstallingAndProcessingNeverAllocate)
{
    auto convolver = makeConvolver (65536);
    const auto first = randomSignal (30000, 61), second = randomSignal (30000, 62);
    convolver->setImpulseResponse (first.data(), 30000, false);

    PartitionedConvolver::KernelSet set;
    convolver->buildKernelSet (set, second.data(), 30000);
    ASSERT_TRUE (set.isReady());
    const auto x = randomSignal (3 * B, 63);

    gravlow::test::ScopedAllocationCounter counter;
    // The first crossfade of the direct part uses buffers made when the convolver was built.
    EXPECT_TRUE (convolver->installKernelSet (set, true));
    for (size_t n = 0; n < 2 * B + 5; ++n)
        convolver->processSample (x[n]);
    for (size_t n = 2 * B + 5; n < x.size(); ++n)
        convolver->primeSample (x[n]);
    convolver->reset();
    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (Convolver, KernelSetForAnotherConfigurationIsRefused)
{
    auto convolver = makeConvolver (4 * B);
    const auto h = randomSignal (40000, 71);
    PartitionedConvolver::KernelSet set;
    convolver->buildKernelSet (set, h.data(), 40000);
    convolver->tail.configure (2 * B);

    EXPECT_FALSE (convolver->installKernelSet (set, false));
    EXPECT_EQ (convolver->tail.activePartitions, 0u);

    PartitionedConvolver::KernelSet empty;
    EXPECT_FALSE (convolver->installKernelSet (empty, false));

    // Built again for the new configuration it fits, and is consumed by the install.
    convolver->buildKernelSet (set, h.data(), 40000);
    EXPECT_TRUE (convolver->installKernelSet (set, false));
    EXPECT_FALSE (set.isReady());
    EXPECT_EQ (convolver->tail.activePartitions, 2u);
}

TEST (Convolver, ShrinkingThePartitionCountLimitsTheActivePartitions)
{
    auto convolver = makeConvolver (4 * B);
    const auto h = randomSignal (40000, 81);
    convolver->setImpulseResponse (h.data(), 40000, false);
    EXPECT_EQ (convolver->tail.activePartitions, 4u);

    convolver->tail.configure (2 * B);
    EXPECT_EQ (convolver->tail.partitionCount, 2u);
    EXPECT_EQ (convolver->tail.activePartitions, 2u);

    // Runs over the kept partitions only (the sanitizer build checks the reads).
    const auto x = randomSignal (5 * B, 82);
    for (double v : x)
        ASSERT_TRUE (std::isfinite (convolver->processSample (v)));
}
