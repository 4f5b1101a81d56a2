#pragma once

#include "engine/FrameBlock.h"
#include "engine/Gravlow.h"
#include "engine/SubBlockFilters.h"

/** The low-frequency exciter: replaces the content that the high-pass removes with harmonics
    made from the part of the input below 50 Hz.

    Per sub-block the input is low-passed at 50 Hz and shaped into even harmonics
    (1 - cos (256 x)) / 256, odd harmonics sin (256 x) / 256 and a sub-octave (the low-passed
    signal with its sign flipped at every second zero crossing, -6 dB). The harmonics are low-passed
    again, scaled by the energy factor and added to the main signal after a 50 Hz all-pass that
    keeps it in phase with them. The result fades in and out with the engine's harmonicsRamp.

    Runs on the audio thread inside the sub-block chain, before the minimum-phase FIR; never
    allocates.
*/
template <typename T>
class Exciter
{
public:
    /** Gain of the sub-octave: 10^(-6/20). */
    static double subHarmonicGain() noexcept;

    /** Runs the exciter in place on `main` (the checked input of the sub-block). `filters` holds
        the sub-block's copy of the engine's biquads (exciterLowPass, harmonicsLowPass,
        mainAllPass are used). With `feedAnalysers` the analyser receives the signal before and
        after the harmonics (stereo: their mids in the two lanes; mono: the exciter analyser gets
        the signal after them). When none of the switches is on and the ramp has faded out, the
        block is left alone and analyserFedByExciter is cleared.
    */
    static void process (Gravlow<T>& engine, FrameBlock<T>& main, SubBlockFilters<T>& filters,
                         bool feedAnalysers) noexcept;
};

extern template class Exciter<double>;
extern template class Exciter<S_Sample>;
