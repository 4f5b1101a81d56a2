#pragma once

#include <cstdint>

/**
    The partition of a response among the convolver's parts (PartitionedConvolver.h), stated once:
    the direct part takes taps 0 ... directTapCount - 1; segment s (0 ... segmentCount - 1, the
    largest first) of K = segmentSize (s) taps covers taps K ... 2K - 1, so the smallest starts
    where the direct part ends and the largest ends at the span; the tail's partitions of span taps
    follow. Every block size divides the tail's, so the transforms of all parts repeat every
    tailBlockSize frames.
*/
namespace ConvolverLayout
{
constexpr uint32_t directTapCount = 256;
constexpr uint32_t segmentCount = 5;

/** Block size K of segment s, 0 ... segmentCount - 1: 4096, 2048, 1024, 512, 256. */
constexpr uint32_t segmentSize (uint32_t s) noexcept
{
    return directTapCount << (segmentCount - 1u - s);
}

/** Taps the direct part and the segments cover: the head. */
constexpr uint32_t span = 2u * segmentSize (0);

/** Partition size of the tail, whose first tap is the span. */
constexpr uint32_t tailBlockSize = span;

/** The parts with start phases: the segments (indices 0 ... segmentCount - 1), then the tail. */
constexpr int partCount = int (segmentCount) + 1;
constexpr int tailPart = int (segmentCount);

static_assert (segmentSize (segmentCount - 1u) == directTapCount, "the smallest segment starts after the direct part");
static_assert (2u * segmentSize (0) == span, "the largest segment ends at the span");
static_assert (tailBlockSize % segmentSize (0) == 0, "every block size divides the tail's");
static_assert (directTapCount % 256u == 0, "the direct kernels sum chains of 32 taps, eight at a time");
} // namespace ConvolverLayout
