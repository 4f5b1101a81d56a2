#pragma once

#include "engine/Gravlow.h"

/** The engine's six biquads as the audio thread runs them for one sub-block.

    The design thread replaces the exciter and dynamic-stage coefficients under the engine's
    processLock. load() copies every section (state and coefficients) under that lock once per
    sub-block, so a filter never runs with a half-written coefficient set; storeState() writes
    only the advanced states back, leaving any coefficients installed meanwhile in place for the
    next sub-block. Audio thread.
*/
template <typename T>
struct SubBlockFilters
{
    Biquad<T> exciterLowPass, harmonicsLowPass, mainAllPass;
    Biquad<T> bandPass, removedEnergySmoother, bandEnergySmoother;

    /** Copies the six sections of the engine under its processLock. */
    void load (Gravlow<T>& e) noexcept
    {
        const juce::ScopedLock pl (e.processLock);
        exciterLowPass = e.exciterLowPass;
        harmonicsLowPass = e.harmonicsLowPass;
        mainAllPass = e.mainAllPass;
        bandPass = e.bandPass;
        removedEnergySmoother = e.removedEnergySmoother;
        bandEnergySmoother = e.bandEnergySmoother;
    }

    /** Writes the filter states (x1, x2, y1, y2) back into the engine; coefficients untouched.
        The design thread writes only coefficients, so no lock is needed.
    */
    void storeState (Gravlow<T>& e) const noexcept
    {
        storeOne (e.exciterLowPass, exciterLowPass);
        storeOne (e.harmonicsLowPass, harmonicsLowPass);
        storeOne (e.mainAllPass, mainAllPass);
        storeOne (e.bandPass, bandPass);
        storeOne (e.removedEnergySmoother, removedEnergySmoother);
        storeOne (e.bandEnergySmoother, bandEnergySmoother);
    }

private:
    static void storeOne (Biquad<T>& dest, const Biquad<T>& src) noexcept
    {
        dest.x1 = src.x1;
        dest.x2 = src.x2;
        dest.y1 = src.y1;
        dest.y2 = src.y2;
    }
};
