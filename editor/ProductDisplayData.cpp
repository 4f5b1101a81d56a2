/*
 * Turns analyser records and an engine state into the numbers the editor plots. The spectrum
 * passes through buildSpectrumFrame and, while the harmonic stage is on, twice through
 * copyWithChannelInBothPlaces, so that the input and output models get one channel each. The
 * filter curve and the DC offset are worked out apart from the spectrum. Nothing is kept between
 * calls: results go into the caller's vectors or the return value.
 */
#include "editor/ProductDisplayData.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ProductDisplay
{
namespace
{
constexpr int r7 = AnalyzerSnapshot::valuesPerRecord;
constexpr double decibelsPerNeper = 8.685889638065035; // 20 / ln 10
constexpr double magnitudeFloor = 1.0e-10;             // -200 dB
constexpr double vanishingDenominator = 1.0e-9;
} // namespace

bool buildSpectrumFrame (const AnalyzerSnapshot& snapshot, bool stereo, std::vector<double>& frame,
                         std::vector<double>& scratch)
{
    // Cleared before the checks, so that both early returns leave an empty frame.
    frame.clear();

    const int size = snapshot.size;
    if (size <= 0 || size % r7 != 0 || size > (int) snapshot.values.size())
        return false;

    const double* values = snapshot.values.data();
    // A first record at exactly 0 Hz is the DC record and is not counted as a bin: 252 records
    // with DC give 251 bins, hence 249 windowed points plus the DC point.
    const int dc = values[6] == 0.0 ? 1 : 0;
    const int bins = size / r7 - dc;
    if (bins < 3)
        return false;

    // Each bin's complex value per channel: {re0, im0, re1, im1}.
    scratch.resize ((size_t) bins * 4);
    const double* records = values + dc * r7;
    for (int b = 0; b < bins; ++b)
    {
        const double* r = records + b * r7;
        const double c = r[4], s = r[5];
        double* x = scratch.data() + 4 * b;
        x[0] = c * r[0] - r[2];
        x[1] = s * r[0];
        x[2] = stereo ? c * r[1] - r[3] : x[0];
        x[3] = stereo ? s * r[1] : x[1];
    }

    const int points = bins - 2 + dc;
    frame.resize ((size_t) points * 5);
    double* hz = frame.data();
    double* out = frame.data() + points;

    if (dc == 1)
    {
        *hz++ = 0.0;
        // The DC means skip the window and stay out of scratch, so the first windowed point takes
        // the bin below it, not DC, as its neighbour.
        out[0] = values[0];
        out[1] = 0.0;
        out[2] = stereo ? values[1] : values[0];
        out[3] = 0.0;
        out += 4;
    }

    for (int b = 1; b < bins - 1; ++b)
    {
        *hz++ = records[b * r7 + 6];
        // Neighbours are read from scratch because they must still be unwindowed. Three equal bins
        // cancel to 0; a lone bin of 1 gives 1 in its place and -0.5 on either side.
        const double* below = scratch.data() + 4 * (b - 1);
        const double* here = scratch.data() + 4 * b;
        const double* above = scratch.data() + 4 * (b + 1);
        for (int k = 0; k < 4; ++k)
            out[k] = here[k] - 0.5 * (below[k] + above[k]);
        out += 4;
    }

    return true;
}

void copyWithChannelInBothPlaces (const std::vector<double>& frame, int channel, std::vector<double>& out)
{
    out = frame; // same size as last time: no allocation
    const size_t points = frame.size() / 5;
    double* records = out.data() + points;
    // Channel 0 overwrites offsets 2 and 3 of each record; any other number is taken as channel 1
    // and overwrites offsets 0 and 1.
    const int from = channel == 0 ? 0 : 2, to = channel == 0 ? 2 : 0;
    for (size_t p = 0; p < points; ++p)
    {
        records[4 * p + (size_t) to] = records[4 * p + (size_t) from];
        records[4 * p + (size_t) to + 1] = records[4 * p + (size_t) from + 1];
    }
}

void computeFilterCurve (const EngineStateValue& state, const std::vector<double>& frequencies,
                         std::vector<double>& curveDecibels)
{
    using Complex = std::complex<double>;

    curveDecibels.resize (frequencies.size());

    const double fc = state.cutoffHz, n = state.order, g0 = state.floorGain, fs = state.sampleRate;
    const double gd = state.dynamicGain;
    const auto& bp = state.bandPass;
    // The band-pass term belongs to the dynamic stage: it lifts the curve while the stage is on.
    const bool bump = state.dynamicOn && fs > 0.0 && std::isfinite (fs);

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        const double f = frequencies[i];
        const double r = std::pow (f / fc, 2.0 * n);
        // An infinite r would give inf / inf, a NaN, so its limit 1 is used. At f = fc, r is 1 and
        // share 0.5, which with a zero floor gain reads about -3 dB.
        const double share = std::isinf (r) ? 1.0 : r / (1.0 + r);
        double magnitude = std::sqrt (share) * (1.0 - g0) + g0;

        if (bump)
        {
            // The minus sign makes z a delay of one sample, as the coefficients expect.
            const double w = -2.0 * juce::MathConstants<double>::pi * f / fs;
            const Complex z (std::cos (w), std::sin (w));
            const Complex z2 = z * z;
            Complex numerator = bp[0] + bp[1] * z + bp[2] * z2;
            Complex denominator = 1.0 - bp[3] * z - bp[4] * z2;
            if (std::abs (denominator) <= vanishingDenominator)
            {
                // Where numerator and denominator vanish together, the ratio of their derivatives
                // in z is the limit of the response.
                numerator = bp[1] + 2.0 * bp[2] * z;
                denominator = -bp[3] - 2.0 * bp[4] * z;
            }
            magnitude *= 1.0 + gd * std::abs (numerator / denominator);
        }

        // The floor has to be the first argument: std::max returns it when magnitude is NaN, so
        // the curve reads -200 dB there.
        curveDecibels[i] = std::log (std::max (magnitudeFloor, magnitude)) * decibelsPerNeper;
    }
}

double outputDcOffsetDecibels (bool bypassed, double mixNormalised) noexcept
{
    // The negated test also catches a NaN mix, and it keeps log10 away from 0. A mix of 0.5 gives
    // about -6 dB.
    if (bypassed || ! (mixNormalised < 1.0))
        return -1000.0;
    return 20.0 * std::log10 (1.0 - mixNormalised);
}
} // namespace ProductDisplay
