// Counts heap allocations made on the calling thread while `countingAllocations` is set, by
// replacing the global allocation functions of this test executable only.

#include <gtest/gtest.h>

#include "support/TestProcessor.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

/** Counts the allocations of the calling thread while it lives. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocationCount = 0;
        countingAllocations = true;
    }
    ~AllocationCounter() { countingAllocations = false; }
    int count() const { return allocationCount.load(); }
};
} // namespace

// clang-format off
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// clang-format on
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingAllocations)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
// clang-format off
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// clang-format on

using namespace gravlow::test;

TEST (ProcessBlockAllocation, CounterSeesAnAllocation)
{
    AllocationCounter counter;
    auto* p = new int (3);
    delete p;
    EXPECT_EQ (counter.count(), 1);
}

TEST (ProcessBlockAllocation, AudioPathAllocatesNothing)
{
    TestProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> floats (2, 256);
    juce::AudioBuffer<float> mono (1, 256);
    juce::AudioBuffer<float> oversized (2, 1000);
    juce::AudioBuffer<double> doubles (2, 256);
    juce::MidiBuffer midi;
    floats.clear();
    mono.clear();
    oversized.clear();
    doubles.clear();

    // Pending work for the audio thread: changes in rotation, host automation, the meter.
    for (int i = 0; i < numTestParameters; ++i)
        processor.getProductParameter (i).markChanged (Parameter::dsp);

    const juce::ScopedLock sl (processor.getCallbackLock());
    AllocationCounter counter;
    for (int k = 0; k < 8; ++k)
    {
        processor.hostParameters[(size_t) gainIndex]->setValue ((float) k / 8.0f);
        processor.hostParameters[(size_t) bypassIndex]->setValue ((float) (k % 2));
        processor.processBlock (floats, midi);
        processor.processBlock (mono, midi);
        processor.processBlock (oversized, midi);
        processor.processBlock (doubles, midi);
        processor.processBlockBypassed (floats, midi);
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (processor.blocks.load(), 0);
}

TEST (ProcessBlockAllocation, AnsweringTheEditorOnTheAudioThreadAllocatesNothing)
{
    TestProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> floats (2, 64);
    juce::MidiBuffer midi;
    floats.clear();

    std::atomic<bool> editorDone { false };
    std::thread editor;
    int answeredHere = 0;
    {
        // One long stretch of blocks under the callback lock, as a host's audio thread holds it:
        // the editor's request finds the lock busy and is answered by the audio-thread service.
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.requestItem (0);
        processor.requestItem (1);
        editor = std::thread ([&] {
            processor.pollRemoteData();
            editorDone = true;
        });

        AllocationCounter counter;
        for (int k = 0; k < 100000 && ! editorDone.load(); ++k)
        {
            processor.processBlock (floats, midi);
            if (processor.getRequestFlag (0) == 0 && processor.getRequestFlag (1) == 0)
                ++answeredHere;
            if (answeredHere > 100)
                break; // answered; should the editor still wait, it takes the lock after this scope
        }
        EXPECT_EQ (counter.count(), 0);
    }
    editor.join();
    EXPECT_TRUE (processor.hasItemValue (0) && processor.hasItemValue (1));
    EXPECT_EQ ((int) processor.getCachedValue (1), 101);
}
