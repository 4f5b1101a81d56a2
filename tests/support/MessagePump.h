#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce
{
// JUCE's own message pump step (modal loops are off, so tests pump the queue themselves).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gravlow::test
{
/** Dispatches messages for up to the given time, or until done() returns true. */
inline void pumpMessages (int milliseconds, const std::function<bool()>& done = {})
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);

        if (done && done())
            return;
    }
}

/** Dispatches messages until done() holds; false when it still does not after deadlineMs (so
    generous that only a fault, never a loaded machine, runs into it). */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int deadlineMs = 15000)
{
    if (done())
        return true;
    pumpMessages (deadlineMs, done);
    return done();
}

/** Dispatches messages until every message posted before the call has run: the queue is first in,
    first out, so a marker posted now runs after them. False when the marker did not run within
    deadlineMs. */
inline bool deliverPostedMessages (int deadlineMs = 15000)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpMessagesUntil ([delivered] { return *delivered; }, deadlineMs);
}
} // namespace gravlow::test
