#pragma once

#include "engine/AnalyzerSnapshot.h"
#include "engine/DisplayValuePool.h"

#include <juce_core/juce_core.h>

#include <array>

/** Display item 3 (analyzerSnapshot) as the data channel carries it: a juce::var holding this
    object. The snapshot has the AnalyzerSnapshot layout (a DC record, then one record of seven
    values per bin); in the mono engine values 1 and 3 of each record come from the exciter's
    analyser while it feeds one. Filled from a DisplayValuePool, so answering never allocates.

    Editor side: `if (auto* v = dynamic_cast<const AnalyzerSnapshotValue*> (item.getObject()))`.
*/
struct AnalyzerSnapshotValue : juce::ReferenceCountedObject
{
    AnalyzerSnapshot snapshot;
};

/** Display item 4 (engineState): the filter state of the engine in use, the fields of the
    engine-state snapshot in their order. Carried in a juce::var like AnalyzerSnapshotValue.
*/
struct EngineStateValue : juce::ReferenceCountedObject
{
    double cutoffHz = 0.0;             ///< cutoff of the last design, Hz
    double order = 0.0;                ///< fractional order of the last design
    double floorGain = 0.0;            ///< stop-band floor of the last design, linear (0 = full cut)
    double sampleRate = 0.0;           ///< Hz
    bool dynamicOn = false;            ///< the dynamic stage is switched on
    double dynamicGain = 0.0;          ///< smoothed gain factor last published by block processing
    std::array<double, 5> bandPass {}; ///< band-pass coefficients b0, b1, b2, -a1, -a2
};
