#pragma once

#include "engine/kernels/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

/*
    The kernels of one instruction set: the fast real transforms behind fftTransform and the
    convolver's direct-part FIR (internal to the engine's FFT and convolver).

    Fast transforms, for power-of-two sizes N >= 64: a real sequence of N = 2M samples is read as M
    complex values z_m = x_2m + i x_2m+1 (the same memory), transformed by a radix-4 Stockham FFT
    of size M (a radix-8 pass last when M is an odd power of two) and split into the real spectrum:
    X_k = E_k + W_N^k O_k with E_k = (Z_k + conj Z_M-k) / 2 and O_k = (Z_k - conj Z_M-k) / 2i. The
    backward transform runs the same steps in reverse. Results equal FFTPACK's (layouts, sign and
    scale) to rounding. The twiddle tables are laid out for the set's registers (lanes).

    Every set's passes are the one template of FftPasses.h over the set's vector operations, and
    every set's entry points the one driver of SetDriver.h. Each set is one file (Set*.cpp),
    compiled for its own target, with everything inside a namespace of its own; it exports its
    table (the AVX2 set also its direct kernel, which the AVX-512 set runs too) and nothing else
    that another file could pick up: scripts/check-kernel-symbols.sh checks it. KernelSets.h lists
    the sets and chooses among them.
*/
namespace kernelsets
{
/** The passes of one size, with the offsets of their twiddles (doubles into `twiddles`). */
struct RealPlan
{
    int32_t complexSize = 0; ///< M = N / 2
    int32_t passCount = 0;   ///< radix-4 passes; the last one radix 8 when M is an odd power of two
    int32_t passTwiddles[16] = {};
    int32_t splitTwiddles = 0;
    /** The split's entries for groups from bins L, 2L, ... (L = lanes), in the plans of the sizes
        whose split runs with the last pass or whose merge with the first (FftPasses.h:
        splitsWithLastPass, mergesWithFirstPass), and the first pass's for rows from 1, L + 1, ...,
        in those whose merge does; 0 in the others. */
    int32_t shiftedSplitTwiddles = 0;
    int32_t shiftedFirstTwiddles = 0;
    const double* twiddles = nullptr;
};

/** The complex sizes M from ... upTo; none when from is 0. (No member functions: each set's
    object would define them, and no code is shared between the sets' objects.) */
struct SizeRange
{
    int32_t from = 0, upTo = 0;
};

/** The complex sizes of a set whose split runs with the last pass, and those whose merge runs with
    the first (FftPasses.h); their plans hold the shifted tables these use (RealPlan). */
struct FusedSizes
{
    SizeRange split, merge;
};

/** Number of doubles the twiddle table of a plan takes, for registers of `lanes` complex values. */
std::size_t twiddleCount (int32_t complexSize, int lanes, FusedSizes fused) noexcept;

/** Fills a plan's offsets and its twiddle table (twiddleCount doubles at `table`). */
void makePlan (RealPlan& plan, int32_t complexSize, int lanes, FusedSizes fused, double* table) noexcept;

/** Taps per chain of the direct part's sums (ConvolverKernels.h); tapCount is a multiple of it. */
constexpr int chainTaps = 32;

/** Doubles the direct kernels may read before the oldest window of a run. */
constexpr int readsBefore = 3;

/** The convolver's direct part over a run of `count` outputs (ConvolverKernels.h). */
using DirectFunction = void (*) (const double* taps, int tapCount, const double* newest, int count,
                                 double* out) noexcept;

/** The entry points of one set. Real transforms: input and output of N doubles (may be the same
    array), scratch of N doubles (never the input or the output); layouts and scaling as
    fftTransform's. */
struct KernelTable
{
    /** Complex values per register: the twiddle layout depends on it. */
    int lanes;
    /** The sizes whose split runs with the last pass, and those whose merge runs with the first. */
    FusedSizes fused;

    void (*forward) (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
    void (*backward) (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;

    /** Forward, unordered, of an input whose second half is zero (only the first half is read). */
    void (*forwardZeroPadded) (const RealPlan&, const double* input, double* output, double* scratch) noexcept;

    /** Staged transforms (fftStagedForwardAdvance and fftStagedBackwardBegin in Fft.h): the
        forward of a zero-padded block in rows of its first passes as the block fills, the backward
        in columns of its passes as its outputs are read. */
    void (*stagedForwardAdvance) (const RealPlan&, int32_t* rows, const double* input, int32_t available,
                                  double* const* buffers) noexcept;
    void (*stagedForwardFinish) (const RealPlan&, int32_t* rows, const double* input, double* const* buffers) noexcept;
    void (*stagedBackwardBegin) (const RealPlan&, int32_t& columns, const double* input, double* output,
                                 double* scratch, int32_t ready) noexcept;
    void (*stagedBackwardAdvance) (const RealPlan&, int32_t& columns, double* output, double* scratch,
                                   int32_t ready) noexcept;

    /** ab += scale * (a (x) b) over the positions [from, to) of n doubles of the unordered real
        layout (n even; from and to 0, n or odd, so that a part holds whole bins). */
    void (*zConvolveAccumulate) (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from,
                                 int32_t to) noexcept;

    /** The convolver's direct part. */
    DirectFunction direct;
};

/** One complex value per register (SSE2, or plain doubles off x86-64): every processor. */
namespace portable
{
extern const KernelTable table;
} // namespace portable

#if GRAVLOW_X86_KERNEL_SETS
/** Two complex values per register, fused multiply-adds: AVX2 and FMA. */
namespace avx2
{
extern const KernelTable table;
/** Its direct kernel, four outputs per register; the AVX-512 set runs it too. */
void direct (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept;
} // namespace avx2

/** Four complex values per register: AVX-512 F and DQ. */
namespace avx512
{
extern const KernelTable table;
} // namespace avx512
#endif
} // namespace kernelsets
