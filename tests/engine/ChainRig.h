#pragma once

#include "engine/Gravlow.h"
#include "engine/SubBlockChain.h"

#include <cmath>
#include <random>
#include <vector>

namespace gravlow::test
{
/** Engine settings as the product parameters set them. */
struct ChainSettings
{
    double cutoffHz = 20.0;
    double slope = 0.5;
    double floorGain = 0.0; ///< mix 100 %
    bool mixedPhase = false;
    bool fixedLatency = false;
    bool sub = false, even = false, odd = false;
    bool dynamic = false;
    double energyFactor = 1.0;
    bool bypass = false;
};

using Channels = std::vector<std::vector<double>>;

/** One engine, prepared and designed synchronously, with its fades at their end states; runs
    signals through SubBlockChain the way the processor cuts host blocks (sub-blocks of 32).
*/
template <typename T>
struct ChainRig
{
    static constexpr int channels = laneCount<T>;

    explicit ChainRig (const ChainSettings& s = {}, double fs = 48000.0)
    {
        if constexpr (channels == 1) // as the processor's engines own it
            engine.exciterAnalyser = std::make_unique<SDFTAnalyzer<double>>();
        engine.prepare (fs);
        apply (s);
        engine.designFilter (s.cutoffHz, s.slope, s.floorGain);
        for (auto* r : { &engine.bypassRamp, &engine.phaseRamp, &engine.dynamicRamp, &engine.harmonicsRamp })
            r->moveToEnd();
    }

    /** The switches as parameterChanged writes them (fades start from where they are). */
    void apply (const ChainSettings& s)
    {
        engine.setMixedPhase (s.mixedPhase);
        engine.fixedLatency = s.fixedLatency;
        engine.subOn = s.sub;
        engine.evenOn = s.even;
        engine.oddOn = s.odd;
        engine.dynamicRamp.off = ! s.dynamic;
        engine.energyFactor = s.energyFactor;
        engine.bypass = s.bypass;
        engine.bypassRamp.off = s.bypass || flags.outerBypass;
        engine.harmonicsRamp.off = ! (s.sub || s.even || s.odd);
    }

    /** Runs the input (one vector per channel) in host blocks of `hostBlock` frames, each cut into
        sub-blocks of at most 32 frames; returns the output.
    */
    Channels run (const Channels& input, int hostBlock = 512)
    {
        const int total = (int) input[0].size();
        Channels out (input.size(), std::vector<double> (input[0].size()));
        std::vector<const double*> in;
        std::vector<double*> op;
        for (size_t c = 0; c < input.size(); ++c)
        {
            in.push_back (input[c].data());
            op.push_back (out[c].data());
        }
        for (int block = 0; block < total; block += hostBlock)
        {
            const int blockEnd = std::min (total, block + hostBlock);
            for (int pos = block; pos < blockEnd; pos += SubBlockChain<T>::maxFrames)
            {
                const int n = std::min (SubBlockChain<T>::maxFrames, blockEnd - pos);
                SubBlockChain<T>::process (engine, in.data(), (int) in.size(), op.data(), (int) op.size(), pos, n,
                                           flags);
            }
        }
        return out;
    }

    Gravlow<T> engine;
    SubBlockFlags flags;
};

/** `channels` copies of f (t) for t = 0 ... frames - 1 (t in samples). */
template <typename F>
Channels makeSignal (int channels, int frames, F f)
{
    Channels c ((size_t) channels, std::vector<double> ((size_t) frames));
    for (int ch = 0; ch < channels; ++ch)
        for (int t = 0; t < frames; ++t)
            c[(size_t) ch][(size_t) t] = f (t, ch);
    return c;
}

inline Channels sine (int channels, int frames, double hz, double amplitude = 0.5, double fs = 48000.0)
{
    return makeSignal (channels, frames, [=] (int t, int) { return amplitude * std::sin (2.0 * M_PI * hz * t / fs); });
}

inline Channels noise (int channels, int frames, unsigned seed, double amplitude = 0.3)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-amplitude, amplitude);
    return makeSignal (channels, frames, [&] (int, int) { return d (rng); });
}

/** Complex amplitude of the tone at hz in x[start ... start + length), relative to a sine of
    phase 0 at t = 0: returns {amplitude, phase in radians}.
*/
struct Tone
{
    double amplitude, phase;
};

inline Tone measureTone (const std::vector<double>& x, double hz, int start, int length, double fs = 48000.0)
{
    double s = 0.0, c = 0.0;
    for (int t = start; t < start + length; ++t)
    {
        const double w = 2.0 * M_PI * hz * t / fs;
        s += x[(size_t) t] * std::sin (w);
        c += x[(size_t) t] * std::cos (w);
    }
    return { 2.0 * std::hypot (s, c) / length, std::atan2 (c, s) };
}

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** Phase difference wrapped into (-pi, pi]. */
inline double phaseDifference (double a, double b)
{
    return std::remainder (a - b, 2.0 * M_PI);
}
} // namespace gravlow::test
