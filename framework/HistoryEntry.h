#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

/**
    One undo step: a copyable value record of the state that the step goes back to.

    Which fields carry meaning depends on `kind` (see Kind). Copying or assigning an entry copies
    every field, the time stamp included.
*/
struct HistoryEntry
{
    /** What an entry restores. */
    enum Kind : int32_t
    {
        none = 0,                 ///< an empty slot: applying it changes nothing, its text is empty
        parameterChange = 1,      ///< one parameter's normalised value
        presetSelection = 2,      ///< the selected preset slot
        presetRestore = 3,        ///< all values, the preset name and the extra attributes
        abSwitch = 4,             ///< the active A/B state
        copyAToB = 5,             ///< B before A was copied into it, or the A/B coupling
        copyBToA = 6,             ///< A before B was copied into it, or the A/B coupling
        presetRename = 7,         ///< the current preset's name
        multiParameterChange = 8, ///< several parameters' normalised values
        attributeChange = 9       ///< extra attributes
    };

    juce::String name;                    ///< preset name (kinds 3 and 7)
    int32_t parameterIndex = 0;           ///< parameter (kind 1)
    float normalisedValue = 0.0f;         ///< normalised value to go back to (kind 1)
    std::vector<double> values;           ///< parameter values (kinds 3, 5, 6)
    int32_t presetIndex = 0;              ///< preset slot (kind 2)
    bool bActive = false;                 ///< which A/B state was active (kind 4)
    bool coupled = false;                 ///< whether A and B were coupled (kinds 5, 6)
    std::map<int, float> parameterValues; ///< index to normalised value (kind 8)
    /** Kinds 1 and 8: the value in natural units behind each recorded normalised value, by
        parameter index. A float position cannot carry every double value (20 % becomes 0.2f, which
        maps back to 20.0000003), so applying the entry restores this value whenever it still maps
        to the recorded position; without it the position is applied. */
    std::map<int, double> exactValues;
    std::map<juce::String, juce::String> extraAttributes; ///< extra attributes (kinds 3, 5, 6, 9)
    int32_t kind = none;                                  ///< a Kind
    uint32_t timeStamp = 0;                               ///< millisecond counter when made or last touched
};
