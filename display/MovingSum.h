#pragma once

#include <cstdint>
#include <vector>

/** Running sum over the last N pushed values.

    The running total is kept in two parts, and every N pushes it is rebuilt from the values pushed
    since the previous rebuild, so rounding errors of the subtract-the-oldest scheme cannot pile up.
    Message thread only; resize allocates, push does not.
*/
struct MovingSum
{
    std::vector<double> slots; ///< the last N values, oldest at index
    uint32_t index = 0;        ///< next slot to overwrite
    double scale = 0.0;        ///< 1/N
    double sumCurrent = 0.0;   ///< sum of the values pushed since the last rebuild
    double sumPrevious = 0.0;  ///< total at the last rebuild minus the slots overwritten since
    uint32_t fill = 0;         ///< pushes since the last rebuild

    /** Sets the slot count; new slots are 0 and an index past the end wraps to 0. */
    void resize (uint32_t slotCount);

    /** Sets every slot to value and restarts the running total from it. */
    void fillWith (double value);

    /** Replaces the oldest value. Does nothing while there are no slots. */
    void push (double value) noexcept;

    /** Mean of the slots; 0 while there are no slots. */
    double mean() const noexcept;

    /** Number of slots. */
    uint32_t size() const noexcept { return (uint32_t) slots.size(); }
};
