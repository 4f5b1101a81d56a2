#pragma once

#include <vector>

/** Frequency weightings that the spectrum display can add to its levels, in dB.

    The values of SpectrumDisplayModel::weightingMode. Any other value means no weighting (0 dB).
*/
enum class WeightingCurve : int
{
    Tilt = 0,         ///< straight line in log frequency through a pivot
    KWeighting,       ///< ITU-R BS.1770 pre-filter: +4 dB high shelf and a 38 Hz high-pass, unnormalised
    EqualLoudness80,  ///< inverted ISO 226:2003 80-phon contour, extended below 20 Hz and above 10 kHz
    Riaa,             ///< RIAA recording pre-emphasis, 0 dB at 1 kHz
    RiaaIntegrated,   ///< RIAA pre-emphasis divided by s, 0 dB at 1 kHz
    SegmentedSlope,   ///< piecewise 3 dB per octave slopes, flat below 63 Hz
    BandLimitedSlope, ///< 3 dB per octave tilt minus a band-limit table
    AWeighting,       ///< IEC 61672-1 A-weighting, 0 dB at 1 kHz
    BWeighting,       ///< B-weighting, 0 dB at 1 kHz
    CWeighting,       ///< IEC 61672-1 C-weighting, 0 dB at 1 kHz
    DWeighting,       ///< IEC 537 D-weighting
    Itu468            ///< ITU-R BS.468 noise weighting
};

/** C-weighting in dB at frequency f (Hz), 0 dB at 1 kHz. */
double cWeightingDb (double frequencyHz) noexcept;

/** Fills out (resized to the size of frequenciesHz) with the weighting of the given mode in dB.

    mode is a WeightingCurve value; any other value gives 0 dB everywhere. tiltSlopeDbPerOctave and
    tiltPivotHz are used by the Tilt mode only. Allocates; message thread.
*/
void computeWeightingCurve (std::vector<double>& out, const std::vector<double>& frequenciesHz, int mode,
                            double tiltSlopeDbPerOctave, double tiltPivotHz);
