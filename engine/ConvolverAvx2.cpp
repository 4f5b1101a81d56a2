// The convolver's direct-part kernel for AVX2 with FMA (ConvolverKernels.h): four outputs per
// register. This file alone is compiled for that instruction set (the pragma below); the convolver
// calls into it only when the processor has both extensions. It includes nothing that other files
// instantiate, so no inline code compiled here can be picked for them.

#include "engine/ConvolverKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

// Every header first, outside the target region: only this file's own functions get AVX2.
 #include <immintrin.h>

 #if defined(__clang__)
  #pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
 #endif

namespace convolverkernels
{
namespace
{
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

void directAvx2 (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept
{
    // P chains at a time must divide the chain count; the direct part has 256 taps (8 chains).
    if (tapCount % (8 * chainTaps) != 0)
    {
        directPortable (taps, tapCount, newest, count, out);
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
} // namespace convolverkernels

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif

#else

namespace convolverkernels
{
// Without x86-64 the portable kernel runs; this is never called.
void directAvx2 (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept
{
    directPortable (taps, tapCount, newest, count, out);
}
} // namespace convolverkernels

#endif
