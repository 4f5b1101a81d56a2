#pragma once

#include "framework/HistoryEntry.h"

#include <limits>
#include <map>
#include <vector>

/**
    The undo history: a ring of entries with three wrapping indices.

    - `top` is one past the newest entry that can be undone: undo takes slot top - 1, redo slot top.
    - `redoEnd` is one past the newest slot that can be redone.
    - `bottom` is the oldest slot still held.

    Undo is empty when top == bottom, redo when top == redoEnd. One slot always stays free, so a
    ring of capacity n holds at most n - 1 undoable entries; a push onto a full ring drops the
    oldest one, and every push discards the redo side.

    No lock of its own: the owner (StateManager) holds its mutex around every use, and so does any
    reader of the fields.
*/
class HistoryRing
{
public:
    /** Replaces the slots by `newCapacity` empty entries stamped with the current time and empties
        the ring. */
    void allocate (int newCapacity);

    /** Stores a copy of e (time stamp included) as the newest entry. */
    void push (const HistoryEntry& e);

    /** Drops the newest entry; nothing when the ring holds none. Used to take back the entry that
        was pushed last. */
    void removeNewest();

    /** Pushes a parameterChange entry with the current time; exactValue, when finite, is the
        parameter's value in natural units behind `normalised` (see HistoryEntry::exactValues). */
    void pushParameterChange (int index, float normalised,
                              double exactValue = std::numeric_limits<double>::quiet_NaN());

    /** Pushes a presetSelection entry with the current time. */
    void pushPresetSelection (int previousIndex);

    /** Pushes a presetRestore entry holding `valueCount` values read from `values`. */
    void pushPresetRestore (const juce::String& name, const double* values,
                            const std::map<juce::String, juce::String>& extraAttributes);

    /** Pushes an abSwitch entry with the current time. */
    void pushABSwitch (bool previousBActive);

    /** True when there is an entry to undo. */
    bool canUndo() const noexcept { return top != bottom; }

    /** True when there is an entry to redo. */
    bool canRedo() const noexcept { return top != redoEnd; }

    /** Number of entries that can be undone. */
    int getNumUndoable() const noexcept;

    /** Number of entries that can be redone. */
    int getNumRedoable() const noexcept;

    /** The slot before i, wrapping. */
    int previousSlot (int i) const noexcept { return i == 0 ? capacity - 1 : i - 1; }

    /** The slot after i, wrapping. */
    int nextSlot (int i) const noexcept { return i + 1 >= capacity ? 0 : i + 1; }

    /** The entry that the next undo would take (slot top - 1). Only when canUndo(). */
    HistoryEntry& newest() { return entries[(size_t) previousSlot (top)]; }

    /** The millisecond counter used for time stamps. */
    static uint32_t now() noexcept;

    std::vector<HistoryEntry> entries; ///< `capacity` slots
    int capacity = 0;                  ///< number of slots
    int valueCount = 0;                ///< number of parameters: the length of `values` of kinds 3, 5, 6
    int redoEnd = 0;                   ///< one past the newest slot that can be redone
    int top = 0;                       ///< one past the newest entry that can be undone
    int bottom = 0;                    ///< the oldest slot still held
};
