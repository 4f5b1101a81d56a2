/*
 * Picks the direct kernel from the chosen set's table, or from the portable table when the lookup
 * gives null.
 */
#include "engine/ConvolverKernels.h"

#include "engine/kernels/KernelSets.h"

namespace convolverkernels
{
DirectFunction directFor (FftKernels kernels) noexcept
{
    const auto* table = kernelsets::tableFor (kernels);
    return (table != nullptr ? table : &kernelsets::portable::table)->direct;
}
} // namespace convolverkernels
