#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    A named worker thread that sleeps until it is woken (notify) and then runs its work once.

    Wake-ups that arrive while the work runs collapse into one further round. The work runs with
    flush-to-zero and denormals-are-zero set. Stopping the thread (stopThread, or destroying it)
    wakes it and joins it, never kills it; work that takes long should look at threadShouldExit.

    The work must not outlive what it uses: its owner destroys (or stops) the thread before the
    objects the work touches, and a subclass stops it in its own destructor.
*/
class WorkerThread : public juce::Thread
{
public:
    /** The idle thread waits for a wake-up without a time-out: a time-out would do nothing but
        look at the exit flag, and stopping the thread wakes it anyway. Polling every 10 ms would
        cost measurable CPU with many instances (see bench/EngineBench.cpp).
    */
    static constexpr int idleWaitMilliseconds = -1;

    /** The thread is not started yet: call startThread. */
    WorkerThread (const juce::String& threadName, std::function<void()> workToRun);

    ~WorkerThread() override;

    void run() override;

private:
    std::function<void()> work;
};
