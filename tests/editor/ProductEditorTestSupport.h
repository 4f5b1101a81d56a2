#pragma once

// The product editor on the product processor, with audio run through it as a host would.

#include "EditorTestSupport.h"
#include "editor/KzrHighmereAudioProcessorEditor.h"
#include "support/WaitUntil.h"

#include <cmath>

namespace gravlow::test
{
using P = KzrHighmereAudioProcessor;

/** The steps the processor's history can undo. */
inline int undoSteps (KzrHighmereAudioProcessor& processor)
{
    const juce::ScopedLock sl (processor.stateManager.mutex);
    return processor.stateManager.history.getNumUndoable();
}

/** A constant DC plus a sine, the same on both channels. */
struct TestSignal
{
    double dc = 0.0;
    double toneHz = 0.0;
    double toneAmplitude = 0.0;
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& buffer, double rate)
    {
        const double step = 2.0 * juce::MathConstants<double>::pi * toneHz / rate;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (dc + toneAmplitude * std::sin (phase));
            phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, v);
        }
    }
};

/** One host block through the processor under its callback lock, as a host's audio thread runs it. */
inline void processHostBlock (KzrHighmereAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}

/** A prepared processor (stereo, 48 kHz, 480-sample blocks: one block per 100-fps frame). */
struct ProductRig
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 480;

    ProductRig() { processor.prepareToPlay (rate, block); }

    /** One frame of the editor after one block of the signal, both on this thread. */
    void frameWithAudio (KzrHighmereAudioProcessorEditor& editor)
    {
        signal.fill (buffer, rate);
        processHostBlock (processor, buffer);
        editor.timerThreadCallback();
    }

    /** Frames with audio until done(), or false after the generous deadline. The analyser and the
        filter design work on threads of their own, so a little real time passes between frames;
        a loaded machine needs more frames, never a different outcome. */
    bool framesUntil (KzrHighmereAudioProcessorEditor& editor, const std::function<bool()>& done)
    {
        int frames = 0;
        return waitUntil (done, generousTimeoutMs, [&] {
            frameWithAudio (editor);
            if (++frames % 8 == 0)
                juce::Thread::sleep (1);
        });
    }

    KzrHighmereAudioProcessor processor;
    TestSignal signal;
    juce::AudioBuffer<float> buffer { 2, block };
};

/** Index of a frequency on the display grid (2 ... 250 Hz in 1 Hz steps). */
inline size_t gridIndex (const KzrHighmereAudioProcessorEditor& editor, double hz)
{
    const auto& grid = editor.inputModel.frequencies;
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i] == hz)
            return i;
    ADD_FAILURE() << hz << " Hz is not on the grid";
    return 0;
}
} // namespace gravlow::test
