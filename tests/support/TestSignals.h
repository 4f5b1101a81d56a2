#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace gravlow::test
{
/** Two channels of uniform noise at about -10 dBFS peak; the same seed gives the same samples. */
inline juce::AudioBuffer<float> noise (int frames, unsigned seed)
{
    juce::AudioBuffer<float> b (2, frames);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < frames; ++t)
            b.setSample (c, t, d (rng));
    return b;
}

/** Uniform noise in -1 .. 1; the same seed gives the same values. */
inline std::vector<double> randomSignal (size_t count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (count);
    for (auto& v : x)
        v = dist (rng);
    return x;
}
} // namespace gravlow::test
