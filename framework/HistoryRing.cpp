/*
 * Keeps undo entries in a fixed vector and moves only indices, so adding or taking back an entry
 * shifts no others. The typed push methods each fill a local entry, stamp it and hand it to push,
 * which copies it into the ring. Until allocate has run, capacity is 0 and push drops its entry.
 */
#include "framework/HistoryRing.h"

#include <cmath>

uint32_t HistoryRing::now() noexcept
{
    return juce::Time::getMillisecondCounter();
}

void HistoryRing::allocate (int newCapacity)
{
    // A ring of one slot holds no entry, because one slot stays free.
    capacity = juce::jmax (1, newCapacity);
    entries.assign ((size_t) capacity, HistoryEntry {});
    const auto stamp = now();
    for (auto& e : entries)
        e.timeStamp = stamp;
    redoEnd = top = bottom = 0;
}

void HistoryRing::push (const HistoryEntry& e)
{
    if (capacity <= 0)
        return;

    const int a = top;
    redoEnd = a;
    entries[(size_t) a] = e;
    top = redoEnd = nextSlot (a);

    // With capacity 4, bottom 0 and top 3, a push wraps top to 0, so bottom moves to 1.
    if (top == bottom)
        bottom = nextSlot (bottom);
}

void HistoryRing::removeNewest()
{
    if (capacity <= 0 || redoEnd == bottom)
        return;

    // Steps back from redoEnd, which equals top right after a push; redo entries that push
    // discarded don't return.
    redoEnd = previousSlot (redoEnd);
    top = redoEnd;
    entries[(size_t) redoEnd] = HistoryEntry {};
    entries[(size_t) redoEnd].timeStamp = now();
}

int HistoryRing::getNumUndoable() const noexcept
{
    // Adding capacity keeps a wrapped distance positive: top 1, bottom 3, capacity 5 gives 3.
    return capacity <= 0 ? 0 : (top - bottom + capacity) % capacity;
}

int HistoryRing::getNumRedoable() const noexcept
{
    return capacity <= 0 ? 0 : (redoEnd - top + capacity) % capacity;
}

void HistoryRing::pushParameterChange (int index, float normalised, double exactValue)
{
    HistoryEntry e;
    e.kind = HistoryEntry::parameterChange;
    e.parameterIndex = index;
    e.normalisedValue = normalised;
    // The default NaN fails this test, leaving exactValues empty.
    if (std::isfinite (exactValue))
        e.exactValues[index] = exactValue;
    e.timeStamp = now();
    push (e);
}

void HistoryRing::pushPresetSelection (int previousIndex)
{
    HistoryEntry e;
    e.kind = HistoryEntry::presetSelection;
    e.presetIndex = previousIndex;
    e.timeStamp = now();
    push (e);
}

void HistoryRing::pushPresetRestore (const juce::String& name, const double* values,
                                     const std::map<juce::String, juce::String>& extraAttributes)
{
    HistoryEntry e;
    e.kind = HistoryEntry::presetRestore;
    e.name = name;
    // A non-null values must point to at least valueCount doubles; null stores zeros.
    if (values != nullptr)
        e.values.assign (values, values + juce::jmax (0, valueCount));
    else
        e.values.assign ((size_t) juce::jmax (0, valueCount), 0.0);
    e.extraAttributes = extraAttributes;
    e.timeStamp = now();
    push (e);
}

void HistoryRing::pushABSwitch (bool previousBActive)
{
    HistoryEntry e;
    e.kind = HistoryEntry::abSwitch;
    e.bActive = previousBActive;
    e.timeStamp = now();
    push (e);
}
