#pragma once

#include "engine/FrameBlock.h"
#include "engine/S_Sample.h"

/** Whole-block arithmetic of the sub-block chain, over the `count` valid frames.

    Plain loops over the frames: every lane of an S_Sample is handled independently, so a stereo
    block is the same work as 2n doubles. The compiler vectorises them; results are exact IEEE
    sums and products, identical whatever the vector width.
*/
namespace BlockOps
{
/** dest = src (count included). */
template <typename T>
inline void copy (FrameBlock<T>& dest, const FrameBlock<T>& src) noexcept
{
    for (int i = 0; i < src.count; ++i)
        dest.samples[i] = src.samples[i];
    dest.count = src.count;
}

/** dest += src. */
template <typename T>
inline void add (FrameBlock<T>& dest, const FrameBlock<T>& src) noexcept
{
    for (int i = 0; i < dest.count; ++i)
        dest.samples[i] = dest.samples[i] + src.samples[i];
}

/** dest = a * a - b * b, frame by frame and lane by lane. */
template <typename T>
inline void differenceOfSquares (FrameBlock<T>& dest, const FrameBlock<T>& a, const FrameBlock<T>& b) noexcept
{
    dest.count = a.count;
    for (int i = 0; i < a.count; ++i)
        dest.samples[i] = a.samples[i] * a.samples[i] - b.samples[i] * b.samples[i];
}

/** dest = src * src. */
template <typename T>
inline void square (FrameBlock<T>& dest, const FrameBlock<T>& src) noexcept
{
    dest.count = src.count;
    for (int i = 0; i < src.count; ++i)
        dest.samples[i] = src.samples[i] * src.samples[i];
}

/** block *= gain. */
template <typename T>
inline void scale (FrameBlock<T>& block, double gain) noexcept
{
    for (int i = 0; i < block.count; ++i)
        block.samples[i] = block.samples[i] * gain;
}

/** Every valid frame set to zero. */
template <typename T>
inline void clear (FrameBlock<T>& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
        block.samples[i] = T {};
}

/** Mid value (L + R) / 2 of a stereo frame; a mono sample is its own mid. */
// clang-format off
inline double mid (S_Sample s) noexcept { return (s.left + s.right) * 0.5; }
inline double mid (double s) noexcept { return s; }
// clang-format on
} // namespace BlockOps
