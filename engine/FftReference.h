#pragma once

#include "engine/Fft.h"

#include <cstdint>

/*
    FFTPACK's passes (radices 2, 3, 4 and 5, both kinds): the reference transform of Fft.h, which
    every size and kind the fast passes do not take runs. Internal to engine/Fft*.cpp.
*/
namespace fftreference
{
/** Fills the factor list (FftSetup::factors) of n for the kind; false when n has a prime factor
    other than 2, 3 and 5. */
bool factorise (int32_t n, int32_t kind, int32_t* factors) noexcept;

/** Fills setup.twiddles (already 2 * complexCount doubles) for its factor list and kind. */
void makeTwiddles (FftSetup& setup) noexcept;

/** fftTransform with FFTPACK's passes; scratch is never null. */
void transform (const FftSetup& setup, const double* input, double* output, double* scratch, int32_t direction,
                int32_t ordered) noexcept;
} // namespace fftreference
