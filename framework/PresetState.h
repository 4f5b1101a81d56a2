#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** A copyable value record of one preset: the value, presence and default of every parameter by
    index, the name, the extra attributes and three marks.

    Copy construction copies every field. Assignment copies name, values, present, defaults,
    modified, defined and extraAttributes, while count and partial of the target stay. Use
    valueAt and defaultAt to read by parameter index: they answer 0 beyond count. */
struct PresetState
{
    /** count zeros in values and defaults, nothing present, all marks false. */
    explicit PresetState (int count = 0);

    PresetState (const PresetState&) = default;
    PresetState& operator= (const PresetState& other);

    /** values[i], or 0 when i lies outside the record. */
    double valueAt (int i) const noexcept;

    /** defaults[i], or 0 when i lies outside the record. */
    double defaultAt (int i) const noexcept;

    /** True when i is a slot of values (and of present and defaults). */
    bool holds (int i) const noexcept;

    std::map<juce::String, juce::String> extraAttributes; ///< in key order
    juce::String name;
    std::vector<double> values;
    std::vector<bool> present; ///< which values the preset carries
    std::vector<double> defaults;
    int32_t count = 0;
    bool modified = false; ///< a store or read changed a value or the name
    bool defined = false;  ///< the slot holds a preset
    bool partial = false;  ///< the preset sets only the values marked present
};

/** slotCount records of parameterCount values (the product: 39 slots of 15 values). */
std::vector<PresetState> makePresetStates (int slotCount = 39, int parameterCount = 15);
