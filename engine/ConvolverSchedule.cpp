#include "engine/ConvolverSchedule.h"

namespace ConvolverSchedule
{
uint32_t firstSubBlock (int convolver, int part) noexcept
{
    const auto c = uint32_t (convolver & 3);

    // Large parts in the sub-blocks 4t. With t the sub-block / 4 (64 per cycle), the 1024-frame
    // segments (a period of 8 in t) take t = c mod 8, the 2048 ones (16) 4 + c mod 16, the 4096
    // ones (32) 12 + c mod 32 and the tails (64) 28 + c mod 64: 60 of the 64, none twice.
    // Small parts in the sub-blocks 4t + 1 ... 4t + 3: the 256-frame segments (a period of 8
    // sub-blocks) on four of the six free residues mod 8, the 512 ones (16) on the other two, mod 16.
    static constexpr uint32_t segment256[] = { 1, 2, 3, 5 };
    static constexpr uint32_t segment512[] = { 6, 7, 14, 15 };

    switch (part)
    {
        case 0: return largeEvery * (12u + c); // 4096
        case 1: return largeEvery * (4u + c);  // 2048
        case 2: return largeEvery * c;         // 1024
        case 3: return segment512[c];
        case 4: return segment256[c];
        default: return largeEvery * (28u + c); // tail
    }
}

uint32_t firstBoundaryFrame (int convolver, int part) noexcept
{
    const uint32_t K =
        part == tailPart ? ConvolverLayout::tailBlockSize : ConvolverLayout::segmentSize (uint32_t (part));
    const uint32_t frame = firstSubBlock (convolver, part) * subBlockFrames + (part == tailPart ? K - 1u : 0u);
    return frame % K;
}

PartitionedConvolver::StartPhases startPhases (int convolver) noexcept
{
    // The transforms of a part of block size K run at the frames n with (n + 1 + phase) mod K = 0.
    auto phaseFor = [convolver] (int part, uint32_t K) { return K - 1u - firstBoundaryFrame (convolver, part); };

    PartitionedConvolver::StartPhases phases;
    for (int part = 0; part < tailPart; ++part)
        phases.segments[(size_t) part] = phaseFor (part, ConvolverLayout::segmentSize (uint32_t (part)));
    phases.tail = phaseFor (tailPart, ConvolverLayout::tailBlockSize);
    return phases;
}
} // namespace ConvolverSchedule
