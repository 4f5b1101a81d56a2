#include "editor/KzrHighmereAudioProcessorEditor.h"

#include "editor/ProductDisplayData.h"

#include <cmath>

// The product editor's frame: fullscreen upkeep, display settings, the display items from the
// processor, the controls brought in line with the parameters, the ruler readouts, the spectra,
// the filter curve and the DC markers, the requests for the next frame, then the base frame.

namespace
{
using P = KzrHighmereAudioProcessor;
using Item = KzrHighmereAudioProcessor::DataItem;

constexpr double floorDecibels = -200.0;

/** After a fullscreen restore the new window may take a while to get the focus; deactivations
    count again only once the application has been active for this many frames. */
constexpr int framesActiveAfterRestore = 25;

/** Brings a curve to n values; a curve whose length changed starts at the floor. */
void fitToGrid (std::vector<double>& curve, size_t n)
{
    if (curve.size() != n)
        curve.assign (n, floorDecibels);
}
} // namespace

void KzrHighmereAudioProcessorEditor::timerThreadCallback()
{
    // 1. The smoothing recursions decay toward zero: no denormals for the whole frame.
    const juce::ScopedNoDenormals noDenormals;

    auto& p = audioProcessor;

    // 2, 3.
    updateFullscreen();

    // 4, 5.
    applyDisplaySettings();

    // 6, 7.
    p.pollRemoteData();
    const auto readFlag = [&p] (Item item, bool& target) {
        if (p.hasItemValue ((int) item))
            target = (bool) p.getCachedValue ((int) item);
    };
    readFlag (Item::hostBypassed, hostBypassed);
    readFlag (Item::bypassAll, globalBypass);
    readFlag (Item::mainBusMono, mainBusMono);

    // 8. Display range and Nyquist frequency.
    display.setDisplayRange (display.dBMin, display.dBMax, display.fMin);
    const float nyquist = (float) p.sampleRate * 0.5f;
    if (display.horizontalRuler.nyquistFrequency != nyquist)
    {
        display.horizontalRuler.nyquistFrequency = nyquist;
        display.horizontalRuler.repaint();
    }
    if (display.layoutNyquist != nyquist)
    {
        display.layoutNyquist = nyquist;
        display.resized();
    }

    // 9.
    fullscreenButton.setToggleState (isFullscreen, juce::dontSendNotification);

    // 10. The mouse over the display, above its lowest strip (where the controls are).
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    const juce::Rectangle<int> hoverArea (display.getX(), display.getY(), display.getWidth(),
                                          juce::jmax (0, display.getHeight() - scaled (140.0f)));
    const bool mouseOver = hoverArea.contains (mouse);

    // 11, 12.
    syncControlsFromParameters();
    updateRulerReadouts (mouseOver);

    // 13.
    if (lastSampleRate != p.sampleRate
        || p.getProductParameter (P::analyzerSmoothing).checkAndClearChanged (Parameter::editor))
        rebuildModels();

    // 14.
    const bool harmonics = p.getProductParameter (P::even).getBoolValue()
                           || p.getProductParameter (P::odd).getBoolValue()
                           || p.getProductParameter (P::sub).getBoolValue();

    // 15. The analyser snapshot into the models: with the harmonic stage on, the input model
    // takes channel 0 (before it) and the output model channel 1 (after it).
    if (p.hasItemValue ((int) Item::analyzerSnapshot))
    {
        const auto* value =
            dynamic_cast<const AnalyzerSnapshotValue*> (p.getCachedValue ((int) Item::analyzerSnapshot).getObject());
        if (value != nullptr
            && ProductDisplay::buildSpectrumFrame (value->snapshot, ! mainBusMono || harmonics, snapshotFrame,
                                                   binScratch))
        {
            if (harmonics)
            {
                ProductDisplay::copyWithChannelInBothPlaces (snapshotFrame, 0, channelFrame);
                inputModel.addFrame (channelFrame);
                ProductDisplay::copyWithChannelInBothPlaces (snapshotFrame, 1, channelFrame);
                outputModel.addFrame (channelFrame);
            }
            else
            {
                inputModel.addFrame (snapshotFrame);
            }
        }
    }

    // 16. Spectra.
    const size_t gridSize = inputModel.frequencies.size();
    const bool analysing =
        p.getProductParameter (P::analyserIn).getBoolValue() || p.getProductParameter (P::analyserOut).getBoolValue();
    bool push = false;
    if (analysing)
    {
        inputModel.advanceSmoothing();
        inputModel.getCurve (inputSpectrum);
        if (harmonics)
        {
            outputModel.advanceSmoothing();
            outputModel.getCurve (outputSpectrum);
        }
        else
        {
            outputSpectrum = inputSpectrum;
        }
        push = ! holdDisplay;
    }
    else
    {
        fitToGrid (inputSpectrum, gridSize);
        fitToGrid (outputSpectrum, gridSize);
    }

    // 17. The filter curve, only from a new engine state.
    const auto* engineState =
        p.hasItemValue ((int) Item::engineState)
            ? dynamic_cast<const EngineStateValue*> (p.getCachedValue ((int) Item::engineState).getObject())
            : nullptr;
    if (engineState != nullptr)
    {
        ProductDisplay::computeFilterCurve (*engineState, inputModel.frequencies, filterCurve);
        push = ! holdDisplay;
    }
    else
    {
        fitToGrid (filterCurve, gridSize);
    }

    // 18.
    if (push)
        pushCurves();

    // 19. Requests for the next frame; the analyser bins only while a spectrum is shown.
    p.requestItem ((int) Item::mainBusMono);
    p.requestItem ((int) Item::hostBypassed);
    if (analysing)
        p.requestItem ((int) Item::analyzerSnapshot);
    p.requestItem ((int) Item::bypassAll);
    p.requestItem ((int) Item::engineState);

    // 20. The base frame last: the host may delete the editor inside it, so nothing of it is
    // touched afterwards (the denormal mode is restored by a local).
    MorveltLabsEditor::timerThreadCallback();
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::updateFullscreen()
{
    // Out of fullscreen there is nothing to restore: the host's active state is not asked for,
    // and a restore left pending by a fullscreen that has ended since does not bring it back.
    if (! isFullscreen)
    {
        fullscreenRestorePending = false;
        restoreAwaitingActivation = false;
        return;
    }

    if (const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // The place too: a window manager may have moved the window when it mapped it.
        if (getBounds() != main->totalArea)
            setBounds (main->totalArea);
    }

    // The host application's active state. A restore builds a new window, which may reach the
    // focus only some frames later; that gap is not a deactivation, or every restore would cause
    // the next one.
    const bool active = isApplicationActive == nullptr || isApplicationActive();

    if (fullscreenRestorePending && active)
    {
        fullscreenRestorePending = false;
        exitFullscreen();
        enterFullscreen();
        ++fullscreenRestoreCount;
        restoreAwaitingActivation = true;
        framesActiveSinceRestore = 0;
    }
    else if (restoreAwaitingActivation)
    {
        framesActiveSinceRestore = active ? framesActiveSinceRestore + 1 : 0;
        if (framesActiveSinceRestore >= framesActiveAfterRestore)
            restoreAwaitingActivation = false;
    }

    if (! active && ! restoreAwaitingActivation)
        fullscreenRestorePending = true;
}

void KzrHighmereAudioProcessorEditor::syncControlsFromParameters()
{
    auto& p = audioProcessor;
    const auto changed = [&p] (int index) -> Parameter* {
        auto& parameter = p.getProductParameter (index);
        return parameter.checkAndClearChanged (Parameter::editor) ? &parameter : nullptr;
    };
    const auto knob = [] (BetterSlider& slider, Parameter& parameter) {
        slider.setValue (slider.snapValue (parameter.getNormalisedValue(), juce::Slider::notDragging),
                         juce::dontSendNotification);
    };
    const auto toggle = [] (juce::Button& button, bool on) { button.setToggleState (on, juce::dontSendNotification); };
    const auto analyser = [this, &toggle] (juce::Button& button, bool& shown, PlotLayer& layer, bool on) {
        toggle (button, on);
        shown = on;
        layer.setVisible (on);
        display.updateChildStyles();
    };

    if (auto* q = changed (P::freq))
        knob (frequencySlider, *q);
    if (auto* q = changed (P::bypass))
        toggle (bypassButton, q->getBoolValue());
    if (auto* q = changed (P::analyserIn))
        analyser (analyserInButton, display.inputShown, *display.inputLayer, q->getBoolValue());
    if (auto* q = changed (P::analyserOut))
        analyser (analyserOutButton, display.outputShown, *display.outputLayer, q->getBoolValue());
    if (auto* q = changed (P::mix))
        knob (mixSlider, *q);
    if (auto* q = changed (P::slope))
        knob (slopeSlider, *q);
    if (auto* q = changed (P::dynamic))
        toggle (dynamicButton, q->getBoolValue());
    if (auto* q = changed (P::sub))
        toggle (subButton, q->getBoolValue());
    if (auto* q = changed (P::even))
        toggle (evenButton, q->getBoolValue());
    if (auto* q = changed (P::odd))
        toggle (oddButton, q->getBoolValue());
    if (auto* q = changed (P::phase))
    {
        toggle (minPhaseButton, q->getIntValue() == 0);
        toggle (mixedPhaseButton, q->getIntValue() == 1);
    }
    // "Bypass All" is not read: the "All" button shows what its own clicks made it.
}

void KzrHighmereAudioProcessorEditor::updateRulerReadouts (bool mouseOverDisplay)
{
    auto& plot = display.plot;
    float fMin, fMax, dBMin, dBMax;
    bool crosshair;
    {
        const juce::ScopedLock sl (plot.lock);
        fMin = plot.fMin;
        fMax = plot.fMax;
        dBMin = plot.dBMin;
        dBMax = plot.dBMax;
        crosshair = plot.crosshairEnabled;
    }

    const auto mouse = display.getLocalPoint (nullptr, juce::Desktop::getMousePosition()).toFloat();
    const bool shown = crosshair && mouseOverDisplay;
    const float width = (float) juce::jmax (1, display.getWidth()),
                height = (float) juce::jmax (1, display.getHeight());

    const float fx = mouse.x / width;
    const float frequency = fx <= 0.0f   ? fMin
                            : fx >= 1.0f ? fMax
                                         : std::exp (std::log (fMin) + fx * (std::log (fMax) - std::log (fMin)));
    const float fy = (height - mouse.y) / height;
    const float level = fy <= 0.0f ? dBMin : fy >= 1.0f ? dBMax : dBMin + fy * (dBMax - dBMin);

    const auto update = [shown] (Ruler& ruler, float value) {
        if (ruler.markerValue == value && ruler.markerVisible == shown)
            return;
        const bool wasShown = ruler.markerVisible;
        ruler.markerValue = value;
        ruler.markerVisible = shown;
        if (shown || wasShown)
            ruler.repaint();
    };
    update (display.horizontalRuler, frequency);
    update (display.verticalRuler, level);
}

void KzrHighmereAudioProcessorEditor::rebuildModels()
{
    auto& p = audioProcessor;
    lastSampleRate = p.sampleRate;

    // The DC level: a bilinear one-pole low-pass with its corner at 1/pi cycles per second of
    // display time.
    const double cornerPerFrame = (1.0 / juce::MathConstants<double>::pi) / (double) frameRate;
    const auto dcCoefficients = designOnePoleLowpass (cornerPerFrame);
    const int smoothing = juce::jlimit (0, (int) analyzerSmoothingModes.size() - 1,
                                        p.getProductParameter (P::analyzerSmoothing).getIntValue());

    for (auto* model : { &inputModel, &outputModel })
    {
        model->rebuild();
        model->channelMode = SpectrumDisplayModel::Stereo;
        model->resetSmoothing();

        // The spectra pass through the time smoothing unchanged.
        model->smootherTemplate.setIdentity();
        for (auto& smoother : model->powerSmoothers)
            smoother.setIdentity();
        for (auto& smoother : model->dbSmoothers)
            smoother.setIdentity();
        model->smoothingBypassed = true;

        model->dcSmoother.setCoefficients (dcCoefficients);
        model->setSmoothingMode (analyzerSmoothingModes[(size_t) smoothing]);
    }
}

void KzrHighmereAudioProcessorEditor::pushCurves()
{
    auto& p = audioProcessor;
    const auto& grid = inputModel.frequencies;
    const int n = (int) grid.size();
    if (n < 2 || (int) filterCurve.size() != n || (int) inputSpectrum.size() != n || (int) outputSpectrum.size() != n)
        return;

    const double inputDc = inputModel.dcSmoother.y1;
    const double offset = ProductDisplay::outputDcOffsetDecibels (p.getProductParameter (P::bypass).getBoolValue(),
                                                                  p.getProductParameter (P::mix).getNormalisedValue());

    auto& output = display.outputCurve;
    output.ensureStorageAllocated (n);
    output.clearQuick();
    for (int i = 0; i < n; ++i)
        output.add (outputSpectrum[(size_t) i] + filterCurve[(size_t) i]);

    // The render thread reads the layers' fields: every write is made under the plot's lock.
    auto& plot = display.plot;
    const juce::ScopedLock sl (plot.lock);
    display.curveLayer->setCurveData (grid.data(), filterCurve.data(), n);
    display.inputLayer->setCurveData (grid.data(), inputSpectrum.data(), n);
    display.inputLayer->setVisible (display.inputShown);
    display.outputLayer->setCurveData (grid.data(), output.getRawDataPointer(), n);

    const auto inputLevel = (float) inputDc, outputLevel = (float) (inputDc + offset);
    if (display.inputLayer->dcLevel != inputLevel || display.outputLayer->dcLevel != outputLevel)
    {
        display.inputLayer->dcLevel = inputLevel;
        display.outputLayer->dcLevel = outputLevel;
        plot.openGLContext.triggerRepaint();
    }
}
