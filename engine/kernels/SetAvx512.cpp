// The AVX-512 kernel set (KernelTable.h): four complex values per register, fused multiply-adds;
// its direct kernel is the AVX2 set's. This file alone is compiled for AVX-512 F and DQ (the pragma
// below, after every header, so that only its own functions get them); everything but its table
// stays inside its namespace. The list of sets (KernelSets.h) calls into it only when the processor
// has both extensions.

#include "engine/kernels/KernelTable.h"

#if GRAVLOW_X86_KERNEL_SETS

 #include <cstdint>
 #include <cstring>
 #include <immintrin.h>

 #if defined(__clang__)
  #pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx512f,avx512dq,avx2,fma")
    // GCC 12's AVX-512 headers start some intrinsics from an undefined register (its bug 105593).
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #endif

namespace kernelsets::avx512
{
namespace
{
struct Ops
{
    using V = __m512d;
    static constexpr int lanes = 4;
    static constexpr bool blocksPasses = true; // the first passes in groups from N = 4096 (FftPasses.h)
    // The split with the last pass for N = 4096 and 8192 (FftPasses.h), where the whole forward
    // measured 4-20 % faster and the staged one 6-9 % with its arrays at different offsets within
    // a page, as the heap places the segments' (at equal offsets 2-8 % slower at 4096, 8-10 %
    // faster at 8192); at 16384 the staged forward measured 5 % slower at equal offsets, where
    // the tail's arrays (mmap'd) are. The merge with the first pass nowhere: no steady gain.
    static constexpr FusedSizes fused { { 2048, 4096 }, {} };
    static constexpr int entry = 8; // wr0 wi0 wr1 wi1 wr2 wi2 wr3 wi3

    // clang-format off
    static V load (const double* p) noexcept { return _mm512_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm512_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm512_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm512_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm512_mul_pd (a, _mm512_set1_pd (s)); }
    // The masked form with every lane set is the same instruction; the plain one passes GCC 12 an
    // undefined register that it reports as uninitialized where the passes inline it.
    static V swap (V v) noexcept { return _mm512_mask_permute_pd (v, (__mmask8) 0xFF, v, 0x55); }
    static V ones() noexcept { return _mm512_set1_pd (1.0); }
    static V plusI (V u, V v) noexcept { return _mm512_fmaddsub_pd (u, ones(), swap (v)); }   // u + i v
    static V minusI (V u, V v) noexcept { return _mm512_fmsubadd_pd (u, ones(), swap (v)); }  // u - i v
    static V timesI (V v) noexcept { return _mm512_xor_pd (swap (v), signsEven()); }
    static V negTimesI (V v) noexcept { return _mm512_xor_pd (swap (v), signsOdd()); }
    static V conj (V v) noexcept { return _mm512_xor_pd (v, signsOdd()); }
    static V reverse (V v) noexcept { return _mm512_shuffle_f64x2 (v, v, 0x1B); }
    static V signsOdd() noexcept { return _mm512_set_pd (-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0); }
    static V signsEven() noexcept { return _mm512_set_pd (0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0); }
    // clang-format on

    // clang-format off
    static V mulDup (V y, V wr, V wi) noexcept { return _mm512_fmaddsub_pd (y, wr, _mm512_mul_pd (swap (y), wi)); }
    static V mulConjDup (V y, V wr, V wi) noexcept { return _mm512_fmsubadd_pd (y, wr, _mm512_mul_pd (swap (y), wi)); }
    static V mulEntry (V y, const double* w) noexcept { const V v = _mm512_loadu_pd (w); return mulDup (y, _mm512_movedup_pd (v), _mm512_permute_pd (v, 0xFF)); }
    static V mulConjEntry (V y, const double* w) noexcept { const V v = _mm512_loadu_pd (w); return mulConjDup (y, _mm512_movedup_pd (v), _mm512_permute_pd (v, 0xFF)); }
    static V mulScalar (V y, double wr, double wi) noexcept { return mulDup (y, _mm512_set1_pd (wr), _mm512_set1_pd (wi)); }
    static V mulConjScalar (V y, double wr, double wi) noexcept { return mulConjDup (y, _mm512_set1_pd (wr), _mm512_set1_pd (wi)); }
    static V mulComplex (V x, V y) noexcept { return mulDup (x, _mm512_movedup_pd (y), _mm512_permute_pd (y, 0xFF)); }
    static V mulAddScalar (V p, double s, V acc) noexcept { return _mm512_fmadd_pd (p, _mm512_set1_pd (s), acc); }
    static double entryRe (const double* w, int lane) noexcept { return w[2 * lane]; }
    static double entryIm (const double* w, int lane) noexcept { return w[2 * lane + 1]; }
    // clang-format on

    /** y0 ... y3 hold outputs 0 ... 3 of rows p ... p + 3 (one row per lane); stores row p's four,
        then row p + 1's, and so on: a transpose of 4 x 4 complex values. */
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        const V t0 = _mm512_shuffle_f64x2 (y0, y1, 0x44), t1 = _mm512_shuffle_f64x2 (y2, y3, 0x44);
        const V t2 = _mm512_shuffle_f64x2 (y0, y1, 0xEE), t3 = _mm512_shuffle_f64x2 (y2, y3, 0xEE);
        store (y, _mm512_shuffle_f64x2 (t0, t1, 0x88));
        store (y + 8, _mm512_shuffle_f64x2 (t0, t1, 0xDD));
        store (y + 16, _mm512_shuffle_f64x2 (t2, t3, 0x88));
        store (y + 24, _mm512_shuffle_f64x2 (t2, t3, 0xDD));
    }
};

 #include "engine/kernels/FftPasses.h"
} // namespace

constexpr DirectFunction directKernel = avx2::direct;

 #include "engine/kernels/SetDriver.h"
} // namespace kernelsets::avx512

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC diagnostic pop
  #pragma GCC pop_options
 #endif

#endif
