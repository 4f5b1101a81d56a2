/*
 * Computes a minimum-phase spectrum from magnitudes alone: logarithm, inverse transform to the
 * cepstrum, folding, forward transform, exponential. The shorter overload sizes a local workspace
 * and hands over to the other, which does the work.
 */
#include "engine/MinimumPhase.h"

#include <algorithm>
#include <cmath>

void makeMinimumPhase (const double* magnitude, double* minimumPhaseOut, uint32_t N, const FftSetup* setup)
{
    MinimumPhaseWorkspace workspace;
    workspace.prepare (N);
    makeMinimumPhase (magnitude, minimumPhaseOut, N, setup, workspace);
}

void makeMinimumPhase (const double* magnitude, double* out, uint32_t N, const FftSetup* setup,
                       MinimumPhaseWorkspace& ws) noexcept
{
    // On a refused call the output is left unwritten; a workspace larger than N is accepted.
    if (N < 4 || setup == nullptr || ws.size() < N)
        return;

    // About 6.3e-8, so a zero magnitude gives a logarithm near -16.6 instead of minus infinity.
    const double floorGain = std::exp (-144.0 * std::log (10.0) / 20.0);
    const uint32_t half = N / 2;
    auto logOf = [floorGain] (double m) { return std::log (std::max (floorGain, std::abs (m))); };

    // Log magnitude in the ordered layout (zero phase).
    double* c = ws.logMagnitude.data();
    c[0] = logOf (magnitude[0]);
    c[1] = logOf (magnitude[1]);
    for (uint32_t k = 1; k < half; ++k)
    {
        c[2 * k] = logOf (magnitude[2 * k]);
        c[2 * k + 1] = 0.0;
    }

    // Real cepstrum.
    double* cep = ws.cepstrum.data();
    fftTransform (setup, c, cep, ws.scratch.data(), fftBackward, 1);
    const double invN = 1.0 / (double) N;
    for (uint32_t i = 0; i < N; ++i)
        cep[i] *= invN;

    // Fold onto the causal side: the cepstrum of the minimum-phase sequence.
    double* folded = ws.folded.data();
    // The cepstrum is symmetric, so doubling one side and clearing its mirror keeps the log
    // magnitude and adds the matching phase. For N = 8, entries 1 to 3 double, 5 to 7 clear, and 0
    // and 4, their own mirrors, stay.
    folded[0] = cep[0];
    for (uint32_t i = 1; i < half; ++i)
        folded[i] = 2.0 * cep[i];
    folded[half] = cep[half];
    std::fill (folded + half + 1, folded + N, 0.0);

    double* spec = ws.foldedSpectrum.data();
    fftTransform (setup, folded, spec, ws.scratch.data(), fftForward, 1);

    // Complex exponential per bin.
    out[0] = std::exp (spec[0]);
    // Slot 1 is the real Nyquist value, not an imaginary part of DC.
    out[1] = std::exp (spec[1]);
    for (uint32_t k = 1; k < half; ++k)
    {
        const double mag = std::exp (spec[2 * k]);
        const double ph = spec[2 * k + 1];
        out[2 * k] = mag * std::cos (ph);
        out[2 * k + 1] = mag * std::sin (ph);
    }
}
