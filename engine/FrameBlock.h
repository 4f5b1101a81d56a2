#pragma once

#include <cstdint>

/** One processing sub-block: up to 33 frames of T and the number of valid frames.

    Block processing fills at most 32 frames; the same record is one slot of the analyser's queue.
    Lives on the stack of the audio thread, so it never allocates.
*/
template <typename T>
struct FrameBlock
{
    static constexpr int capacity = 33;

    T samples[capacity] {};
    int32_t count = 0; ///< valid frames, 0 ... capacity

    T& operator[] (int i) noexcept { return samples[i]; }
    const T& operator[] (int i) const noexcept { return samples[i]; }
};
