/*
 * Keeps the constant list of kernel sets and answers lookups by walking it from the front,
 * stopping at the first entry that fits the request and passes its processor check, so the order
 * of the entries is the order of preference.
 */
#include "engine/kernels/KernelSets.h"

#include "engine/kernels/CpuFeatures.h"

namespace kernelsets
{
namespace
{
const KernelSet sets[] = {
#if GRAVLOW_X86_KERNEL_SETS
    { FftKernels::avx512, cpufeatures::avx512, &avx512::table },
    { FftKernels::avx2, cpufeatures::avx2Fma, &avx2::table },
#endif
    { FftKernels::portable, cpufeatures::baseline, &portable::table },
};
} // namespace

KernelSetList kernelSets() noexcept
{
    return { sets, sizeof (sets) / sizeof (sets[0]) };
}

const KernelTable* tableFor (FftKernels kernels) noexcept
{
    for (const auto& set : kernelSets())
        if ((kernels == FftKernels::automatic || kernels == set.kernels) && set.available())
            return set.table;
    // FftKernels::reference ends here too, since no entry carries it.
    return nullptr;
}

FftKernels fastestKernels() noexcept
{
    for (const auto& set : kernelSets())
        if (set.available())
            return set.kernels;
    return FftKernels::reference;
}
} // namespace kernelsets
