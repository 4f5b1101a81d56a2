// The fast real transforms' passes for AVX2 with FMA: two complex values per register. This file
// alone is compiled for that instruction set (the pragma below); fftNewSetup calls into it only
// when the processor has both extensions. It includes nothing that other files instantiate, so no
// inline code compiled here can be picked for them.

#include "engine/FftKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

// Every header first, outside the target region: only this file's own functions get AVX2.
 #include <cstring>
 #include <immintrin.h>

 #if defined(__clang__)
  #pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
 #endif

 #include "engine/FftPasses.h"

namespace fftkernels
{
namespace
{
// Supplies the arithmetic for the templates in FftPasses.h, which take this type as a parameter.
// It has static functions only and no state. A V holds two complex values as re0 im0 re1 im1, so
// even positions are real parts and odd positions imaginary parts; the sign masks and alternating
// add/subtract instructions below depend on that order.
struct Avx2Ops
{
    using V = __m256d;
    static constexpr int lanes = 2;
    // Doubles per twiddle entry, 2 * lanes. putEntry in FftKernels.cpp writes this same layout, so
    // a plan's table must have been made for two lanes; one made for another lane count would pair
    // values with the wrong twiddles.
    static constexpr int entry = 4; // wr0 wi0 wr1 wi1

    // clang-format off
    static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm256_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm256_mul_pd (a, _mm256_set1_pd (s)); }
    // Exchanges re and im inside each complex value; the two values keep their lanes.
    static V swap (V v) noexcept { return _mm256_permute_pd (v, 0x5); }
    static V ones() noexcept { return _mm256_set1_pd (1.0); }
    // addsub subtracts in even positions and adds in odd ones, giving (ur - vi, ui + vr) without a
    // sign mask.
    static V plusI (V u, V v) noexcept { return _mm256_addsub_pd (u, swap (v)); }              // u + i v
    // AVX has no instruction that adds in even positions and subtracts in odd ones except as part
    // of a fused multiply, hence the multiplication by one. The result is (ur + vi, ui - vr).
    static V minusI (V u, V v) noexcept { return _mm256_fmsubadd_pd (u, ones(), swap (v)); }  // u - i v
    // i v = (-vi, vr): after the swap only the even positions need their sign flipped. negTimesI
    // flips the odd ones instead.
    static V timesI (V v) noexcept { return _mm256_xor_pd (swap (v), signsEven()); }
    static V negTimesI (V v) noexcept { return _mm256_xor_pd (swap (v), signsOdd()); }
    static V conj (V v) noexcept { return _mm256_xor_pd (v, signsOdd()); }
    // Exchanges the two complex values but leaves re and im in order within each, unlike swap.
    static V reverse (V v) noexcept { return _mm256_permute2f128_pd (v, v, 1); }
    // _mm256_set_pd takes its arguments from the highest position down, so the first -0.0 lands in
    // position 3 and the other in position 1. XOR with -0.0 flips just the sign bit.
    static V signsOdd() noexcept { return _mm256_set_pd (-0.0, 0.0, -0.0, 0.0); }
    static V signsEven() noexcept { return _mm256_set_pd (0.0, -0.0, 0.0, -0.0); }
    // clang-format on

    // clang-format off
    static V mulDup (V y, V wr, V wi) noexcept { return _mm256_fmaddsub_pd (y, wr, _mm256_mul_pd (swap (y), wi)); }
    // y times the conjugate of w, with wr and wi already duplicated over both parts of each lane:
    // (yr wr + yi wi, yi wr - yr wi). For y = 1 + 2i and w = 3 + 4i this gives 11 + 2i, where
    // mulDup gives -5 + 10i.
    static V mulConjDup (V y, V wr, V wi) noexcept { return _mm256_fmsubadd_pd (y, wr, _mm256_mul_pd (swap (y), wi)); }
    // One twiddle per lane: movedup spreads wr0 wr0 wr1 wr1 and the permute wi0 wi0 wi1 wi1, the
    // form mulDup needs.
    static V mulEntry (V y, const double* w) noexcept { const V v = _mm256_loadu_pd (w); return mulDup (y, _mm256_movedup_pd (v), _mm256_permute_pd (v, 0xF)); }
    static V mulConjEntry (V y, const double* w) noexcept { const V v = _mm256_loadu_pd (w); return mulConjDup (y, _mm256_movedup_pd (v), _mm256_permute_pd (v, 0xF)); }
    // The same twiddle for both lanes.
    static V mulScalar (V y, double wr, double wi) noexcept { return mulDup (y, _mm256_set1_pd (wr), _mm256_set1_pd (wi)); }
    static V mulConjScalar (V y, double wr, double wi) noexcept { return mulConjDup (y, _mm256_set1_pd (wr), _mm256_set1_pd (wi)); }
    static double entryRe (const double* w, int lane) noexcept { return w[2 * lane]; }
    static double entryIm (const double* w, int lane) noexcept { return w[2 * lane + 1]; }
    // clang-format on

    /** y0 ... y3 hold outputs 0 ... 3 of rows p and p + 1; stores row p's four, then row p + 1's. */
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        // 0x20 joins the low halves of its two operands, which belong to row p; 0x31 below joins
        // the high halves, row p + 1. In all 16 doubles are written from y on.
        store (y, _mm256_permute2f128_pd (y0, y1, 0x20));
        store (y + 4, _mm256_permute2f128_pd (y2, y3, 0x20));
        store (y + 8, _mm256_permute2f128_pd (y0, y1, 0x31));
        store (y + 12, _mm256_permute2f128_pd (y2, y3, 0x31));
    }
};
} // namespace

void forwardAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::forward<Avx2Ops> (plan, input, output, scratch, ordered);
}

void backwardAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::backward<Avx2Ops> (plan, input, output, scratch, ordered);
}

// Selects the zero-padded variant through the second template argument. The caller gets no choice
// of order: ordered is fixed to false.
void forwardZeroPaddedAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    passes::forward<Avx2Ops, true> (plan, input, output, scratch, false);
}

// Keeps nothing itself between calls; rows and buffers come from the caller each time. All stages
// of one transform should use the same instruction set, since the plan's twiddle layout depends on
// the lane count.
void stagedForwardAdvanceAvx2 (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                               double* const* buffers) noexcept
{
    passes::stagedForwardAdvance<Avx2Ops> (plan, rows, input, available, buffers);
}

void stagedForwardFinishAvx2 (const RealPlan& plan, int32_t* rows, const double* input, double* const* buffers) noexcept
{
    passes::stagedForwardFinish<Avx2Ops> (plan, rows, input, buffers);
}

void stagedBackwardBeginAvx2 (const RealPlan& plan, int32_t& columns, const double* input, double* output,
                              double* scratch, int32_t ready) noexcept
{
    passes::stagedBackwardBegin<Avx2Ops> (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvanceAvx2 (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                                int32_t ready) noexcept
{
    passes::stagedBackwardAdvance<Avx2Ops> (plan, columns, output, scratch, ready);
}

// Adds scale * a * b, bin by bin, to ab over the doubles from ... to - 1. n is even. A partial
// range must not cut a complex bin in two, so from is 0 or odd, and to is odd or n: for n = 16,
// the ranges 0 to 9 and 9 to 16 together cover everything once.
void zConvolveAccumulateRealAvx2 (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from,
                                  int32_t to) noexcept
{
    // DC and Nyquist are real; the complex bins sit at (2k - 1, 2k).
    int i = from, end = to;
    // The real bins get a plain product; treated as complex, DC would be paired with the real part
    // of bin 1.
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

    const __m256d s = _mm256_set1_pd (scale);
    // With n = 16 and the full range, i starts at 1 and end is 15: this loop takes i = 1, 5 and 9,
    // and the loop below takes the last bin at 13 and 14.
    for (; i + 4 <= end; i += 4)
    {
        const __m256d x = _mm256_loadu_pd (a + i), y = _mm256_loadu_pd (b + i);
        const __m256d product = _mm256_fmaddsub_pd (x, _mm256_movedup_pd (y),
                                                    _mm256_mul_pd (Avx2Ops::swap (x), _mm256_permute_pd (y, 0xF)));
        _mm256_storeu_pd (ab + i, _mm256_fmadd_pd (product, s, _mm256_loadu_pd (ab + i)));
    }
    // i and end are both odd here, so at most one bin is left over.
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
  #pragma GCC pop_options
 #endif

#else

namespace fftkernels
{
// Without x86-64 the portable passes run; these are never called.
void forwardAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    forwardPortable (plan, input, output, scratch, ordered);
}

void backwardAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    backwardPortable (plan, input, output, scratch, ordered);
}

void forwardZeroPaddedAvx2 (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    forwardZeroPaddedPortable (plan, input, output, scratch);
}

// Leaves ab untouched, whereas the neighbouring functions still do their work through the portable
// passes.
void zConvolveAccumulateRealAvx2 (int32_t, const double*, const double*, double*, double, int32_t, int32_t) noexcept
{}

void stagedForwardAdvanceAvx2 (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                               double* const* buffers) noexcept
{
    stagedForwardAdvancePortable (plan, rows, input, available, buffers);
}

void stagedForwardFinishAvx2 (const RealPlan& plan, int32_t* rows, const double* input, double* const* buffers) noexcept
{
    stagedForwardFinishPortable (plan, rows, input, buffers);
}

void stagedBackwardBeginAvx2 (const RealPlan& plan, int32_t& columns, const double* input, double* output,
                              double* scratch, int32_t ready) noexcept
{
    stagedBackwardBeginPortable (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvanceAvx2 (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                                int32_t ready) noexcept
{
    stagedBackwardAdvancePortable (plan, columns, output, scratch, ready);
}
} // namespace fftkernels

#endif
