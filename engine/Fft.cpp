/*
 * Chooses the passes for a transform once, when its setup is made: with a kernel table in the
 * setup later calls go to that kernel set, without one to the reference passes. Staged transforms
 * spread the same work over several calls and keep their progress in a state the caller owns, so a
 * forward one needs its finish call and a backward one its begin call before any advance. Spectrum
 * products can be split into ranges of positions, and the whole product is simply part 0 of 1.
 */
#include "engine/Fft.h"

#include "engine/FftReference.h"
#include "engine/kernels/CpuFeatures.h"
#include "engine/kernels/KernelSets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// Set-up, dispatch and the public functions: a setup runs FFTPACK's passes (FftReference.h) or
// the fast ones of a kernel set (engine/kernels/KernelSets.h), whose table it holds.

namespace
{
// Counted in doubles, so the stack array takes 16 KB, whatever smaller size the transform has.
constexpr int stackScratchLimit = 2048;
} // namespace

//==============================================================================

namespace
{
bool fastPassesTake (int32_t N, int32_t kind) noexcept
{
    // N & (N - 1) clears the lowest set bit, so it is zero only for powers of two: 64 & 63 is 0,
    // but 96 & 95 is 64.
    return kind == fftKindReal && N >= 64 && (N & (N - 1)) == 0;
}
} // namespace

bool fftKernelsAvailable (FftKernels kernels) noexcept
{
    // The first two need no kernel table, because automatic can fall back to the reference passes.
    return kernels == FftKernels::automatic || kernels == FftKernels::reference
           || kernelsets::tableFor (kernels) != nullptr;
}

namespace
{
/** The fast passes a setup runs, or null for FFTPACK's. */
const kernelsets::KernelTable* fastPassesOf (const FftSetup* setup) noexcept
{
    return setup != nullptr ? setup->fast : nullptr;
}
} // namespace

FftSetup* fftNewSetup (int32_t N, int32_t kind)
{
    return fftNewSetupWith (N, kind, FftKernels::automatic);
}

FftSetup* fftNewSetupWith (int32_t N, int32_t kind, FftKernels kernels)
{
    if (N <= 0 || (kind != fftKindReal && kind != fftKindComplex))
        return nullptr;

    // Resolved to a concrete set here, so the setup never stores automatic.
    if (kernels == FftKernels::automatic)
        kernels = fastPassesTake (N, kind) ? kernelsets::fastestKernels() : FftKernels::reference;

    const kernelsets::KernelTable* fast = nullptr;
    if (kernels != FftKernels::reference)
    {
        fast = kernelsets::tableFor (kernels);
        // An explicitly requested set fails for an unsupported size or kind instead of quietly
        // switching to other passes.
        if (fast == nullptr || ! fastPassesTake (N, kind))
            return nullptr;
    }

    // The real layouts pair the values around DC and Nyquist, which needs an even N.
    if (kind == fftKindReal && (N & 1) != 0)
        return nullptr;

    auto* setup = new FftSetup();
    setup->N = N;
    setup->kind = kind;
    setup->complexCount = (kind == fftKindReal) ? N / 2 : N;

    // Fills the setup's factor list, which the twiddles below are built from, so it has to come
    // first. On failure the half-made setup is released here, since the caller only gets null.
    if (! fftreference::factorise (N, kind, setup->factors))
    {
        fftDestroySetup (setup);
        return nullptr;
    }

    setup->twiddles.allocate (size_t (2 * setup->complexCount));
    fftreference::makeTwiddles (*setup);
    setup->kernels = kernels;
    setup->fast = fast;

    if (fast != nullptr)
    {
        // The fast passes work on N / 2 complex points, so both the table size and the plan use
        // that length. The memory must exist before makePlan, which is handed its address.
        setup->fastTwiddles.allocate (kernelsets::twiddleCount (N / 2, fast->lanes, fast->fused));
        kernelsets::makePlan (setup->fastPlan, N / 2, fast->lanes, fast->fused, setup->fastTwiddles.data());
    }

    return setup;
}

void fftDestroySetup (FftSetup* setup) noexcept
{
    delete setup;
}

namespace
{
/** Supplies work space for a transform called without scratch: a small array from the stack, or
    one from the heap for large sizes, so that no caller ever gets a stack frame of megabytes. */
void transformWithOwnScratch (const FftSetup* setup, const double* input, double* output, int32_t direction,
                              int32_t ordered) noexcept
{
    const int count = 2 * setup->complexCount;

    if (count <= stackScratchLimit)
    {
        double stackScratch[stackScratchLimit];
        fftTransform (setup, input, output, stackScratch, direction, ordered);
        return;
    }

    // The nothrow form gives null when memory runs out; a thrown exception would end the program,
    // as this function is noexcept.
    std::unique_ptr<double[]> heapScratch (new (std::nothrow) double[size_t (count)]);

    if (heapScratch == nullptr)
    {
        // Without work space the output becomes silence rather than stale or undefined data.
        std::memset (output, 0, size_t (count) * sizeof (double));
        return;
    }

    fftTransform (setup, input, output, heapScratch.get(), direction, ordered);
}
} // namespace

void fftTransform (const FftSetup* setup, const double* input, double* output, double* scratch, int32_t direction,
                   int32_t ordered) noexcept
{
    if (setup == nullptr)
        return;

    if (scratch == nullptr)
    {
        // This calls back into fftTransform with a real scratch array, so the recursion stops
        // after one level.
        transformWithOwnScratch (setup, input, output, direction, ordered);
        return;
    }

    if (const auto* fast = fastPassesOf (setup))
    {
        if (direction == fftForward)
            fast->forward (setup->fastPlan, input, output, scratch, ordered != 0);
        else
            fast->backward (setup->fastPlan, input, output, scratch, ordered != 0);
        return;
    }

    fftreference::transform (*setup, input, output, scratch, direction, ordered);
}

void fftForwardZeroPadded (const FftSetup* setup, const double* input, double* output, double* scratch) noexcept
{
    const auto* fast = fastPassesOf (setup);
    // A null scratch takes the general route too, because only fftTransform can supply its own
    // work space. That route reads the input's second half, so the zeros must really be there.
    if (fast != nullptr && scratch != nullptr)
        fast->forwardZeroPadded (setup->fastPlan, input, output, scratch);
    else
        fftTransform (setup, input, output, scratch, fftForward, 0);
}

void fftStagedForwardAdvance (const FftSetup* setup, FftStagedForward& state, const double* input, int32_t available,
                              double* output, double* scratch, double* spare, double* spare2, double* spare3) noexcept
{
    const auto* fast = fastPassesOf (setup);
    // The reference passes cannot be split, so the whole transform is left to the finish call.
    if (fast == nullptr)
        return;

    // The finish call passes the same arrays in the same order; the partial results lie in them
    // between calls, so the caller must not swap them.
    double* buffers[] = { output, scratch, spare, spare2, spare3 };
    fast->stagedForwardAdvance (setup->fastPlan, state.rows, input, available, buffers);
}

void fftStagedForwardFinish (const FftSetup* setup, FftStagedForward& state, const double* input, double* output,
                             double* scratch, double* spare, double* spare2, double* spare3) noexcept
{
    const auto* fast = fastPassesOf (setup);
    if (fast == nullptr)
    {
        state = {};
        fftForwardZeroPadded (setup, input, output, scratch);
        return;
    }

    double* buffers[] = { output, scratch, spare, spare2, spare3 };
    fast->stagedForwardFinish (setup->fastPlan, state.rows, input, buffers);
}

void fftStagedBackwardBegin (const FftSetup* setup, FftStagedBackward& state, const double* input, double* output,
                             double* scratch, int32_t readySamples) noexcept
{
    // The merge reads the input while it writes the first array of the passes' chain.
    const auto* fast = fastPassesOf (setup);
    if (fast == nullptr || input == output || input == scratch)
    {
        // Done in one go, and marked complete so that later advance calls return at once.
        fftTransform (setup, input, output, scratch, fftBackward, 0);
        state.columns = 0;
        state.complete = true;
        return;
    }

    state.complete = false;
    fast->stagedBackwardBegin (setup->fastPlan, state.columns, input, output, scratch, readySamples);
    fftStagedBackwardAdvance (setup, state, output, scratch, readySamples);
}

void fftStagedBackwardAdvance (const FftSetup* setup, FftStagedBackward& state, double* output, double* scratch,
                               int32_t readySamples) noexcept
{
    const auto* fast = fastPassesOf (setup);
    if (state.complete || fast == nullptr)
        return;

    fast->stagedBackwardAdvance (setup->fastPlan, state.columns, output, scratch, readySamples);

    // Complete once the last pass (of stride M / 4 or M / 8) has all its columns.
    const int32_t M = setup->fastPlan.complexSize;
    // Each radix-4 pass multiplies the stride by 4, so with three passes the last one has stride 1
    // << 4 = 16.
    const int32_t lastStride = 1 << (2 * (setup->fastPlan.passCount - 1));
    state.complete = state.columns >= lastStride || state.columns >= M;
}

void fftSpectrumPart (const FftSetup* setup, int32_t part, int32_t parts, int32_t& from, int32_t& to) noexcept
{
    // Invalid arguments leave this empty range, which makes the accumulate call do nothing.
    from = to = 0;
    if (setup == nullptr || parts < 1 || part < 0 || part >= parts)
        return;

    // Real kind: DC at 0, the complex bins' pairs from 1, Nyquist last. Complex kind: pairs from 0.
    const int32_t n = 2 * setup->complexCount;
    const bool real = setup->kind == fftKindReal;
    const int32_t first = real ? 1 : 0;
    const int32_t pairs = real ? (n - 2) / 2 : n / 2;
    // Parts of whole groups of eight pairs, the vector loops' widest step and a divisor of every part.
    const int32_t perPart = ((pairs + parts - 1) / parts + 7) / 8 * 8;
    // For a real N of 64 there are 31 pairs. Two parts give perPart 16 and the ranges [0, 33) and
    // [33, 64). Eight parts give perPart 8, so the pairs run out after part 3: parts 4 to 6 are
    // empty at [63, 63), and part 7 holds Nyquist alone. The clamp to pairs keeps such late parts
    // in range.
    const int32_t p0 = std::min (pairs, part * perPart), p1 = std::min (pairs, (part + 1) * perPart);
    from = part == 0 ? 0 : first + 2 * p0;
    to = part == parts - 1 ? n : first + 2 * p1;
}

// Adds to ab only within the part's own range. The ranges of one split do not overlap and together
// cover the spectrum, so each part should be run exactly once per product.
GRAVLOW_VECTOR_CLONES void fftZConvolveAccumulatePart (const FftSetup* setup, const double* a, const double* b,
                                                       double* ab, double scale, int32_t part, int32_t parts) noexcept
{
    int32_t from = 0, to = 0;
    fftSpectrumPart (setup, part, parts, from, to);
    if (to <= from)
        return;

    const int n = 2 * setup->complexCount;

    const auto* fast = fastPassesOf (setup);
    if (fast != nullptr)
    {
        fast->zConvolveAccumulate (n, a, b, ab, scale, from, to);
        return;
    }

    // FFTPACK's setups: any size, both kinds.
    int start = from;
    int end = to;

    // DC and Nyquist are single real values, so they are multiplied alone and cut off the range.
    // For n = 64 and the full range the loop then runs from 1 to 63, with pairs from (1, 2) to
    // (61, 62). Treating them as halves of a pair would shift every bin by one position.
    if (setup->kind == fftKindReal)
    {
        if (from == 0)
        {
            ab[0] += a[0] * b[0] * scale;
            start = 1;
        }
        if (to == n)
        {
            ab[n - 1] += a[n - 1] * b[n - 1] * scale;
            end = n - 1;
        }
    }

    // Complex bins at (i, i + 1): from 1 to n - 2 for the real kind, over all n for the complex one.
    for (int i = start; i < end; i += 2)
    {
        const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        ab[i] += (ar * br - ai * bi) * scale;
        ab[i + 1] += (ar * bi + ai * br) * scale;
    }
}

void fftZConvolveAccumulate (const FftSetup* setup, const double* a, const double* b, double* ab, double scale) noexcept
{
    fftZConvolveAccumulatePart (setup, a, b, ab, scale, 0, 1);
}
