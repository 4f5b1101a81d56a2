#pragma once

#include "engine/AnalyzerSnapshot.h"
#include "engine/DisplayItemValues.h"

#include <vector>

/**
    The arithmetic of the product editor's display frame, free of any component: the analyser
    snapshot turned into a spectrum-model frame, the filter curve of an engine state, and the
    level offset of the output's DC marker. Message thread; the vectors passed in keep their
    capacity, so a frame after the first allocates nothing.
*/
namespace ProductDisplay
{
/** Builds a SpectrumDisplayModel frame from an analyser snapshot.

    The snapshot holds an optional DC record (frequency 0), then bin records
    {s1 ch 0, s1 ch 1, s2 ch 0, s2 ch 1, cos w, sin w, hz}. Each bin's complex value per channel is
    (cos w x s1 - s2, sin w x s1); the display points are the bins between the first and the last
    (2 ... 250 Hz for the analyser's 1 ... 251 Hz), each windowed in the frequency domain with a
    Hann window scaled by 2: X_i - 0.5 (X_i-1 + X_i+1). A DC point comes first when the snapshot
    has one and carries the channels' signed DC means, so that the model's 20 log10 |mean| reads
    a DC of 0.1 as -20 dB.

    The frame is n frequencies followed by n records {re0, im0, re1, im1}. With stereo false,
    channel 0 fills both channel places of every point (a mono main bus).

    @param scratch  working space (the bins' complex values)
    @returns false, leaving frame empty, when the snapshot is not a whole number of records or has
             fewer than three bin records */
bool buildSpectrumFrame (const AnalyzerSnapshot& snapshot, bool stereo, std::vector<double>& frame,
                         std::vector<double>& scratch);

/** A copy of a spectrum frame in which one channel's pair fills both channel places of every
    point (channel 0: the input before the harmonic stage; 1: the signal after it). */
void copyWithChannelInBothPlaces (const std::vector<double>& frame, int channel, std::vector<double>& out);

/** The filter curve in dB at each frequency (Hz) of the grid: a Butterworth high-pass magnitude
    of the state's fractional order, lifted to its floor gain, and while the dynamic stage is on
    times (1 + dynamic gain x |band-pass response|). Magnitudes at or below 1e-10 read -200 dB.
    A band-pass denominator that vanishes (|D| <= 1e-9) is replaced by its derivative form. */
void computeFilterCurve (const EngineStateValue& state, const std::vector<double>& frequencies,
                         std::vector<double>& curveDecibels);

/** The level of the output's DC marker relative to the input's, dB: -1000 (out of sight) while
    bypassed or at a mix of 100 %, else 20 log10 (1 - mix). */
double outputDcOffsetDecibels (bool bypassed, double mixNormalised) noexcept;
} // namespace ProductDisplay
