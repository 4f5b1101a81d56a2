#include "ProductEditorTestSupport.h"

#include <thread>

using namespace gravlow::test;

namespace
{
using ProductEditorThreading = EditorFixture;
} // namespace

// A host opens and closes the product editor again and again while its audio thread keeps
// running blocks (the analysers fed, display items answered on either thread). The editor is
// built the way the plug-in builds it: createEditor through the factory the entry point installs.
// Run under AddressSanitizer and ThreadSanitizer by the test script.
TEST_F (ProductEditorThreading, OpeningAndClosingTheEditorWhileTheAudioThreadRuns)
{
    KzrHighmereAudioProcessor processor;
    processor.editorFactory = [] (KzrHighmereAudioProcessor& p) -> juce::AudioProcessorEditor* {
        return new KzrHighmereAudioProcessorEditor (p);
    };
    processor.prepareToPlay (ProductRig::rate, ProductRig::block);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        TestSignal signal { 0.1, 40.0, 0.25 };
        juce::AudioBuffer<float> buffer (2, 128);
        while (! stop)
        {
            signal.fill (buffer, ProductRig::rate);
            processHostBlock (processor, buffer);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    int framesWithSpectrum = 0;
    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
        auto* editor = dynamic_cast<KzrHighmereAudioProcessorEditor*> (opened.get());
        ASSERT_NE (editor, nullptr) << "createEditor builds the product editor";
        EXPECT_TRUE (processor.editorOpen.load());

        // Frames from the clock (pumped) and direct ones, with clicks in between.
        for (int frame = 0; frame < 15; ++frame)
        {
            editor->timerThreadCallback();
            pumpMessages (2);
            if (frame == 5)
                click (round % 2 == 0 ? editor->evenButton : editor->analyserOutButton);
        }
        framesWithSpectrum += editor->inputSpectrum.size() == 249 ? 1 : 0;

        {
            Watchdog watchdog ("closing the product editor while audio runs", 30);
            opened.reset();
        }
        EXPECT_FALSE (processor.editorOpen.load());
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // The audio thread kept going through all of it.
    const int before = blocks.load();
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (blocks.load() < before + 10 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    stop = true;
    audio.join();

    EXPECT_GE (blocks.load(), before + 10);
    EXPECT_GT (framesWithSpectrum, 0);
}

// A host prepares again at other rates from its own thread (as some do on a rate change) while
// the editor's frames read the rate for the display. Run under ThreadSanitizer by the test script.
TEST_F (ProductEditorThreading, FramesReadTheSampleRateWhileTheHostPreparesOnAnotherThread)
{
    KzrHighmereAudioProcessor processor;
    processor.prepareToPlay (ProductRig::rate, ProductRig::block);
    KzrHighmereAudioProcessorEditor editor (processor);

    constexpr double rates[] = { 44100.0, 96000.0 };
    std::atomic<bool> hostDone { false };
    std::thread host ([&] {
        for (int round = 0; round < 20; ++round)
            processor.prepareToPlay (rates[round % 2], ProductRig::block);
        hostDone = true;
    });

    {
        Watchdog watchdog ("editor frames while the host prepares", 120);
        while (! hostDone)
        {
            editor.timerThreadCallback();
            pumpMessages (1);
        }
    }
    host.join();

    // The last rate the host prepared for is what the next frame shows.
    editor.timerThreadCallback();
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (editor.display.horizontalRuler.nyquistFrequency, 48000.0f);
}
