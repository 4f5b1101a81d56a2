#include <gtest/gtest.h>

#include "framework/HistoryRing.h"

namespace
{
HistoryRing makeRing (int capacity = 256)
{
    HistoryRing ring;
    ring.allocate (capacity);
    ring.valueCount = 3;
    return ring;
}

// Pushes n parameter changes whose values are 0, 1, 2, ... (as the index too).
void pushNumbered (HistoryRing& ring, int n)
{
    for (int i = 0; i < n; ++i)
        ring.pushParameterChange (i, (float) i);
}

// The values of the undoable entries, oldest first, read by walking from bottom to top.
std::vector<int> undoableValues (const HistoryRing& ring)
{
    std::vector<int> result;
    for (int s = ring.bottom; s != ring.top; s = ring.nextSlot (s))
        result.push_back ((int) ring.entries[(size_t) s].normalisedValue);
    return result;
}
} // namespace

TEST (HistoryRing, AllocateGivesEmptySlotsOfKindNone)
{
    auto ring = makeRing();
    EXPECT_EQ (ring.capacity, 256);
    ASSERT_EQ (ring.entries.size(), 256u);
    for (const auto& e : ring.entries)
        EXPECT_EQ (e.kind, HistoryEntry::none);
    EXPECT_FALSE (ring.canUndo());
    EXPECT_FALSE (ring.canRedo());
}

TEST (HistoryRing, OverflowKeepsAtMostCapacityMinusOneNewestEntries)
{
    // clang-format off
    struct Case { int pushes; int undoable; int oldestKept; };
    // clang-format on
    const Case cases[] = { { 1, 1, 0 }, { 255, 255, 0 }, { 256, 255, 1 }, { 257, 255, 2 }, { 300, 255, 45 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pushes " + std::to_string (c.pushes));
        auto ring = makeRing();
        pushNumbered (ring, c.pushes);

        EXPECT_EQ (ring.getNumUndoable(), c.undoable);
        EXPECT_EQ (ring.getNumRedoable(), 0);

        const auto values = undoableValues (ring);
        ASSERT_EQ ((int) values.size(), c.undoable);
        for (int k = 0; k < c.undoable; ++k)
            EXPECT_EQ (values[(size_t) k], c.oldestKept + k);
        EXPECT_EQ ((int) ring.newest().normalisedValue, c.pushes - 1);
    }
}

TEST (HistoryRing, PushAfterStepsBackDiscardsTheRedoSide)
{
    auto ring = makeRing (8);
    pushNumbered (ring, 5);

    // Step back twice as undo does (it moves top, the redo side stays up to redoEnd).
    ring.top = ring.previousSlot (ring.previousSlot (ring.top));
    EXPECT_EQ (ring.getNumRedoable(), 2);

    ring.pushABSwitch (true);
    EXPECT_EQ (ring.redoEnd, ring.top);
    EXPECT_EQ (ring.getNumRedoable(), 0);
    EXPECT_EQ (ring.getNumUndoable(), 4);
    EXPECT_EQ (ring.newest().kind, HistoryEntry::abSwitch);
    EXPECT_TRUE (ring.newest().bActive);
}

TEST (HistoryRing, RemoveNewestTakesBackTheLastPushOnly)
{
    auto ring = makeRing (4);
    ring.removeNewest(); // empty: nothing
    EXPECT_EQ (ring.top, 0);
    EXPECT_EQ (ring.redoEnd, 0);

    ring.pushPresetSelection (7);
    ring.pushPresetSelection (8);
    ring.removeNewest();
    EXPECT_EQ (ring.getNumUndoable(), 1);
    EXPECT_EQ (ring.newest().presetIndex, 7);
    EXPECT_EQ (ring.entries[1].kind, HistoryEntry::none);

    // Across the wrap: slot 0 taken back leaves top at the last slot.
    auto wrapped = makeRing (4);
    pushNumbered (wrapped, 4); // top wrapped to 0, bottom moved to 1
    ASSERT_EQ (wrapped.top, 0);
    wrapped.removeNewest();
    EXPECT_EQ (wrapped.top, 3);
    EXPECT_EQ (wrapped.redoEnd, 3);
    EXPECT_EQ ((int) wrapped.newest().normalisedValue, 2);
}

TEST (HistoryRing, PushesStampAndFillTheirKinds)
{
    auto ring = makeRing();
    const double values[] = { 1.0, 2.0, 3.0 };
    const std::map<juce::String, juce::String> attributes { { "k", "v" } };
    const auto before = HistoryRing::now();
    ring.pushPresetRestore ("Warm", values, attributes);
    const auto after = HistoryRing::now();

    const auto& e = ring.newest();
    EXPECT_EQ (e.kind, HistoryEntry::presetRestore);
    EXPECT_EQ (e.name, "Warm");
    EXPECT_EQ (e.values, (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (e.extraAttributes, attributes);
    // Stamped between the two readings of the clock (differences: the counter may wrap).
    EXPECT_LE (e.timeStamp - before, after - before);
}
