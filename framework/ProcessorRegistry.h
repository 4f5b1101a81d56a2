#pragma once

#include <juce_core/juce_core.h>

#include <set>

class MorveltLabsAudioProcessor;

/**
    The set of live processors of the process, with its lock.

    The lock is recursive (instance naming calls itself) and uses priority inheritance (JUCE's
    CriticalSection on POSIX). It is held while inserting, removing, naming and walking the set;
    whoever also needs the font store's or the settings document's lock takes this one first.
*/
struct ProcessorRegistry
{
    juce::CriticalSection lock;
    std::set<MorveltLabsAudioProcessor*> processors;
};

/** The process-wide registry, created before any instance exists. */
ProcessorRegistry& getOpenProcessorRegistry() noexcept;
