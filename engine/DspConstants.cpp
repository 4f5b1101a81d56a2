#include "engine/DspConstants.h"

#include <cmath>

// Constant-initialised, so the table is ready before any dynamic initialiser of another file runs.
const double dspConstants[8] = {
    0.0,
    0.6931471805599453,  // ln 2
    0.23104906018664845, // ln 2 / 3
    0.11552453009332425, // ln 2 / 6
    0.05776226504666215, // ln 2 / 12
    -420.0,
    3.1622776601683594e-11, // exp (-210 ln 10 / 20)
    9.999999999999875e-22,  // exp (-420 ln 10 / 20)
};

namespace
{
double decibelFactor() noexcept
{
    static const double factor = std::log (10.0) / 20.0;
    return factor;
}

// Also set at load, so the first call from the audio thread does not run the static guard's
// initialisation.
[[maybe_unused]] const double decibelFactorAtLoad = decibelFactor();
} // namespace

double decibelsToGain (double decibels) noexcept
{
    return std::exp (decibels * decibelFactor());
}
