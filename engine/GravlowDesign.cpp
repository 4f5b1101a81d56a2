// Filter design of the engine: a fractional-order Butterworth high-pass magnitude with a floor,
// made minimum phase through the real cepstrum (A. V. Oppenheim and R. W. Schafer, "Discrete-Time
// Signal Processing", ch. 13), windowed and truncated; the mixed-phase all-pass that cancels its
// phase above 50 Hz; and the biquads of the dynamic stage and the exciter (bilinear designs after
// R. Bristow-Johnson's "Audio EQ Cookbook").

#include "engine/Gravlow.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

template <typename T>
void Gravlow<T>::designFilter (double newCutoffHz, double newSlope, double newFloorGain)
{
    designFilterWith (newCutoffHz, newSlope, newFloorGain, nullptr);
}

template <typename T>
void Gravlow<T>::designFilterWith (double newCutoffHz, double newSlope, double newFloorGain, AsyncThread* refreshFrom)
{
    double newOrder = orderForSlope (newSlope);

    // 1. The design values, under processLock only (readers of the engine state take it too).
    const auto publishValues = [&] {
        const juce::ScopedLock pl (processLock);
        cutoffHz = newCutoffHz;
        slope = newSlope;
        order = newOrder;
        floorGain = newFloorGain;
    };
    publishValues();

    {
        // 2. Everything below up to the biquads is serialised by the design lock.
        const juce::ScopedLock dl (designLock);

        // The design thread may have waited here while a design on another thread (offline
        // rendering) installed newer values: it designs the newest request, never an older one.
        if (refreshFrom != nullptr)
        {
            const auto newest = refreshFrom->readPending();
            if (newest.cutoffHz != newCutoffHz || newest.slope != newSlope || newest.floorGain != newFloorGain)
            {
                newCutoffHz = newest.cutoffHz;
                newSlope = newest.slope;
                newFloorGain = newest.floorGain;
                newOrder = orderForSlope (newSlope);
                publishValues();
            }
        }

        if (designSize == 0 || designFft == nullptr)
            return; // not prepared yet

        const uint32_t J = designSize;
        const uint32_t half = J / 2;
        const double fs = sampleRate;
        const double X = newFloorGain;
        double* mag = magnitudeBuffer.data();
        double* h = impulseResponse.data();
        double* minPhase = minPhaseSpectrum.data();

        // 3. Magnitude |H_k| = sqrt (r / (r + 1)) (1 - X) + X with r = (f / fc)^(2 n).
        auto magnitudeAt = [&] (uint32_t k) {
            const double f = (double) k / (double) J * fs;
            const double r = std::pow (f / newCutoffHz, 2.0 * newOrder);
            return std::sqrt (r / (r + 1.0)) * (1.0 - X) + X;
        };
        mag[0] = magnitudeAt (0);
        mag[1] = magnitudeAt (half);
        for (uint32_t k = 1; k < half; ++k)
        {
            mag[2 * k] = magnitudeAt (k);
            mag[2 * k + 1] = 0.0;
        }

        // 4. and 5. Minimum phase; at full cut the DC bin is nulled.
        makeMinimumPhase (mag, minPhase, J, designFft.get(), minPhaseWork);
        if (X == 0.0)
            minPhase[0] = 0.0;

        if (designAbandoned())
            return;

        // 6. Back to time; the falling half of a Hann window over J samples, J/2 taps kept.
        fftTransform (designFft.get(), minPhase, mag, h, fftBackward, 1);
        for (uint32_t j = 0; j < half; ++j)
        {
            const double w = 0.5 * (1.0 - std::cos (2.0 * pi * (0.5 + 0.5 * (double) j / (double) J)));
            h[j] = w * mag[j] / (double) J;
        }

        // 7. Truncate after the last sign change before tap J/2 - 1.
        uint32_t length = half;
        {
            const bool lastPositive = h[half - 1] > 0.0;
            for (uint32_t j = half - 2; j >= 1; --j)
            {
                if (lastPositive ? h[j] < 0.0 : h[j] > 0.0)
                {
                    length = j + 1;
                    break;
                }
            }
        }
        std::fill (h + length, h + J, 0.0);

        // 8. Exact DC null at full cut: rescale the deviation from a unit impulse.
        if (X == 0.0)
        {
            double sum = 0.0;
            for (uint32_t j = 0; j < length; ++j)
                sum += h[j];
            const double f = sum - 1.0;
            if (f != 0.0)
            {
                const double g = -1.0 / f;
                h[0] = 1.0 + (h[0] - 1.0) * g;
                for (uint32_t j = 1; j < length; ++j)
                    h[j] *= g;
            }
        }

        // 9. Kernel spectra outside processLock; the lock is held only for the swap.
        for (size_t c = 0; c < usedConvolvers; ++c)
            minPhaseConvolvers[c].buildKernelSet (minPhaseKernels[c], h, (int32_t) length);

        // Last point at which a stop can abandon the design: nothing has been installed yet.
        if (designAbandoned())
            return;

        {
            const juce::ScopedLock pl (processLock);
            for (size_t c = 0; c < usedConvolvers; ++c)
                minPhaseConvolvers[c].installKernelSet (minPhaseKernels[c], true);
        }

        // 10. Mixed-phase all-pass, only in mixed-phase mode (otherwise the old one stays).
        if (allPassWanted.load())
            designAllPass();
    }

    // 11. Biquads after the design lock is released; stateChanged is the last act under the lock.
    {
        const juce::ScopedLock pl (processLock);
        writeBiquads (newCutoffHz);
        stateChanged.store (true);
    }
    completedDesigns.fetch_add (1);
}

template <typename T>
void Gravlow<T>::designAllPass() noexcept
{
    const uint32_t J = designSize;
    const uint32_t n = allPassLength;
    const uint32_t halfN = n / 2;
    const double fs = sampleRate;
    const double* minPhase = minPhaseSpectrum.data();
    double* phase = allPassPhase.data();

    // 1. Phase of every 4th bin of the minimum-phase spectrum, negated.
    phase[0] = -std::atan2 (0.0, minPhase[0]);
    for (uint32_t k = 1; k < halfN; ++k)
        phase[k] = -std::atan2 (minPhase[2 * (4 * k) + 1], minPhase[2 * (4 * k)]);
    phase[halfN] = -std::atan2 (0.0, minPhase[1]);
    (void) J;

    // 2. Unwrap from the top down.
    double rawUpper = phase[halfN];
    for (uint32_t k = halfN; k >= 1; --k)
    {
        const double rawLower = phase[k - 1];
        double d = rawUpper - rawLower;
        if (d <= -pi)
            d += 2.0 * pi;
        if (d > pi)
            d -= 2.0 * pi;
        phase[k - 1] = phase[k] - d;
        rawUpper = rawLower;
    }

    // 3. No phase change up to 10 Hz, full cancellation from 50 Hz, a seventh-order smoothstep
    //    over log frequency between.
    const auto k10 = (uint32_t) std::floor (10.0 / fs * n + 0.5);
    const auto k50 = (uint32_t) std::floor (50.0 / fs * n + 0.5);
    for (uint32_t k = 0; k <= std::min (k10, halfN); ++k)
        phase[k] = 0.0;
    if (k10 > 0 && k50 > k10)
    {
        const double logK10 = std::log ((double) k10);
        const double logSpan = std::log ((double) k50) - logK10;
        for (uint32_t k = k10; k < std::min (k50, halfN + 1); ++k)
        {
            const double q = (std::log ((double) k) - logK10) / logSpan;
            phase[k] *= q * q * q * q * (35.0 - 84.0 * q + 70.0 * q * q - 20.0 * q * q * q);
        }
    }

    // 4. Unit-magnitude spectrum.
    double* spectrum = allPassSpectrum.data();
    spectrum[0] = 1.0;
    spectrum[1] = 1.0;
    for (uint32_t k = 1; k < halfN; ++k)
    {
        spectrum[2 * k] = std::cos (phase[k]);
        spectrum[2 * k + 1] = std::sin (phase[k]);
    }

    // 5. To time, scaled and rotated by half its length (latency n / 2).
    double* time = allPassTime.data();
    fftTransform (allPassFft.get(), spectrum, time, allPassScratch.data(), fftBackward, 1);
    double* rotated = allPassScratch.data();
    for (uint32_t l = 0; l < n; ++l)
        rotated[(halfN + l) % n] = time[l] / (double) n;

    // 6. Kernel spectra outside the lock, then an immediate swap.
    for (size_t c = 0; c < usedConvolvers; ++c)
        allPassConvolvers[c].buildKernelSet (allPassKernels[c], rotated, (int32_t) n);

    const juce::ScopedLock pl (processLock);
    for (size_t c = 0; c < usedConvolvers; ++c)
        allPassConvolvers[c].installKernelSet (allPassKernels[c], false);
}

template <typename T>
void Gravlow<T>::writeBiquads (double cutoff) noexcept
{
    const double fs = sampleRate;

    // Band-pass at the cutoff with constant peak gain.
    {
        const double w = 2.0 * pi * cutoff / fs;
        double g = 0.0, t = 0.0;
        if (w < pi)
        {
            g = 1.0 / std::tan (w / 2.0);
            t = g * g;
        }
        const double lq = g / bandPassQ;
        const double d = t + lq + 1.0;
        bandPass.setCoefficients (lq / d, 0.0, -lq / d, -2.0 * (1.0 - t) / d, -(t - lq + 1.0) / d);
    }

    // Second-order Butterworth low-passes at 50 Hz.
    {
        const double m = 50.0 / fs;
        for (auto* bq : { &exciterLowPass, &harmonicsLowPass })
        {
            if (m < 0.5)
            {
                const double p = 1.0 / std::tan (pi * m);
                const double r = p / 0.7071067811865476;
                const double d = p * p + r + 1.0;
                bq->setCoefficients (1.0 / d, 2.0 / d, 1.0 / d, -2.0 * (1.0 - p * p) / d, -(p * p - r + 1.0) / d);
            }
            else
            {
                bq->setCoefficients (1.0, 0.0, 0.0, 0.0, 0.0);
            }
        }
    }

    // Second-order all-pass at 50 Hz, Q = 1/sqrt 2.
    {
        if (50.0 / fs < 0.5)
        {
            const double w0 = 2.0 * pi * 50.0 / fs;
            const double alpha = std::sin (w0) / 1.4142135623730951;
            const double d = 1.0 + alpha;
            mainAllPass.setCoefficients ((1.0 - alpha) / d, -2.0 * std::cos (w0) / d, 1.0, 2.0 * std::cos (w0) / d,
                                         -(1.0 - alpha) / d);
        }
        else
        {
            mainAllPass.setCoefficients (1.0, 0.0, 0.0, 0.0, 0.0);
        }
    }
}

template void Gravlow<double>::designFilter (double, double, double);
template void Gravlow<S_Sample>::designFilter (double, double, double);
template void Gravlow<double>::designFilterWith (double, double, double, AsyncThread*);
template void Gravlow<S_Sample>::designFilterWith (double, double, double, AsyncThread*);
template void Gravlow<double>::designAllPass() noexcept;
template void Gravlow<S_Sample>::designAllPass() noexcept;
template void Gravlow<double>::writeBiquads (double) noexcept;
template void Gravlow<S_Sample>::writeBiquads (double) noexcept;
