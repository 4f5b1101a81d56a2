#include "AllocationCounter.h"

#include "engine/DisplayValuePool.h"

#include <gtest/gtest.h>

namespace
{
struct Value : juce::ReferenceCountedObject
{
    int payload = 0;
};
} // namespace

TEST (DisplayValuePool, HandsOutOnlyValuesNobodyHoldsAndNeverAllocates)
{
    DisplayValuePool<Value> pool;
    juce::var cache, editorCopy;

    gravlow::test::ScopedAllocationCounter counter;
    for (int round = 0; round < 100; ++round)
    {
        Value* v = pool.acquire();
        ASSERT_NE (v, nullptr);
        EXPECT_NE (v, cache.getObject());
        EXPECT_NE (v, editorCopy.getObject());
        v->payload = round;
        cache = juce::var (v); // the data channel stores the answer
        if (round % 3 == 0)
            editorCopy = cache; // the editor keeps one for a while
        EXPECT_EQ (dynamic_cast<Value*> (cache.getObject())->payload, round);
    }
    EXPECT_EQ (counter.getCount(), 0u);

    // All three held elsewhere: nothing to hand out until one is let go.
    cache = editorCopy = juce::var();
    juce::var held[3];
    for (auto& h : held)
    {
        h = juce::var (pool.acquire());
        ASSERT_NE (h.getObject(), nullptr);
    }
    EXPECT_EQ (pool.acquire(), nullptr);
    held[1] = juce::var();
    EXPECT_NE (pool.acquire(), nullptr);
}
