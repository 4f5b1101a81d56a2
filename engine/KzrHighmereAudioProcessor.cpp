#include "engine/KzrHighmereAudioProcessor.h"

#include "engine/SubBlockChain.h"
#include "framework/MakerFolderLock.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

namespace
{
juce::AudioChannelSet mainInputLayout (const juce::AudioProcessor& processor)
{
    const auto layout = processor.getBusesLayout();
    return layout.inputBuses.isEmpty() ? juce::AudioChannelSet() : layout.inputBuses.getReference (0);
}

template <typename T>
void resetEngine (Gravlow<T>& engine)
{
    {
        // The design lock too: a reset installs staged kernels by swapping the buffers whose
        // shape a design on the design thread reads while it builds the next kernels.
        const juce::ScopedLock dl (engine.designLock);
        const juce::ScopedLock pl (engine.processLock);
        for (auto* pair : { &engine.minPhaseConvolvers, &engine.allPassConvolvers })
            for (auto& convolver : *pair)
                convolver.reset(); // head and tail; staged kernels are installed at once
    }

    for (auto* line : { &engine.dryDelay, &engine.firInputDelay, &engine.minPhaseDelay, &engine.outputDelay })
        line->clear();

    engine.analyser.reset();
    if (engine.exciterAnalyser != nullptr)
        engine.exciterAnalyser->reset();

    // A restart never fades: every crossfade at the end state of its target. The exciter's target
    // is otherwise set only by its first sub-block, after the reset.
    engine.harmonicsRamp.off = ! (engine.subOn || engine.evenOn || engine.oddOn);
    for (auto* ramp : { &engine.bypassRamp, &engine.harmonicsRamp, &engine.dynamicRamp, &engine.phaseRamp })
        ramp->moveToEnd();

    engine.subSign = 0.0;
    engine.subCounter = 0;
    for (auto* biquad : { &engine.bandPass, &engine.removedEnergySmoother, &engine.bandEnergySmoother,
                          &engine.exciterLowPass, &engine.harmonicsLowPass, &engine.mainAllPass })
        biquad->resetState();
    engine.gainSmoother.previousTarget = 0.0;
    engine.gainSmoother.state = 0.0;
}
} // namespace

juce::AudioProcessor::BusesProperties KzrHighmereAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KzrHighmereAudioProcessor::KzrHighmereAudioProcessor()
    : MorveltLabsAudioProcessor (createParamManager(), makeBuses(), {})
{
    engines.stereoActive = true;
    mainBusMono = false;
    hostBypassed = false;
    nonRealtime = false;

    // Presets the user saved in earlier sessions, now that the settings path is known.
    loadStoredUserPresets();

    stateManager.loadSnapPoints (freq, defaultFreqSnapPoints);
    stateManager.loadSnapPoints (slope, defaultSlopeSnapPoints);
    writeMissingSnapPoints();

    engines.prepare (44100.0);
}

KzrHighmereAudioProcessor::~KzrHighmereAudioProcessor()
{
    // Withdraw this instance from "Bypass All" before it goes, so that deleting the instance that
    // set it does not leave every other instance bypassed.
    updateBypassAllContribution (false);
    hostRefresh.cancelPendingUpdate();
    // The engines (mono, then stereo) stop their threads in their destructors; then the base
    // leaves the registry of instances.
}

void KzrHighmereAudioProcessor::loadStoredUserPresets()
{
    const juce::ScopedLock sm (stateManager.mutex);
    const juce::ScopedLock fl (settingsFileLock);
    stateManager.getParamManager().loadUserPresets (stateManager.settingsFileName);
}

void KzrHighmereAudioProcessor::writeMissingSnapPoints()
{
    const juce::ScopedLock sm (stateManager.mutex);
    const juce::ScopedLock fl (settingsFileLock);
    const juce::ScopedLock dl (settingsDocumentLock);

    // Adds the snap points the document lacks (only counts them when add is false).
    const auto addMissing = [this] (bool add) {
        int missing = 0;
        for (int i = 0; i < getNumProductParameters(); ++i)
        {
            auto& p = getProductParameter (i);
            if (p.getSnapPoints().isEmpty())
                continue;

            juce::String stored;
            const auto fallbackKey = p.hasAlternateID() ? p.getAlternateID() : juce::String();
            if (getChildAttribute (productSettingsDocument->getFirstChildElement(), snapSectionName, p.getID(),
                                   fallbackKey, stored))
                continue;

            ++missing;
            if (add)
                setChildAttribute (*productSettingsDocument, snapSectionName, p.getID(), p.getSnapPointsText());
        }
        return missing;
    };

    // Looked at without the folder's lock first: with complete files, an instance is built
    // without waiting for another process that holds it.
    ProductSettings::refreshSettingsDocument (stateManager.settingsFileName, stateManager.settingsFilePath);
    if (productSettingsDocument == nullptr || addMissing (false) == 0 || ! ensureMakerFolderExists())
        return;

    // Read again and written under the lock, so that another process's write is kept.
    const MakerFolderLock lock;
    if (! lock.isHeld())
        return;
    ProductSettings::refreshSettingsDocument (stateManager.settingsFileName, stateManager.settingsFilePath);
    if (productSettingsDocument == nullptr || addMissing (true) == 0)
        return;

    if (ProductSettings::writeDocument (stateManager.settingsFilePath))
        settingsGeneration.store ((int32_t) ((uint32_t) settingsGeneration.load() + 1u));
}

//==============================================================================
void KzrHighmereAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // All of it under the callback lock. Hosts prepare from any of their threads (Ardour from
    // whichever process thread runs the cycle), while parameter changes reach the engines under
    // this lock from the audio thread, the message thread and the host's other threads: none of
    // them may see an engine half resized or reset. A block the host runs meanwhile waits.
    const juce::ScopedLock sl (getCallbackLock());
    MorveltLabsAudioProcessor::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);
    nonRealtime = false;

    // The layout chooses the engine; only that one is given its buffers.
    const bool mono = mainInputLayout (*this) == juce::AudioChannelSet::mono();
    mainBusMono = mono;
    if (engines.stereoActive == mono)
    {
        engines.stereoActive = ! mono;
        markAllChangedForDsp();
    }
    engines.prepare (newSampleRate);

    if (getRemoteLink() == nullptr)
    {
        // The first design for the engine in use is made here, on this thread, so that a render
        // that starts at once (an offline export) is filtered from its first sample; the reset
        // below installs the new kernels without a crossfade.
        deferDesign = true;
        designDeferred = false;
        dispatchAllPending();
        deferDesign = false;
        if (designDeferred || getProductParameter (freq).checkAndClearChanged (Parameter::dsp))
        {
            designAtOnce = true;
            handleFilterDesign();
            designAtOnce = false;
        }
        stateManager.changeFlags = 0;
    }

    const int latency = latencyForEngine();
    if (latency != getLatencySamples())
        setLatencySamples (latency); // tells the host's listeners on this thread

    // The first block of a fresh instance must not fade in from the dry signal: the bypass
    // crossfade starts at the end state of the bypass that is in effect now.
    const bool bypassedNow = getProductParameter (bypass).getBoolValue() || bypassAllActive.load() || hostBypass.load();
    forEachEngine ([bypassedNow] (auto& engine) { engine.bypassRamp.off = bypassedNow; });

    resetEngines();
}

void KzrHighmereAudioProcessor::dispatchAllPending()
{
    auto dispatch = [this] (int index) {
        if (getProductParameter (index).checkAndClearChanged (Parameter::dsp))
            parameterChanged (index);
    };
    for (auto index : alwaysDispatchedList)
        dispatch (index);
    for (int i = 0; i < getNumProductParameters(); ++i)
        dispatch (i);
}

void KzrHighmereAudioProcessor::markAllChangedForDsp()
{
    for (int i = 0; i < getNumProductParameters(); ++i)
        getProductParameter (i).markChanged (Parameter::dsp);
}

void KzrHighmereAudioProcessor::resetEngines()
{
    resetEngine (engines.stereo);
    resetEngine (engines.mono);
}

int KzrHighmereAudioProcessor::latencyForEngine() const noexcept
{
    auto latencyOf = [] (const auto& engine) {
        return ! engine.phaseRamp.off || engine.fixedLatency ? (int) (engine.allPassLength / 2) : 0;
    };
    return engines.stereoActive ? latencyOf (engines.stereo) : latencyOf (engines.mono);
}

double KzrHighmereAudioProcessor::getTailLengthSeconds() const
{
    // The reported latency, not the engines' state: hosts ask from any thread.
    return sampleRate > 0.0 ? getLatencySamples() / sampleRate : 0.0;
}

bool KzrHighmereAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void KzrHighmereAudioProcessor::setCurrentProgram (int index)
{
    MorveltLabsAudioProcessor::setCurrentProgram (index);
    refreshHostParameters();
    hostRefresh.triggerAsyncUpdate();
}

namespace
{
/** JUCE's generic editor that keeps the processor's editorOpen flag for its lifetime, so that the
    audio thread never asks JUCE for the active editor (that takes a lock held while one is built). */
class FlaggedGenericEditor : public juce::GenericAudioProcessorEditor
{
public:
    FlaggedGenericEditor (juce::AudioProcessor& p, std::atomic<bool>& flag)
        : juce::GenericAudioProcessorEditor (p),
          open (flag)
    {
        open.store (true);
    }

    ~FlaggedGenericEditor() override { open.store (false); }

private:
    std::atomic<bool>& open;
};
} // namespace

juce::AudioProcessorEditor* KzrHighmereAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);
    return new FlaggedGenericEditor (*this, editorOpen);
}

//==============================================================================
void KzrHighmereAudioProcessor::processBlockInternal (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&,
                                                      bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    hostBypassed = bypassed;
    nonRealtime = isNonRealtime();
    const bool outerBypass = bypassAllActive.load() || bypassed;
    const bool feedAnalysers =
        (getProductParameter (analyserIn).getBoolValue() || getProductParameter (analyserOut).getBoolValue())
        && editorOpen.load() && ! nonRealtime;

    if (getBusCount (true) == 0 || getBusCount (false) == 0)
        return;
    const auto layout = getChannelLayoutOfBus (true, 0);
    const bool stereo = layout == juce::AudioChannelSet::stereo();
    if (! stereo && layout != juce::AudioChannelSet::mono())
        return; // a layout this processor refuses: the buffer stays as the host gave it

    auto input = getBusBuffer (buffer, true, 0);
    auto output = getBusBuffer (buffer, false, 0);

    mainBusMono = ! stereo;
    if (engines.stereoActive != stereo)
    {
        // The engine now in use receives every value through parameterChanged.
        engines.stereoActive = stereo;
        markAllChangedForDsp();
    }

    // A layout changed without the preparation that follows it in a host: the engine it chooses
    // holds no buffers yet, so silence rather than allocate on the audio thread (or pass the
    // input through unfiltered at the other engine's latency) until prepareToPlay.
    if (stereo && engines.stereo.isPrepared())
        processEngine (engines.stereo, input, output, outerBypass, feedAnalysers);
    else if (! stereo && engines.mono.isPrepared())
        processEngine (engines.mono, input, output, outerBypass, feedAnalysers);
    else
        output.clear();
}

template <typename T>
void KzrHighmereAudioProcessor::processEngine (Gravlow<T>& engine, juce::AudioBuffer<double>& input,
                                               juce::AudioBuffer<double>& output, bool outerBypass,
                                               bool feedAnalysers) noexcept
{
    SubBlockFlags flags;
    flags.outerBypass = outerBypass;
    flags.feedAnalysers = feedAnalysers;

    const int total = juce::jmin (input.getNumSamples(), output.getNumSamples());
    const double* const* inputChannels = input.getArrayOfReadPointers();
    double* const* outputChannels = output.getArrayOfWritePointers();

    for (int pos = 0; pos < total; pos += maxSubBlockFrames)
    {
        const int n = juce::jmin (maxSubBlockFrames, total - pos);
        SubBlockChain<T>::process (engine, inputChannels, input.getNumChannels(), outputChannels,
                                   output.getNumChannels(), pos, n, flags);
        serviceAudioThread (n);
    }
}
