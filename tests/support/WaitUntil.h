#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace gravlow::test
{
/** How long a threaded test waits for what it needs: generous, so that only a fault, never a
    loaded machine, runs into it. */
constexpr int generousTimeoutMs = 60000;

/** Calls condition() until it returns true, calling between() after each false answer (a 1 ms
    sleep when there is none). False when the condition still fails after timeoutMs. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = generousTimeoutMs,
                       const std::function<void()>& between = {})
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (between)
            between();
        else
            juce::Thread::sleep (1);
    }
    return true;
}
} // namespace gravlow::test
