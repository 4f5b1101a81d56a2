/*
 * Checks the filter design of the Gravlow engine by measuring what a design leaves in its public
 * arrays and biquads, not by listening to processed audio. A test prepares an engine for a sample
 * rate, calls designFilter with a cutoff, a slope and a floor gain, and then reads the taps, the
 * packed spectrum or the coefficients. The helpers supply an independent side to compare with: the
 * target curve, a forward transform of the taps, the length of the response and a phase wrap.
 * Engines are reused across designs within a test, so later cases also show that a design leaves
 * no trace of the one before. Mixed-phase tests switch the mode before designing, because the
 * all-pass is read straight after that call.
 */
#include "engine/Gravlow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Turns a mix into the gain the stop band settles at: 0 gives 1, 0.5 gives 0.01. At full mix the
// power would still give 0.0001, so exactly zero is returned instead, which callers detect with an
// equality test.
double floorGainForMix (double mix)
{
    return mix >= 1.0 ? 0.0 : std::pow (10.0, -4.0 * mix);
}

/** The high-pass magnitude the design aims at. */
double targetMagnitude (double f, double cutoff, double slope, double floorGain)
{
    // The order grows exponentially with slope: 0 gives 0.5, 0.5 gives 2 and 1 gives 8. It is
    // computed here rather than taken from the engine, so the expected curve does not depend on
    // the code under test.
    const double order = 0.5 * std::pow (16.0, slope);
    const double r = std::pow (f / cutoff, 2.0 * order);
    // The Butterworth-shaped magnitude is squeezed into the range from floorGain to 1. At the
    // cutoff r is 1, so a floor of 0.01 gives 0.7071 * 0.99 + 0.01, about 0.71, while a floor of 1
    // gives a flat 1.
    return std::sqrt (r / (r + 1.0)) * (1.0 - floorGain) + floorGain;
}

/** Ordered real spectrum of x (size n, zero-padded), as complex bins 0 ... n/2. */
std::vector<std::complex<double>> spectrumOf (const double* x, uint32_t count, uint32_t n)
{
    FftSetupPtr setup (fftNewSetup ((int32_t) n, fftKindReal));
    std::vector<double> in (n, 0.0), out (n), scratch (n);
    std::copy (x, x + std::min (count, n), in.begin());
    fftTransform (setup.get(), in.data(), out.data(), scratch.data(), fftForward, 1);
    std::vector<std::complex<double>> bins (n / 2 + 1);
    // The ordered real format packs two purely real bins into the first pair: DC in slot 0 and
    // Nyquist in slot 1. They have to be unpacked separately, or bin 0 would appear to have
    // Nyquist as its imaginary part.
    bins[0] = out[0];
    bins[n / 2] = out[1];
    for (uint32_t k = 1; k < n / 2; ++k)
        bins[k] = { out[2 * k], out[2 * k + 1] };
    return bins;
}

/** Number of taps up to the last non-zero one. */
uint32_t responseLength (const Gravlow<double>& e)
{
    // Scans back from the end and compares with exact zero, so it relies on truncated taps being
    // cleared, not merely small. An all-zero response gives 0.
    uint32_t l = e.designSize;
    while (l > 0 && e.impulseResponse[l - 1] == 0.0)
        --l;
    return l;
}

double wrapPhase (double p)
{
    // The result lies between -pi and pi, so two phases that differ by almost a full turn compare
    // as close: 2 pi - 0.001 becomes -0.001.
    return std::remainder (p, 2.0 * pi);
}

struct DesignCase
{
    double fs, cutoff, slope, mix;
};

std::string describe (const DesignCase& c)
{
    return "fs " + std::to_string ((int) c.fs) + " cutoff " + std::to_string ((int) c.cutoff) + " slope "
           + std::to_string (c.slope) + " mix " + std::to_string (c.mix);
}
} // namespace

TEST (FilterDesign, SlopeMapsToOrder)
{
    EXPECT_NEAR (Gravlow<double>::orderForSlope (0.0), 0.5, 1e-15);
    EXPECT_NEAR (Gravlow<double>::orderForSlope (0.5), 2.0, 1e-14);
    EXPECT_NEAR (Gravlow<double>::orderForSlope (1.0), 8.0, 1e-14);
}

// Tolerances from a first run (worst case of the table in brackets):
//  - mix 0: the magnitude is 1 everywhere (1e-9 dB);
//  - from twice the cutoff up to 250 Hz: 0.05 dB (0.029 dB), and 0.5 dB for the 5 Hz cutoff at
//    full cut (0.47 dB at order 0.5), where the truncated response is shortest against its decay;
//  - over all of 2 ... 250 Hz, absolute: 0.06 with a floor (0.054), 0.5 at full cut (0.46). At
//    full cut the exact DC null and the half-second window cannot follow the formula's slope
//    towards DC, so the stop band just above 2 Hz departs most there.
TEST (FilterDesign, MinimumPhaseMagnitudeFollowsTheFormula)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        Gravlow<double> engine;
        engine.prepare (fs);
        const uint32_t J = engine.designSize;
        for (double cutoff : { 5.0, 20.0, 50.0 })
            for (double slope : { 0.0, 0.5, 1.0 })
                for (double mix : { 0.0, 0.5, 1.0 })
                {
                    const DesignCase c { fs, cutoff, slope, mix };
                    const double x = floorGainForMix (mix);
                    engine.designFilter (cutoff, slope, x);
                    // Only the first half of the taps is transformed, zero-padded to J. The length
                    // check at the end of the case confirms that nothing was left out.
                    const auto bins = spectrumOf (engine.impulseResponse.data(), J / 2, J);
                    double worstDbAbove = 0.0, worstAbs = 0.0;
                    for (uint32_t k = 1; k < J / 2; ++k)
                    {
                        const double f = k * fs / J;
                        if (f < 2.0 || f > 250.0)
                            continue;
                        const double target = targetMagnitude (f, cutoff, slope, x);
                        const double got = std::abs (bins[k]);
                        worstAbs = std::max (worstAbs, std::abs (got - target));
                        // Decibel error is judged only well above the cutoff. Further down the
                        // target can approach zero, where a tiny absolute difference becomes a
                        // huge ratio; the absolute error covers that region.
                        if (f >= 2.0 * cutoff)
                            worstDbAbove = std::max (worstDbAbove, std::abs (20.0 * std::log10 (got / target)));
                    }
                    const bool fullCut = x == 0.0;
                    const double dbTolerance = mix == 0.0 ? 1e-9 : (fullCut && cutoff == 5.0 ? 0.5 : 0.05);
                    const double absTolerance = mix == 0.0 ? 1e-10 : (fullCut ? 0.5 : 0.06);
                    EXPECT_LT (worstDbAbove, dbTolerance) << describe (c);
                    EXPECT_LT (worstAbs, absTolerance) << describe (c);
                    EXPECT_LE (responseLength (engine), J / 2) << describe (c);
                }
    }
}

TEST (FilterDesign, FullCutHasAnExactDcNull)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Gravlow<double> engine;
        engine.prepare (fs);
        for (double cutoff : { 5.0, 50.0 })
            for (double slope : { 0.0, 1.0 })
            {
                engine.designFilter (cutoff, slope, 0.0);
                // Summing the taps gives the response at DC. The wider accumulator keeps rounding
                // over thousands of taps from hiding a small residue under the 1e-12 limit.
                long double sum = 0;
                for (uint32_t j = 0; j < engine.designSize; ++j)
                    sum += engine.impulseResponse[j];
                EXPECT_LT (std::abs ((double) sum), 1e-12) << fs << " " << cutoff << " " << slope;
                // The designed spectrum must be exactly zero at DC, since slot 0 is the packed DC
                // bin; the tap sum above is the same demand on the response after windowing and
                // truncation.
                EXPECT_EQ (engine.minPhaseSpectrum[0], 0.0);
            }
    }
}

TEST (FilterDesign, NoMixGivesAUnitImpulse)
{
    Gravlow<double> engine;
    engine.prepare (48000.0);
    // A floor gain of 1 makes the target flat at 1, and the minimum-phase response with that
    // magnitude is a single unit tap at index 0.
    engine.designFilter (20.0, 0.5, 1.0);
    EXPECT_NEAR (engine.impulseResponse[0], 1.0, 1e-12);
    double worst = 0.0;
    for (uint32_t j = 1; j < engine.designSize; ++j)
        worst = std::max (worst, std::abs (engine.impulseResponse[j]));
    EXPECT_LT (worst, 1e-12);
}

TEST (FilterDesign, TruncatesAtTheLastSignChange)
{
    Gravlow<double> engine;
    engine.prepare (44100.0);
    const uint32_t J = engine.designSize, half = J / 2;
    FftSetupPtr setup (fftNewSetup ((int32_t) J, fftKindReal));
    for (double cutoff : { 5.0, 30.0, 50.0 })
        for (double floorGain : { 0.0, 0.1 })
        {
            engine.designFilter (cutoff, 0.7, floorGain);

            // The windowed response before truncation, rebuilt from the design's spectrum.
            std::vector<double> x (J), scratch (J);
            fftTransform (setup.get(), engine.minPhaseSpectrum.data(), x.data(), scratch.data(), fftBackward, 1);
            // The backward transform is unscaled, hence the division by J. The window is the
            // falling part of a Hann curve: weight 1 at tap 0, sinking to just above 0.5 at the
            // last tap of the half, so the tail has not faded out by itself.
            for (uint32_t j = 0; j < half; ++j)
                x[j] *= 0.5 * (1.0 - std::cos (2.0 * pi * (0.5 + 0.5 * j / (double) J))) / J;

            // If no tap has the opposite sign to the last one, the whole half is kept.
            uint32_t expected = half;
            // Walks back to the nearest tap whose sign opposes the final tap and keeps everything
            // up to and including it. With four taps signed + - + +, the match is index 1 and two
            // taps remain. Stopping at 1 also keeps the unsigned index from wrapping below zero.
            for (uint32_t j = half - 2; j >= 1; --j)
                if (x[half - 1] > 0.0 ? x[j] < 0.0 : x[j] > 0.0)
                {
                    expected = j + 1;
                    break;
                }

            EXPECT_EQ (responseLength (engine), expected) << cutoff << " " << floorGain;
            // Without the DC rescaling the kept taps are the windowed response itself.
            if (floorGain != 0.0)
                for (uint32_t j = 0; j < expected; j += 97)
                    ASSERT_DOUBLE_EQ (engine.impulseResponse[j], x[j]);
        }
}

TEST (FilterDesign, ResponseIsFrontLoadedAgainstItsZeroPhaseEquivalent)
{
    Gravlow<double> engine;
    engine.prepare (48000.0);
    const uint32_t J = engine.designSize;
    for (double slope : { 0.0, 0.5, 1.0 })
    {
        engine.designFilter (20.0, slope, 0.0);
        const std::vector<double> h (engine.impulseResponse.begin(), engine.impulseResponse.end());

        // Zero-phase equivalent: inverse transform of the response's own magnitude, made causal
        // by centring it (the linear-phase filter with the same magnitude).
        const auto bins = spectrumOf (h.data(), J, J);
        std::vector<double> ordered (J), zeroPhase (J), scratch (J);
        ordered[0] = std::abs (bins[0]);
        ordered[1] = std::abs (bins[J / 2]);
        for (uint32_t k = 1; k < J / 2; ++k)
        {
            // A real, non-negative bin has zero phase, so the inverse transform is symmetric
            // around sample 0.
            ordered[2 * k] = std::abs (bins[k]);
            ordered[2 * k + 1] = 0.0;
        }
        FftSetupPtr setup (fftNewSetup ((int32_t) J, fftKindReal));
        fftTransform (setup.get(), ordered.data(), zeroPhase.data(), scratch.data(), fftBackward, 1);

        double total = 0.0;
        for (double v : h)
            total += v * v;
        double minPhaseEnergy = 0.0, linearPhaseEnergy = 0.0;
        for (uint32_t j = 0; j < J; ++j)
        {
            minPhaseEnergy += h[j] * h[j];
            // Rotating by half the length moves the symmetric peak from sample 0 to J / 2, and
            // dividing by J undoes the unscaled transform.
            const double z = zeroPhase[(j + J / 2) % J] / J;
            linearPhaseEnergy += z * z;
            // Among filters of equal magnitude, the minimum-phase one has gathered at least as
            // much energy by any tap. Both sums end at the same total, so the small relative slack
            // absorbs rounding there.
            if (j % 1024 == 1023)
                ASSERT_GE (minPhaseEnergy, linearPhaseEnergy * (1.0 - 1e-9)) << "slope " << slope << " tap " << j;
        }
        // Most of the energy sits in the first few milliseconds.
        double early = 0.0;
        // 480 taps are 10 ms at 48 kHz.
        for (uint32_t j = 0; j < 480; ++j)
            early += h[j] * h[j];
        EXPECT_GT (early / total, 0.9) << slope;
    }
}

TEST (FilterDesign, MixedPhaseAllPassHasUnitMagnitudeAndCancelsThePhase)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Gravlow<double> engine;
        engine.prepare (fs);
        engine.setMixedPhase (true);
        engine.designFilter (30.0, 0.6, 0.0);

        const uint32_t J = engine.designSize, n = engine.allPassLength;
        // The bin mapping below depends on this ratio: bin k of the all-pass spectrum is the same
        // frequency as bin 4k of the design spectrum.
        ASSERT_EQ (n, J / 4);
        // Rebuild the all-pass response from the convolver's input: the engine keeps its
        // rotated response in the all-pass scratch array.
        const auto a = spectrumOf (engine.allPassScratch.data(), n, n);
        const auto hmin = spectrumOf (engine.impulseResponse.data(), J, J);
        // Nearest bins to 10 Hz and 50 Hz. Up to the first the all-pass must be a pure delay, and
        // from the second it must cancel the filter's phase; between them only its magnitude is
        // checked.
        const auto k10 = (uint32_t) std::floor (10.0 / fs * n + 0.5);
        const auto k50 = (uint32_t) std::floor (50.0 / fs * n + 0.5);

        const double* designed = engine.minPhaseSpectrum.data();

        double worstMagnitude = 0.0, worstCancel = 0.0, worstCancelHeard = 0.0, worstLow = 0.0;
        for (uint32_t k = 0; k <= n / 2; ++k)
        {
            worstMagnitude = std::max (worstMagnitude, std::abs (std::abs (a[k]) - 1.0));
            const double delayPhase = -pi * k; // n/2 samples at bin k of n
            // Nyquist is left out because the packed design spectrum has no pair for it: at k = n
            // / 2 the index 8k equals J, past the last packed value.
            if (k >= k50 && k < n / 2)
            {
                // Bin 4k of the packed spectrum has its real part at 8k and its imaginary part at
                // 8k + 1. Adding this phase to that of the all-pass should leave just the delay.
                const double designedPhase = std::atan2 (designed[8 * k + 1], designed[8 * k]);
                worstCancel =
                    std::max (worstCancel, std::abs (wrapPhase (std::arg (a[k]) + designedPhase - delayPhase)));
                worstCancelHeard = std::max (
                    worstCancelHeard, std::abs (wrapPhase (std::arg (a[k]) + std::arg (hmin[4 * k]) - delayPhase)));
            }
            if (k <= k10)
                worstLow = std::max (worstLow, std::abs (wrapPhase (std::arg (a[k]) - delayPhase)));
        }
        EXPECT_LT (worstMagnitude, 1e-9) << fs;
        EXPECT_LT (worstLow, 1e-9) << fs;
        // Exact against the designed spectrum; against the windowed, truncated response that
        // the convolver runs, within 0.05 rad (first run: 0.028 rad).
        EXPECT_LT (worstCancel, 1e-9) << fs;
        EXPECT_LT (worstCancelHeard, 0.05) << fs;
    }
}

TEST (FilterDesign, MinimumPhaseModeKeepsTheOldAllPass)
{
    Gravlow<double> engine;
    engine.prepare (48000.0);
    engine.setMixedPhase (true);
    engine.designFilter (30.0, 0.6, 0.0);
    // A copy is needed, since the array is the engine's own and a later design could overwrite it
    // in place.
    std::vector<double> before (engine.allPassScratch.begin(), engine.allPassScratch.begin() + engine.allPassLength);
    const uint32_t activeBefore = engine.allPassConvolvers[0].tail.activePartitions;

    engine.setMixedPhase (false);
    // Cutoff, slope and floor all differ from the first design, so an all-pass rebuilt from them
    // would not match the saved one.
    engine.designFilter (10.0, 0.2, 0.01);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), engine.allPassScratch.begin()));
    EXPECT_EQ (engine.allPassConvolvers[0].tail.activePartitions, activeBefore);
}

TEST (FilterDesign, StageBiquadsHaveTheirDesignResponses)
{
    auto response = [] (const Biquad<double>& b, double f, double fs) {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / fs), z2 = z1 * z1;
        // The feedback coefficients are subtracted in the denominator, which means the filter adds
        // c1 and c2 times its past outputs. With the opposite sign convention the response would
        // be wrong.
        return (b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 - b.c1 * z1 - b.c2 * z2);
    };
    for (double fs : { 44100.0, 96000.0 })
    {
        Gravlow<double> engine;
        engine.prepare (fs);
        engine.designFilter (25.0, 0.5, 0.0);

        EXPECT_NEAR (std::abs (response (engine.bandPass, 25.0, fs)), 1.0, 1e-9) << fs;
        EXPECT_NEAR (std::arg (response (engine.bandPass, 25.0, fs)), 0.0, 1e-9);
        // Bandwidth of Q = 1/sqrt 2 around the centre: the -3 dB points multiply to fc^2.
        EXPECT_LT (std::abs (response (engine.bandPass, 1.0, fs)), 0.06);

        // Both low-passes have their -3 dB point at 50 Hz although the design cutoff here is 25
        // Hz.
        for (auto* lp : { &engine.exciterLowPass, &engine.harmonicsLowPass })
        {
            EXPECT_NEAR (std::abs (response (*lp, 1e-3, fs)), 1.0, 1e-6);
            EXPECT_NEAR (std::abs (response (*lp, 50.0, fs)), std::sqrt (0.5), 1e-9);
        }
        EXPECT_NEAR (std::abs (response (engine.mainAllPass, 10.0, fs)), 1.0, 1e-10);
        EXPECT_NEAR (std::abs (response (engine.mainAllPass, 500.0, fs)), 1.0, 1e-10);
        // The all-pass passes through -1 at 50 Hz, where rounding decides between pi and -pi, so
        // the absolute value is compared.
        EXPECT_NEAR (std::abs (std::arg (response (engine.mainAllPass, 50.0, fs))), pi, 1e-9);
        EXPECT_TRUE (engine.stateChanged.load());
    }
}
