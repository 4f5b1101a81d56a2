#pragma once

#include "engine/Fft.h"

#include <cstdint>

/*
    The convolver's hot loops (internal to the convolver: only engine/PartitionedConvolver.cpp and
    engine/Convolver*.cpp call into them).

    The direct part's FIR over a run of consecutive outputs is a small matrix product: output j of
    the run (j = 0 ... count - 1) is

        y_j = sum over k < tapCount of taps[k] * newest[k - j],

    where newest points at the newest input sample of output 0 in the history (newest first, so
    newest[k] is the sample k frames before it, and output j's own sample sits at newest[-j]).
    The taps are summed in chains of 32: chain c is the running sum of the products of taps
    32c ... 32c + 31 in that order, started from zero, and y_j is ((chain 0 + chain 1) + chain 2) ...
    + the last chain. The order depends on nothing but the tap index, so an output has the same
    bits whichever run it falls in and wherever in the run: the host's block size never changes
    it. The AVX2 set runs four outputs per register (fused multiply-adds, eight independent
    accumulators over 32 outputs); the portable set the same sums with a multiply and an add.
    The two sets differ in the last bits, a processor runs one of them for every output.

    A run may read up to three doubles before newest - (count - 1) (the AVX2 set's last register
    of a run whose length is not a multiple of four; those lanes are dropped).
*/
namespace convolverkernels
{
/** Taps per chain of the direct part's sums; tapCount is a multiple of it. */
constexpr int chainTaps = 32;

/** Doubles the direct kernels may read before the oldest window of a run. */
constexpr int readsBefore = 3;

using DirectFunction = void (*) (const double* taps, int tapCount, const double* newest, int count,
                                 double* out) noexcept;

void directPortable (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept;
void directAvx2 (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept;

/** The set for a choice of passes: AVX2 when asked for (FftKernels::avx2) or when the choice is
    automatic, in both cases only when the processor has AVX2 and FMA; otherwise the portable set. */
DirectFunction directFor (FftKernels kernels) noexcept;
} // namespace convolverkernels
