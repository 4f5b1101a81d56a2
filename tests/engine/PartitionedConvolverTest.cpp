#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "engine/ConvolverKernels.h"
#include "engine/ConvolverSchedule.h"
#include "engine/PartitionedConvolver.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using gravlow::test::randomSignal;

constexpr uint32_t B = PartitionedConvolver::tailBlockSize;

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
        convolver.process (x.data() + start, y.data() + start, uint32_t (end - start));
        start = end;
    }
    return y;
}

using StartPhases = PartitionedConvolver::StartPhases;

std::unique_ptr<PartitionedConvolver> makeConvolver (uint32_t tailLength, const StartPhases& phases = {},
                                                     FftKernels kernels = FftKernels::automatic)
{
    auto convolver = std::make_unique<PartitionedConvolver> (kernels);
    convolver->tail.configure (tailLength);
    convolver->setStartPhases (phases);
    return convolver;
}

/** The sets of kernels a convolver can run (ConvolverKernels.h and the FFT's passes). */
const FftKernels kernelSets[] = { FftKernels::avx512, FftKernels::avx2, FftKernels::portable };

std::string kernelName (FftKernels kernels)
{
    return kernels == FftKernels::avx512     ? "avx512"
           : kernels == FftKernels::avx2     ? "avx2"
           : kernels == FftKernels::portable ? "portable"
                                             : "automatic";
}

/** Phases from the frame (after the reset) of each part's first block boundary: segments 4096,
    2048, 1024, 512, 256, then the tail. */
StartPhases firstBoundariesAt (std::array<uint32_t, 6> frames)
{
    StartPhases phases;
    uint32_t K = 4096;
    for (size_t k = 0; k < 5; ++k, K /= 2)
        phases.segments[k] = K - 1 - frames[k] % K;
    phases.tail = B - 1 - frames[5] % B;
    return phases;
}

struct PhaseCase
{
    const char* name;
    StartPhases phases;
};

/** Start phases worth checking: none, every part's first boundary one frame after the reset, each
    part's boundary one frame before the next one's, arbitrary ones, and the engine's four. */
std::vector<PhaseCase> phaseCases()
{
    std::vector<PhaseCase> cases = {
        { "zero", {} },
        { "first_boundary_after_one_frame", firstBoundariesAt ({ 0, 0, 0, 0, 0, 0 }) },
        { "one_frame_before_the_next_part", firstBoundariesAt ({ 4, 3, 2, 1, 0, 5 }) },
        { "one_frame_before_a_larger_boundary", firstBoundariesAt ({ 1000, 1000, 999, 255, 510, 1001 }) },
        { "arbitrary", { { 1234, 777, 5, 300, 17 }, 4321 } },
    };
    static const char* engineNames[] = { "engine_min_phase_left", "engine_min_phase_right", "engine_all_pass_left",
                                         "engine_all_pass_right" };
    for (int c = 0; c < ConvolverSchedule::convolverCount; ++c)
        cases.push_back ({ engineNames[c], ConvolverSchedule::startPhases (c) });
    return cases;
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

class ConvolverLength : public ::testing::TestWithParam<std::tuple<int, FftKernels>>
{};

TEST_P (ConvolverLength, MatchesDirectConvolutionInRandomBlocks)
{
    const auto [length, kernels] = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";
    auto convolver = makeConvolver (65536, {}, kernels); // eight tail partitions, as at 48 kHz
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
                          ::testing::Combine (::testing::Values (1, 255, 256, 257, 300, 8191, 8192, 8193, 20000, 32768),
                                              ::testing::ValuesIn (kernelSets)),
                          [] (const auto& info) {
                              return std::to_string (std::get<0> (info.param)) + "_"
                                     + kernelName (std::get<1> (info.param));
                          });

class ConvolverPhases : public ::testing::TestWithParam<std::tuple<int, size_t, FftKernels>>
{};

TEST_P (ConvolverPhases, MatchesDirectConvolutionWhereverTheBlocksStart)
{
    const auto [length, phaseIndex, kernels] = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";
    const auto phaseCase = phaseCases()[phaseIndex];
    auto convolver = makeConvolver (65536, phaseCase.phases, kernels);
    const auto h = randomSignal ((size_t) length, 2000u + (unsigned) length);
    convolver->setImpulseResponse (h.data(), length, false);

    const size_t total = (size_t) length + 2 * B + 777;
    const auto x = randomSignal (total, 17u + (unsigned) length);
    const auto y = processInRandomBlocks (*convolver, x, 5u + (unsigned) phaseIndex);

    // From the first sample on: the blocks before the first boundary hold the silence before
    // the reset.
    const size_t stride = length > 8193 ? 5 : 1;
    EXPECT_LE (relativeError (y, x, h, 0, total, stride), 1e-10) << "length " << length << ", " << phaseCase.name;
    EXPECT_LE (relativeError (y, x, h, 0, 600, 1), 1e-10) << "length " << length << ", " << phaseCase.name;
}

INSTANTIATE_TEST_SUITE_P (Convolver, ConvolverPhases,
                          ::testing::Combine (::testing::Values (300, 5000, 20000),
                                              ::testing::Range (size_t (0), phaseCases().size()),
                                              ::testing::ValuesIn (kernelSets)),
                          [] (const auto& info) {
                              return phaseCases()[std::get<1> (info.param)].name + std::string ("_")
                                     + std::to_string (std::get<0> (info.param)) + "_"
                                     + kernelName (std::get<2> (info.param));
                          });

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
/** Expected output at frame n of a convolver whose response changes from a to b (same direct taps,
    both 2B long, one tail partition) with a crossfade requested just before frame switchAt. Each
    segment (taps K .. 2K - 1) and the tail (taps B .. 2B - 1) blends the 2K-sample result of the
    block in which the request falls linearly, j / 2K towards the new kernel; its earlier blocks
    use the old kernel, its later ones the new. Block b of a part with phase p holds the frames
    n with (n + p) / K = b. */
double crossfadeModelAt (const std::vector<double>& x, const std::vector<double>& a, const std::vector<double>& b,
                         const StartPhases& phases, size_t switchAt, size_t n)
{
    long double y = 0;
    for (size_t k = 0; k < 256 && k <= n; ++k)
        y += (long double) a[k] * x[n - k];

    for (size_t part = 0; part < 6; ++part)
    {
        const size_t K = part < 5 ? (4096u >> part) : B;
        const size_t p = part < 5 ? phases.segments[part] : phases.tail;
        const size_t switchBlock = (switchAt + p) / K;

        for (size_t k = K; k < 2 * K && k <= n; ++k)
        {
            const size_t j = n - k;
            const size_t block = (j + p) / K;
            double coefficient;
            if (block < switchBlock)
                coefficient = a[k];
            else if (block > switchBlock)
                coefficient = b[k];
            else
            {
                const double w = double (n + p - (switchBlock + 1) * K) / double (2 * K);
                coefficient = w * b[k] + (1.0 - w) * a[k];
            }
            y += (long double) coefficient * x[j];
        }
    }
    return (double) y;
}

std::vector<PhaseCase> crossfadePhaseCases()
{
    const auto all = phaseCases();
    return { all[0], all[1], all[2], all[5], all[6] };
}
} // namespace

class ConvolverCrossfadePhases : public ::testing::TestWithParam<std::tuple<size_t, FftKernels>>
{};

TEST_P (ConvolverCrossfadePhases, EveryPartBlendsOverOneBlockAtItsNextBoundary)
{
    // The responses share the direct part's taps and differ in every segment and in the tail, so
    // the output is each part's own one-block blend at its own boundary.
    const auto [phaseIndex, kernels] = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";
    const auto phaseCase = crossfadePhaseCases()[phaseIndex];
    auto convolver = makeConvolver (B, phaseCase.phases, kernels);
    const size_t length = 2 * B;
    const auto a = randomSignal (length, 11);
    auto b = randomSignal (length, 12);
    std::copy (a.begin(), a.begin() + 256, b.begin());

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

    // From before the request until every part's blended block has been read out.
    double worst = 0, power = 0;
    size_t count = 0;
    for (size_t n = switchAt - 500; n < switchAt + 3 * B; n += 3, ++count)
    {
        const double expected = crossfadeModelAt (x, a, b, phaseCase.phases, switchAt, n);
        worst = std::max (worst, std::abs (y[n] - expected));
        power += expected * expected;
    }
    EXPECT_LE (worst / std::sqrt (power / double (count)), 1e-10) << phaseCase.name;

    // Afterwards the output is the new response's convolution.
    EXPECT_LE (relativeError (y, x, b, switchAt + 3 * B, x.size(), 7), 1e-10) << phaseCase.name;
}

INSTANTIATE_TEST_SUITE_P (Convolver, ConvolverCrossfadePhases,
                          ::testing::Combine (::testing::Range (size_t (0), crossfadePhaseCases().size()),
                                              ::testing::ValuesIn (kernelSets)),
                          [] (const auto& info) {
                              return std::string (crossfadePhaseCases()[std::get<0> (info.param)].name) + "_"
                                     + kernelName (std::get<1> (info.param));
                          });

TEST (Convolver, PartsThatWereInactiveStartFromClearedStateOnTheSchedule)
{
    // A part that becomes active joins the schedule counted from the reset: its write position is
    // where it would be had it run all along, and it starts as if its input so far were silence.
    for (const auto& phaseCase : phaseCases())
    {
        SCOPED_TRACE (phaseCase.name);
        auto convolver = makeConvolver (2 * B, phaseCase.phases);
        const auto shortResponse = randomSignal (300, 21), longResponse = randomSignal (3 * B, 22);
        convolver->setImpulseResponse (shortResponse.data(), 300, false);
        const auto x = randomSignal (3 * B, 23);
        const size_t activation = B + 100;
        for (size_t n = 0; n < activation; ++n)
            convolver->processSample (x[n]);

        convolver->setImpulseResponse (longResponse.data(), (int) longResponse.size(), true);
        EXPECT_FALSE (convolver->tail.crossfadePending);
        EXPECT_EQ (convolver->tail.activePartitions, 2u);
        EXPECT_EQ (convolver->tail.position, int32_t ((phaseCase.phases.tail + activation) % B));
        for (uint32_t k = 0; k < 4; ++k) // 4096 ... 512 were inactive
        {
            const auto& segment = convolver->head.segments[k];
            EXPECT_EQ (segment.position, int32_t ((segment.startPhase + activation) % segment.size)) << "segment " << k;
        }

        // The tail now runs exactly like one that was loaded at once and heard only silence so far.
        auto fresh = makeConvolver (2 * B, phaseCase.phases);
        fresh->setImpulseResponse (longResponse.data(), (int) longResponse.size(), false);
        for (size_t n = 0; n < activation; ++n)
            fresh->tail.processSample (0.0);
        for (size_t n = activation; n < x.size(); ++n)
            ASSERT_EQ (convolver->tail.processSample (x[n]), fresh->tail.processSample (x[n])) << n;
    }
}

TEST (Convolver, TailSumMadeDuringTheBlockFollowsAResponseInstalledAtOnce)
{
    // The tail makes its next boundary's sum in steps during the block. A response installed at
    // once (as the all-pass is) after some steps must reach every term of that sum: the tail's
    // next result equals, bit for bit, that of a convolver that had the new response all along.
    for (uint32_t tailPhase : { 0u, 5000u })
    {
        StartPhases phases;
        phases.tail = tailPhase;
        auto changed = makeConvolver (65536, phases), reference = makeConvolver (65536, phases);
        const auto a = randomSignal (5 * B, 91), b = randomSignal (5 * B, 92);
        changed->setImpulseResponse (a.data(), (int) a.size(), false);
        reference->setImpulseResponse (b.data(), (int) b.size(), false);
        ASSERT_EQ (changed->tail.activePartitions, 4u);

        const auto x = randomSignal (4 * B, 93);
        size_t n = 0;
        for (; n < 2 * B; ++n)
        {
            changed->tail.processSample (x[n]);
            reference->tail.processSample (x[n]);
        }
        // Run into the block until some of the steps are done (past the clearing and into the
        // second term), then install.
        while (changed->tail.precomputedSteps < changed->tail.stepParts + 2)
        {
            changed->tail.processSample (x[n]);
            reference->tail.processSample (x[n++]);
        }
        changed->setImpulseResponse (b.data(), (int) b.size(), false);

        const int32_t boundaryIn = int32_t (B) - changed->tail.position;
        for (int32_t i = 0; i < boundaryIn; ++i, ++n)
        {
            changed->tail.processSample (x[n]);
            reference->tail.processSample (x[n]);
        }
        ASSERT_EQ (changed->tail.position, 0) << "at the boundary";

        // The new result is complete half a block on (it is made just ahead of the reads).
        for (size_t i = 0; i < B / 2; ++i, ++n)
        {
            changed->tail.processSample (x[n]);
            reference->tail.processSample (x[n]);
        }
        ASSERT_TRUE (changed->tail.stagedOutput.complete);
        const auto& newest = changed->tail.output[changed->tail.currentOutput];
        const auto& expected = reference->tail.output[reference->tail.currentOutput];
        for (size_t j = 0; j < newest.size(); ++j)
            ASSERT_EQ (newest[j], expected[j]) << "element " << j << ", tail phase " << tailPhase;
    }
}

TEST (Convolver, TailStepsRunInTheQuietSlotsTheOwnerNames)
{
    // The steps of the tail's sum run at the frames offset + i * period of its block (the owner's
    // quiet slots), never elsewhere; slots that do not fit the block are refused and change nothing.
    using Slots = PartitionedConvolver::QuietSlots;
    const Slots cases[] = { ConvolverSchedule::quietSlots, { 256, 100 }, { 512, 1 }, { 128, 127 } };
    const Slots refused[] = { { 128, 0 }, { 128, 128 }, { 0, 0 }, { 3000, 5 }, { B, 7 }, { 1, 0 } };

    const auto h = randomSignal (5 * B, 131);
    const auto x = randomSignal (3 * B, 132);
    for (const auto& slots : cases)
    {
        SCOPED_TRACE (testing::Message() << "period " << slots.period << ", offset " << slots.offset);
        auto convolver = makeConvolver (65536);
        ASSERT_TRUE (convolver->setQuietSlots (slots));
        for (const auto& bad : refused)
        {
            EXPECT_FALSE (convolver->setQuietSlots (bad)) << bad.period << ", " << bad.offset;
            EXPECT_EQ (convolver->tail.quietSlots.period, slots.period);
            EXPECT_EQ (convolver->tail.quietSlots.offset, slots.offset);
        }
        convolver->setImpulseResponse (h.data(), (int) h.size(), false);
        ASSERT_EQ (convolver->tail.activePartitions, 4u);

        // Steps run as the frame before their slot completes; the boundary (position 0 again)
        // runs those still missing.
        size_t stepsInSlots = 0;
        for (double v : x)
        {
            const auto before = convolver->tail.precomputedSteps;
            convolver->tail.processSample (v);
            if (convolver->tail.position != 0 && convolver->tail.precomputedSteps != before)
            {
                ASSERT_EQ (convolver->tail.precomputedSteps, before + 1);
                ASSERT_EQ ((uint32_t) convolver->tail.position % slots.period, slots.offset)
                    << "a step at " << convolver->tail.position;
                ++stepsInSlots;
            }
        }
        EXPECT_GE (stepsInSlots, 2u * convolver->tail.stepCount()) << "two blocks' steps in their slots";
    }
}

TEST (Convolver, ProcessingThatResumesAfterABriefPrimeReadsTheFinishedOutput)
{
    // The tail makes its newest output final just ahead of the reads, over the first frames after
    // its boundary. Priming a few of those frames (no boundary of any part among them) and then
    // processing again gives exactly what processing all along gives.
    const auto h = randomSignal (3 * B, 95);
    auto primed = makeConvolver (65536), processed = makeConvolver (65536);
    primed->setImpulseResponse (h.data(), (int) h.size(), false);
    processed->setImpulseResponse (h.data(), (int) h.size(), false);

    const auto x = randomSignal (4 * B, 96);
    const size_t primeFrom = 2 * B + 40, primeTo = 2 * B + 90; // boundaries fall on multiples of 256
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double expected = processed->processSample (x[n]);
        if (n >= primeFrom && n < primeTo)
        {
            primed->primeSample (x[n]);
            continue;
        }
        ASSERT_EQ (primed->processSample (x[n]), expected) << "sample " << n;
    }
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
    // Also with start phases: the reset puts every part back on its phase, with the part of its
    // block before it silent.
    const auto cases = phaseCases();
    for (const auto& phaseCase : { cases[0], cases[2], cases[5] })
    {
        for (bool resetDuringFade : { false, true })
        {
            SCOPED_TRACE (phaseCase.name);
            auto convolver = makeConvolver (65536, phaseCase.phases);
            const auto first = randomSignal (20000, 41), second = randomSignal (20000, 42);
            convolver->setImpulseResponse (first.data(), 20000, false);
            const auto x = randomSignal (3 * B, 43);
            for (size_t n = 0; n < B + 77; ++n)
                convolver->processSample (x[n]);

            convolver->setImpulseResponse (second.data(), 20000, true);
            // 100 samples into the direct part's fade.
            for (size_t n = 0; n < (resetDuringFade ? 100u : 3 * B); ++n)
                convolver->processSample (x[n]);
            EXPECT_EQ (convolver->head.crossfadeRemaining > 0, resetDuringFade);

            convolver->reset();

            auto fresh = makeConvolver (65536, phaseCase.phases);
            fresh->setImpulseResponse (second.data(), 20000, false);
            const auto after = randomSignal (4 * B, 44);
            for (size_t n = 0; n < after.size(); ++n)
                ASSERT_NEAR (convolver->processSample (after[n]), fresh->processSample (after[n]), 1e-13)
                    << "sample " << n << (resetDuringFade ? " (reset during fade)" : "");
        }
    }
}

TEST (Convolver, PrimingKeepsTheWholeHistoryCurrent)
{
    // Process A, prime over B, process C. The second convolver had silence instead of A, so any
    // trace of A in the first one's output would show as a difference. Priming keeps the phases.
    const auto cases = phaseCases();
    for (const auto& phaseCase : { cases[0], cases[2], cases[8] })
    {
        SCOPED_TRACE (phaseCase.name);
        const size_t length = 32768;
        const auto h = randomSignal (length, 51);
        auto withA = makeConvolver (65536, phaseCase.phases);
        auto withoutA = makeConvolver (65536, phaseCase.phases);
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

    std::vector<double> y (x.size());

    gravlow::test::ScopedAllocationCounter counter;
    // The first crossfade of the direct part uses buffers made when the convolver was built.
    EXPECT_TRUE (convolver->installKernelSet (set, true));
    for (size_t n = 0; n < B + 5; ++n)
        convolver->processSample (x[n]);
    // Blocks of every length up to beyond the convolver's own chunks, processed and primed.
    size_t n = B + 5;
    for (uint32_t length = 1; n + length <= 2 * B + 5; length = length * 3 + 1)
    {
        convolver->process (x.data() + n, y.data() + n, length);
        n += length;
    }
    for (; n < 2 * B + 5; ++n)
        convolver->processSample (x[n]);
    for (uint32_t length = 1; n + length <= x.size(); length = length * 3 + 1)
    {
        convolver->prime (x.data() + n, length);
        n += length;
    }
    for (; n < x.size(); ++n)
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

//==============================================================================
// Blocks of any length

TEST (ConvolverKernels, DirectRunsMatchTheLongDoubleSumAndNeverDependOnTheRun)
{
    // Output j of a run is the FIR over the history ending at newest[-j]; a run of any length that
    // holds the same output gives it the same bits, with either set of kernels.
    constexpr int taps = 256, history = 1400;
    const auto h = randomSignal (taps, 101);
    const auto ring = randomSignal (history, 102);
    const double* newestAt = ring.data() + 200; // output j at newestAt - j, j < 200
    auto reference = [&] (int j) {
        long double sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += (long double) h[(size_t) k] * newestAt[k - j];
        return (double) sum;
    };

    for (auto kernels : kernelSets)
    {
        if (! fftKernelsAvailable (kernels))
            continue;
        SCOPED_TRACE (kernelName (kernels));
        const auto direct = convolverkernels::directFor (kernels);

        std::vector<double> single (100);
        for (int j = 0; j < 100; ++j)
        {
            direct (h.data(), taps, newestAt - j, 1, &single[(size_t) j]);
            ASSERT_NEAR (single[(size_t) j], reference (j), 1e-13) << j;
        }

        for (int start : { 0, 1, 3, 5 })
            for (int count = 1; start + count <= 100; count += (count < 40 ? 1 : 7))
            {
                std::vector<double> run ((size_t) count);
                direct (h.data(), taps, newestAt - start, count, run.data());
                for (int j = 0; j < count; ++j)
                    ASSERT_EQ (run[(size_t) j], single[(size_t) (start + j)])
                        << "start " << start << ", count " << count << ", output " << j;
            }
    }
}

class ConvolverBlocks : public ::testing::TestWithParam<FftKernels>
{};

TEST_P (ConvolverBlocks, OutputDoesNotDependOnTheBlockLengths)
{
    // Every part active, the engine's start phases; on the way a crossfade, a stretch of priming
    // and a response installed at once, each at the same frame whatever the blocks. The output is
    // that of one frame at a time, to the last bit, for any cut of the blocks.
    const auto kernels = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";

    const auto a = randomSignal (3 * B + 123, 111), b = randomSignal (3 * B + 123, 112), c = randomSignal (5000, 113);
    const auto x = randomSignal (7 * B, 114);
    const size_t fadeAt = B + 1000, primeFrom = 3 * B + 17, primeTo = 3 * B + 17 + 2000, installAt = 5 * B + 333;
    const size_t events[] = { fadeAt, primeFrom, primeTo, installAt };

    auto run = [&] (auto&& nextLength) {
        auto convolver = makeConvolver (65536, ConvolverSchedule::startPhases (0), kernels);
        convolver->setImpulseResponse (a.data(), (int) a.size(), false);
        std::vector<double> y (x.size(), 0.0);
        for (size_t n = 0; n < x.size();)
        {
            if (n == fadeAt)
                convolver->setImpulseResponse (b.data(), (int) b.size(), true);
            if (n == installAt)
                convolver->setImpulseResponse (c.data(), (int) c.size(), false);

            size_t end = std::min (x.size(), n + nextLength());
            for (size_t event : events)
                if (event > n && event < end)
                    end = event;

            if (n >= primeFrom && n < primeTo)
                convolver->prime (x.data() + n, uint32_t (end - n));
            else
                convolver->process (x.data() + n, y.data() + n, uint32_t (end - n));
            n = end;
        }
        return y;
    };

    const auto reference = run ([] { return size_t (1); });
    std::mt19937 rng (115);
    std::uniform_int_distribution<size_t> random (1, 4096);
    const size_t lengths[] = { 2, 3, 4, 5, 7, 8, 16, 31, 32, 33, 63, 64, 100, 255, 256, 257, 1000, 1024, 4095, 4096 };
    for (size_t length : lengths)
    {
        const auto y = run ([&] { return length; });
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_EQ (y[n], reference[n]) << "blocks of " << length << ", frame " << n;
    }
    const auto y = run ([&] { return random (rng); });
    for (size_t n = 0; n < y.size(); ++n)
        ASSERT_EQ (y[n], reference[n]) << "random blocks, frame " << n;

    // And it is the convolution: of the last response, once the tail has filled again.
    EXPECT_LE (relativeError (reference, x, c, installAt + 2 * B, x.size(), 7), 1e-10);
}

INSTANTIATE_TEST_SUITE_P (Convolver, ConvolverBlocks, ::testing::ValuesIn (kernelSets),
                          [] (const auto& info) { return kernelName (info.param); });

TEST (Convolver, InPlaceBlocksGiveTheSameOutput)
{
    auto separate = makeConvolver (65536), inPlace = makeConvolver (65536);
    const auto h = randomSignal (20000, 121);
    separate->setImpulseResponse (h.data(), 20000, false);
    inPlace->setImpulseResponse (h.data(), 20000, false);
    const auto x = randomSignal (3 * B, 122);
    std::vector<double> y (x.size()), z = x;
    for (size_t n = 0; n < x.size(); n += 1000)
    {
        const auto count = uint32_t (std::min<size_t> (1000, x.size() - n));
        separate->process (x.data() + n, y.data() + n, count);
        inPlace->process (z.data() + n, z.data() + n, count);
    }
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ (z[n], y[n]) << n;
}
