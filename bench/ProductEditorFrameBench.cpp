// Message-thread cost of one frame of the product editor at 100 frames per second, with both
// analyser displays on: the display items from the processor (the analyser bins copied out), the
// two spectrum models, the filter curve, the three plot layers, then the editor base's upkeep.
// Between frames one 10 ms block of a tone with DC runs through the processor (not timed), so
// that every frame has new bins, and every tenth frame the cutoff moves, so that the filter curve
// is recomputed too.
//
// "frame_percent" is the time per frame as a percentage of one core at 100 frames per second
// (the 10 ms frame period); the library prints it with an "s" suffix as it is an inverted rate.
// The summary at the end gives the same figure from the message thread's own CPU clock.
//
// productFrameRender (only with a display): the editor on screen, each iteration a frame and one
// repaint of the plot's OpenGL context, timed from one finished render to the next on the render
// thread. That is the software renderer's work (Mesa's llvmpipe under Xvfb), apart from the
// message thread's; it is wall time, and the renderer may use more than one core.

#include "editor/KzrHighmereAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "EditorBenchMain.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using P = KzrHighmereAudioProcessor;
constexpr double rate = 48000.0;
constexpr int block = 480; // one frame period

/** Message-thread CPU time of the timed frames, for the summary. */
double frameCpuSeconds = 0.0;
long framesTimed = 0;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The processor, an editor on it and a signal to feed it. */
struct Rig
{
    Rig()
    {
        prepareWithBothAnalysers (processor, rate, block);
        editor = std::make_unique<KzrHighmereAudioProcessorEditor> (processor);
        // The frames are driven here, not by the clock.
        editor->timerThread.stopThread (5000);
        for (int i = 0; i < 50; ++i)
            frame();
    }

    void audioBlock()
    {
        for (int i = 0; i < block; ++i)
        {
            const auto v = (float) (0.1 + 0.25 * std::sin (phase));
            phase = std::fmod (phase + 2.0 * juce::MathConstants<double>::pi * 40.0 / rate,
                               2.0 * juce::MathConstants<double>::pi);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, (float) (0.5 * v));
        }
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
    }

    void moveCutoff()
    {
        cutoffUp = ! cutoffUp;
        auto& freq = processor.getProductParameter (P::freq);
        processor.setParameterWithHistory (P::freq, freq.convertToNormalised (cutoffUp ? 25.0 : 20.0));
    }

    void frame()
    {
        audioBlock();
        editor->timerThreadCallback();
    }

    KzrHighmereAudioProcessor processor;
    std::unique_ptr<KzrHighmereAudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer { 2, block };
    double phase = 0.0;
    bool cutoffUp = false;
};

void productFrame (benchmark::State& state)
{
    Rig rig;
    int n = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.audioBlock();
        if (++n % 10 == 0)
            rig.moveCutoff();
        // The analyser thread drains the block's frames before the frame copies the bins, as it
        // has 10 ms to do at 100 frames per second.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
        state.ResumeTiming();

        const double start = threadCpuSeconds();
        rig.editor->timerThreadCallback();
        frameCpuSeconds += threadCpuSeconds() - start;
        ++framesTimed;
    }

    state.counters["frame_percent"] = benchmark::Counter ((double) state.iterations() * 0.010 / 100.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void productFrameRender (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    {
        Rig rig;
        auto& editor = *rig.editor;
        editor.setTopLeftPosition (20, 20);
        editor.addToDesktop (0);
        editor.setVisible (true);

        auto& context = editor.display.plot.openGLContext;
        std::atomic<int> rendered { 0 };
        std::atomic<double> lastMs { 0.0 };

        const auto pumpUntil = [] (const std::function<bool()>& done) {
            const auto end = juce::Time::getMillisecondCounter() + 5000;
            while (! done() && juce::Time::getMillisecondCounter() < end)
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
        };

        // A job queued on the render thread runs at the start of its next render loop, after
        // the render before it has finished.
        const auto markNextRender = [&] {
            const int target = rendered.load() + 1;
            context.executeOnGLThread (
                [&] (juce::OpenGLContext&) {
                    lastMs = juce::Time::getMillisecondCounterHiRes();
                    ++rendered;
                },
                false);
            pumpUntil ([&] { return rendered.load() >= target; });
        };

        // On screen, the first paints done and the curves faded in.
        for (int i = 0; i < 100; ++i)
        {
            rig.frame();
            const auto end = juce::Time::getMillisecondCounter() + 10;
            pumpUntil ([end] { return juce::Time::getMillisecondCounter() >= end; });
        }
        markNextRender();

        for (auto _ : state)
        {
            rig.frame();
            const double start = juce::Time::getMillisecondCounterHiRes();
            context.triggerRepaint();
            markNextRender(); // runs before the requested render ...
            markNextRender(); // ... and this one after it
            state.SetIterationTime ((lastMs.load() - start) / 1000.0);
        }

        state.counters["render_percent"] = benchmark::Counter (
            (double) state.iterations() * 0.010 / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        editor.removeFromDesktop();
    }
}
} // namespace

BENCHMARK (productFrame)->Unit (benchmark::kMicrosecond)->MinTime (3.0);
BENCHMARK (productFrameRender)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (200);

int main (int argc, char** argv)
{
    return runEditorBenchmarks (argc, argv, [] {
        if (framesTimed > 0)
        {
            const double perFrameUs = 1.0e6 * frameCpuSeconds / (double) framesTimed;
            std::printf ("\nOne product frame (both analysers on): %.1f us of message-thread CPU, %.2f %% of one core "
                         "at 100 frames per second (goal: at most 2 %%)\n",
                         perFrameUs, perFrameUs / 100.0);
        }
    });
}
