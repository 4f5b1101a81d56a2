#include "engine/kernels/KernelTable.h"

#include <algorithm>
#include <cmath>

// The plans and twiddle tables of the fast transforms, for any set's lane count (plain code, run
// when a setup is made).

namespace kernelsets
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

int entrySize (int lanes) noexcept
{
    return lanes == 2 ? 4 * lanes : 2 * lanes;
}

/** Writes `lanes` twiddles e^(-i angle_l) as one entry of the lane-wise layout: wr, wi of each lane
    in turn (the layout of the complex values the lanes hold; the sets duplicate the parts in
    registers), except for two lanes: there the real parts, each twice (the register a lane's re
    and im are multiplied by), then the imaginary parts likewise, so that the AVX2 set multiplies
    without shuffling the twiddles (the AVX-512 set, with twice the table to read, is faster
    without); the split's entries (`alternating`) hold each part's second copy negated, which folds
    its +-i into the product. Lanes past `valid` get 1. */
double* putEntry (double* at, int lanes, const double* angles, int valid, bool alternating = false) noexcept
{
    const bool split = lanes == 2;
    const double second = alternating ? -1.0 : 1.0;
    for (int l = 0; l < lanes; ++l)
    {
        const double re = l < valid ? std::cos (angles[l]) : 1.0, im = l < valid ? -std::sin (angles[l]) : 0.0;
        if (! split)
        {
            at[2 * l] = re;
            at[2 * l + 1] = im;
            continue;
        }
        at[2 * l] = re;
        at[2 * l + 1] = second * re;
        at[2 * lanes + 2 * l] = im;
        at[2 * lanes + 2 * l + 1] = second * im;
    }
    return at + entrySize (lanes);
}

/** True when M is one of the sizes of `range`. */
bool inRange (SizeRange range, int32_t M) noexcept
{
    return range.from != 0 && M >= range.from && M <= range.upTo;
}

/** Writes the first pass's entries of rows p0, p0 + lanes, ... below m: w^t, t = 1, 2, 3, of each. */
double* putFirstPassEntries (double* at, int32_t M, int lanes, int p0) noexcept
{
    const int m = M / 4;
    for (int p = p0; p < m; p += lanes)
        for (int t = 1; t <= 3; ++t)
        {
            double angles[4] = {};
            for (int l = 0; l < lanes; ++l)
                angles[l] = twoPi * double (t * (p + l)) / double (M);
            at = putEntry (at, lanes, angles, lanes);
        }
    return at;
}

/** Writes the split's entries of the groups from bins k0, k0 + lanes, ... below M / 2. */
double* putSplitEntries (double* at, int32_t M, int lanes, int k0) noexcept
{
    const int half = M / 2;
    for (int k = k0; k < half; k += lanes)
    {
        double angles[4] = {};
        const int valid = std::min (lanes, half - k);
        for (int l = 0; l < valid; ++l)
            angles[l] = twoPi * double (k + l) / double (2 * M);
        at = putEntry (at, lanes, angles, valid, true);
    }
    return at;
}

/** Walks the passes of size M: calls f (pass, n, s) for each. */
template <typename F>
int forEachPass (int32_t M, F&& f) noexcept
{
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

std::size_t twiddleCount (int32_t M, int lanes, FusedSizes fused) noexcept
{
    std::size_t count = 0;
    forEachPass (M, [&] (int pass, int n, int) {
        if (pass == 0)
            count += std::size_t (3 * entrySize (lanes) * (M / 4 / lanes));
        else if (n >= 16)
            count += std::size_t (6 * (n / 4));
    });
    count += std::size_t (entrySize (lanes) * ((M / 2 + lanes - 1) / lanes + 1));
    if (inRange (fused.split, M) || inRange (fused.merge, M))
        count += std::size_t (entrySize (lanes) * (M / 2 / lanes));
    if (inRange (fused.merge, M))
        count += std::size_t (3 * entrySize (lanes) * (M / 4 / lanes));
    return count;
}

void makePlan (RealPlan& plan, int32_t M, int lanes, FusedSizes fused, double* table) noexcept
{
    plan.complexSize = M;
    plan.twiddles = table;
    double* at = table;

    plan.passCount = forEachPass (M, [&] (int pass, int n, int) {
        plan.passTwiddles[pass] = int32_t (at - table);
        const int m = n / 4;

        if (pass == 0)
        {
            // Rows p = 0 ... m - 1, `lanes` of them per group: w^t = e^(-2 pi i t p / M), t = 1, 2, 3.
            at = putFirstPassEntries (at, M, lanes, 0);
        }
        else if (n >= 16)
        {
            for (int p = 0; p < m; ++p)
                for (int t = 1; t <= 3; ++t)
                {
                    const double angle = twoPi * double (t * p) / double (n);
                    *at++ = std::cos (angle);
                    *at++ = -std::sin (angle);
                }
        }
    });

    // Split: W_N^k for k = 1 ... M/2 - 1, `lanes` per group.
    plan.splitTwiddles = int32_t (at - table);
    at = putSplitEntries (at, M, lanes, 1);

    // The same twiddles in the split's groups from bins lanes, 2 lanes, ... (FftPasses.h:
    // lastPassWithSplit and mergeWithFirstPass read them) and in the first pass's from rows 1,
    // 1 + lanes, ... (mergeWithFirstPass).
    plan.shiftedSplitTwiddles = 0;
    plan.shiftedFirstTwiddles = 0;
    if (inRange (fused.split, M) || inRange (fused.merge, M))
    {
        plan.shiftedSplitTwiddles = int32_t (at - table);
        at = putSplitEntries (at, M, lanes, lanes);
    }
    if (inRange (fused.merge, M))
    {
        plan.shiftedFirstTwiddles = int32_t (at - table);
        at = putFirstPassEntries (at, M, lanes, 1);
    }
}

} // namespace kernelsets
