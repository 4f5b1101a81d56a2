/*
 * Keeps three parallel arrays at least as long as a record's fixed count, through construction and
 * assignment, so that the checked reads can answer 0 for an index outside it.
 */
#include "framework/PresetState.h"

// Each vector clamps countToUse itself because count is declared after them and so is initialised
// later; unclamped, -1 would become a huge size_t.
PresetState::PresetState (int countToUse)
    : values ((size_t) std::max (0, countToUse), 0.0),
      present ((size_t) std::max (0, countToUse), false),
      defaults ((size_t) std::max (0, countToUse), 0.0),
      count (std::max (0, countToUse))
{}

PresetState& PresetState::operator= (const PresetState& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    values = other.values;
    present = other.present;
    defaults = other.defaults;
    modified = other.modified;
    defined = other.defined;
    extraAttributes = other.extraAttributes;
    // count and partial stay; the vectors keep at least count entries so that index reads stay safe.
    if ((int) values.size() < count)
        values.resize ((size_t) count, 0.0);
    // A 10-entry source assigned to a 15-count target leaves indexes 10 to 14 not present.
    if ((int) present.size() < count)
        present.resize ((size_t) count, false);
    if ((int) defaults.size() < count)
        defaults.resize ((size_t) count, 0.0);
    return *this;
}

bool PresetState::holds (int i) const noexcept
{
    // After assignment from a longer record, entries past count exist but stay out of reach here.
    return i >= 0 && i < count && (size_t) i < values.size() && (size_t) i < present.size()
           && (size_t) i < defaults.size();
}

double PresetState::valueAt (int i) const noexcept
{
    return holds (i) ? values[(size_t) i] : 0.0;
}

double PresetState::defaultAt (int i) const noexcept
{
    return holds (i) ? defaults[(size_t) i] : 0.0;
}

std::vector<PresetState> makePresetStates (int slotCount, int parameterCount)
{
    return std::vector<PresetState> ((size_t) std::max (0, slotCount), PresetState (parameterCount));
}
