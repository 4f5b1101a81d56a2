/*
 * Captures, applies and describes undo steps through a table of function pointers with one row per
 * kind of entry. The three public methods bundle the parameter manager and the ring's value count
 * into a Scope, look up the row for the entry's kind and call it. Capture uses the given entry as
 * a template: it records the present state in the same form, so the result can later lead back
 * from what applying that entry changes. Apply itself records nothing, so such a capture has to
 * come before it.
 */
#include "framework/HistoryKinds.h"

#include "framework/OutsideText.h"

#include <cmath>
#include <iterator>

namespace
{
/** What every kind's code works on. */
struct Scope
{
    // A reference, so even a const Scope gives access to a manager that can be changed.
    ParamManager& pm;
    // How many values a captured list holds, whatever the number of live parameters.
    int valueCount;
};

juce::String quoted (const juce::String& s)
{
    // Preset names come from files and packages: the tooltip shows them bounded.
    return "\"" + OutsideText::shownName (s) + "\"";
}

// The text of a normalised value, with its unit when the parameter has one.
juce::String valueTextWithUnit (const Parameter& p, float normalised)
{
    auto text = p.getTextForNormalisedValue (normalised);
    if (p.getUnit().isNotEmpty())
        text << " " << p.getUnit();
    return text;
}

// Does no range check: currentIndex has to be a valid slot.
PresetState& currentSlot (ParamManager& pm)
{
    return pm.presets[(size_t) pm.currentIndex];
}

// Records the parameter's live position and the exact value behind it.
void captureNormalised (ParamManager& pm, int index, float& normalisedOut, HistoryEntry& out)
{
    // Position and value are read together, so the check in restoreNormalised can later match one
    // against the other.
    const auto& p = pm.getParameter (index);
    normalisedOut = p.getNormalisedValue();
    out.exactValues[index] = p.getValue();
}

// Applies a recorded normalised position, through the exact value recorded with it when that still
// maps to the same position, so that undo and redo return to the very value that was live.
void restoreNormalised (ParamManager& pm, int index, float normalised, const HistoryEntry& entry)
{
    auto& p = pm.getParameter (index);
    const auto exact = entry.exactValues.find (index);
    // The exact comparison is intended: an unchanged mapping gives the same float again. If the
    // range has changed since the capture, the value may map elsewhere, and then the recorded
    // position wins. A missing or non-finite exact value also falls back to the position.
    if (exact != entry.exactValues.end() && std::isfinite (exact->second)
        && p.convertToNormalised (exact->second) == normalised)
        p.setValue (true, exact->second);
    else
        p.setNormalisedValue (true, Parameter::allLowBits, normalised);
}

// Every parameter back to the entry's values (0 beyond them), forced.
void setLiveValues (ParamManager& pm, const std::vector<double>& values)
{
    for (int i = 0; i < pm.getNumParameters(); ++i)
        pm.getParameter (i).setValue (true, i < (int) values.size() ? values[(size_t) i] : 0.0);
}

// Adds and overwrites but never erases: with {a, b} live and {b, c} recorded, a survives, b is
// replaced and c is added. An empty recorded value is stored as an empty string under its key.
void mergeExtraAttributes (std::map<juce::String, juce::String>& into, const HistoryEntry& entry)
{
    for (const auto& [key, value] : entry.extraAttributes)
        into[key] = value;
}

// The current slot takes a recorded name; slot 0 only once a preset was chosen explicitly.
void setSlotNameFromHistory (ParamManager& pm, const juce::String& name)
{
    if (pm.currentIndex == 0 && ! pm.presetChosen)
        return;

    auto& slot = currentSlot (pm);
    // Going back to the name the slot already has leaves it unmodified and does not flag the
    // preset list.
    if (slot.name != name)
    {
        slot.name = name;
        slot.modified = true;
        pm.presetListChanged = true;
    }
}

//==============================================================================
// One struct per kind: capture (the present state in the kind's form), apply, describe.

struct NoEntry
{
    // Also serves kinds outside the table, which actionsFor sends here.
    static void capture (Scope&, HistoryEntry&, const HistoryEntry&) {}
    static void apply (Scope&, const HistoryEntry&) {}
    static juce::String describe (const Scope&, const HistoryEntry&) { return {}; }
};

/** One parameter's normalised position. */
struct ParameterChange
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry& entry)
    {
        // The index comes from the entry and the value from the live parameter, so the new entry
        // covers the same parameter with its present value.
        out.parameterIndex = entry.parameterIndex;
        captureNormalised (s.pm, entry.parameterIndex, out.normalisedValue, out);
    }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        restoreNormalised (s.pm, entry.parameterIndex, entry.normalisedValue, entry);
    }

    static juce::String describe (const Scope& s, const HistoryEntry& entry)
    {
        const auto& p = s.pm.getParameter (entry.parameterIndex);
        return "Change " + quoted (p.getName()) + " parameter value back to "
               + valueTextWithUnit (p, entry.normalisedValue);
    }
};

/** The selected preset slot. */
struct PresetSelection
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry&) { out.presetIndex = s.pm.currentIndex; }

    static void apply (Scope& s, const HistoryEntry& entry) { s.pm.selectSlot (entry.presetIndex); }

    static juce::String describe (const Scope& s, const HistoryEntry& entry)
    {
        // A recorded slot that is no longer valid shows an empty name, and the list is not indexed
        // with it.
        const auto& pm = s.pm;
        return "Change the current preset back to "
               + quoted (pm.isValidSlot (entry.presetIndex) ? pm.presets[(size_t) entry.presetIndex].name
                                                            : juce::String());
    }
};

/** All values, the preset's name and the extra attributes. */
struct PresetRestore
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry&)
    {
        out.values = s.pm.getLiveValues();
        // Cuts the list or pads it with zeros to the ring's count. The lower bound of 0 matters
        // because a negative count cast to size_t would ask for an enormous list.
        out.values.resize ((size_t) juce::jmax (0, s.valueCount), 0.0);
        out.name = currentSlot (s.pm).name;
        out.extraAttributes = s.pm.currentExtraAttributes;
    }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        // Values are forced onto every parameter, but the name may be refused for slot 0 and the
        // attributes are only merged, so attributes added since the capture remain.
        setLiveValues (s.pm, entry.values);
        setSlotNameFromHistory (s.pm, entry.name);
        mergeExtraAttributes (s.pm.currentExtraAttributes, entry);
    }

    static juce::String describe (const Scope&, const HistoryEntry& entry)
    {
        return "Restore " + quoted (entry.name) + " preset values";
    }
};

/** Which A/B state is active. */
struct ABSwitch
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry&) { out.bActive = s.pm.bActive; }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        auto& pm = s.pm;
        // The live values are stored before makeLive replaces them, and bActive changes last, so
        // it still names the state being left while they are stored.
        pm.storeCurrentValues();
        pm.makeLive (entry.bActive ? pm.stateB : pm.stateA, false);
        pm.bActive = entry.bActive;
    }

    static juce::String describe (const Scope&, const HistoryEntry& entry)
    {
        return juce::String ("Restore A/B back to ") + (entry.bActive ? "B" : "A");
    }
};

/** A copy between A and B: the state copied into (B for A>B), or the coupling of A and B. */
template <bool aToB>
struct CopyABState
{
    static PresetState& destination (ParamManager& pm) { return aToB ? pm.stateB : pm.stateA; }
    // For A>B the destination is B, active when bActive is true; for B>A it is A, active when
    // bActive is false. Comparing with aToB covers both.
    static bool destinationIsActive (const ParamManager& pm) { return pm.bActive == aToB; }

    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry&)
    {
        auto& pm = s.pm;
        // While A and B are coupled only the flag is recorded and the values stay empty. Apply
        // returns early for such an entry; otherwise the empty list would set every parameter to
        // 0.
        out.coupled = pm.abCoupled;
        if (pm.abCoupled)
            return;

        pm.storeCurrentValues(); // an active destination holds live values
        const auto& state = destination (pm);
        out.values.resize ((size_t) juce::jmax (0, s.valueCount));
        for (int i = 0; i < s.valueCount; ++i)
            out.values[(size_t) i] = state.valueAt (i);
        out.extraAttributes = state.extraAttributes;
    }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        auto& pm = s.pm;
        // Set in both directions: an entry captured uncoupled also ends a coupling that exists
        // now.
        pm.abCoupled = entry.coupled;
        if (entry.coupled)
            return;

        // The active state's current values are in the live parameters, so they are restored there
        // and the stored copy is left alone.
        if (destinationIsActive (pm))
        {
            setLiveValues (pm, entry.values);
            mergeExtraAttributes (pm.currentExtraAttributes, entry);
            return;
        }

        auto& state = destination (pm);
        // Only indices that all three sizes cover are written. With a count of 10 and 8 recorded
        // values, the last two keep what they hold, unlike the active branch, which sets
        // parameters beyond the list to 0.
        const int n = juce::jmin (state.count, (int) entry.values.size(), (int) state.values.size());
        for (int i = 0; i < n; ++i)
        {
            // Equal values do not mark the state as modified, though they are still marked present
            // below.
            if (state.values[(size_t) i] != entry.values[(size_t) i])
            {
                state.values[(size_t) i] = entry.values[(size_t) i];
                state.modified = true;
            }
            // The present list may be shorter than the values, so it has its own bound.
            if (i < (int) state.present.size())
                state.present[(size_t) i] = true;
        }
        mergeExtraAttributes (state.extraAttributes, entry);
    }

    static juce::String describe (const Scope&, const HistoryEntry& entry)
    {
        if (aToB)
            return entry.coupled ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";
        return entry.coupled ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";
    }
};

/** The current preset's name. */
struct PresetRename
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry&) { out.name = currentSlot (s.pm).name; }

    // The entry holds no slot index, so the name goes to whichever slot is current when it is
    // applied.
    static void apply (Scope& s, const HistoryEntry& entry) { setSlotNameFromHistory (s.pm, entry.name); }

    static juce::String describe (const Scope&, const HistoryEntry& entry)
    {
        return "Restore the preset name back to " + quoted (entry.name);
    }
};

/** Several parameters' normalised positions. */
struct MultiParameterChange
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry& entry)
    {
        // Walking the entry's keys makes the new entry cover exactly the same parameters,
        // including those whose value has not moved since.
        for (const auto& item : entry.parameterValues)
            captureNormalised (s.pm, item.first, out.parameterValues[item.first], out);
    }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        for (const auto& [index, value] : entry.parameterValues)
            restoreNormalised (s.pm, index, value, entry);
    }

    static juce::String describe (const Scope& s, const HistoryEntry& entry)
    {
        juce::String text;
        int parts = 0;
        // The map is ordered by index, so the parameters appear in that order, and the sixth one
        // ends the list to keep the text short.
        for (const auto& [index, value] : entry.parameterValues)
        {
            const auto& p = s.pm.getParameter (index);
            text << (parts == 0 ? "Change " : " and ") << quoted (p.getName()) << " to "
                 << valueTextWithUnit (p, value);
            if (++parts == 6)
            {
                text << " <...>";
                break;
            }
        }
        return text;
    }
};

/** Extra attributes; an empty value stands for one that was absent. */
struct AttributeChange
{
    static void capture (Scope& s, HistoryEntry& out, const HistoryEntry& entry)
    {
        const auto& live = s.pm.currentExtraAttributes;
        for (const auto& item : entry.extraAttributes)
        {
            // Looked up with find, as the live map must not gain a key from being captured. An
            // absent attribute is recorded as empty, which describe words as a removal.
            const auto found = live.find (item.first);
            out.extraAttributes[item.first] = found != live.end() ? found->second : juce::String();
        }
    }

    static void apply (Scope& s, const HistoryEntry& entry)
    {
        mergeExtraAttributes (s.pm.currentExtraAttributes, entry);
    }

    static juce::String describe (const Scope&, const HistoryEntry& entry)
    {
        juce::String text;
        int parts = 0;
        for (const auto& [key, value] : entry.extraAttributes)
        {
            if (value.isNotEmpty())
            {
                // A value of 40 characters shows its first 32 and three dots. The cut comes before
                // quoting, so the dots stand inside the quotes.
                const auto shown = value.length() >= 32 ? value.substring (0, 32) + "..." : value;
                text << (parts == 0 ? "Set " : " and set ") << quoted (key) << " parameter value back to "
                     << quoted (shown);
            }
            else
            {
                text << (parts == 0 ? "Remove " : " and remove ") << quoted (key) << " parameter value";
            }

            // Set and removed attributes count alike towards the limit of seven.
            if (++parts == 7)
            {
                text << " <...>";
                break;
            }
        }
        return text;
    }
};

//==============================================================================
struct KindActions
{
    // Plain pointers to static functions: the kinds hold no state, and everything they need
    // arrives through the Scope and the entries.
    void (*capture) (Scope&, HistoryEntry&, const HistoryEntry&);
    void (*apply) (Scope&, const HistoryEntry&);
    juce::String (*describe) (const Scope&, const HistoryEntry&);
};

// A kind that lacks one of the three functions, or declares it with another signature, fails to
// compile here.
template <typename Kind>
constexpr KindActions actionsOf() noexcept
{
    return { Kind::capture, Kind::apply, Kind::describe };
}

// Indexed by HistoryEntry::Kind.
constexpr KindActions kindActions[] {
    // Rows have to follow the numeric order of the enum. The assertion below checks only their
    // number, so two swapped rows would still compile and run the wrong kind's code.
    actionsOf<NoEntry>(),              // none
    actionsOf<ParameterChange>(),      // parameterChange
    actionsOf<PresetSelection>(),      // presetSelection
    actionsOf<PresetRestore>(),        // presetRestore
    actionsOf<ABSwitch>(),             // abSwitch
    actionsOf<CopyABState<true>>(),    // copyAToB
    actionsOf<CopyABState<false>>(),   // copyBToA
    actionsOf<PresetRename>(),         // presetRename
    actionsOf<MultiParameterChange>(), // multiParameterChange
    actionsOf<AttributeChange>()       // attributeChange
};
// attributeChange is 9, so ten rows are required. A kind added after it needs its own row, and
// this line has to name the new last kind.
static_assert (std::size (kindActions) == HistoryEntry::attributeChange + 1, "one row per kind");

const KindActions& actionsFor (int32_t kind) noexcept
{
    // The kind is a plain integer that can hold any number: -1 or 10 selects row 0, which does
    // nothing.
    return juce::isPositiveAndBelow (kind, (int32_t) std::size (kindActions)) ? kindActions[kind] : kindActions[0];
}
} // namespace

//==============================================================================
void HistoryKinds::capture (HistoryEntry& out, const HistoryEntry& entry)
{
    // Clears every field first, so out must not be the same object as entry, whose kind and keys
    // are still read below.
    out = HistoryEntry {};
    out.timeStamp = HistoryRing::now();
    out.kind = entry.kind;

    // The count is read from the ring at each call, so a changed count takes effect with the next
    // capture.
    Scope scope { pm, ring.valueCount };
    actionsFor (entry.kind).capture (scope, out, entry);
}

void HistoryKinds::apply (const HistoryEntry& entry)
{
    Scope scope { pm, ring.valueCount };
    actionsFor (entry.kind).apply (scope, entry);
}

juce::String HistoryKinds::describe (const HistoryEntry& entry) const
{
    const Scope scope { pm, ring.valueCount };
    return actionsFor (entry.kind).describe (scope, entry);
}
