#pragma once

/** File-scope DSP constants shared by the engine and the display:
    [0 ... 4] frequency-smoothing widths in natural-log units for none, 1, 1/3, 1/6 and 1/12 octave;
    [5] -420, the decibel value given to gains below entry 7;
    [6] 10^(-210/20), below which the display shows -210 dB;
    [7] 10^(-420/20).
*/
extern const double dspConstants[8];

/** Number of entries of dspConstants. */
constexpr int dspConstantCount = 8;

/** exp (decibels * ln 10 / 20). */
double decibelsToGain (double decibels) noexcept;
