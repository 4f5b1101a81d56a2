#pragma once

// The entry points and the table of one kernel set, written once for every register width: each
// set's file (Set*.cpp) includes this header inside its own namespace (not an anonymous one), after
// FftPasses.h, with `Ops` (its vector operations) and `directKernel` (its direct-part kernel, a
// DirectFunction) declared there. It defines that namespace's `table`; everything else stays in
// the file. Ops also provides, for the spectra's multiply-accumulate, mulComplex (x y, bin by bin)
// and mulAddScalar (acc + p s).

namespace
{
void forward (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::forward<Ops> (plan, input, output, scratch, ordered);
}

void backward (const RealPlan& plan, const double* input, double* output, double* scratch, bool ordered) noexcept
{
    passes::backward<Ops> (plan, input, output, scratch, ordered);
}

void forwardZeroPadded (const RealPlan& plan, const double* input, double* output, double* scratch) noexcept
{
    passes::forward<Ops, true> (plan, input, output, scratch, false);
}

void stagedForwardAdvance (const RealPlan& plan, int32_t* rows, const double* input, int32_t available,
                           double* const* buffers) noexcept
{
    passes::stagedForwardAdvance<Ops> (plan, rows, input, available, buffers);
}

void stagedForwardFinish (const RealPlan& plan, int32_t* rows, const double* input, double* const* buffers) noexcept
{
    passes::stagedForwardFinish<Ops> (plan, rows, input, buffers);
}

void stagedBackwardBegin (const RealPlan& plan, int32_t& columns, const double* input, double* output, double* scratch,
                          int32_t ready) noexcept
{
    passes::stagedBackwardBegin<Ops> (plan, columns, input, output, scratch, ready);
}

void stagedBackwardAdvance (const RealPlan& plan, int32_t& columns, double* output, double* scratch,
                            int32_t ready) noexcept
{
    passes::stagedBackwardAdvance<Ops> (plan, columns, output, scratch, ready);
}

void zConvolveAccumulate (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from,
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

    constexpr int step = 2 * Ops::lanes;
    for (; i + step <= end; i += step)
        Ops::store (ab + i, Ops::mulAddScalar (Ops::mulComplex (Ops::load (a + i), Ops::load (b + i)), scale,
                                               Ops::load (ab + i)));
    for (; i < end; i += 2)
    {
        const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        ab[i] += (ar * br - ai * bi) * scale;
        ab[i + 1] += (ar * bi + ai * br) * scale;
    }
}
} // namespace

extern const KernelTable table;
const KernelTable table { Ops::lanes,
                          Ops::fused,
                          forward,
                          backward,
                          forwardZeroPadded,
                          stagedForwardAdvance,
                          stagedForwardFinish,
                          stagedBackwardBegin,
                          stagedBackwardAdvance,
                          zConvolveAccumulate,
                          directKernel };
