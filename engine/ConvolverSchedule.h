#pragma once

#include "engine/PartitionedConvolver.h"

#include <cstddef>
#include <cstdint>

/**
    Where the filter engine's convolvers do their block transforms.

    An engine runs four convolvers (minimum phase left and right, all-pass left and right), each
    with five segments (blocks of 4096, 2048, 1024, 512 and 256 frames) and a tail (8192). Every
    block size divides 8192, so the transforms repeat every 8192 frames: 256 sub-blocks of 32
    frames, counted from the reset. Left alone, all of them fall due in the same frame once per
    cycle; the start phases here give each of the 4 x 63 = 252 transforms of a cycle a sub-block
    of its own:
      - the large ones (the tail and the segments of 1024 frames and more, 60 per cycle) sit in
        every fourth sub-block, so that any two are at least 128 frames apart and a host block of
        up to 64 frames never holds two;
      - the 256- and 512-frame segments fill the sub-blocks between them;
      - every segment's transforms fall on the first frame of its sub-block, so any 32
        consecutive frames hold at most one, however the host cuts its blocks (the segments of
        1024 frames and more, like the tail, run the first passes of a block's transform while its
        second half fills and the later passes of the inverse over the next block's first frames,
        so that their sub-block holds about half of each);
      - a tail's boundary falls on the last frame before its sub-block: the block's own transform
        and product run there (the tail makes the rest of its sum during the block), and the
        inverse transform, which the next frame's output needs first, at the start of the tail's
        sub-block. A host's block of 32 or 64 frames (counted from the reset) thus holds at most
        one of the two halves.
    The block sizes do not depend on the sample rate (only the number of tail partitions does),
    so one table serves every rate. The mono engine runs the left convolvers only, with the same
    phases.
*/
namespace ConvolverSchedule
{
constexpr uint32_t cycleFrames = ConvolverLayout::tailBlockSize;
constexpr uint32_t subBlockFrames = 32;
constexpr uint32_t subBlocksPerCycle = cycleFrames / subBlockFrames;

/** Convolver numbers: minimum phase left, right, all-pass left, right. */
constexpr int convolverCount = 4;
constexpr int minimumPhaseLeft = 0, minimumPhaseRight = 1, allPassLeft = 2, allPassRight = 3;

/** Parts of one convolver: the segment indices 0 ... 4 (4096 ... 256 frames), then the tail. */
constexpr int partCount = ConvolverLayout::partCount;
constexpr int tailPart = ConvolverLayout::tailPart;

/** The large transforms (the tail and the segments of 1024 frames and more) fall in every
    largeEvery-th sub-block; the others in the sub-blocks between. */
constexpr uint32_t largeEvery = 4;

static_assert (partCount == 6 && ConvolverLayout::segmentSize (0) == 4096 && ConvolverLayout::segmentSize (4) == 256,
               "firstSubBlock's table places five segments of 4096 ... 256 frames and a tail");
static_assert (ConvolverLayout::segmentSize (2) == PartitionedConvolver::StagedBlock::stagedMinimumSize,
               "the large parts are the staged ones");

/** The sub-block (0 ... 255 of the cycle) of the first transform of a part after the reset; the
    later ones follow every (block size / 32) sub-blocks. */
uint32_t firstSubBlock (int convolver, int part) noexcept;

/** The frame (0 ... block size - 1, after the reset) of a part's first block boundary: the first
    frame of its sub-block, or for a tail the frame before. */
uint32_t firstBoundaryFrame (int convolver, int part) noexcept;

/** The start phases that put a convolver's transforms where firstSubBlock says. */
PartitionedConvolver::StartPhases startPhases (int convolver) noexcept;

/** The frames of a tail's block the schedule leaves free for the steps of its sum: the middle of
    the second sub-block after each large one's, where only the small segments' transforms fall
    (on their sub-block's first frame). Every convolver's tail block starts on a large
    sub-block's frame, so the slots are the same for all. */
constexpr PartitionedConvolver::QuietSlots quietSlots { largeEvery * subBlockFrames, 2u * subBlockFrames + 15u };

static_assert (quietSlots.offset / subBlockFrames % largeEvery != 0, "a quiet slot holds no large transform");
static_assert (quietSlots.offset % subBlockFrames != 0, "nor a small segment's, on its sub-block's first frame");
} // namespace ConvolverSchedule
