// The portable kernel set (KernelTable.h): one complex value per register, SSE2 (which every
// x86-64 processor has) or plain doubles elsewhere. Compiled for the build's baseline target; like
// the other sets it keeps everything but its table inside its own namespace.

#include "engine/kernels/KernelTable.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace kernelsets::portable
{
namespace
{
#if defined(__SSE2__)
/** One complex value per register: SSE2, which every x86-64 processor has. */
struct Ops
{
    using V = __m128d;
    // With one lane, zConvolveAccumulate steps 2 doubles at a time, so its vector loop covers
    // every complex bin and its scalar loop has nothing left to do.
    static constexpr int lanes = 1;
    static constexpr bool blocksPasses = false;
    static constexpr FusedSizes fused {}; // none
    static constexpr int entry = 2;       // wr, wi

    // Unaligned loads and stores are needed: zConvolveAccumulate reads bins from odd indices, 8
    // bytes off a 16-byte boundary when the array itself is aligned.
    static V load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm_mul_pd (a, _mm_set1_pd (s)); }
    static V swap (V v) noexcept { return _mm_shuffle_pd (v, v, 1); }
    // _mm_set_pd takes the high lane first, so -0.0 lands on the real part; the xor flips only its
    // sign bit.
    static V negateRe (V v) noexcept { return _mm_xor_pd (v, _mm_set_pd (0.0, -0.0)); }
    static V negateIm (V v) noexcept { return _mm_xor_pd (v, _mm_set_pd (-0.0, 0.0)); }
    // SSE2 has no alternating add and subtract, so i v is formed first and then added.
    static V plusI (V u, V v) noexcept { return _mm_add_pd (u, timesI (v)); }
    static V minusI (V u, V v) noexcept { return _mm_sub_pd (u, timesI (v)); }
    // For v = 3 + 4i the swap gives (4, 3) and the sign flip (-4, 3), which is i v.
    static V timesI (V v) noexcept { return negateRe (swap (v)); }
    static V negTimesI (V v) noexcept { return negateIm (swap (v)); }
    static V conj (V v) noexcept { return negateIm (v); }
    // Reverses the order of complex values, not of re and im; a single value stays as it is.
    static V reverse (V v) noexcept { return v; }
    // For y = 1 + 2i and w = 3 + 4i: (3, 6) + (2 * -4, 1 * 4) = (-5, 10).
    static V mulScalar (V y, double wr, double wi) noexcept
    {
        // (yr wr - yi wi, yi wr + yr wi)
        return _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (wr)), _mm_mul_pd (swap (y), _mm_set_pd (wi, -wi)));
    }
    static V mulConjScalar (V y, double wr, double wi) noexcept
    {
        // Only the signs of wi differ from mulScalar, giving y conj(w): 1 + 2i times 3 - 4i is (3
        // + 8, 6 - 4) = (11, 2).
        return _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (wr)), _mm_mul_pd (swap (y), _mm_set_pd (-wi, wi)));
    }
    static V mulEntry (V y, const double* w) noexcept { return mulScalar (y, w[0], w[1]); }
    static V mulConjEntry (V y, const double* w) noexcept { return mulConjScalar (y, w[0], w[1]); }
    static V mulComplex (V x, V y) noexcept
    {
        // (xr yr - xi yi, xi yr + xr yi)
        return _mm_add_pd (_mm_mul_pd (x, _mm_unpacklo_pd (y, y)),
                           _mm_mul_pd (swap (x), _mm_xor_pd (_mm_unpackhi_pd (y, y), _mm_set_pd (0.0, -0.0))));
    }
    // Product and sum are rounded separately here, while the wider sets fuse them, so last bits
    // may differ between sets.
    static V mulAddScalar (V p, double s, V acc) noexcept { return _mm_add_pd (acc, _mm_mul_pd (p, _mm_set1_pd (s))); }
    static double entryRe (const double* w, int) noexcept { return w[0]; }
    static double entryIm (const double* w, int) noexcept { return w[1]; }
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        // Each register holds one output of a single row, so the transpose reduces to four stores
        // in a row, 8 doubles in all.
        store (y, y0);
        store (y + 2, y1);
        store (y + 4, y2);
        store (y + 6, y3);
    }
};
#else
/** One complex value per register: plain doubles, for any processor. */
struct Ops
{
    // Load and store keep re before im in memory, so both versions of Ops work on the same
    // layouts.
    struct V
    {
        double re, im;
    };
    static constexpr int lanes = 1;
    static constexpr bool blocksPasses = false;
    static constexpr FusedSizes fused {}; // none
    static constexpr int entry = 2;       // wr, wi

    static V load (const double* p) noexcept { return { p[0], p[1] }; }
    static void store (double* p, V v) noexcept
    {
        p[0] = v.re;
        p[1] = v.im;
    }
    // clang-format off
    static V add (V a, V b) noexcept { return { a.re + b.re, a.im + b.im }; }
    static V sub (V a, V b) noexcept { return { a.re - b.re, a.im - b.im }; }
    static V scale (V a, double s) noexcept { return { a.re * s, a.im * s }; }
    static V plusI (V u, V v) noexcept { return { u.re - v.im, u.im + v.re }; }
    static V minusI (V u, V v) noexcept { return { u.re + v.im, u.im - v.re }; }
    static V timesI (V v) noexcept { return { -v.im, v.re }; }
    static V negTimesI (V v) noexcept { return { v.im, -v.re }; }
    static V conj (V v) noexcept { return { v.re, -v.im }; }
    static V reverse (V v) noexcept { return v; }
    static V mulScalar (V y, double wr, double wi) noexcept { return { y.re * wr - y.im * wi, y.im * wr + y.re * wi }; }
    static V mulConjScalar (V y, double wr, double wi) noexcept { return { y.re * wr + y.im * wi, y.im * wr - y.re * wi }; }
    static V mulEntry (V y, const double* w) noexcept { return mulScalar (y, w[0], w[1]); }
    static V mulConjEntry (V y, const double* w) noexcept { return mulConjScalar (y, w[0], w[1]); }
    static V mulComplex (V x, V y) noexcept { return { x.re * y.re - x.im * y.im, x.im * y.re + x.re * y.im }; }
    static V mulAddScalar (V p, double s, V acc) noexcept { return { acc.re + p.re * s, acc.im + p.im * s }; }
    static double entryRe (const double* w, int) noexcept { return w[0]; }
    static double entryIm (const double* w, int) noexcept { return w[1]; }
    // clang-format on
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        store (y, y0);
        store (y + 2, y1);
        store (y + 4, y2);
        store (y + 6, y3);
    }
};
#endif

#include "engine/kernels/FftPasses.h"

/** Outputs j0 ... j0 + G - 1 in the chain order of the header, one multiply and one add per term. */
template <int G>
void directGroup (const double* taps, int tapCount, const double* newest, double* out) noexcept
{
    double total[G] = {};
    // Whole chains are read whatever tapCount is: 40 would read taps up to index 63, hence the
    // rule that it is a multiple of chainTaps.
    for (int c = 0; c < tapCount; c += chainTaps)
    {
        // Each chain sums from zero on its own and is added to the total afterwards, in ascending
        // order. Rounding depends on this order, which the AVX2 kernel follows too.
        double acc[G] = {};
        for (int i = 0; i < chainTaps; ++i)
        {
            const double h = taps[c + i];
            const double* x = newest + c + i;
            // Output j is the sum of taps[k] * newest[k - j]: for tap 0, output 7 reads
            // newest[-7].
            for (int j = 0; j < G; ++j)
                acc[j] = acc[j] + h * x[-j];
        }
        // The first chain replaces the total; its initial zeros reach the output only when
        // tapCount is 0.
        for (int j = 0; j < G; ++j)
            total[j] = c == 0 ? acc[j] : total[j] + acc[j];
    }
    for (int j = 0; j < G; ++j)
        out[j] = total[j];
}

// Takes any multiple of 32 taps, so the AVX2 kernel hands over the tap counts that are not a
// multiple of 256.
void directKernel (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept
{
    int j = 0;
    // Moving newest back by j makes output 0 of the group output j of the run. A count of 19 takes
    // groups at 0 and 8, then 16, 17 and 18 singly.
    for (; j + 8 <= count; j += 8)
        directGroup<8> (taps, tapCount, newest - j, out + j);
    for (; j < count; ++j)
        directGroup<1> (taps, tapCount, newest - j, out + j);
}
} // namespace

#include "engine/kernels/SetDriver.h"
} // namespace kernelsets::portable
