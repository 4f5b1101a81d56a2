/*
 * Connects a product's parameters, settings and audio processing to the host. The constructor
 * builds one adapter per host slot, reads the settings and then registers the instance; the
 * destructor undoes the registration first. prepareToPlay sizes the conversion buffer that
 * processFloatBlock relies on, so it has to run before float audio can pass. Float blocks are
 * converted to double in chunks and handed to processBlockInternal, while double blocks go there
 * directly. The callback lock keeps preparation and block processing apart, and the registry lock
 * guards the set of open processors.
 */
#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/ProcessorRegistry.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

#include <algorithm>

MorveltLabsAudioProcessor::MorveltLabsAudioProcessor (ParamManager* paramManager, const BusesProperties& buses,
                                                      std::vector<int32_t> hostParameterOrder)
    : juce::AudioProcessor (buses),
      DataInterface (getCallbackLock(), numDataItems),
      stateManager (paramManager),
      globalSettings (GlobalParamList::makerWideSettingCount)
{
    stateManager.settingsFilePath = getMakerFolderPath (stateManager.settingsFileName);

    // Host order: element k of the order is the parameter shown at host slot k.
    const int n = getNumProductParameters();
    if (! hostParameterOrder.empty())
    {
        stateManager.hostToParameter.assign (hostParameterOrder.begin(), hostParameterOrder.end());
        // The inverse table: the order {2, 0, 1} puts parameter 2 at slot 0, parameter 0 at slot 1
        // and parameter 1 at slot 2. A parameter the order does not name keeps the initial 0.
        stateManager.parameterToHost.assign ((size_t) n, 0);
        for (int k = 0; k < (int) hostParameterOrder.size(); ++k)
            if (juce::isPositiveAndBelow (hostParameterOrder[(size_t) k], n))
                stateManager.parameterToHost[(size_t) hostParameterOrder[(size_t) k]] = k;
        stateManager.hostOrderUsed = true;
    }

    for (int slot = 0; slot < n; ++slot)
    {
        // Slots beyond the end of a short order fall back to the parameter of the same number.
        const int index = stateManager.hostOrderUsed && slot < (int) stateManager.hostToParameter.size()
                              ? stateManager.hostToParameter[(size_t) slot]
                              : slot;
        auto* adapter = new MorveltLabsAudioProcessorParameter (*this, index);
        // The base class takes ownership of the adapter; hostParameters and bypassAdapter only
        // borrow it. The order of these calls is the order the host sees.
        addParameter (adapter);
        hostParameters.push_back (adapter);
        // If several parameters carry the flag, the one at the last slot wins.
        if ((getProductParameter (index).getFlags() & Parameter::bypass) != 0)
            bypassAdapter = adapter;
    }

    for (int i = 0; i < n; ++i)
        if ((getProductParameter (i).getFlags() & Parameter::alwaysDispatched) != 0)
            alwaysDispatchedList.push_back (i);

    sampleRate = 44100.0;
    prepared = false;

    globalSettings.loadMakerWideSettings();

    juce::String quality;
    // A missing or empty setting is written back as "no", so the entry exists in the settings for
    // the user to change; highestQuality then keeps its initial value.
    if (stateManager.getSetting ("rendering", "always_highest_quality", {}, quality) && quality.isNotEmpty())
        highestQuality = (quality == "yes");
    else
        stateManager.setSetting ("rendering", "always_highest_quality", "no");

    for (const auto* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" })
    {
        juce::String existing;
        // Written only when missing, so a value already stored is never overwritten.
        if (! stateManager.getSetting ("on_load", key, {}, existing))
            stateManager.setSetting ("on_load", key, "0");
    }

    reaperExtensions.reset();

    // Naming and registration under one hold of the registry lock, so that two instances built at
    // the same time on different threads never pick the same name.
    auto& registry = getOpenProcessorRegistry();
    const juce::ScopedLock sl (registry.lock);
    setInstanceName ({}, true);
    registry.processors.insert (this);
}

MorveltLabsAudioProcessor::~MorveltLabsAudioProcessor()
{
    {
        // Leaves the registry before anything is torn down, so that code walking the registry
        // under its lock cannot meet a half-destroyed processor.
        auto& registry = getOpenProcessorRegistry();
        const juce::ScopedLock sl (registry.lock);
        registry.processors.erase (this);

        if (registry.processors.empty())
        {
            // The last processor of the process: the shared settings document goes (it takes its
            // own lock inside, after the registry lock).
            ProductSettings::releaseSettingsDocument();
        }
    }

    reaperExtensions.reset();
    // An update still queued would otherwise call into a destroyed object.
    latencyUpdater.cancelPendingUpdate();

    // The base class holds a plain pointer to the wrapper, so it is cleared before the wrappers
    // are freed.
    juce::AudioProcessor::setPlayHead (nullptr);
    playHeadWrapper.reset();
    retiredPlayHeads.clear();
}

//==============================================================================
int MorveltLabsAudioProcessor::getNumProductParameters() const
{
    return const_cast<StateManager&> (stateManager).getParamManager().getNumParameters();
}

Parameter& MorveltLabsAudioProcessor::getProductParameter (int index) const
{
    return const_cast<StateManager&> (stateManager).getParamManager().getParameter (index);
}

int MorveltLabsAudioProcessor::getHostSlot (int parameterIndex) const
{
    // Without a host order, or for an index outside the table, slot and parameter number are the
    // same.
    if (stateManager.hostOrderUsed
        && juce::isPositiveAndBelow (parameterIndex, (int) stateManager.parameterToHost.size()))
        return stateManager.parameterToHost[(size_t) parameterIndex];
    return parameterIndex;
}

//==============================================================================
void MorveltLabsAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // Done before the callback lock is taken, so that the name update does not hold up a block.
    updateInstanceNameFromHost();

    // The conversion buffer and the dispatch state belong to block processing, which runs under
    // the callback lock: a host may prepare from another thread than its audio thread.
    const juce::ScopedLock cl (getCallbackLock());

    prepared = false;
    sampleRate = newSampleRate;

    {
        // Taken inside the callback lock; code that needs both must keep this order or risk a
        // deadlock.
        const juce::ScopedLock sl (stateManager.mutex);
        // Preparing again at the same rate marks nothing; only a changed rate makes the flagged
        // parameters count as changed.
        if (newSampleRate != stateManager.lastSampleRate)
        {
            for (int i = 0; i < getNumProductParameters(); ++i)
                if ((getProductParameter (i).getFlags() & Parameter::refreshOnSampleRateChange) != 0)
                    getProductParameter (i).markChanged (Parameter::allLowBits);
            stateManager.lastSampleRate = newSampleRate;
        }
    }

    juce::String quality;
    // Read again at each preparation, so an edited setting takes effect then. Anything but "yes",
    // including a missing entry, means off.
    highestQuality = stateManager.getSetting ("rendering", "always_highest_quality", {}, quality) && quality == "yes";

    // The conversion buffer for single-precision hosts; larger blocks are processed in chunks.
    preparedBlockSize = juce::jmax (maximumBlockSize, samplesPerDispatchStep);
    // At least one channel, even for a layout without any.
    preparedChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 1);
    // Allocated here at its largest size, so that processFloatBlock can shrink it without
    // allocating.
    doubleBuffer.setSize (preparedChannels, preparedBlockSize);

    rotationCounter = 0;
    prepared = true;

    // LV2 prepares once, when the host instantiates the plug-in.
    announceValuesToLv2Host();
}

void MorveltLabsAudioProcessor::announceValuesToLv2Host()
{
    // JUCE's LV2 client sends the host a patch:Set, with the next block, for every parameter whose
    // listeners hear of a value; an LV2 host learns the values no other way, and shows its own
    // controls at 0 until something asks the plug-in.
    if (wrapperType != wrapperType_LV2)
        return;

    // Tells the listeners the current value without setting it, so no parameter changes.
    for (auto* adapter : hostParameters)
        adapter->sendValueChangedMessageToListeners (adapter->getValue());
}

void MorveltLabsAudioProcessor::releaseResources()
{
    // Only the flag drops; the buffer and its prepared sizes stay as they are.
    prepared = false;
}

void MorveltLabsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    processFloatBlock (buffer, midi, hostBypass.load());
}

void MorveltLabsAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    processBlockInternal (buffer, midi, hostBypass.load());
}

void MorveltLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // Passes true whatever hostBypass says, since the host has asked for bypass by calling this
    // method.
    processFloatBlock (buffer, midi, true);
}

void MorveltLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    processBlockInternal (buffer, midi, true);
}

// Does nothing at this level: a double block stays as it came, and a float block returns with its
// inputs copied through and outputs without an input silent.
void MorveltLabsAudioProcessor::processBlockInternal (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool)
{}

void MorveltLabsAudioProcessor::processFloatBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                                   bool bypassed)
{
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    const int channels = juce::jmax (inputs, outputs);
    const int hostChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (channels > preparedChannels || preparedBlockSize <= 0)
    {
        // Not prepared for this layout: silence rather than allocate on the audio thread.
        for (int i = 0; i < juce::jmin (outputs, hostChannels); ++i)
            buffer.clear (i, 0, numSamples);
        return;
    }

    // With 512 prepared samples, a block of 1200 runs as 512, 512 and 176. The check above
    // guarantees a positive step, without which the loop would not advance.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);
        // The last argument keeps the existing memory, which is large enough because channels and
        // length are within the prepared sizes. The contents are not cleared, so every channel is
        // filled below.
        doubleBuffer.setSize (channels, length, false, false, true);

        for (int i = 0; i < channels; ++i)
        {
            auto* destination = doubleBuffer.getWritePointer (i);
            if (i < inputs && i < hostChannels)
            {
                const auto* source = buffer.getReadPointer (i, start);
                for (int s = 0; s < length; ++s)
                    destination[s] = (double) source[s];
            }
            else
            {
                // Covers output-only channels and inputs the host did not supply, which would
                // otherwise still hold samples of the previous chunk.
                std::fill (destination, destination + length, 0.0);
            }
        }

        processBlockInternal (doubleBuffer, midi, bypassed);

        // Only outputs present in the host's buffer are written back; its further channels keep
        // their samples.
        for (int i = 0; i < juce::jmin (outputs, hostChannels); ++i)
        {
            const auto* source = doubleBuffer.getReadPointer (i);
            auto* destination = buffer.getWritePointer (i, start);
            for (int s = 0; s < length; ++s)
                destination[s] = (float) source[s];
        }
    }
}

juce::AudioProcessorParameter* MorveltLabsAudioProcessor::getBypassParameter() const
{
    // Still owned by the base class, so callers must not delete it.
    return bypassAdapter;
}
