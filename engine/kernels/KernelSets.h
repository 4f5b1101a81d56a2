#pragma once

#include "engine/Fft.h"
#include "engine/kernels/KernelTable.h"

#include <cstddef>

/*
    The kernel sets this build holds, one entry each: which set it is, whether this processor runs
    it, and its table. The first available one (the widest) is what setups and convolvers take by
    default; the FFT and the convolver's direct part choose from this one list. Adding a set: its
    file (Set*.cpp, from SetPortable.cpp or SetAvx2.cpp), its FftKernels value, its check in
    CpuFeatures.h, and its entry here.
*/
namespace kernelsets
{
struct KernelSet
{
    FftKernels kernels;
    bool (*available)() noexcept;
    const KernelTable* table;
};

/** The sets, widest first; the portable one, last, runs on every processor. */
struct KernelSetList
{
    const KernelSet* first;
    std::size_t count;

    const KernelSet* begin() const noexcept { return first; }
    const KernelSet* end() const noexcept { return first + count; }
};

KernelSetList kernelSets() noexcept;

/** The table of a set this processor runs: automatic takes the widest. Null for FFTPACK's passes
    and for a set this build lacks or this processor does not run. */
const KernelTable* tableFor (FftKernels kernels) noexcept;

/** The set `automatic` stands for on this processor. */
FftKernels fastestKernels() noexcept;
} // namespace kernelsets
