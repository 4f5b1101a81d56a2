// The AVX2 kernel set (KernelTable.h): two complex values per register, fused multiply-adds,
// and the convolver's direct kernel with four outputs per register. This file alone is compiled for
// AVX2 and FMA (the pragma below, after every header, so that only its own functions get them);
// everything but its table and its direct kernel stays inside its namespace. The list of sets
// (KernelSets.h) calls into it only when the processor has both extensions.

#include "engine/kernels/KernelTable.h"

#if GRAVLOW_X86_KERNEL_SETS

 #include <cstdint>
 #include <cstring>
 #include <immintrin.h>

 #if defined(__clang__)
  #pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
 #endif

namespace kernelsets::avx2
{
namespace
{
struct Ops
{
    using V = __m256d;
    static constexpr int lanes = 2;
    static constexpr bool blocksPasses = true; // the first passes in groups from N = 4096 (FftPasses.h)
    // The split with the last pass and the merge with the first where they run on their own
    // (FftPasses.h) for N = 4096 ... 16384, the convolver's larger staged transforms (the whole
    // forward at 8192 and 16384 too): below, they measured no faster or slower; above, only the
    // design thread's transforms would gain.
    static constexpr FusedSizes fused { { 2048, 8192 }, { 2048, 8192 } };
    static constexpr int entry = 8; // wr0 wr0 wr1 wr1 wi0 wi0 wi1 wi1

    // clang-format off
    static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm256_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm256_mul_pd (a, _mm256_set1_pd (s)); }
    static V swap (V v) noexcept { return _mm256_permute_pd (v, 0x5); }
    static V ones() noexcept { return _mm256_set1_pd (1.0); }
    static V plusI (V u, V v) noexcept { return _mm256_addsub_pd (u, swap (v)); }              // u + i v
    static V minusI (V u, V v) noexcept { return _mm256_fmsubadd_pd (u, ones(), swap (v)); }  // u - i v
    static V timesI (V v) noexcept { return _mm256_xor_pd (swap (v), signsEven()); }
    static V negTimesI (V v) noexcept { return _mm256_xor_pd (swap (v), signsOdd()); }
    static V conj (V v) noexcept { return _mm256_xor_pd (v, signsOdd()); }
    static V reverse (V v) noexcept { return _mm256_permute2f128_pd (v, v, 1); }
    static V signsOdd() noexcept { return _mm256_set_pd (-0.0, 0.0, -0.0, 0.0); }
    static V signsEven() noexcept { return _mm256_set_pd (0.0, -0.0, 0.0, -0.0); }
    // clang-format on

    // clang-format off
    static V mulDup (V y, V wr, V wi) noexcept { return _mm256_fmaddsub_pd (y, wr, _mm256_mul_pd (swap (y), wi)); }
    static V mulConjDup (V y, V wr, V wi) noexcept { return _mm256_fmsubadd_pd (y, wr, _mm256_mul_pd (swap (y), wi)); }
    static V mulEntry (V y, const double* w) noexcept { return mulDup (y, _mm256_loadu_pd (w), _mm256_loadu_pd (w + 4)); }
    static V mulConjEntry (V y, const double* w) noexcept { return mulConjDup (y, _mm256_loadu_pd (w), _mm256_loadu_pd (w + 4)); }
    static V negIMulSplit (V d, const double* w) noexcept { return _mm256_fmsubadd_pd (swap (d), _mm256_loadu_pd (w), _mm256_mul_pd (d, _mm256_loadu_pd (w + 4))); }
    static V iMulConjSplit (V d, const double* w) noexcept { return _mm256_fmsubadd_pd (swap (d), _mm256_xor_pd (_mm256_loadu_pd (w), _mm256_set1_pd (-0.0)), _mm256_mul_pd (d, _mm256_loadu_pd (w + 4))); }
    static V mulScalar (V y, double wr, double wi) noexcept { return mulDup (y, _mm256_set1_pd (wr), _mm256_set1_pd (wi)); }
    static V mulConjScalar (V y, double wr, double wi) noexcept { return mulConjDup (y, _mm256_set1_pd (wr), _mm256_set1_pd (wi)); }
    static V mulComplex (V x, V y) noexcept { return mulDup (x, _mm256_movedup_pd (y), _mm256_permute_pd (y, 0xF)); }
    static V mulAddScalar (V p, double s, V acc) noexcept { return _mm256_fmadd_pd (p, _mm256_set1_pd (s), acc); }
    static double entryRe (const double* w, int lane) noexcept { return w[2 * lane]; }
    static double entryIm (const double* w, int lane) noexcept { return w[4 + 2 * lane]; }
    // clang-format on

    /** y0 ... y3 hold outputs 0 ... 3 of rows p and p + 1; stores row p's four, then row p + 1's. */
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        store (y, _mm256_permute2f128_pd (y0, y1, 0x20));
        store (y + 4, _mm256_permute2f128_pd (y2, y3, 0x20));
        store (y + 8, _mm256_permute2f128_pd (y0, y1, 0x31));
        store (y + 12, _mm256_permute2f128_pd (y2, y3, 0x31));
    }
};

 #include "engine/kernels/FftPasses.h"

/** G registers of four outputs each (outputs 4g ... 4g + 3 of the run that starts at `newest`),
    P chains at a time, G * P = 8 accumulators, enough to hide the latency of the fused
    multiply-adds. Register g holds, for tap k, newest[k - 4g - 3 ... k - 4g]: its lanes are the
    outputs 4g + 3, 4g + 2, 4g + 1, 4g, reversed before the store. Every lane runs the chain order
    of the header whatever G and P are. `valid` outputs of the last register are stored (4: all). */
template <int G, int P>
inline void directGroups (const double* taps, int tapCount, const double* newest, double* out, int valid) noexcept
{
    // The loops over g and p are unrolled completely, so that the accumulators stay in registers.
    __m256d total[G];
 #pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
        total[g] = _mm256_setzero_pd();

    for (int c = 0; c < tapCount; c += P * chainTaps)
    {
        __m256d acc[P][G];
 #pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
 #pragma GCC unroll 8
            for (int g = 0; g < G; ++g)
                acc[p][g] = _mm256_setzero_pd();

        const double* t = taps + c;
        const double* x = newest + c - 3;
 #pragma GCC unroll 2
        for (int i = 0; i < chainTaps; ++i)
        {
 #pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
            {
                const __m256d h = _mm256_broadcast_sd (t + p * chainTaps + i);
 #pragma GCC unroll 8
                for (int g = 0; g < G; ++g)
                    acc[p][g] = _mm256_fmadd_pd (h, _mm256_loadu_pd (x + p * chainTaps + i - 4 * g), acc[p][g]);
            }
        }

 #pragma GCC unroll 8
        for (int p = 0; p < P; ++p)
 #pragma GCC unroll 8
            for (int g = 0; g < G; ++g)
                total[g] = (c == 0 && p == 0) ? acc[p][g] : _mm256_add_pd (total[g], acc[p][g]);
    }

 #pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
    {
        const __m256d inOrder = _mm256_permute4x64_pd (total[g], 0x1B);
        if (g < G - 1 || valid == 4)
        {
            _mm256_storeu_pd (out + 4 * g, inOrder);
        }
        else
        {
            alignas (32) double lanes[4];
            _mm256_store_pd (lanes, inOrder);
            for (int l = 0; l < valid; ++l)
                out[4 * g + l] = lanes[l];
        }
    }
}
} // namespace

void direct (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept
{
    // P chains at a time must divide the chain count; the direct part has 256 taps (8 chains).
    if (tapCount % (8 * chainTaps) != 0)
    {
        portable::table.direct (taps, tapCount, newest, count, out);
        return;
    }

    int j = 0;
    for (; j + 32 <= count; j += 32)
        directGroups<8, 1> (taps, tapCount, newest - j, out + j, 4);
    for (; j + 16 <= count; j += 16)
        directGroups<4, 2> (taps, tapCount, newest - j, out + j, 4);
    for (; j + 8 <= count; j += 8)
        directGroups<2, 4> (taps, tapCount, newest - j, out + j, 4);
    for (; j < count; j += 4)
        directGroups<1, 8> (taps, tapCount, newest - j, out + j, count - j < 4 ? count - j : 4);
}

constexpr DirectFunction directKernel = direct;

 #include "engine/kernels/SetDriver.h"
} // namespace kernelsets::avx2

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

#endif
