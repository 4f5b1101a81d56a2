#pragma once

// The passes of the fast real transforms (KernelTable.h), written once over a set of vector
// operations `O`. Each set's file (Set*.cpp) includes this header inside a namespace of its own,
// an anonymous one within the set's, after KernelTable.h and <cstring>, and compiles it for its
// target: every function here, templates and plain inline ones alike, is then that file's own,
// and no two files share an instantiation or a copy, even where the linker would merge them.
//
// O provides: V (a register of O::lanes complex values, interleaved re, im), lanes, entry (doubles
// per twiddle entry of the lane-wise tables), load, store (unaligned), add, sub, scale, plusI
// (u + i v), minusI (u - i v), timesI, negTimesI, conj, reverse (complex order of the lanes),
// mulEntry / mulConjEntry (by a table entry, or its conjugate), mulScalar / mulConjScalar (one
// twiddle for every lane), entryRe / entryIm (one lane of an entry), storeTransposed4, blocksPasses
// (firstPassesInGroups), fused (splitsWithLastPass, mergesWithFirstPass), and with two lanes
// negIMulSplit / iMulConjSplit (splitProduct).

namespace passes
{
/** Radix-4 Stockham butterfly on four registers (forward: sign -1, inverse: sign +1); the outputs
    before their twiddles. */
template <class O, bool inverse>
inline void butterfly4 (typename O::V a, typename O::V b, typename O::V c, typename O::V d, typename O::V& y0,
                        typename O::V& y1, typename O::V& y2, typename O::V& y3) noexcept
{
    const auto apc = O::add (a, c), amc = O::sub (a, c), bpd = O::add (b, d), bmd = O::sub (b, d);
    y0 = O::add (apc, bpd);
    y2 = O::sub (apc, bpd);
    y1 = inverse ? O::plusI (amc, bmd) : O::minusI (amc, bmd);
    y3 = inverse ? O::minusI (amc, bmd) : O::plusI (amc, bmd);
}

template <class O, bool inverse>
inline typename O::V twiddleEntry (typename O::V y, const double* w) noexcept
{
    return inverse ? O::mulConjEntry (y, w) : O::mulEntry (y, w);
}

template <class O, bool inverse>
inline typename O::V twiddleScalar (typename O::V y, double wr, double wi) noexcept
{
    return inverse ? O::mulConjScalar (y, wr, wi) : O::mulScalar (y, wr, wi);
}

/** First pass (stride 1, size M): twiddles differ per row p, so the lanes run over p; outputs go
    to 4p ... 4p + 3 of each lane, hence the transposed store. Twiddles: per group of lanes, the
    entries of w, w^2, w^3. With upperHalfZero the second half of the input is known to be zero
    and is not read (a zero-padded block). This runs `count` rows (a multiple of O::lanes) whose
    first inputs start at x (the others m, 2m and 3m complex values on), outputs at y, twiddles
    at tw. */
template <class O, bool inverse, bool upperHalfZero = false>
void radix4FirstRows (int m, const double* __restrict__ x, double* __restrict__ y, const double* __restrict__ tw,
                      int count) noexcept
{
#pragma GCC unroll 2
    for (int p = 0; p < count; p += O::lanes, tw += 3 * O::entry)
    {
        typename O::V y0, y1, y2, y3;
        if constexpr (upperHalfZero)
        {
            const auto a = O::load (x + 2 * p), b = O::load (x + 2 * (p + m));
            y0 = O::add (a, b);
            y2 = O::sub (a, b);
            y1 = inverse ? O::plusI (a, b) : O::minusI (a, b);
            y3 = inverse ? O::minusI (a, b) : O::plusI (a, b);
        }
        else
        {
            butterfly4<O, inverse> (O::load (x + 2 * p), O::load (x + 2 * (p + m)), O::load (x + 2 * (p + 2 * m)),
                                    O::load (x + 2 * (p + 3 * m)), y0, y1, y2, y3);
        }
        O::storeTransposed4 (y + 8 * p, y0, twiddleEntry<O, inverse> (y1, tw),
                             twiddleEntry<O, inverse> (y2, tw + O::entry),
                             twiddleEntry<O, inverse> (y3, tw + 2 * O::entry));
    }
}

/** The first pass's rows p0 ... p1 - 1 of x into y. */
template <class O, bool inverse, bool upperHalfZero = false>
void radix4First (int M, const double* __restrict__ x, double* __restrict__ y, const double* __restrict__ tw, int p0,
                  int p1) noexcept
{
    radix4FirstRows<O, inverse, upperHalfZero> (M / 4, x + 2 * p0, y + 8 * p0, tw + (p0 / O::lanes) * 3 * O::entry,
                                                p1 - p0);
}

/** The order of a pass's columns q0 ... q1 - 1 (multiples of O::lanes), a register at a time:
    the i-th register's doubles start at first + i * step, i < count. The passes with strides of
    4 KiB and more read and write every row at the same offset within 4 KiB pages, and a load that
    shares those twelve address bits with a store still in flight waits for it: when the output
    lies just above the input (modulo 4 KiB), as consecutive allocations of the same size put it,
    the loads of the next columns would collide with the stores of the last ones, so the columns
    run down instead. The columns are independent, so the order changes no number. */
struct ColumnOrder
{
    int first, step, count;
};

template <class O>
inline ColumnOrder columnOrder (const double* x, const double* y, int q0, int q1) noexcept
{
    const auto distance = (reinterpret_cast<std::uintptr_t> (y) - reinterpret_cast<std::uintptr_t> (x)) & 4095u;
    const int count = q1 > q0 ? (q1 - q0) / O::lanes : 0;
    if (distance != 0 && distance < 2048)
        return { 2 * q1 - 2 * O::lanes, -2 * O::lanes, count };
    return { 2 * q0, 2 * O::lanes, count };
}

/** One row of a pass of stride s >= 4, columns of `order`: its four inputs start at x0, x0 +
    spacing, x0 + 2 spacing and x0 + 3 spacing (doubles), its outputs at out, out + 2s, out + 4s and
    out + 6s; w holds its twiddles (w, w^2, w^3 as six doubles). */
template <class O, bool inverse>
inline void radix4MiddleRow (int s, const double* __restrict__ x0, int spacing, double* __restrict__ out,
                             const double* __restrict__ w, ColumnOrder order) noexcept
{
    const double w1r = w[0], w1i = w[1], w2r = w[2], w2i = w[3], w3r = w[4], w3i = w[5];
    const double* x1 = x0 + spacing;
    const double* x2 = x0 + 2 * spacing;
    const double* x3 = x0 + 3 * spacing;
#pragma GCC unroll 2
    for (int i = 0, q = order.first; i < order.count; ++i, q += order.step)
    {
        typename O::V y0, y1, y2, y3;
        butterfly4<O, inverse> (O::load (x0 + q), O::load (x1 + q), O::load (x2 + q), O::load (x3 + q), y0, y1, y2, y3);
        O::store (out + q, y0);
        O::store (out + 2 * s + q, twiddleScalar<O, inverse> (y1, w1r, w1i));
        O::store (out + 4 * s + q, twiddleScalar<O, inverse> (y2, w2r, w2i));
        O::store (out + 6 * s + q, twiddleScalar<O, inverse> (y3, w3r, w3i));
    }
}

/** Two passes as one: a middle pass of stride s and the pass after it (a middle pass of stride 4s,
    or the last radix-4 pass when `secondTwiddles` is null). Row p' of the second pass reads the
    rows p' + j m / 4 (j = 0 ... 3) of the first, whose output r of column q is its column q + s r:
    so for each column q the first pass's four butterflies and the second pass's four run on
    registers, and the sixteen values between them are never stored. The same operations in the same
    order as pass by pass, so the numbers are the same to the last bit. x0: the first pass's inputs
    of row p' (row p' + j m / 4 jSpacing doubles on, a row's four inputs iSpacing apart); tw: that
    row's twiddles (six doubles; row p' + j m / 4 twJSpacing on); out: the second pass's outputs of
    row p' (output u of its column q + s r at out + u uSpacing + 2 s r + q, in doubles). */
template <class O, bool inverse>
inline void radix4PairRow (int s, const double* __restrict__ x0, int iSpacing, int jSpacing,
                           const double* __restrict__ tw, int twJSpacing, double* __restrict__ out, int uSpacing,
                           const double* __restrict__ secondTwiddles, ColumnOrder order) noexcept
{
    for (int c = 0, q = order.first; c < order.count; ++c, q += order.step)
    {
        typename O::V t[4][4]; // [j][r]: output r of the first pass's row p' + j m / 4
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
        {
            const double* x = x0 + j * jSpacing + q;
            const double* w = tw + j * twJSpacing;
            typename O::V y1, y2, y3;
            butterfly4<O, inverse> (O::load (x), O::load (x + iSpacing), O::load (x + 2 * iSpacing),
                                    O::load (x + 3 * iSpacing), t[j][0], y1, y2, y3);
            t[j][1] = twiddleScalar<O, inverse> (y1, w[0], w[1]);
            t[j][2] = twiddleScalar<O, inverse> (y2, w[2], w[3]);
            t[j][3] = twiddleScalar<O, inverse> (y3, w[4], w[5]);
        }
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r)
        {
            typename O::V z0, z1, z2, z3;
            butterfly4<O, inverse> (t[0][r], t[1][r], t[2][r], t[3][r], z0, z1, z2, z3);
            if (secondTwiddles != nullptr)
            {
                const double* w = secondTwiddles;
                z1 = twiddleScalar<O, inverse> (z1, w[0], w[1]);
                z2 = twiddleScalar<O, inverse> (z2, w[2], w[3]);
                z3 = twiddleScalar<O, inverse> (z3, w[4], w[5]);
            }
            double* o = out + 2 * s * r + q;
            O::store (o, z0);
            O::store (o + uSpacing, z1);
            O::store (o + 2 * uSpacing, z2);
            O::store (o + 3 * uSpacing, z3);
        }
    }
}

/** A pass of stride s >= 4 with m = n / 4 >= 2 twiddle rows, rows p0 ... p1 - 1 and columns
    q0 ... q1 - 1 (multiples of O::lanes): the lanes run over q (contiguous); each row p has one
    set of twiddles (w, w^2, w^3 as six doubles). */
template <class O, bool inverse>
void radix4Middle (int m, int s, const double* __restrict__ x, double* __restrict__ y, const double* __restrict__ tw,
                   int p0, int p1, int q0, int q1) noexcept
{
    const auto order = columnOrder<O> (x, y, q0, q1);
    for (int p = p0; p < p1; ++p)
        radix4MiddleRow<O, inverse> (s, x + 2 * s * p, 2 * s * m, y + 2 * s * 4 * p, tw + 6 * p, order);
}

/** Half of a radix-8 last pass's outputs for one register of columns, q doubles on: the even ones
    (y[j] is output 2j) or the odd ones (output 2j + 1). A radix-2 step with the eighth roots of
    unity, then a radix-4 butterfly. */
template <class O, bool inverse, bool odd>
inline void radix8Half (int s, const double* __restrict__ x, int q, typename O::V* y) noexcept
{
    constexpr double c = 0.70710678118654752440;
    typename O::V u[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
    {
        const auto a = O::load (x + 2 * s * k + q), b = O::load (x + 2 * s * (k + 4) + q);
        u[k] = odd ? O::sub (a, b) : O::add (a, b);
    }
    if constexpr (odd)
    {
        // v_k times W_8^k (forward e^(-i pi k / 4), inverse its conjugate).
        u[1] = O::scale (inverse ? O::plusI (u[1], u[1]) : O::minusI (u[1], u[1]), c);
        u[2] = inverse ? O::timesI (u[2]) : O::negTimesI (u[2]);
        u[3] = O::scale (inverse ? O::minusI (u[3], u[3]) : O::plusI (u[3], u[3]), -c);
    }
    butterfly4<O, inverse> (u[0], u[1], u[2], u[3], y[0], y[1], y[2], y[3]);
}

/** The last pass's outputs for one register of columns, q doubles on (radix 4 or 8, stride s, one
    row, no outer twiddles): y[r] goes to q + 2 s r. */
template <class O, bool inverse, int radix>
inline void lastColumns (int s, const double* __restrict__ x, int q, typename O::V* y) noexcept
{
    if constexpr (radix == 4)
    {
        butterfly4<O, inverse> (O::load (x + q), O::load (x + 2 * s + q), O::load (x + 4 * s + q),
                                O::load (x + 6 * s + q), y[0], y[1], y[2], y[3]);
    }
    else
    {
        // radix8Half's operations, the inputs read once.
        constexpr double c = 0.70710678118654752440;
        typename O::V u[4], v[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const auto a = O::load (x + 2 * s * k + q), b = O::load (x + 2 * s * (k + 4) + q);
            u[k] = O::add (a, b);
            v[k] = O::sub (a, b);
        }
        v[1] = O::scale (inverse ? O::plusI (v[1], v[1]) : O::minusI (v[1], v[1]), c);
        v[2] = inverse ? O::timesI (v[2]) : O::negTimesI (v[2]);
        v[3] = O::scale (inverse ? O::minusI (v[3], v[3]) : O::plusI (v[3], v[3]), -c);

        butterfly4<O, inverse> (u[0], u[1], u[2], u[3], y[0], y[2], y[4], y[6]);
        butterfly4<O, inverse> (v[0], v[1], v[2], v[3], y[1], y[3], y[5], y[7]);
    }
}

/** Last pass (radix 4 or 8), columns q0 ... q1 - 1. */
template <class O, bool inverse, int radix>
void lastPass (int s, const double* __restrict__ x, double* __restrict__ y, int q0, int q1) noexcept
{
    const auto order = columnOrder<O> (x, y, q0, q1);
#pragma GCC unroll 2
    for (int i = 0, q = order.first; i < order.count; ++i, q += order.step)
    {
        typename O::V z[radix];
        lastColumns<O, inverse, radix> (s, x, q, z);
#pragma GCC unroll 8
        for (int r = 0; r < radix; ++r)
            O::store (y + 2 * s * r + q, z[r]);
    }
}

/** Pass k of size M has stride s = 4^k and size n = M / s. Its m = n / 4 rows (one for the last
    pass) each combine the rows p + j m of the pass before; its s columns q each feed the outputs
    q + s r, and column q of pass k reads only columns q mod (s / 4) of the pass before. */
struct PassShape
{
    int stride, size, rows;
    bool first, lastRadix8, lastRadix4;
};

inline PassShape passShape (int M, int pass) noexcept
{
    PassShape shape {};
    shape.stride = 1 << (2 * pass);
    shape.size = M / shape.stride;
    shape.first = pass == 0;
    shape.lastRadix8 = shape.size == 8 && ! shape.first;
    shape.lastRadix4 = shape.size == 4 && ! shape.first;
    shape.rows = (shape.lastRadix8 || shape.lastRadix4) ? 1 : shape.size / 4;
    return shape;
}

/** Rows p0 ... p1 - 1 of a first or middle pass, all columns. */
template <class O, bool inverse, bool upperHalfZero = false>
void passRows (const RealPlan& plan, int pass, const double* in, double* out, int p0, int p1) noexcept
{
    const auto shape = passShape (plan.complexSize, pass);
    const double* tw = plan.twiddles + plan.passTwiddles[pass];
    if (shape.first)
        radix4First<O, inverse, upperHalfZero> (plan.complexSize, in, out, tw, p0, p1);
    else if (shape.lastRadix8)
        lastPass<O, inverse, 8> (shape.stride, in, out, 0, shape.stride);
    else if (shape.lastRadix4)
        lastPass<O, inverse, 4> (shape.stride, in, out, 0, shape.stride);
    else
        radix4Middle<O, inverse> (shape.rows, shape.stride, in, out, tw, p0, p1, 0, shape.stride);
}

/** Columns q0 ... q1 - 1 of a pass, all rows (the first pass, of one column, runs whole). */
template <class O, bool inverse>
void passColumns (const RealPlan& plan, int pass, const double* in, double* out, int q0, int q1) noexcept
{
    const auto shape = passShape (plan.complexSize, pass);
    const double* tw = plan.twiddles + plan.passTwiddles[pass];
    if (shape.first)
        radix4First<O, inverse> (plan.complexSize, in, out, tw, 0, shape.rows);
    else if (shape.lastRadix8)
        lastPass<O, inverse, 8> (shape.stride, in, out, q0, q1);
    else if (shape.lastRadix4)
        lastPass<O, inverse, 4> (shape.stride, in, out, q0, q1);
    else
        radix4Middle<O, inverse> (shape.rows, shape.stride, in, out, tw, 0, shape.rows, q0, q1);
}

/** Smallest M whose passes run in pairs (pairsWithNext): from there each pass streams its arrays
    through the second-level cache, and a pair saves one such trip; below it the arrays stay in the
    first-level cache and the pair's spilled registers cost more than they save (AVX2 and AVX-512
    sets measured, N = 512 ... 16384). */
constexpr int pairedFrom = 4096;

/** True when pass `pass` and the next run as one (radix4PairRow): a middle pass followed by a
    middle pass or by the last radix-4 pass (a last radix-8 pass runs alone). */
inline bool pairsWithNext (const RealPlan& plan, int pass) noexcept
{
    if (plan.complexSize < pairedFrom || pass == 0 || pass + 1 >= plan.passCount)
        return false;
    const auto shape = passShape (plan.complexSize, pass), next = passShape (plan.complexSize, pass + 1);
    return ! shape.lastRadix4 && ! shape.lastRadix8 && ! next.lastRadix8;
}

/** Passes `pass` and `pass + 1` as one (pairsWithNext), all rows and columns, in to out. */
template <class O, bool inverse>
void passPair (const RealPlan& plan, int pass, const double* in, double* out) noexcept
{
    const auto shape = passShape (plan.complexSize, pass), next = passShape (plan.complexSize, pass + 1);
    const int s = shape.stride, m = shape.rows;
    const double* tw = plan.twiddles + plan.passTwiddles[pass];
    const double* secondTw = next.lastRadix4 ? nullptr : plan.twiddles + plan.passTwiddles[pass + 1];
    const auto order = columnOrder<O> (in, out, 0, s);
    for (int p = 0; p < next.rows; ++p)
        radix4PairRow<O, inverse> (s, in + 2 * s * p, 2 * s * m, 2 * s * (m / 4), tw + 6 * p, 6 * (m / 4),
                                   out + 2 * 16 * s * p, 8 * s, secondTw == nullptr ? nullptr : secondTw + 6 * p,
                                   order);
}

/** The first three passes in groups of rows that stay in the first-level cache, for the sizes
    whose arrays do not (pass by pass, each pass then streams two arrays through the second-level
    cache). Row p of pass k reads the rows p + j m_k of pass k - 1, so the rows p = c (mod m_2) of
    the first three passes (m_2 = M / 64 rows in the third) depend on each other only: each group
    of `blockRows` such classes runs its rows of pass 0 and pass 1 into two small arrays of its
    own and its rows of pass 2 into `out`, where pass 2 puts them. The same operations on the same
    rows as pass by pass, so the numbers are the same to the last bit. */
constexpr int blockRows = 8;
constexpr int blockValues = 512; ///< complex values of a group's arrays: 64 blockRows

/** Smallest M that runs the first passes in groups: below it the arrays fit the first-level
    cache and the groups only add work (AVX2 and AVX-512 sets measured, N = 2048 and 4096). */
constexpr int blockedFrom = 2048;

/** True when the complex FFT of this plan runs its first three passes in groups (sets with
    O::blocksPasses). */
template <class O>
inline bool blocksFirstPasses (const RealPlan& plan) noexcept
{
    return O::blocksPasses && plan.complexSize >= blockedFrom && plan.passCount >= 4
           && ! passShape (plan.complexSize, 2).lastRadix4 && ! passShape (plan.complexSize, 2).lastRadix8;
}

template <class O, bool inverse, bool upperHalfZero = false>
void firstPassesInGroups (const RealPlan& plan, const double* __restrict__ source, double* __restrict__ out) noexcept
{
    const int M = plan.complexSize;
    const int m0 = M / 4, m1 = M / 16, m2 = M / 64;
    const double* tw0 = plan.twiddles + plan.passTwiddles[0];
    const double* tw1 = plan.twiddles + plan.passTwiddles[1];
    const double* tw2 = plan.twiddles + plan.passTwiddles[2];

    // The group's rows of pass 0 and pass 1: row c0 + t m_2 + e (e < blockRows) at t blockRows + e.
    alignas (64) double pass0[2 * blockValues];
    alignas (64) double pass1[2 * blockValues];
    const auto order1 = columnOrder<O> (pass0, pass1, 0, 4);
    const auto order2 = columnOrder<O> (pass1, out, 0, 16);

    for (int c0 = 0; c0 < m2; c0 += blockRows)
    {
        for (int t = 0; t < m0 / m2; ++t)
        {
            const int p = c0 + t * m2;
            radix4FirstRows<O, inverse, upperHalfZero> (m0, source + 2 * p, pass0 + 8 * t * blockRows,
                                                        tw0 + (p / O::lanes) * 3 * O::entry, blockRows);
        }
        // Pass 1 (stride 4): row p reads the rows p + j m_1 of pass 0, local rows 4 j blockRows on.
        for (int t = 0; t < m1 / m2; ++t)
            for (int e = 0; e < blockRows; ++e)
            {
                const int local = t * blockRows + e;
                radix4MiddleRow<O, inverse> (4, pass0 + 8 * local, 8 * 4 * blockRows, pass1 + 32 * local,
                                             tw1 + 6 * (c0 + t * m2 + e), order1);
            }
        // Pass 2 (stride 16): row p = c0 + e reads the rows p + j m_2 of pass 1, local rows j blockRows on.
        for (int e = 0; e < blockRows; ++e)
            radix4MiddleRow<O, inverse> (16, pass1 + 32 * e, 32 * blockRows, out + 2 * 16 * 4 * (c0 + e),
                                         tw2 + 6 * (c0 + e), order2);
    }
}

/** The passes from pass 3 on in groups of columns, after the first three in groups of rows, for
    the sizes where a group of `blockValues` holds at least `lastGroupColumns` columns (narrower
    groups, of larger sizes, measured slower than pass by pass). Column q of pass k reads the
    columns q mod (s_k / 4) of pass k - 1, so from pass 3 (stride 64) on, the positions c ... c +
    C - 1 modulo 64 of both arrays are read and written by the columns q = c ... c + C - 1 (mod
    64) of every pass and by no other: each group of C such classes runs all those passes on its
    own positions, which stay in the first-level cache. Pass 3 reads `first`, and the passes
    alternate as pass by pass; the numbers are the same to the last bit. A forward transform whose
    split can run with its last pass leaves the groups out (`columnGroups` false below, N = 4096 in
    the AVX2 and AVX-512 sets): the fused split saves more than the groups do (the AVX2 set's
    whole forward measured 3-15 % faster with its arrays at different offsets within 4 KiB, as the
    heap places them, about as fast at equal offsets; the AVX-512 set's, SetAvx512.cpp). */
constexpr int lastGroupColumns = 16;

inline bool blocksLastPasses (const RealPlan& plan, bool columnGroups = true) noexcept
{
    return columnGroups && blockValues * passShape (plan.complexSize, 3).stride / plan.complexSize >= lastGroupColumns;
}

/** Returns the array that holds the result. */
template <class O, bool inverse>
const double* lastPassesInGroups (const RealPlan& plan, double* first, double* second) noexcept
{
    const int M = plan.complexSize;
    const int base = passShape (M, 3).stride;
    const int columns = blockValues * base / M;

    for (int c = 0; c < base; c += columns)
    {
        const double* in = first;
        double* out = second;
        for (int k = 3; k < plan.passCount; ++k)
        {
            const int stride = passShape (M, k).stride;
            for (int q = c; q < stride; q += base)
                passColumns<O, inverse> (plan, k, in, out, q, q + columns);
            in = out;
            out = (out == first) ? second : first;
        }
    }
    return (plan.passCount - 3) % 2 == 1 ? second : first;
}

/** How many times complexPasses writes an array (a group of passes or a pair of them counts
    once) when it runs the passes before `passEnd` (all of them by default; passEnd = passCount - 1
    only when the last pass runs alone, lastPassRunsAlone), with the same `columnGroups`: its result
    is in `first` when odd, in `second` when even. */
template <class O>
int complexWrites (const RealPlan& plan, int passEnd = -1, bool columnGroups = true) noexcept
{
    if (passEnd < 0)
        passEnd = plan.passCount;
    int pass = 0, writes = 0;
    if (blocksFirstPasses<O> (plan))
    {
        if (blocksLastPasses (plan, columnGroups))
            return 1 + (plan.passCount - 3);
        writes = 1;
        pass = 3;
    }
    for (; pass < passEnd; ++pass, ++writes)
        if (pairsWithNext (plan, pass))
            ++pass;
    return writes;
}

/** True when complexPasses runs the last pass on its own (not in a group of columns, not paired
    with the pass before it), so that it can stop before it. */
template <class O>
bool lastPassRunsAlone (const RealPlan& plan, bool columnGroups = true) noexcept
{
    int pass = 0;
    if (blocksFirstPasses<O> (plan))
    {
        if (blocksLastPasses (plan, columnGroups))
            return false;
        pass = 3;
    }
    for (; pass < plan.passCount; ++pass)
    {
        if (pass == plan.passCount - 1)
            return pass > 0;
        if (pairsWithNext (plan, pass))
            ++pass;
    }
    return false;
}

/** The complex FFT of size M, its passes before `passEnd` (all by default; passEnd = passCount - 1
    only when lastPassRunsAlone), the later passes in groups of columns where blocksLastPasses
    (`columnGroups`): the first pass reads `source` and writes `first`, the passes (or pairs of
    them) then alternate between `second` and `first`. Returns the array that holds the result. */
template <class O, bool inverse, bool upperHalfZero = false>
const double* complexPasses (const RealPlan& plan, const double* source, double* first, double* second,
                             int passEnd = -1, bool columnGroups = true) noexcept
{
    if (passEnd < 0)
        passEnd = plan.passCount;
    const double* in = source;
    double* out = first;
    int pass = 0;

    // Pass 2 writes `first`, never the source (which may be `second`, which later groups still read).
    if (blocksFirstPasses<O> (plan))
    {
        firstPassesInGroups<O, inverse, upperHalfZero> (plan, source, first);
        if (blocksLastPasses (plan, columnGroups))
            return lastPassesInGroups<O, inverse> (plan, first, second);
        in = first;
        out = second;
        pass = 3;
    }

    for (; pass < passEnd; ++pass)
    {
        if (pairsWithNext (plan, pass))
            passPair<O, inverse> (plan, pass++, in, out);
        else if (pass == 0)
            passRows<O, inverse, upperHalfZero> (plan, pass, in, out, 0, passShape (plan.complexSize, pass).rows);
        else
            passRows<O, inverse> (plan, pass, in, out, 0, passShape (plan.complexSize, pass).rows);

        in = out;
        out = (out == first) ? second : first;
    }

    return in;
}

/** The split's product by its twiddle entry w: -i w d, or for the merge i conj (w) d. The entries
    of two lanes hold alternating signs (FftPlan.cpp) for O::negIMulSplit and O::iMulConjSplit,
    which give the same numbers as the products and the +-i after them, in fewer shuffles. */
template <class O, bool merge>
inline typename O::V splitProduct (typename O::V d, const double* w) noexcept
{
    if constexpr (O::lanes != 2)
        return merge ? O::timesI (O::mulConjEntry (d, w)) : O::negTimesI (O::mulEntry (d, w));
    else
        return merge ? O::iMulConjSplit (d, w) : O::negIMulSplit (d, w);
}

/** The split of one group: a holds Z_k ... Z_k+L-1 and b Z_M-k-L+1 ... Z_M-k (L = O::lanes), w
    is the group's entry; writes bins k ... k + L - 1 at lo and M - k - L + 1 ... M - k at hi. */
template <class O>
inline void splitPair (typename O::V a, typename O::V b, const double* __restrict__ w, double* lo, double* hi) noexcept
{
    const auto bc = O::conj (O::reverse (b));
    const auto e = O::scale (O::add (a, bc), 0.5);
    const auto t = splitProduct<O, false> (O::scale (O::sub (a, bc), 0.5), w);
    O::store (lo, O::add (e, t));
    O::store (hi, O::reverse (O::conj (O::sub (e, t))));
}

/** The split of bin k alone (and M - k), in scalar code: lane `lane` of entry w. */
template <class O>
inline void splitBin (int M, const double* __restrict__ z, double* __restrict__ out, const double* __restrict__ w,
                      int lane, int k, int offset) noexcept
{
    const double wr = O::entryRe (w, lane), wi = O::entryIm (w, lane);
    const double ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * (M - k)], bi = -z[2 * (M - k) + 1];
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi), dr = 0.5 * (ar - br), di = 0.5 * (ai - bi);
    const double wdr = wr * dr - wi * di, wdi = wr * di + wi * dr;
    const double tr = wdi, ti = -wdr; // -i (w d)
    out[2 * k + offset] = er + tr;
    out[2 * k + offset + 1] = ei + ti;
    out[2 * (M - k) + offset] = er - tr;
    out[2 * (M - k) + offset + 1] = -(ei - ti);
}

/** The bins the split finds without twiddles: DC, Nyquist and M / 2. */
inline void splitEnds (int M, const double* __restrict__ z, double* __restrict__ out, bool ordered) noexcept
{
    const int offset = ordered ? 0 : -1;
    const int half = M / 2;
    out[2 * half + offset] = z[2 * half];
    out[2 * half + offset + 1] = -z[2 * half + 1];
    const double z0r = z[0], z0i = z[1];
    out[0] = z0r + z0i;
    out[ordered ? 1 : 2 * M - 1] = z0r - z0i;
}

/** Z (M complex) to the real spectrum in the chosen layout: bin k at 2k - 1 (unordered) or 2k
    (ordered); DC at 0; Nyquist at N - 1 (unordered) or 1 (ordered). Bins 1 ... M / 2 - 1 run in
    groups of O::lanes from bin 1 (the split's table holds an entry per group), the last few,
    which fill no group, in scalar code. */
template <class O>
void realSplit (int M, const double* __restrict__ z, double* __restrict__ out, const double* __restrict__ tw,
                bool ordered) noexcept
{
    const int offset = ordered ? 0 : -1;
    const int half = M / 2;
    constexpr int L = O::lanes;
    int k = 1;

    for (; k + L - 1 < half; k += L, tw += O::entry)
    {
        const int mirror = M - k - (L - 1);
        splitPair<O> (O::load (z + 2 * k), O::load (z + 2 * mirror), tw, out + 2 * k + offset,
                      out + 2 * mirror + offset);
    }

    for (int lane = 0; k < half; ++k, ++lane)
        splitBin<O> (M, z, out, tw, lane, k, offset);

    splitEnds (M, z, out, ordered);
}

/** True when M is one of the sizes of `range`. */
constexpr bool inRange (SizeRange range, int M) noexcept
{
    return range.from != 0 && M >= range.from && M <= range.upTo;
}

/** The smallest stride of a last pass that can run with the split (lastPassWithSplit): the columns
    it leaves to the end (below) must not meet. */
template <class O>
constexpr int fusedFromStride = 16 * O::lanes;

/** The last pass (radix 4 or 8, stride s = M / radix) and the split as one, x to out, so that Z
    is not stored and read again. Z_k, k = q + s r, is output r of column q, and its mirror Z_M-k
    output radix - 1 - r of column s - q: the register of columns c ... c + L - 1 (c = 1 mod L) and
    that of their mirrors b = s - c - L + 1 ... s - c run together, and their outputs r < radix / 2
    start the split's groups from bins c + s r (its own groups, its table tw) and b + s r (groups
    from a multiple of L, table `shifted`: entry j for the group from bin (j + 1) L). The columns
    this leaves (0 ... L, s - L ... s - 1 and those around s / 2, where the registers would meet or
    the split runs bins in scalar code) run as pass by pass afterwards: their Z into x in place
    (no longer read otherwise), then the split's groups and bins that hold them. Each bin sees the
    operations of realSplit, so the numbers are the same to the last bit. */
template <class O, int radix>
void lastPassWithSplit (int M, double* __restrict__ x, double* __restrict__ out, const double* __restrict__ tw,
                        const double* __restrict__ shifted, bool ordered) noexcept
{
    constexpr int L = O::lanes;
    const int s = M / radix, half = M / 2, offset = ordered ? 0 : -1;
    using V = typename O::V;

    // Registers from c = L + 1 on while c + L - 1 < s - c - L + 1 (they do not meet their mirrors).
    // The pointers follow c up and b down: the entries and outputs of row 0's groups from bins c
    // and b, and of their mirrors.
    int c = L + 1;
    const int steps = (s - 2 * L - 1) / (2 * L);
    const double* xLow = x + 2 * c;
    const double* xHigh = x + 2 * (s - c - L + 1);
    const double* twLow = tw + (c - 1) / L * O::entry;
    const double* twHigh = shifted + ((s - c - L + 1) / L - 1) * O::entry;
    double* outLow = out + 2 * c + offset;
    double* outHigh = out + 2 * (s - c - L + 1) + offset;
    double* outLowMirror = out + 2 * (M - c - L + 1) + offset;
    double* outHighMirror = out + 2 * (M - (s - c - L + 1) - L + 1) + offset;
    const int twRow = (s / L) * O::entry;
    for (int i = 0; i < steps; ++i, xLow += 2 * L, xHigh -= 2 * L, twLow += O::entry, twHigh -= O::entry,
             outLow += 2 * L, outHigh -= 2 * L, outLowMirror -= 2 * L, outHighMirror += 2 * L)
    {
        if constexpr (radix == 4)
        {
            V low[4], high[4];
            lastColumns<O, false, 4> (s, xLow, 0, low);
            lastColumns<O, false, 4> (s, xHigh, 0, high);
#pragma GCC unroll 2
            for (int r = 0; r < 2; ++r)
            {
                splitPair<O> (low[r], high[3 - r], twLow + r * twRow, outLow + 2 * s * r, outLowMirror - 2 * s * r);
                splitPair<O> (high[r], low[3 - r], twHigh + r * twRow, outHigh + 2 * s * r, outHighMirror - 2 * s * r);
            }
        }
        else
        {
            // Output r of one register pairs with output 7 - r of the other, of the other parity:
            // the even outputs of one with the odd ones of the other, then the reverse, so that
            // eight registers of outputs are live rather than sixteen (the inputs are read twice).
#pragma GCC unroll 2
            for (int lowParity = 0; lowParity < 2; ++lowParity)
            {
                V lowHalf[4], highHalf[4];
                if (lowParity == 0)
                {
                    radix8Half<O, false, false> (s, xLow, 0, lowHalf);
                    radix8Half<O, false, true> (s, xHigh, 0, highHalf);
                }
                else
                {
                    radix8Half<O, false, true> (s, xLow, 0, lowHalf);
                    radix8Half<O, false, false> (s, xHigh, 0, highHalf);
                }
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j)
                {
                    const int r = 2 * j + lowParity, rHigh = 2 * j + 1 - lowParity;
                    splitPair<O> (lowHalf[j], highHalf[3 - j], twLow + r * twRow, outLow + 2 * s * r,
                                  outLowMirror - 2 * s * r);
                    splitPair<O> (highHalf[j], lowHalf[3 - j], twHigh + rHigh * twRow, outHigh + 2 * s * rHigh,
                                  outHighMirror - 2 * s * rHigh);
                }
            }
        }
    }
    c += steps * L;

    // The columns left, with the neighbours their groups reach, into x in place: 0 ... 2L - 1,
    // s - 2L ... s - 1 and c - L + 1 ... s - c + L - 1.
    const auto inPlace = [&] (int from, int to) {
        for (int q = from; q < to; q += L)
        {
            V z[radix];
            lastColumns<O, false, radix> (s, x, 2 * q, z);
            for (int r = 0; r < radix; ++r)
                O::store (x + 2 * (q + s * r), z[r]);
        }
    };
    inPlace (0, 2 * L);
    inPlace (c - L + 1, s - c + L);
    inPlace (s - 2 * L, s);

    int lastGroup = -1;
    const auto splitAt = [&] (int k) {
        if (k < 1 || k >= half)
            return;
        const int group = (k - 1) / L, first = 1 + L * group;
        if (first + L - 1 >= half)
            splitBin<O> (M, x, out, tw + group * O::entry, k - first, k, offset);
        else if (group != lastGroup)
            splitPair<O> (O::load (x + 2 * first), O::load (x + 2 * (M - first - L + 1)), tw + group * O::entry,
                          out + 2 * first + offset, out + 2 * (M - first - L + 1) + offset);
        lastGroup = group;
    };
    for (int r = 0; r < radix / 2; ++r)
    {
        for (int q = 0; q <= L; ++q)
            splitAt (q + s * r);
        for (int q = c; q <= s - c; ++q)
            splitAt (q + s * r);
        for (int q = s - L; q < s; ++q)
            splitAt (q + s * r);
    }
    splitEnds (M, x, out, ordered);
}

/** The merge of one group: a holds bins k ... k + L - 1 and b bins M - k - L + 1 ... M - k (L =
    O::lanes), w is the group's entry; lo gets Z_k ... Z_k+L-1 and hi Z_M-k-L+1 ... Z_M-k. */
template <class O>
inline void mergePair (typename O::V a, typename O::V b, const double* __restrict__ w, typename O::V& lo,
                       typename O::V& hi) noexcept
{
    const auto bc = O::conj (O::reverse (b));
    const auto sum = O::add (a, bc);
    const auto ip = splitProduct<O, true> (O::sub (a, bc), w);
    lo = O::add (sum, ip);
    hi = O::reverse (O::conj (O::sub (sum, ip)));
}

/** The merge of bin k alone (and M - k), in scalar code: lane `lane` of entry w. */
template <class O>
inline void mergeBin (int M, const double* __restrict__ in, double* __restrict__ z, const double* __restrict__ w,
                      int lane, int k, int offset) noexcept
{
    const double wr = O::entryRe (w, lane), wi = O::entryIm (w, lane);
    const double ar = in[2 * k + offset], ai = in[2 * k + offset + 1];
    const double br = in[2 * (M - k) + offset], bi = -in[2 * (M - k) + offset + 1];
    const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
    const double pr = wr * dr + wi * di, pi = wr * di - wi * dr; // conj (w) d
    const double ipr = -pi, ipi = pr;
    z[2 * k] = sr + ipr;
    z[2 * k + 1] = si + ipi;
    z[2 * (M - k)] = sr - ipr;
    z[2 * (M - k) + 1] = -(si - ipi);
}

/** The values the merge finds without twiddles: Z_0 and Z_M/2. */
inline void mergeEnds (int M, const double* __restrict__ in, double* __restrict__ z, bool ordered) noexcept
{
    const int offset = ordered ? 0 : -1;
    const int half = M / 2;
    z[2 * half] = 2.0 * in[2 * half + offset];
    z[2 * half + 1] = -2.0 * in[2 * half + offset + 1];
    const double dc = in[0], nyquist = in[ordered ? 1 : 2 * M - 1];
    z[0] = dc + nyquist;
    z[1] = dc - nyquist;
}

/** The reverse of realSplit, times 2: the spectrum in its layout to the Z whose inverse complex
    FFT is the real backward transform (forward then backward multiplies by N). */
template <class O>
void realMerge (int M, const double* __restrict__ in, double* __restrict__ z, const double* __restrict__ tw,
                bool ordered) noexcept
{
    const int offset = ordered ? 0 : -1;
    const int half = M / 2;
    constexpr int L = O::lanes;
    int k = 1;

    for (; k + L - 1 < half; k += L, tw += O::entry)
    {
        const int mirror = M - k - (L - 1);
        typename O::V lo, hi;
        mergePair<O> (O::load (in + 2 * k + offset), O::load (in + 2 * mirror + offset), tw, lo, hi);
        O::store (z + 2 * k, lo);
        O::store (z + 2 * mirror, hi);
    }

    for (int lane = 0; k < half; ++k, ++lane)
        mergeBin<O> (M, in, z, tw, lane, k, offset);

    mergeEnds (M, in, z, ordered);
}

/** The merge (unordered input) and the inverse transform's first pass (stride 1, M / 4 rows) as
    one, in to y, so that Z is not stored and read again but for a few rows. Row p of the first pass
    reads Z_p+jm (m = M / 4, j = 0 ... 3), and the merge makes Z_k with Z_M-k, whose row is m - p
    (j' = 3 - j): so the register of rows p ... p + L - 1 (p = 1 mod L) and that of their mirrors
    q = m - p - L + 1 ... m - p run together. Their inputs j < 2 start the merge's groups from bins
    p + jm (its own, table tw) and q + jm (table `shifted`, as for lastPassWithSplit), which give
    the registers' four inputs each; the first pass's entries of rows from q are its own (table
    tw0), those from p in `shiftedFirst` (entry group i for rows 1 + iL ...). The rows this leaves
    (0 ... L, m - L ... m - 1 and those around m / 2) run afterwards as merge and first pass one
    after the other: the groups and bins of the merge that hold their inputs into z, then those
    rows of the first pass from z. Each value sees the operations of realMerge and radix4First, so
    the numbers are the same to the last bit. */
template <class O>
void mergeWithFirstPass (const RealPlan& plan, const double* __restrict__ in, double* __restrict__ z,
                         double* __restrict__ y) noexcept
{
    using V = typename O::V;
    constexpr int L = O::lanes;
    constexpr int offset = -1;
    const int M = plan.complexSize, m = M / 4, half = M / 2;
    const double* tw = plan.twiddles + plan.splitTwiddles;
    const double* shifted = plan.twiddles + plan.shiftedSplitTwiddles;
    const double* tw0 = plan.twiddles + plan.passTwiddles[0];
    const double* shiftedFirst = plan.twiddles + plan.shiftedFirstTwiddles;

    const auto firstPassRows = [&] (const V* x, double* out, const double* w) {
        V y0, y1, y2, y3;
        butterfly4<O, true> (x[0], x[1], x[2], x[3], y0, y1, y2, y3);
        O::storeTransposed4 (out, y0, twiddleEntry<O, true> (y1, w), twiddleEntry<O, true> (y2, w + O::entry),
                             twiddleEntry<O, true> (y3, w + 2 * O::entry));
    };

    // Registers from p = L + 1 on while p + L - 1 < m - p - L + 1 (they do not meet their mirrors).
    int p = L + 1;
    const int steps = (m - 2 * L - 1) / (2 * L);
    for (int i = 0; i < steps; ++i, p += L)
    {
        const int q = m - p - L + 1;
        V low[4], high[4];
#pragma GCC unroll 2
        for (int j = 0; j < 2; ++j)
        {
            const int k = p + j * m, kq = q + j * m;
            const auto a = O::load (in + 2 * k + offset), b = O::load (in + 2 * kq + offset);
            const auto aMirror = O::load (in + 2 * (M - k - L + 1) + offset);
            const auto bMirror = O::load (in + 2 * (M - kq - L + 1) + offset);
            mergePair<O> (a, aMirror, tw + ((k - 1) / L) * O::entry, low[j], high[3 - j]);
            mergePair<O> (b, bMirror, shifted + (kq / L - 1) * O::entry, high[j], low[3 - j]);
        }
        firstPassRows (low, y + 8 * p, shiftedFirst + ((p - 1) / L) * 3 * O::entry);
        firstPassRows (high, y + 8 * q, tw0 + (q / L) * 3 * O::entry);
    }

    // The rows left: those in the registers (from multiples of L) that hold 0 ... L, the rows from
    // p to m - p and m - L ... m - 1; first the merge of every bin they read, into z.
    const auto mergeAt = [&] (int k) {
        const int lower = k < half ? k : M - k;
        if (lower == 0 || lower == half)
            return mergeEnds (M, in, z, false);
        const int group = (lower - 1) / L, first = 1 + L * group;
        if (first + L - 1 >= half)
            return mergeBin<O> (M, in, z, tw + group * O::entry, lower - first, lower, offset);
        V lo, hi;
        mergePair<O> (O::load (in + 2 * first + offset), O::load (in + 2 * (M - first - L + 1) + offset),
                      tw + group * O::entry, lo, hi);
        O::store (z + 2 * first, lo);
        O::store (z + 2 * (M - first - L + 1), hi);
    };
    const auto leftRows = [&] (const auto& perRegister) {
        for (int r = 0; r <= L; r += L)
            perRegister (r);
        for (int r = p / L * L; r <= m - p; r += L)
            perRegister (r);
        perRegister (m - L);
    };
    leftRows ([&] (int r) {
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < L; ++l)
                mergeAt (r + l + j * m);
    });
    leftRows ([&] (int r) { radix4FirstRows<O, true> (m, z + 2 * r, y + 8 * r, tw0 + (r / L) * 3 * O::entry, L); });
}

/** True when the split runs with the last pass (lastPassWithSplit) where that pass comes last on its
    own: the sizes O::fused.split. */
template <class O>
bool splitsWithLastPass (const RealPlan& plan) noexcept
{
    if (! inRange (O::fused.split, plan.complexSize) || plan.passCount < 2)
        return false;
    const auto last = passShape (plan.complexSize, plan.passCount - 1);
    return (last.lastRadix4 || last.lastRadix8) && last.stride >= fusedFromStride<O>;
}

/** True when the staged backward transform runs the merge with its first pass (mergeWithFirstPass),
    for the sizes O::fused.merge. */
template <class O>
bool mergesWithFirstPass (const RealPlan& plan) noexcept
{
    return inRange (O::fused.merge, plan.complexSize)
           && plan.complexSize / 4 >= fusedFromStride<O> && plan.passCount >= 2;
}

/** True when the forward transform runs its last pass with the split (its later passes then
    without groups of columns, blocksLastPasses). */
template <class O>
bool fusesLastPass (const RealPlan& plan) noexcept
{
    return splitsWithLastPass<O> (plan) && lastPassRunsAlone<O> (plan, false);
}

/** The last pass of x and the split into out (splitsWithLastPass); x is overwritten. */
template <class O>
void runLastPassWithSplit (const RealPlan& plan, double* x, double* out, bool ordered) noexcept
{
    const double* tw = plan.twiddles + plan.splitTwiddles;
    const double* shifted = plan.twiddles + plan.shiftedSplitTwiddles;
    if (passShape (plan.complexSize, plan.passCount - 1).lastRadix8)
        lastPassWithSplit<O, 8> (plan.complexSize, x, out, tw, shifted, ordered);
    else
        lastPassWithSplit<O, 4> (plan.complexSize, x, out, tw, shifted, ordered);
}

template <class O, bool upperHalfZero = false>
void forward (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    // The passes end in scratch, from which the split (or the last pass with it) writes output.
    const bool fused = fusesLastPass<O> (plan);
    const int passEnd = fused ? plan.passCount - 1 : plan.passCount;
    const bool columnGroups = ! fused;
    const double* source = input;
    double* first = output;
    double* second = scratch;

    if (complexWrites<O> (plan, passEnd, columnGroups) % 2 == 1)
    {
        first = scratch;
        second = output;
    }
    else if (input == output)
    {
        std::memcpy (scratch, input, sizeof (double) * size_t (2 * plan.complexSize));
        source = scratch;
    }

    const double* z = complexPasses<O, false, upperHalfZero> (plan, source, first, second, passEnd, columnGroups);
    if (fused)
        runLastPassWithSplit<O> (plan, scratch, output, ordered); // z is scratch (the parity above)
    else
        realSplit<O> (plan.complexSize, z, output, plan.twiddles + plan.splitTwiddles, ordered);
}

template <class O>
void backward (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    // The merge writes where the passes start so that they end in output.
    const double* tw = plan.twiddles + plan.splitTwiddles;

    if (complexWrites<O> (plan) % 2 == 1 || input == output)
    {
        realMerge<O> (plan.complexSize, input, scratch, tw, ordered);
        const double* result = complexPasses<O, true> (plan, scratch, output, scratch);
        if (result != output)
            std::memcpy (output, result, sizeof (double) * size_t (2 * plan.complexSize));
        return;
    }

    realMerge<O> (plan.complexSize, input, output, tw, ordered);
    complexPasses<O, true> (plan, output, scratch, output);
}
//==============================================================================
// Transforms in parts (KernelTable.h, staged transforms): the same passes over the same rows and
// columns as forward () and backward (), so the numbers are the same to the last bit.

/** Passes of a staged forward transform run as the block fills: five at most, never the last. */
inline int stagedForwardPasses (const RealPlan& plan) noexcept
{
    return plan.passCount - 1 < 5 ? plan.passCount - 1 : 5;
}

/** Forward of a zero-padded block while it fills: the rows of the first passes
    (stagedForwardPasses) that the first `available` real samples fix. Pass k writes buffers[k]
    (five distinct arrays). */
template <class O>
void stagedForwardAdvance (const RealPlan& plan, int32_t* rows, const double* input, int available,
                           double* const* buffers) noexcept
{
    const int M = plan.complexSize;
    const int staged = stagedForwardPasses (plan);

    // Row p of the first pass reads z_p and z_p+M/4 (z_p+M/2 and z_p+3M/4 are the zero half); row p
    // of a later pass reads the rows p + j m (j = 0 ... 3) of the pass before.
    int limit = available / 2 - M / 4;
    for (int k = 0; k < staged; ++k)
    {
        const auto shape = passShape (M, k);
        if (k > 0)
            limit = rows[k - 1] - 3 * shape.rows;
        int target = limit < 0 ? 0 : limit > shape.rows ? shape.rows : limit;
        if (k == 0)
            target -= target % O::lanes;
        if (target <= rows[k])
            continue;

        if (k == 0)
            passRows<O, false, true> (plan, 0, input, buffers[0], rows[0], target);
        else
            passRows<O, false> (plan, k, buffers[k - 1], buffers[k], rows[k], target);
        rows[k] = target;
    }
}

/** Completes a staged forward transform into buffers[0], unordered; resets `rows`. */
template <class O>
void stagedForwardFinish (const RealPlan& plan, int32_t* rows, const double* input, double* const* buffers) noexcept
{
    const int M = plan.complexSize;
    const int staged = stagedForwardPasses (plan);

    for (int k = 0; k < staged; ++k)
    {
        const int count = passShape (M, k).rows;
        if (k == 0)
            passRows<O, false, true> (plan, 0, input, buffers[0], rows[0], count);
        else
            passRows<O, false> (plan, k, buffers[k - 1], buffers[k], rows[k], count);
        rows[k] = 0;
    }

    // The other passes alternate between buffers[1] and the last staged pass's buffer (its data
    // are consumed by the first of them), neither of them buffers[0], which the split writes;
    // so the boundary touches as few buffers as it can.
    double* free[2] = { buffers[1], buffers[staged - 1] };
    if (staged - 1 <= 1)
    {
        free[0] = buffers[2];
        free[1] = buffers[staged - 1 == 1 ? 1 : 3];
    }
    int next = 0;

    // The last pass comes last on its own here, so it may run with the split.
    const bool fused = splitsWithLastPass<O> (plan);
    double* in = buffers[staged - 1];
    for (int k = staged; k < plan.passCount - (fused ? 1 : 0); ++k, next = 1 - next)
    {
        passRows<O, false> (plan, k, in, free[next], 0, passShape (M, k).rows);
        in = free[next];
    }
    if (fused)
        runLastPassWithSplit<O> (plan, in, buffers[0], false);
    else
        realSplit<O> (M, in, buffers[0], plan.twiddles + plan.splitTwiddles, false);
}

/** Runs the columns of every pass (from `firstPass` on) up to those that the first `ready` real
    outputs need. The first array of the chain is output for an even number of passes, scratch for
    an odd one; pass k reads the first array (k even) or the other one and writes the other, so
    that the last pass writes output. The merge wrote the first array (or, with the first pass,
    the second: stagedBackwardBegin). */
template <class O>
void stagedBackwardAdvance (const RealPlan& plan, int32_t& columns, double* output, double* scratch, int ready,
                            int firstPass = 0) noexcept
{
    const int M = plan.complexSize;
    const int last = passShape (M, plan.passCount - 1).stride;
    int target = (ready + 1) / 2;
    target += (O::lanes - target % O::lanes) % O::lanes;
    if (target > last)
        target = last;
    if (target <= columns)
        return;

    double* first = plan.passCount % 2 == 0 ? output : scratch;
    double* second = first == output ? scratch : output;
    for (int k = firstPass; k < plan.passCount; ++k)
    {
        const int stride = passShape (M, k).stride;
        const int from = columns < stride ? columns : stride, to = target < stride ? target : stride;
        if (to > from)
            passColumns<O, true> (plan, k, k % 2 == 0 ? first : second, k % 2 == 0 ? second : first, from, to);
    }
    columns = target;
}

/** Starts a staged backward transform (unordered input, neither output nor scratch): the merge into
    the first array of the chain (or the merge and the first pass into the second), then the
    columns the first `ready` outputs need. */
template <class O>
void stagedBackwardBegin (const RealPlan& plan, int32_t& columns, const double* input, double* output, double* scratch,
                          int ready) noexcept
{
    double* first = plan.passCount % 2 == 0 ? output : scratch;
    columns = 0;
    if (! mergesWithFirstPass<O> (plan))
    {
        realMerge<O> (plan.complexSize, input, first, plan.twiddles + plan.splitTwiddles, false);
        stagedBackwardAdvance<O> (plan, columns, output, scratch, ready);
        return;
    }

    // The first pass (one column) runs here with the merge, into the second array of the chain.
    // Advance counts it done once columns > 0, so at least one register of columns runs now.
    mergeWithFirstPass<O> (plan, input, first, first == output ? scratch : output);
    stagedBackwardAdvance<O> (plan, columns, output, scratch, ready > 1 ? ready : 1, 1);
}

} // namespace passes
