/*
 * Boosts the band around the cutoff in step with the energy the filter took out. Each sub-block
 * passes through smoothed energies, a per-frame gain with attack and release, and a fade, before
 * it is added to the main signal. The gain state lives in the engine and carries over between
 * blocks, while the filters come from the caller.
 */
#include "engine/DynamicStage.h"

#include "engine/BlockOps.h"

#include <algorithm>
#include <cmath>

template <typename T>
double DynamicStage<T>::maxDynamicGain() noexcept
{
    static const double gain = std::exp (6.0 * std::log (10.0) / 20.0);
    return gain;
}

template <typename T>
void DynamicStage<T>::process (Gravlow<T>& e, FrameBlock<T>& main, const FrameBlock<T>& firInput,
                               const FrameBlock<T>& minPhase, SubBlockFilters<T>& filters) noexcept
{
    // Returning before any filter or smoother runs keeps their states as they are while the stage
    // is faded out.
    if (isIdle (e))
        return;

    const int n = main.count;

    // 1. Energy the filter removed.
    FrameBlock<T> removed;
    BlockOps::differenceOfSquares (removed, firInput, minPhase);
    removed.count = n;
    filters.removedEnergySmoother.processBlock (removed);
    if (e.energyFactor != 1.0)
        BlockOps::scale (removed, e.energyFactor);

    // 2. The band around the cutoff and its energy.
    FrameBlock<T> band;
    BlockOps::copy (band, main);
    filters.bandPass.processBlock (band);
    FrameBlock<T> bandEnergy;
    BlockOps::square (bandEnergy, band);
    filters.bandEnergySmoother.processBlock (bandEnergy);

    // 3. Gain: target from the energies, attack while rising, release otherwise.
    auto& g = e.gainSmoother;
    const double maxGain = maxDynamicGain();
    double state = g.state;
    double previousTarget = g.previousTarget;
    FrameBlock<T> gain;
    gain.count = n;
    for (int i = 0; i < n; ++i)
    {
        const double bandValue = std::max (bandEnergyFloor, BlockOps::mid (bandEnergy.samples[i]));
        const double rem = std::max (0.0, BlockOps::mid (removed.samples[i]));
        // With rem 3 and bandValue 1 the root is 2, the cap makes it about 1.995 and the target is
        // about 0.995; with rem 0 the target is 0, so nothing is added.
        const double target = std::min (maxGain, std::sqrt ((rem + bandValue) / bandValue)) - 1.0;

        if (state < target)
            state = g.attackB0 * target + g.attackB1 * previousTarget + g.attackA1 * state;
        else
            state = g.releaseB0 * target + g.releaseB1 * previousTarget + g.releaseA1 * state;
        previousTarget = target;

        gain.samples[i] = band.samples[i] * state;
    }
    g.state = state;
    g.previousTarget = previousTarget;

    // 4. Fade the boost against silence, 5. add it.
    FrameBlock<T> zeros;
    zeros.count = n;
    // Against a zero reference the ramp simply scales the boost by its weight.
    e.dynamicRamp.apply (gain, zeros);
    BlockOps::add (main, gain);

    // 6. Publish a moved gain for the editor's engine-state request.
    if (n > 0 && state != e.dynamicGain)
    {
        // The value is written before the flag that announces it.
        e.dynamicGain = state;
        e.stateChanged.store (true);
    }
}

template class DynamicStage<double>;
template class DynamicStage<S_Sample>;
