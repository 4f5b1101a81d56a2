// Cost of one display frame of the spectrum model as the product drives it: one analyser frame
// (DC record first, 1 ... 251 Hz) taken in, then advanceSmoothing and getCurve, per smoothing mode.
// The "frame_percent" counter is the time per display frame as a percentage of the 10 ms frame
// period (100 frames per second); the library prints it with an "s" suffix as it is an inverted rate.

#include "display/OnePole.h"
#include "display/SpectrumDisplayModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
std::vector<double> makeAnalyserFrame (unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> value (-1.0, 1.0);

    std::vector<double> hz { 0.0 };
    for (int f = 1; f <= 251; ++f)
        hz.push_back (f);

    std::vector<double> frame (hz);
    frame.insert (frame.end(), { 0.01, 0.0, 0.02, 0.0 });
    for (int f = 1; f <= 251; ++f)
        frame.insert (frame.end(), { value (random), value (random), value (random), value (random) });
    return frame;
}

void displayFrame (benchmark::State& state)
{
    SpectrumDisplayModel model;
    model.rebuild();
    model.setChannelMode (SpectrumDisplayModel::Stereo);
    model.resetSmoothing();
    model.smootherTemplate.setIdentity();
    model.smoothingBypassed = true;
    model.dcSmoother.setCoefficients (designOnePoleLowpass (1.0 / (M_PI * 100.0)));
    model.setSmoothingMode ((int) state.range (0));

    const auto frame = makeAnalyserFrame (5);
    std::vector<double> curve;

    for (auto _ : state)
    {
        model.addFrame (frame);
        model.advanceSmoothing();
        model.getCurve (curve);
        benchmark::DoNotOptimize (curve.data());
        benchmark::ClobberMemory();
    }

    state.counters["frame_percent"] = benchmark::Counter ((double) state.iterations() * 0.010 / 100.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (displayFrame)->ArgName ("smoothingMode")->DenseRange (0, 5);

BENCHMARK_MAIN();
