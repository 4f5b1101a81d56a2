#pragma once

#include "framework/HistoryRing.h"
#include "framework/ParamManager.h"

#include <juce_core/juce_core.h>

/**
    What each kind of history entry does, kept together per kind: how the present state is
    captured in the form of an entry (the entry that undoes it, or the "state before" of a new
    action), how an entry is made live, and the text shown for undo and redo.

    Works on the product's ParamManager; entries of the kinds that hold all values (presetRestore,
    copyAToB, copyBToA) hold the history's valueCount of them. No lock of its own: the state
    manager holds its mutex around every call.
*/
class HistoryKinds
{
public:
    HistoryKinds (ParamManager& paramManager, const HistoryRing& history) noexcept : pm (paramManager), ring (history)
    {}

    /** Fills out with the present state in the form of entry's kind (emptied, stamped with the
        current time). Capturing a copy between uncoupled A and B stores the live values first. */
    void capture (HistoryEntry& out, const HistoryEntry& entry);

    /** Makes the state that entry records live; an entry of no known kind changes nothing. */
    void apply (const HistoryEntry& entry);

    /** The undo/redo text of entry; empty for an entry of no known kind. */
    juce::String describe (const HistoryEntry& entry) const;

private:
    ParamManager& pm;
    const HistoryRing& ring;

    JUCE_DECLARE_NON_COPYABLE (HistoryKinds)
};
