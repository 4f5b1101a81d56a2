#pragma once

#include <cstddef>

namespace gravlow::test
{
/** Counts the heap allocations (any form of operator new) that the current thread makes while it
    exists. The test executable replaces the global operator new for this; nothing else changes. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations so far. */
    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
    bool wasCounting;
};
} // namespace gravlow::test
