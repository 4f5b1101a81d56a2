#pragma once

#include "engine/FrameBlock.h"

/** Second-order section y = b0 x + b1 x1 + b2 x2 + c1 y1 + c2 y2, with c1 = -a1 and c2 = -a2
    stored negated and a0 always 1. The state holds one value per lane of T; coefficients are
    shared by all lanes. The default is the identity.
*/
template <typename T>
struct Biquad
{
    T x1 {}, x2 {}, y1 {}, y2 {};
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, c1 = 0.0, c2 = 0.0;

    /** Copies the coefficients of another section, keeping this one's state. */
    template <typename U>
    void copyCoefficientsFrom (const Biquad<U>& o) noexcept
    {
        b0 = o.b0;
        b1 = o.b1;
        b2 = o.b2;
        a0 = 1.0;
        c1 = o.c1;
        c2 = o.c2;
    }

    void setCoefficients (double newB0, double newB1, double newB2, double newC1, double newC2) noexcept
    {
        b0 = newB0;
        b1 = newB1;
        b2 = newB2;
        a0 = 1.0;
        c1 = newC1;
        c2 = newC2;
    }

    /** Zeroes the state, keeping the coefficients. */
    void resetState() noexcept { x1 = x2 = y1 = y2 = T {}; }

    T processSample (T x) noexcept
    {
        const T y = x * b0 + x1 * b1 + x2 * b2 + y1 * c1 + y2 * c2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Filters the block in place; the state carries over between blocks. Audio thread. */
    void processBlock (FrameBlock<T>& block) noexcept
    {
        for (int i = 0; i < block.count; ++i)
            block.samples[i] = processSample (block.samples[i]);
    }
};
