#pragma once

#include "engine/AlignedBlock.h"
#include "engine/Fft.h"

#include <cstdint>

/** Work arrays of makeMinimumPhase for one transform size, so that a design can run without
    allocating. Sized by prepare(); every array holds N doubles.
*/
struct MinimumPhaseWorkspace
{
    void prepare (uint32_t n)
    {
        for (auto* b : { &logMagnitude, &cepstrum, &folded, &foldedSpectrum, &scratch })
            b->resize (n);
    }

    uint32_t size() const noexcept { return (uint32_t) logMagnitude.size(); }

    AlignedBlock logMagnitude, cepstrum, folded, foldedSpectrum, scratch;
};

/** Builds the minimum-phase spectrum with a given magnitude by the real cepstrum.

    magnitude: an ordered real spectrum of N values whose real positions hold the magnitudes
    (DC at 0, Nyquist at 1, bin k at 2k; imaginary positions are ignored). minimumPhaseOut receives
    the ordered minimum-phase spectrum. setup is a real FftSetup of size N. Magnitudes below
    -144 dB are floored before the logarithm. Allocates its five work arrays for the call.
*/
void makeMinimumPhase (const double* magnitude, double* minimumPhaseOut, uint32_t N, const FftSetup* setup);

/** The same with caller-owned work arrays (sized N): never allocates. */
void makeMinimumPhase (const double* magnitude, double* minimumPhaseOut, uint32_t N, const FftSetup* setup,
                       MinimumPhaseWorkspace& workspace) noexcept;
