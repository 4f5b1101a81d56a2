#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A few preallocated values of type V (a juce::ReferenceCountedObject) that travel to the editor
    inside a juce::var without any allocation on the thread that fills them.

    A var that holds an object only adds a reference; replacing or destroying it only drops one, and
    the pool's own reference keeps every value alive, so neither the audio thread nor the editor
    ever frees one. acquire() hands out only a value whose single reference is the pool's: nobody
    else can be reading it, so it may be refilled. With three values one is always free while the
    data channel's cache holds one and the editor a copy of another.

    Construction allocates (message thread); acquire() is real-time safe. The thread that fills a
    value is serialised by the processor's callback lock.
*/
template <typename V>
class DisplayValuePool
{
public:
    static constexpr int poolSize = 3;

    DisplayValuePool()
    {
        for (auto& v : values)
            v = new V();
    }

    /** A value nobody else references, or null when all are in use. Never allocates. */
    V* acquire() noexcept
    {
        for (auto& v : values)
            if (v->getReferenceCount() == 1)
                return v.get();
        return nullptr;
    }

private:
    std::array<juce::ReferenceCountedObjectPtr<V>, poolSize> values;

    JUCE_DECLARE_NON_COPYABLE (DisplayValuePool)
};
