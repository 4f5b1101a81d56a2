#pragma once

#include "support/WaitUntil.h"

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

/** Dispatches messages until done() holds; false when it still does not after deadlineMs (the one
    generous deadline, so that only a fault, never a loaded machine, runs into it). */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int deadlineMs = generousTimeoutMs)
{
    if (done())
        return true;
    pumpMessages (deadlineMs, done);
    return done();
}

/** Dispatches messages until every message posted before the call has run: the queue is first in,
    first out, so a marker posted now runs after them. False when the marker did not run within
    deadlineMs. */
inline bool deliverPostedMessages (int deadlineMs = generousTimeoutMs)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpMessagesUntil ([delivered] { return *delivered; }, deadlineMs);
}

/** Dispatches messages until every timer started before the call with an interval of intervalMs
    or less has come due and run, and the messages posted until then are delivered: the
    framework's timers run in the order they come due, so one started now with that interval runs
    after them. False when it did not run within the generous deadline. */
inline bool runTimersDueWithin (int intervalMs)
{
    auto ran = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (intervalMs, [ran] { *ran = true; });
    return pumpMessagesUntil ([ran] { return *ran; }) && deliverPostedMessages();
}
} // namespace gravlow::test
