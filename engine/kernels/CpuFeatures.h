#pragma once

/*
    What this processor runs, asked once (the answers are cached), and which instruction sets this
    build compiles kernels for. Declarations only: the kernel-set files include this header, and
    nothing compiled for their targets may be shared with other files.
*/

/** 1 when the build holds the x86-64 kernel sets (AVX2 and AVX-512), else 0: a set that is not
    built is not in the list of sets (KernelSets.h). */
#if defined(__x86_64__) && defined(__GNUC__)
 #define GRAVLOW_X86_KERNEL_SETS 1
#else
 #define GRAVLOW_X86_KERNEL_SETS 0
#endif

/** Loops the compiler vectorises on its own (FFTPACK's passes, the convolver's sums of outputs)
    are compiled for the x86-64 baseline and for x86-64-v3, and GCC's resolver picks one when the
    program loads. Not under ThreadSanitizer: it instruments the resolver, which runs before its
    runtime starts. */
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
 #define GRAVLOW_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define GRAVLOW_VECTOR_CLONES
#endif

namespace cpufeatures
{
/** Every processor: the baseline the build targets. */
bool baseline() noexcept;

/** AVX2 and FMA. */
bool avx2Fma() noexcept;

/** AVX-512 F and DQ (with AVX2 and FMA). */
bool avx512() noexcept;
} // namespace cpufeatures
