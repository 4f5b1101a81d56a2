// The fast real transforms' passes for AVX-512 (AVX512F and AVX512DQ): four complex values per
// register. This file alone is compiled for that instruction set (the pragma below); fftNewSetup
// calls into it only when the processor has both extensions. It includes nothing that other files
// instantiate, so no inline code compiled here can be picked for them.

#include "engine/FftKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

// Every header first, outside the target region: only this file's own functions get AVX-512.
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

 #include "engine/FftPasses.h"

namespace fftkernels
{
namespace
{
struct Avx512Ops
{
    using V = __m512d;
    static constexpr int lanes = 4;
    static constexpr int entry = 8; // wr0 wi0 wr1 wi1 wr2 wi2 wr3 wi3

    // clang-format off
    static V load (const double* p) noexcept { return _mm512_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm512_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm512_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm512_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm512_mul_pd (a, _mm512_set1_pd (s)); }
    static V swap (V v) noexcept { return _mm512_permute_pd (v, 0x55); }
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
} // namespace

void forwardAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::forward<Avx512Ops> (plan, input, output, scratch, ordered);
}

void backwardAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::backward<Avx512Ops> (plan, input, output, scratch, ordered);
}

void forwardZeroPaddedAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    passes::forward<Avx512Ops, true> (plan, input, output, scratch, false);
}

void stagedForwardAdvanceAvx512 (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                                 double* const* buffers) noexcept
{
    passes::stagedForwardAdvance<Avx512Ops> (plan, rows, input, available, buffers);
}

void stagedForwardFinishAvx512 (const RealPlan& plan, int32_t* rows, const double* input,
                                double* const* buffers) noexcept
{
    passes::stagedForwardFinish<Avx512Ops> (plan, rows, input, buffers);
}

void stagedBackwardBeginAvx512 (const RealPlan& plan, int32_t& columns, const double* input, double* output,
                                double* scratch, int32_t ready) noexcept
{
    passes::stagedBackwardBegin<Avx512Ops> (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvanceAvx512 (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                                  int32_t ready) noexcept
{
    passes::stagedBackwardAdvance<Avx512Ops> (plan, columns, output, scratch, ready);
}

void zConvolveAccumulateRealAvx512 (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from,
                                    int32_t to) noexcept
{
    // DC and Nyquist are real; the complex bins sit at (2k - 1, 2k).
    int i = from, end = to;
    if (from == 0)
    {
        ab[0] += a[0] * b[0] * scale;
        i = 1;
    }
    if (to == n)
    {
        ab[n - 1] += a[n - 1] * b[n - 1] * scale;
        end = n - 1;
    }

    const __m512d s = _mm512_set1_pd (scale);
    for (; i + 8 <= end; i += 8)
    {
        const __m512d x = _mm512_loadu_pd (a + i), y = _mm512_loadu_pd (b + i);
        const __m512d product = _mm512_fmaddsub_pd (x, _mm512_movedup_pd (y),
                                                    _mm512_mul_pd (Avx512Ops::swap (x), _mm512_permute_pd (y, 0xFF)));
        _mm512_storeu_pd (ab + i, _mm512_fmadd_pd (product, s, _mm512_loadu_pd (ab + i)));
    }
    for (; i < end; i += 2)
    {
        const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        ab[i] += (ar * br - ai * bi) * scale;
        ab[i + 1] += (ar * bi + ai * br) * scale;
    }
}
} // namespace fftkernels

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC diagnostic pop
  #pragma GCC pop_options
 #endif

#else

namespace fftkernels
{
// Without x86-64 the portable passes run; these are never called.
void forwardAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    forwardPortable (plan, input, output, scratch, ordered);
}

void backwardAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    backwardPortable (plan, input, output, scratch, ordered);
}

void forwardZeroPaddedAvx512 (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    forwardZeroPaddedPortable (plan, input, output, scratch);
}

void zConvolveAccumulateRealAvx512 (int32_t, const double*, const double*, double*, double, int32_t, int32_t) noexcept
{}

void stagedForwardAdvanceAvx512 (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                                 double* const* buffers) noexcept
{
    stagedForwardAdvancePortable (plan, rows, input, available, buffers);
}

void stagedForwardFinishAvx512 (const RealPlan& plan, int32_t* rows, const double* input,
                                double* const* buffers) noexcept
{
    stagedForwardFinishPortable (plan, rows, input, buffers);
}

void stagedBackwardBeginAvx512 (const RealPlan& plan, int32_t& columns, const double* input, double* output,
                                double* scratch, int32_t ready) noexcept
{
    stagedBackwardBeginPortable (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvanceAvx512 (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                                  int32_t ready) noexcept
{
    stagedBackwardAdvancePortable (plan, columns, output, scratch, ready);
}
} // namespace fftkernels

#endif
