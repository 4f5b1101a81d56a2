/*
 * Sleeps until notified, runs the supplied work once, then sleeps again until told to exit.
 */
#include "engine/WorkerThread.h"

#include <juce_audio_basics/juce_audio_basics.h>

WorkerThread::WorkerThread (const juce::String& threadName, std::function<void()> workToRun)
    : juce::Thread (threadName),
      work (std::move (workToRun))
{}

WorkerThread::~WorkerThread()
{
    stopThread (-1);
}

void WorkerThread::run()
{
    // Flush-to-zero and denormals-are-zero for this thread; restored on return.
    const juce::ScopedNoDenormals noDenormals;

    while (! threadShouldExit())
    {
        if (! wait (idleWaitMilliseconds))
            continue;

        // Stopping also ends the wait; without this second check the work would run once more
        // during shutdown.
        if (threadShouldExit())
            break;

        work();
    }
}
