/*
 * Maintains the mean of a sliding window at constant cost per push, using two partial sums that
 * push keeps current and mean adds and scales.
 */
#include "display/MovingSum.h"

void MovingSum::resize (uint32_t slotCount)
{
    slots.resize (slotCount, 0.0);
    scale = slotCount > 0 ? 1.0 / (double) slotCount : 0.0;

    if (index >= slotCount)
        index = 0;
}

void MovingSum::fillWith (double value)
{
    for (auto& slot : slots)
        slot = value;

    index = 0;
    sumPrevious = (double) slots.size() * value;
    sumCurrent = 0.0;
    fill = 0;
}

void MovingSum::push (double value) noexcept
{
    const auto slotCount = (uint32_t) slots.size();

    if (slotCount == 0)
        return;

    // With 3 slots filled with 2, pushing 5 gives sumCurrent 5 and sumPrevious 4, so the mean is
    // 3.
    sumCurrent += value;
    sumPrevious -= slots[index];
    slots[index] = value;
    index = index + 1 == slotCount ? 0 : index + 1;

    if (++fill == slotCount)
    {
        fill = 0;
        sumPrevious = sumCurrent;
        sumCurrent = 0.0;
    }
}

double MovingSum::mean() const noexcept
{
    if (slots.empty())
        return 0.0;

    return (sumCurrent + sumPrevious) * scale;
}
