#pragma once

#include "engine/FrameBlock.h"
#include "engine/Gravlow.h"
#include "engine/SubBlockFilters.h"

/** The dynamic stage: raises the band around the cutoff by up to +6 dB, following the energy
    that the high-pass has just removed.

    Removed energy D = X^2 - Y^2 (FIR input X, minimum-phase output Y, both delayed alike) and the
    band energy E = B^2 of the band-pass at the cutoff are smoothed by 400 ms low-passes; the gain
    target sqrt ((D + E) / E) - 1 (at most 10^(6/20) - 1) drives an attack/release smoother, and
    the band signal times that gain is added to the main signal, faded by dynamicRamp. One gain
    from the mids serves both lanes of the stereo engine.

    Audio thread, inside the sub-block chain after the phase stage; never allocates.
*/
template <typename T>
class DynamicStage
{
public:
    /** Upper limit of the gain factor, 10^(6/20). */
    static double maxDynamicGain() noexcept;

    /** Floor of the smoothed band energy that keeps the gain ratio finite. */
    static constexpr double bandEnergyFloor = 1.0e-6;

    /** True while the stage does nothing and its states stay frozen (faded out). */
    static bool isIdle (const Gravlow<T>& engine) noexcept
    {
        return engine.dynamicRamp.off && engine.dynamicRamp.position == 0;
    }

    /** Adds the band boost to `main` in place. `firInput` and `minPhase` are the delayed copies of
        the FIR input and the minimum-phase output; `filters` holds the sub-block's copy of the
        engine's biquads (bandPass and the two energy smoothers are used). Publishes a changed gain
        in dynamicGain and sets stateChanged. Does nothing when isIdle().
    */
    static void process (Gravlow<T>& engine, FrameBlock<T>& main, const FrameBlock<T>& firInput,
                         const FrameBlock<T>& minPhase, SubBlockFilters<T>& filters) noexcept;
};

extern template class DynamicStage<double>;
extern template class DynamicStage<S_Sample>;
