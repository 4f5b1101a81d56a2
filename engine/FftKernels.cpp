/*
 * Prepares the tables for the fast real transforms, reports which vector extensions the processor
 * has, and runs the transforms one complex value at a time where no wider set is used.
 * twiddleCount gives the number of doubles a table needs; the caller provides that memory and
 * makePlan fills it and records the offsets in the plan. Both walk the passes through forEachPass,
 * so the sizes and the contents follow the same sequence of radices. The portable entry points
 * hand a plan to the templates in FftPasses.h with PortableOps as the arithmetic, and such a plan
 * must have been made for one lane.
 */
#include "engine/FftKernels.h"

#include "engine/FftPasses.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace fftkernels
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

#if defined(__SSE2__)
/** One complex value per register: SSE2, which every x86-64 processor has. */
struct PortableOps
{
    using V = __m128d;
    static constexpr int lanes = 1;
    static constexpr int entry = 2; // wr, wi

    static V load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, V v) noexcept { _mm_storeu_pd (p, v); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V scale (V a, double s) noexcept { return _mm_mul_pd (a, _mm_set1_pd (s)); }
    static V swap (V v) noexcept { return _mm_shuffle_pd (v, v, 1); }
    // _mm_set_pd takes the high half first, so -0.0 is in the low half, the real part. XOR flips
    // only the sign bit, which also works for zeros.
    static V negateRe (V v) noexcept { return _mm_xor_pd (v, _mm_set_pd (0.0, -0.0)); }
    static V negateIm (V v) noexcept { return _mm_xor_pd (v, _mm_set_pd (-0.0, 0.0)); }
    // SSE2 has no alternating add/subtract, so i v is formed first and then added.
    static V plusI (V u, V v) noexcept { return _mm_add_pd (u, timesI (v)); }
    static V minusI (V u, V v) noexcept { return _mm_sub_pd (u, timesI (v)); }
    static V timesI (V v) noexcept { return negateRe (swap (v)); }
    static V negTimesI (V v) noexcept { return negateIm (swap (v)); }
    static V conj (V v) noexcept { return negateIm (v); }
    // With a single lane there is no order to reverse.
    static V reverse (V v) noexcept { return v; }
    static V mulScalar (V y, double wr, double wi) noexcept
    {
        // (yr wr - yi wi, yi wr + yr wi)
        return _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (wr)), _mm_mul_pd (swap (y), _mm_set_pd (wi, -wi)));
    }
    // y times the conjugate of w: as mulScalar with the sign of wi turned round in both halves,
    // giving (yr wr + yi wi, yi wr - yr wi).
    static V mulConjScalar (V y, double wr, double wi) noexcept
    {
        return _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (wr)), _mm_mul_pd (swap (y), _mm_set_pd (-wi, wi)));
    }
    static V mulEntry (V y, const double* w) noexcept { return mulScalar (y, w[0], w[1]); }
    static V mulConjEntry (V y, const double* w) noexcept { return mulConjScalar (y, w[0], w[1]); }
    static double entryRe (const double* w, int) noexcept { return w[0]; }
    static double entryIm (const double* w, int) noexcept { return w[1]; }
    // One lane means one row, whose four outputs are already in order, so nothing is transposed;
    // eight doubles are written.
    static void storeTransposed4 (double* y, V y0, V y1, V y2, V y3) noexcept
    {
        store (y, y0);
        store (y + 2, y1);
        store (y + 4, y2);
        store (y + 6, y3);
    }
};
#else
/** One complex value per register: plain doubles, for any processor. */
struct PortableOps
{
    struct V
    {
        double re, im;
    };
    static constexpr int lanes = 1;
    static constexpr int entry = 2; // wr, wi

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
    // Written out so that the multiplication by i costs no operation: i v is (-v.im, v.re).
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

/** Writes `lanes` twiddles e^(-i angle_l) as one entry of the lane-wise layout: wr, wi of each lane
    in turn (the layout of the complex values the lanes hold; the vector sets duplicate the parts
    in registers). Lanes past `valid` get 1. */
double* putEntry (double* at, int lanes, const double* angles, int valid) noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        // The minus on the sine gives the forward direction, so an angle of a quarter turn is
        // stored as -i. Padding with 1 + 0i means a multiplication leaves an unused lane as it
        // was.
        at[2 * l] = l < valid ? std::cos (angles[l]) : 1.0;
        at[2 * l + 1] = l < valid ? -std::sin (angles[l]) : 0.0;
    }
    return at + 2 * lanes;
}

int entrySize (int lanes) noexcept
{
    return 2 * lanes;
}

/** Walks the passes of size M: calls f (pass, n, s) for each. */
template <typename F>
int forEachPass (int32_t M, F&& f) noexcept
{
    // M must be a power of two. n is the size still to be split and s the product of the radices
    // so far, so n * s stays M. M = 64 runs radices 4, 4, 4; M = 32 runs 4, 8; M = 8 runs 4, 2,
    // because the first pass never uses radix 8: its table holds only three powers per row. M = 1
    // has no passes.
    int pass = 0;
    for (int n = M, s = 1; n > 1; ++pass)
    {
        f (pass, n, s);
        const int radix = n == 2 ? 2 : (n == 8 && s > 1) ? 8 : 4;
        n /= radix;
        s *= radix;
    }
    return pass;
}
} // namespace

// Must stay in step with what makePlan writes, as makePlan does not check the table's size. For M
// = 64 and two lanes, the first pass needs 96 doubles, the pass with n = 16 needs 24, the one with
// n = 4 none, and the split 68: 188 in all. M / 4 has to be a multiple of the lane count, since
// the division counts whole groups.
std::size_t twiddleCount (int32_t M, Isa isa) noexcept
{
    const int lanes = lanesOf (isa);
    std::size_t count = 0;
    forEachPass (M, [&] (int pass, int n, int) {
        if (pass == 0)
            count += std::size_t (3 * entrySize (lanes) * (M / 4 / lanes));
        else if (n >= 16)
            count += std::size_t (6 * (n / 4));
    });
    // The split's group count is rounded up, plus one spare entry beyond those makePlan fills.
    count += std::size_t (entrySize (lanes) * ((M / 2 + lanes - 1) / lanes + 1));
    return count;
}

// The plan keeps the caller's pointer and copies nothing, so the table must outlive the plan. It
// needs room for twiddleCount (M, isa) doubles, with the same M and isa.
void makePlan (RealPlan& plan, int32_t M, Isa isa, double* table) noexcept
{
    const int lanes = lanesOf (isa);
    plan.complexSize = M;
    plan.twiddles = table;
    double* at = table;

    plan.passCount = forEachPass (M, [&] (int pass, int n, int) {
        // Offsets count doubles from the start of the table. A pass without twiddles still gets
        // one, the place where the next data begins.
        plan.passTwiddles[pass] = int32_t (at - table);
        const int m = n / 4;

        if (pass == 0)
        {
            // Rows p = 0 ... m - 1, `lanes` of them per group: w^t = e^(-2 pi i t p / M), t = 1, 2, 3.
            for (int p = 0; p < m; p += lanes)
                for (int t = 1; t <= 3; ++t)
                {
                    // Four is the largest lane count, that of AVX-512.
                    double angles[4] = {};
                    for (int l = 0; l < lanes; ++l)
                        angles[l] = twoPi * double (t * (p + l)) / double (n);
                    at = putEntry (at, lanes, angles, lanes);
                }
        }
        else if (n >= 16)
        {
            // Later passes store each twiddle once, whatever the lane count. Those with n below 16
            // store none: each is the last pass, with the single row p = 0, whose twiddles are all
            // 1.
            for (int p = 0; p < m; ++p)
                for (int t = 1; t <= 3; ++t)
                {
                    // The angle is relative to this pass's n, not M: for M = 64, the second pass
                    // has n = 16, and p = 1, t = 2 gives an eighth of a turn.
                    const double angle = twoPi * double (t * p) / double (n);
                    *at++ = std::cos (angle);
                    *at++ = -std::sin (angle);
                }
        }
    });

    // Split: W_N^k for k = 1 ... M/2 - 1, `lanes` per group.
    plan.splitTwiddles = int32_t (at - table);
    const int half = M / 2;
    // The ends are left out because their values are simple: 1 at k = 0 and -i at k = M/2.
    for (int k = 1; k < half; k += lanes)
    {
        double angles[4] = {};
        // The last group can be short. For M = 16 and two lanes, k runs 1, 3, 5, 7, and the group
        // at 7 has one valid lane; putEntry pads the other.
        const int valid = std::min (lanes, half - k);
        for (int l = 0; l < valid; ++l)
            angles[l] = twoPi * double (k + l) / double (2 * M);
        at = putEntry (at, lanes, angles, valid);
    }
}

// Both extensions are required because FftAvx512.cpp is compiled for both. The static makes the
// query run once, on the first call, and C++ makes that initialization safe across threads.
bool avx512Available() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");
    return available;
#else
    return false;
#endif
}

bool avx2Available() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
#else
    return false;
#endif
}

void forwardPortable (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::forward<PortableOps> (plan, input, output, scratch, ordered);
}

void backwardPortable (const RealPlan& plan, const double* input, double* output, double* scratch,
                       bool ordered) noexcept
{
    passes::backward<PortableOps> (plan, input, output, scratch, ordered);
}

// rows and buffers are the caller's, and this wrapper stores nothing between calls.
void stagedForwardAdvancePortable (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                                   double* const* buffers) noexcept
{
    passes::stagedForwardAdvance<PortableOps> (plan, rows, input, available, buffers);
}

void stagedForwardFinishPortable (const RealPlan& plan, int32_t* rows, const double* input,
                                  double* const* buffers) noexcept
{
    passes::stagedForwardFinish<PortableOps> (plan, rows, input, buffers);
}

// columns is taken by reference, so the pass works on the caller's own variable, which
// stagedBackwardAdvancePortable takes in the same way.
void stagedBackwardBeginPortable (const RealPlan& plan, int32_t& columns, const double* input, double* output,
                                  double* scratch, int32_t ready) noexcept
{
    passes::stagedBackwardBegin<PortableOps> (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvancePortable (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                                    int32_t ready) noexcept
{
    passes::stagedBackwardAdvance<PortableOps> (plan, columns, output, scratch, ready);
}

// The true argument selects the zero-padded variant at compile time; ordered is fixed to false, as
// in the AVX versions.
void forwardZeroPaddedPortable (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    passes::forward<PortableOps, true> (plan, input, output, scratch, false);
}
} // namespace fftkernels
