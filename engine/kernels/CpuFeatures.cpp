/*
 * Reports which kernel sets can run; when the x86 sets are not built, everything but the baseline
 * answers false.
 */
#include "engine/kernels/CpuFeatures.h"

namespace cpufeatures
{
bool baseline() noexcept
{
    return true;
}

bool avx2Fma() noexcept
{
#if GRAVLOW_X86_KERNEL_SETS
    // The first call initialises this; concurrent callers wait for its result.
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
#else
    return false;
#endif
}

bool avx512() noexcept
{
#if GRAVLOW_X86_KERNEL_SETS
    static const bool available =
        avx2Fma() && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");
    return available;
#else
    return false;
#endif
}
} // namespace cpufeatures
