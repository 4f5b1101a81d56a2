#include "ChainRig.h"
#include "engine/ConvolverSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace gravlow::test;

namespace
{
/** One block-convolved part of one of the engine's convolvers: a segment's or a tail's block. */
struct Part
{
    const PartitionedConvolver::StagedBlock* segment;
    bool large; ///< the tail or a segment of 1024 taps and more
    int convolver;
};

/** The parts that run transforms: active segments and active tails of all four convolvers. */
template <typename T>
std::vector<Part> activeParts (Gravlow<T>& e)
{
    std::vector<Part> parts;
    const std::array<const PartitionedConvolver*, 4> convolvers = { &e.minPhaseConvolvers[0], &e.minPhaseConvolvers[1],
                                                                    &e.allPassConvolvers[0], &e.allPassConvolvers[1] };
    for (int c = 0; c < (int) convolvers.size(); ++c)
    {
        const auto& head = convolvers[(size_t) c]->head;
        for (size_t k = head.firstActiveSegment; k < head.segments.size(); ++k)
            parts.push_back ({ &head.segments[k], head.segments[k].size >= 1024, c });
        if (convolvers[(size_t) c]->tail.activePartitions > 0)
            parts.push_back ({ &convolvers[(size_t) c]->tail, true, c });
    }
    return parts;
}

template <typename T>
void resetConvolvers (Gravlow<T>& e)
{
    const juce::ScopedLock pl (e.processLock);
    for (auto* pair : { &e.minPhaseConvolvers, &e.allPassConvolvers })
        for (auto& convolver : *pair)
            convolver.reset();
}
} // namespace

class ConvolverScheduleAtRate : public ::testing::TestWithParam<double>
{};

TEST_P (ConvolverScheduleAtRate, NoSubBlockOrHostBlockHoldsTwoLargeTransforms)
{
    // Mixed phase, so that all four convolvers process (and transform) every sub-block.
    const double fs = GetParam();
    ChainSettings settings;
    settings.mixedPhase = true;
    ChainRig<S_Sample> rig (settings, fs);
    resetConvolvers (rig.engine);

    const auto parts = activeParts (rig.engine);
    ASSERT_EQ (parts.size(), 4u * 6u) << "every segment and tail active";

    constexpr int subBlocks = 2 * (int) ConvolverSchedule::subBlocksPerCycle;
    const auto input = noise (2, subBlocks * 32, 5);
    std::vector<int> largeFrames;
    std::vector<int> segmentsPerSubBlock ((size_t) subBlocks, 0), largePerSubBlock ((size_t) subBlocks, 0);
    const double* in[] = { input[0].data(), input[1].data() };
    std::vector<double> out0 (input[0].size()), out1 (input[1].size());
    double* out[] = { out0.data(), out1.data() };

    for (int s = 0; s < subBlocks; ++s)
    {
        std::vector<int32_t> before;
        for (const auto& part : parts)
            before.push_back (part.segment->position);

        SubBlockChain<S_Sample>::process (rig.engine, in, 2, out, 2, s * 32, 32, rig.flags);

        for (size_t i = 0; i < parts.size(); ++i)
        {
            const int32_t K = (int32_t) parts[i].segment->size;
            ASSERT_EQ (parts[i].segment->position, (before[i] + 32) % K);
            if (before[i] + 32 < K)
                continue; // no block boundary in this sub-block

            const int frame = s * 32 + (K - 1 - before[i]);
            const bool tail = K == (int32_t) PartitionedConvolver::tailBlockSize;
            if (! tail)
                ++segmentsPerSubBlock[(size_t) s];
            if (! parts[i].large)
                continue;

            // A tail's boundary holds the block's transform and product; the inverse transform
            // runs at the next frame, the first one that reads it.
            ++largePerSubBlock[(size_t) s];
            if (tail && s + 1 < subBlocks)
                ++largePerSubBlock[(size_t) (frame + 1) / 32];
            if (s < (int) ConvolverSchedule::subBlocksPerCycle)
            {
                largeFrames.push_back (frame);
                if (tail)
                    largeFrames.push_back (frame + 1);
            }
        }
    }

    for (int s = 0; s < subBlocks; ++s)
    {
        EXPECT_LE (largePerSubBlock[(size_t) s], 1) << "sub-block " << s << " at " << fs << " Hz";
        EXPECT_LE (segmentsPerSubBlock[(size_t) s], 1) << "sub-block " << s << " at " << fs << " Hz";
    }

    // 4 x (8 + 4 + 2) large segment transforms and 4 tails in two halves per cycle; no host block
    // of 64 frames counted from the reset holds two of them.
    ASSERT_EQ (largeFrames.size(), 4u * (8 + 4 + 2) + 4u * 2);
    std::vector<int> perHostBlock (ConvolverSchedule::cycleFrames / 64, 0);
    for (int frame : largeFrames)
        EXPECT_LE (++perHostBlock[(size_t) (frame / 64) % perHostBlock.size()], 1)
            << "frame " << frame << " at " << fs << " Hz";
}

INSTANTIATE_TEST_SUITE_P (ConvolverSchedule, ConvolverScheduleAtRate, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

template <typename T>
class ConvolverScheduleTyped : public ::testing::Test
{};
using SampleTypes = ::testing::Types<S_Sample, double>;
TYPED_TEST_SUITE (ConvolverScheduleTyped, SampleTypes);

TYPED_TEST (ConvolverScheduleTyped, EveryPathKeepsTheScheduleCountedFromTheReset)
{
    // Full bypass in minimum phase, minimum phase, mixed phase and full bypass in mixed phase, in
    // uneven host blocks: every convolver the engine runs stays where the frames since the reset
    // put it, so the four never drift onto each other's transforms.
    using T = TypeParam;
    ChainRig<T> rig;
    resetConvolvers (rig.engine);

    struct Step
    {
        bool bypass, mixedPhase;
        int frames, hostBlock;
    };
    const Step steps[] = { { true, false, 9001, 100 },
                           { false, false, 5003, 77 },
                           { false, true, 7777, 512 },
                           { true, true, 3000, 31 },
                           { false, false, 4444, 1000 } };

    uint32_t frames = 0;
    for (const auto& step : steps)
    {
        ChainSettings settings;
        settings.bypass = step.bypass;
        settings.mixedPhase = step.mixedPhase;
        rig.apply (settings);
        for (auto* r : { &rig.engine.bypassRamp, &rig.engine.phaseRamp })
            r->moveToEnd();
        rig.run (noise (rig.channels, step.frames, (unsigned) frames), step.hostBlock);
        frames += (uint32_t) step.frames;

        const size_t used = laneCount<T>; // the mono engine runs the left convolvers only
        for (auto* pair : { &rig.engine.minPhaseConvolvers, &rig.engine.allPassConvolvers })
        {
            for (size_t c = 0; c < used; ++c)
            {
                const auto& convolver = (*pair)[c];
                for (const auto& segment : convolver.head.segments)
                    EXPECT_EQ ((uint32_t) segment.position, (segment.startPhase + frames) % segment.size)
                        << "segment " << segment.size << " after " << frames << " frames";
                EXPECT_EQ (convolver.tail.cycleFrame, frames % convolver.tail.size);
                if (convolver.tail.activePartitions > 0)
                    EXPECT_EQ ((uint32_t) convolver.tail.position,
                               (convolver.tail.startPhase + frames) % convolver.tail.size)
                        << "tail after " << frames << " frames";
            }
        }
    }
}

TEST (ConvolverSchedule, EngineGivesItsConvolversTheTablesPhases)
{
    Gravlow<double> engine;
    const std::array<const PartitionedConvolver*, 4> convolvers = { &engine.minPhaseConvolvers[0],
                                                                    &engine.minPhaseConvolvers[1],
                                                                    &engine.allPassConvolvers[0],
                                                                    &engine.allPassConvolvers[1] };
    for (int c = 0; c < ConvolverSchedule::convolverCount; ++c)
    {
        const auto expected = ConvolverSchedule::startPhases (c);
        const auto actual = convolvers[(size_t) c]->getStartPhases();
        EXPECT_EQ (actual.segments, expected.segments) << "convolver " << c;
        EXPECT_EQ (actual.tail, expected.tail) << "convolver " << c;
        EXPECT_EQ (convolvers[(size_t) c]->tail.quietSlots.period, ConvolverSchedule::quietSlots.period);
        EXPECT_EQ (convolvers[(size_t) c]->tail.quietSlots.offset, ConvolverSchedule::quietSlots.offset);
    }
}
