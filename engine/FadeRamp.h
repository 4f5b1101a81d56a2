#pragma once

#include "engine/FrameBlock.h"

#include <cstdint>

/** Crossfade state of the bypass, phase-mode, exciter and dynamic-stage fades.

    `off` is the target: true moves towards the reference signal, false towards the processed one.
    While the position is at most `start` a frame is pure reference; above it the processed weight
    rises linearly to 1 at `length`. Lengths are set when the engine is prepared; the position moves
    only in apply().
*/
struct FadeRamp
{
    uint32_t length = 1600; ///< frames
    uint32_t start = 0;     ///< frames of pure reference before the fade begins
    uint32_t position = 0;  ///< 0 ... length
    bool off = true;

    /** True when nothing moves any more: at 0 with off set, or at length with off clear. */
    bool isSettled() const noexcept { return off ? position == 0 : position == length; }

    /** Puts the position at the end state of the current target (used by reset and preparation). */
    void moveToEnd() noexcept { position = off ? 0u : length; }

    /** Weight of the processed signal for the current position. */
    double processedWeight() const noexcept
    {
        return position > start ? double (position - start) / double (length - start) : 0.0;
    }

    /** Blends `processed` (in place) with `reference` frame by frame, stepping the position once
        per frame towards the target. Audio thread; never allocates.
    */
    template <typename T>
    void apply (FrameBlock<T>& processed, const FrameBlock<T>& reference) noexcept
    {
        if (position == 0 && off)
        {
            for (int i = 0; i < processed.count; ++i)
                processed.samples[i] = reference.samples[i];
            return;
        }

        if (position == length && ! off)
            return;

        for (int i = 0; i < processed.count; ++i)
        {
            const double t = processedWeight();
            processed.samples[i] = processed.samples[i] * t + reference.samples[i] * (1.0 - t);

            if (off)
            {
                if (position > 0)
                    --position;
            }
            else if (position < length)
            {
                ++position;
            }
        }
    }
};
