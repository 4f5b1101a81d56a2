#pragma once

#include "engine/AlignedBlock.h"
#include "engine/kernels/KernelTable.h"

#include <cstdint>
#include <memory>

/*
    Mixed-radix FFT on doubles for real and complex sequences, after the FFTPACK formulation
    (P. N. Swarztrauber, "Vectorizing the FFTs", 1982: rffti/rfftf/rfftb and cffti/cfftf/cfftb),
    with radices 2, 3, 4 and 5.

    Sign and scale: forward X_k = sum x_n e^(-2 pi i n k / N), backward x_n = sum X_k e^(+2 pi i n k / N).
    Neither direction normalises: forward then backward multiplies by N. Callers scale.

    Real spectrum layouts (N even; r_k, i_k the real and imaginary parts of bin k):
      - unordered (the transform's own, FFTPACK halfcomplex order):
            r_0, r_1, i_1, r_2, i_2, ..., r_{N/2-1}, i_{N/2-1}, r_{N/2}
        DC first, Nyquist last. The convolver works in this layout.
      - ordered:
            r_0, r_{N/2}, r_1, i_1, ..., r_{N/2-1}, i_{N/2-1}
        DC and Nyquist share the first pair; bin k (1 <= k < N/2) sits at 2k, 2k + 1.
    The complex kind holds N interleaved (re, im) pairs in natural order in both layouts.

    Speed: real transforms of a power-of-two size of at least 64 (every size the convolver and the
    design use) run radix-4 passes on the complex sequence of half the size and split its result
    into the real spectrum (engine/kernels/KernelTable.h), with the widest set of butterflies the
    processor runs (AVX-512, else AVX2 and FMA, else the portable ones; engine/kernels/KernelSets.h);
    the results agree with FFTPACK's passes to rounding (within 1e-12 of the spectrum's RMS).
    All other sizes and the complex kind run FFTPACK's passes.

    Threads: a setup is immutable once made; any number of transforms may use one setup at once as
    long as each has its own input, output and scratch. Transforms and the multiply-accumulate never
    allocate when a scratch array is passed in.
*/

/** Transform kinds of fftNewSetup. */
enum : int32_t
{
    fftKindReal = 0,
    fftKindComplex = 1
};

/** Directions of fftTransform. */
enum : int32_t
{
    fftForward = 0,
    fftBackward = 1
};

/** Which passes a setup runs: FFTPACK's, or one of the kernel sets (engine/kernels/KernelSets.h),
    which also give the convolver its direct-part kernel. */
enum class FftKernels : int32_t
{
    automatic = 0, ///< the fastest this processor runs for the size (what fftNewSetup uses)
    reference = 1, ///< FFTPACK's passes: any size, both kinds
    portable = 2,  ///< radix-4 passes in plain code: real kind, powers of two from 64
    avx2 = 3,      ///< radix-4 passes on AVX2 and FMA: real kind, powers of two from 64, x86-64 with both
    avx512 = 4     ///< radix-4 passes on AVX-512 (F and DQ): real kind, powers of two from 64, x86-64 with both
};

/** The plan of one transform size and kind: factor list and twiddle table. Made by fftNewSetup. */
struct FftSetup
{
    FftSetup() = default;
    FftSetup (const FftSetup&) = delete;
    FftSetup& operator= (const FftSetup&) = delete;

    /** Transform size: real samples for the real kind, complex points for the complex kind. */
    int32_t N = 0;

    /** N / 2 for the real kind, N for the complex kind; work arrays hold 2 * complexCount doubles. */
    int32_t complexCount = 0;

    /** [0] = N, [1] = number of factors nf, [2 .. nf + 1] = the radices in the order the passes use. */
    int32_t factors[15] = {};

    /** fftKindReal or fftKindComplex. */
    int32_t kind = fftKindReal;

    /** Twiddle table of the factor list, 2 * complexCount doubles. */
    AlignedBlock twiddles;

    /** The passes the transforms run (never automatic). */
    FftKernels kernels = FftKernels::reference;

    /** The kernel set's table (null for the reference passes), the radix-4 passes' plan and their
        twiddles, laid out for the set's registers (empty for the reference passes). */
    const kernelsets::KernelTable* fast = nullptr;
    kernelsets::RealPlan fastPlan;
    AlignedBlock fastTwiddles;
};

/** Makes a setup, or returns null when N <= 0, when a real N is odd, or when N has a prime factor
    other than 2, 3 and 5. Allocates; call it off the audio thread. Release with fftDestroySetup. */
FftSetup* fftNewSetup (int32_t N, int32_t kind);

/** As fftNewSetup, with the passes chosen by the caller (tests and benchmarks compare them).
    Returns null also when the chosen passes do not take this size and kind, or when the
    processor lacks the instructions they need. */
FftSetup* fftNewSetupWith (int32_t N, int32_t kind, FftKernels kernels);

/** True when setups with these passes can be made on this processor (for some size). */
bool fftKernelsAvailable (FftKernels kernels) noexcept;

/** Releases a setup made by fftNewSetup. Null is allowed. */
void fftDestroySetup (FftSetup* setup) noexcept;

/** Deleter and owning pointer for setups. */
struct FftSetupDeleter
{
    void operator() (FftSetup* setup) const noexcept { fftDestroySetup (setup); }
};
using FftSetupPtr = std::unique_ptr<FftSetup, FftSetupDeleter>;

/** A setup shared by everything that transforms with it: setups are immutable, so every
    convolver of the process (and every copy of one) may use the same one at once. */
using FftSharedSetup = std::shared_ptr<const FftSetup>;

/** The process's setup for (N, kind, kernels), as fftNewSetupWith makes it (null when that gives
    null): made under a lock by the first caller and handed to every later one while any handle to
    it lives; the last handle's release frees it. Allocates when the setup is made; call it off the
    audio thread. */
FftSharedSetup fftSharedSetup (int32_t N, int32_t kind, FftKernels kernels);

/** Transforms 2 * complexCount doubles from input to output (which may be the same array).

    direction: fftForward or fftBackward. ordered: 1 for the ordered real layout, 0 for the
    unordered one (ignored for the complex kind). scratch: 2 * complexCount doubles of work space.
    Audio-thread callers must pass scratch: with a null scratch a small transform takes its work
    space from the stack and a large one (over 2048 doubles) from the heap, so that no stack frame
    of megabytes is ever built. input is left unchanged unless it is also output. */
void fftTransform (const FftSetup* setup, const double* input, double* output, double* scratch, int32_t direction,
                   int32_t ordered) noexcept;

/** The forward transform in the unordered layout of an input whose second half (N/2 ... N - 1)
    is zero, as the convolver's zero-padded blocks are: the radix-4 passes do not read that half.
    Otherwise as fftTransform (setup, input, output, scratch, fftForward, 0). */
void fftForwardZeroPadded (const FftSetup* setup, const double* input, double* output, double* scratch) noexcept;

/** A forward transform of a zero-padded block (as fftForwardZeroPadded) made in parts while the
    block fills, so that little of it is left for the moment the block is complete. */
struct FftStagedForward
{
    int32_t rows[5] = {}; ///< rows done of the first passes
};

/** Runs the parts of a staged forward transform that the input's first `available` doubles
    determine (they must not change afterwards). output, scratch and the three spares: five
    distinct arrays of N doubles, none of them the input, left alone by the caller until the
    transform is finished. Does nothing with FFTPACK's passes. Never allocates. */
void fftStagedForwardAdvance (const FftSetup* setup, FftStagedForward& state, const double* input, int32_t available,
                              double* output, double* scratch, double* spare, double* spare2, double* spare3) noexcept;

/** Finishes a staged forward transform once the whole input is there: output then holds the same
    spectrum as fftForwardZeroPadded gives, to the last bit. state is ready for the next block. */
void fftStagedForwardFinish (const FftSetup* setup, FftStagedForward& state, const double* input, double* output,
                             double* scratch, double* spare, double* spare2, double* spare3) noexcept;

/** A backward transform (unordered layout) made in parts as its output is read: each part makes
    final the outputs from the start up to a given count, which is what a reader that goes
    through the output in order needs. */
struct FftStagedBackward
{
    int32_t columns = 0;  ///< columns of the passes done
    bool complete = true; ///< the whole output is final
};

/** Starts a staged backward transform of input into output, making its first `readySamples`
    values final. scratch: N doubles, left alone by the caller (as is output, apart from reading
    its final values) until the transform is complete. FFTPACK's passes, and an input that is the
    output or the scratch, transform the whole at once. Never allocates. */
void fftStagedBackwardBegin (const FftSetup* setup, FftStagedBackward& state, const double* input, double* output,
                             double* scratch, int32_t readySamples) noexcept;

/** Makes the first `readySamples` outputs final (N or more: all). The numbers are those of
    fftTransform's backward unordered transform, to the last bit. */
void fftStagedBackwardAdvance (const FftSetup* setup, FftStagedBackward& state, double* output, double* scratch,
                               int32_t readySamples) noexcept;

/** ab += scale * (a (x) b): bin-wise complex products of two spectra in the unordered layout,
    accumulated into ab. For the real kind DC (position 0) and Nyquist (position N - 1) are real and
    bin k (1 <= k < N/2) sits at (2k - 1, 2k). No alignment is required. Never allocates. */
void fftZConvolveAccumulate (const FftSetup* setup, const double* a, const double* b, double* ab,
                             double scale) noexcept;

/** The positions [from, to) of part `part` of `parts` (1 <= parts) of a spectrum in the unordered
    layout: whole groups of eight complex bins each, DC in the first part, Nyquist in the last one
    (a part may be empty). */
void fftSpectrumPart (const FftSetup* setup, int32_t part, int32_t parts, int32_t& from, int32_t& to) noexcept;

/** fftZConvolveAccumulate over the positions of fftSpectrumPart (part, parts) only. Every part of a
    split gets the numbers the whole call gives there, to the last bit. Never allocates. */
void fftZConvolveAccumulatePart (const FftSetup* setup, const double* a, const double* b, double* ab, double scale,
                                 int32_t part, int32_t parts) noexcept;
