// Preparation and release while the processor's own threads and a host's other threads run, as
// hosts do it: Ardour deactivates and activates a plug-in from whichever of its process threads
// runs the cycle, between two blocks, while its user interface changes values and programs.

#include "engine/KzrHighmereAudioProcessor.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
using P = KzrHighmereParameters;

juce::AudioProcessorParameter* hostParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

/** Waits for a condition with a generous deadline; false when it never came. Under
    ThreadSanitizer on a busy machine the preparations below take about a minute. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 300000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        gravlow::test::pumpMessages (2);
    }
    return true;
}
} // namespace

TEST (ProcessorPrepareThreading, HostPreparesBetweenBlocksFromAnotherThreadWhileValuesAndProgramsChange)
{
    ProductSettings::releaseSettingsDocument();
    KzrHighmereAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    // The host's own process lock: a block and a preparation never overlap, but they run on
    // different threads.
    std::mutex hostProcessLock;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, preparations { 0 };
    std::atomic<bool> outputWentWrong { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
            {
                const std::lock_guard<std::mutex> host (hostProcessLock);
                processor.setNonRealtime (random.nextInt (3) == 0);      // offline renders design at once
                const juce::ScopedLock sl (processor.getCallbackLock()); // as JUCE's clients do
                processor.processBlock (buffer, midi);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! (std::abs (buffer.getSample (c, i)) < 100.0f))
                        outputWentWrong = true;
            ++blocks;
        }
    });

    std::thread otherHostThread ([&] {
        const double rates[] = { 44100.0, 48000.0, 96000.0, 48000.0 };
        for (int k = 0; ! stop.load(); ++k)
        {
            {
                const std::lock_guard<std::mutex> host (hostProcessLock);
                processor.releaseResources();
                processor.prepareToPlay (rates[k % 4], 256);
            }
            ++preparations;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The user interface: automation and program changes on the message thread, whose queue
    // this thread pumps (the program change's host refresh runs from it).
    auto* phase = hostParameter (processor, "Phase");
    auto* frequency = hostParameter (processor, "Frequency");
    auto* slope = hostParameter (processor, "Slope");
    auto* fixedLatency = hostParameter (processor, "Fixed Latency");
    auto* sub = hostParameter (processor, "Sub");
    ASSERT_TRUE (phase != nullptr && frequency != nullptr && slope != nullptr && fixedLatency != nullptr
                 && sub != nullptr);
    juce::Random random (2);
    const bool enough = waitFor ([&] {
        phase->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        frequency->setValueNotifyingHost (random.nextFloat());
        slope->setValueNotifyingHost (random.nextFloat());
        fixedLatency->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        sub->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
        if (random.nextInt (4) == 0)
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
        return preparations.load() >= 16 && blocks.load() >= 100;
    });

    stop = true;
    audio.join();
    otherHostThread.join();

    EXPECT_TRUE (enough) << preparations.load() << " preparations, " << blocks.load() << " blocks";
    EXPECT_FALSE (outputWentWrong.load());
    ProductSettings::releaseSettingsDocument();
}
