#pragma once

#include "engine/Fft.h"
#include "engine/kernels/KernelTable.h"

#include <cstdint>

/*
    The convolver's direct-part kernel (internal to the convolver), one per kernel set: the
    portable one and the AVX2 one in engine/kernels/SetPortable.cpp and SetAvx2.cpp.

    The direct part's FIR over a run of consecutive outputs is a small matrix product: output j of
    the run (j = 0 ... count - 1) is

        y_j = sum over k < tapCount of taps[k] * newest[k - j],

    where newest points at the newest input sample of output 0 in the history (newest first, so
    newest[k] is the sample k frames before it, and output j's own sample sits at newest[-j]).
    The taps are summed in chains of 32: chain c is the running sum of the products of taps
    32c ... 32c + 31 in that order, started from zero, and y_j is ((chain 0 + chain 1) + chain 2) ...
    + the last chain. The order depends on nothing but the tap index, so an output has the same
    bits whichever run it falls in and wherever in the run: the host's block size never changes
    it. The AVX2 kernel runs four outputs per register (fused multiply-adds, eight independent
    accumulators over 32 outputs), for the AVX2 and AVX-512 sets; the portable one the same sums
    with a multiply and an add. The two differ in the last bits, a processor runs one of them for
    every output.

    A run may read up to kernelsets::readsBefore doubles before newest - (count - 1) (the AVX2
    kernel's last register of a run whose length is not a multiple of four; those lanes are
    dropped).
*/
namespace convolverkernels
{
using kernelsets::chainTaps;
using kernelsets::DirectFunction;
using kernelsets::readsBefore;

/** The kernel of the set that the passes name (KernelSets.h; automatic: the widest this processor
    runs), or the portable one for FFTPACK's passes and for a set this processor lacks. */
DirectFunction directFor (FftKernels kernels) noexcept;
} // namespace convolverkernels
