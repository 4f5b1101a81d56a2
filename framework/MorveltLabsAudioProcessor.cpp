#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/OutsideXml.h"
#include "framework/ProcessorRegistry.h"
#include "framework/ReaperApi.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int rotationLimit = 1000000000;
constexpr int maxPassCount = 3;
constexpr juce::uint32 mergeWindowMs = 50;
constexpr juce::uint32 sameParameterWindowMs = 999;
constexpr int manufacturerStepQuery = 8;
constexpr int manufacturerTextQuery = 27;
constexpr juce::pointer_sized_int manufacturerAnswer = 0xbeef;
constexpr int textAnswerBytes = 256;

/** The state element's attribute that keeps the host's bypass switch, written only while the
    switch is on: a state without it (every state written before the switch was kept) restores with
    the switch off. Preset readers take only parameter ids and the list's extra attributes, so they
    pass over it, and the host's switch never becomes a preset value. */
constexpr const char* hostBypassKey = "_HostBypass_";

/** The element of a host state chunk in the framework's binary form (magic number, 32-bit length,
    UTF-8 text), as AudioProcessor::getXmlFromBinary reads it; the text is outside input (a session
    from someone else), so it passes the XML check before it is parsed. Null when it is not such
    a chunk or is refused. A length beyond the bytes handed over is a chunk cut short or lying
    about itself: refused as a whole, nothing read past what the host handed over; so is a chunk
    beyond the host state's cap (this system's state is kilobytes). */
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > OutsideFile::maximumHostStateBytes
        || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0 || length > (juce::int64) sizeInBytes - 8)
        return nullptr;
    return OutsideXml::parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) length));
}
} // namespace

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
        stateManager.parameterToHost.assign ((size_t) n, 0);
        for (int k = 0; k < (int) hostParameterOrder.size(); ++k)
            if (juce::isPositiveAndBelow (hostParameterOrder[(size_t) k], n))
                stateManager.parameterToHost[(size_t) hostParameterOrder[(size_t) k]] = k;
        stateManager.hostOrderUsed = true;
    }

    for (int slot = 0; slot < n; ++slot)
    {
        const int index = stateManager.hostOrderUsed && slot < (int) stateManager.hostToParameter.size()
                              ? stateManager.hostToParameter[(size_t) slot]
                              : slot;
        auto* adapter = new MorveltLabsAudioProcessorParameter (*this, index);
        addParameter (adapter);
        hostParameters.push_back (adapter);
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
    if (stateManager.getSetting ("rendering", "always_highest_quality", {}, quality) && quality.isNotEmpty())
        highestQuality = (quality == "yes");
    else
        stateManager.setSetting ("rendering", "always_highest_quality", "no");

    for (const auto* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" })
    {
        juce::String existing;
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
    latencyUpdater.cancelPendingUpdate();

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
    if (stateManager.hostOrderUsed
        && juce::isPositiveAndBelow (parameterIndex, (int) stateManager.parameterToHost.size()))
        return stateManager.parameterToHost[(size_t) parameterIndex];
    return parameterIndex;
}

//==============================================================================
void MorveltLabsAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    updateInstanceNameFromHost();

    // The conversion buffer and the dispatch state belong to block processing, which runs under
    // the callback lock: a host may prepare from another thread than its audio thread.
    const juce::ScopedLock cl (getCallbackLock());

    prepared = false;
    sampleRate = newSampleRate;

    {
        const juce::ScopedLock sl (stateManager.mutex);
        if (newSampleRate != stateManager.lastSampleRate)
        {
            for (int i = 0; i < getNumProductParameters(); ++i)
                if ((getProductParameter (i).getFlags() & Parameter::refreshOnSampleRateChange) != 0)
                    getProductParameter (i).markChanged (Parameter::allLowBits);
            stateManager.lastSampleRate = newSampleRate;
        }
    }

    juce::String quality;
    highestQuality = stateManager.getSetting ("rendering", "always_highest_quality", {}, quality) && quality == "yes";

    // The conversion buffer for single-precision hosts; larger blocks are processed in chunks.
    preparedBlockSize = juce::jmax (maximumBlockSize, samplesPerDispatchStep);
    preparedChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 1);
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

    for (auto* adapter : hostParameters)
        adapter->sendValueChangedMessageToListeners (adapter->getValue());
}

void MorveltLabsAudioProcessor::releaseResources()
{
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
    processFloatBlock (buffer, midi, true);
}

void MorveltLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    processBlockInternal (buffer, midi, true);
}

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

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);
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
                std::fill (destination, destination + length, 0.0);
            }
        }

        processBlockInternal (doubleBuffer, midi, bypassed);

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
    return bypassAdapter;
}

//==============================================================================
// Both answer without the state manager's lock: some hosts ask from their audio thread, the slot
// list never changes its length and currentIndex is an atomic.
int MorveltLabsAudioProcessor::getNumPrograms()
{
    return (int) stateManager.getParamManager().presets.size();
}

int MorveltLabsAudioProcessor::getCurrentProgram()
{
    return stateManager.getParamManager().currentIndex.load();
}

void MorveltLabsAudioProcessor::setCurrentProgram (int index)
{
    {
        const juce::ScopedLock sl (stateManager.mutex);
        auto& pm = stateManager.getParamManager();
        if (juce::isPositiveAndBelow (index, (int) pm.presets.size())
            && (index < pm.factoryCount || pm.presets[(size_t) index].defined))
            stateManager.selectPreset (index);
    }

    if (getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }
}

const juce::String MorveltLabsAudioProcessor::getProgramName (int index)
{
    return stateManager.getPresetName (index); // empty for an index outside the slots
}

void MorveltLabsAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    stateManager.renamePreset (index, newName); // nothing for an index outside the slots
}

//==============================================================================
void MorveltLabsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    updateInstanceNameFromHost();
    juce::XmlElement state (stateTag);
    stateManager.writeCurrentStateXml (state);
    if (stateCarriesHostBypass() && hostBypass.load())
        state.setAttribute (hostBypassKey, 1);
    copyXmlToBinary (state, destData);
}

void MorveltLabsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    updateInstanceNameFromHost();
    const auto state = readStateChunk (data, sizeInBytes);
    stateManager.restoreHostState (state.get(), stateTag);

    // A refused state leaves the host's switch as it was. JUCE's VST3 client hears no parameter
    // notices while it restores a state; its controller then takes every parameter's value, the
    // bypass adapter's with the switch, in setComponentState.
    if (stateCarriesHostBypass() && state != nullptr && state->getTagName().equalsIgnoreCase (stateTag))
        hostBypass = state->getBoolAttribute (hostBypassKey, false);

    announceValuesToLv2Host();
}

bool MorveltLabsAudioProcessor::stateCarriesHostBypass() const noexcept
{
    // An LV2 host keeps its switch itself (the lv2:enabled port, which it saves with its session and
    // sets before every block): a second copy in the state could only disagree with it. Without a
    // bypass adapter the host has no switch that could turn a restored one off.
    return wrapperType != wrapperType_LV2 && bypassAdapter != nullptr;
}

//==============================================================================
void MorveltLabsAudioProcessor::setPlayHead (juce::AudioPlayHead* hostPlayHead)
{
    const juce::ScopedLock sl (playHeadLock);

    if (playHeadWrapper != nullptr && playHeadWrapper->getHostPlayHead() == hostPlayHead
        && getPlayHead() == playHeadWrapper.get())
        return; // nothing new: no allocation when a host repeats the call every block

    auto fresh = std::make_unique<MorveltLabsAudioPlayHead> (*this, hostPlayHead);
    juce::AudioProcessor::setPlayHead (fresh.get());

    // The audio thread may still hold the old wrapper inside its current block: keep it until no
    // block can be running.
    if (playHeadWrapper != nullptr)
        retiredPlayHeads.push_back (std::move (playHeadWrapper));
    playHeadWrapper = std::move (fresh);
    releaseRetiredPlayHeads();
}

void MorveltLabsAudioProcessor::releaseRetiredPlayHeads()
{
    if (retiredPlayHeads.empty())
        return;

    if (getCallbackLock().tryEnter())
    {
        retiredPlayHeads.clear();
        getCallbackLock().exit();
    }
}

void MorveltLabsAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    if (isNameFollowingHost() && properties.name.isNotEmpty())
        setInstanceName (properties.name, true);
}

//==============================================================================
void MorveltLabsAudioProcessor::setVst3HostContext (juce::ReaperExtensions::HostInterface* hostContext)
{
    if (hostContext == nullptr)
        return;

    void* reaperInterface = nullptr;
    if (hostContext->queryInterface (juce::ReaperExtensions::reaperHostApplicationId, &reaperInterface) != 0
        || reaperInterface == nullptr)
        return;

    setUpReaperAccess (std::make_unique<juce::ReaperExtensions> (
        static_cast<juce::ReaperExtensions::ReaperHostApplication*> (reaperInterface)));
}

void MorveltLabsAudioProcessor::setVstHostCallback (juce::ReaperExtensions::HostCallback hostCallback)
{
    const auto hostFile = juce::File (juce::PluginHostType::getHostPath()).getFileName();
    if (! hostCallback || ! hostFile.containsIgnoreCase ("reaper"))
        return;

    setUpReaperAccess (std::make_unique<juce::ReaperExtensions> (std::move (hostCallback)));
}

void MorveltLabsAudioProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    // Every VST3 host interface starts with the three basic operations that HostInterface lays out.
    setVst3HostContext (reinterpret_cast<juce::ReaperExtensions::HostInterface*> (host));
}

void MorveltLabsAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    setVstHostCallback (std::move (callback));
}

void MorveltLabsAudioProcessor::setUpReaperAccess (std::unique_ptr<juce::ReaperExtensions> extensions)
{
    if (juce::ReaperExtensions::Native::performInit (*extensions))
        reaperExtensions = std::move (extensions);
    else
        reaperExtensions.reset(); // not REAPER after all; the extensions release the interface
}

juce::pointer_sized_int MorveltLabsAudioProcessor::handleVstManufacturerSpecific (juce::int32 index,
                                                                                  juce::pointer_sized_int value,
                                                                                  void* ptr, float)
{
    // A host value beyond int must not wrap onto a real parameter: it reads the invalid one.
    const bool inRange = juce::isPositiveAndBelow (value, (juce::pointer_sized_int) getNumProductParameters());
    auto& p = getProductParameter (inRange ? (int) value : -1);

    if (index == manufacturerStepQuery)
        return p.getNumSteps() > 0 ? manufacturerAnswer : 0;

    if (index == manufacturerTextQuery)
    {
        auto* text = static_cast<char*> (ptr);
        float normalised = 0.0f;
        if (p.parseTextNormalised (text != nullptr ? juce::String::fromUTF8 (text) : juce::String(), normalised))
        {
            if (text != nullptr)
                std::snprintf (text, (size_t) textAnswerBytes, "%f", (double) normalised);
        }
        else if (text != nullptr)
        {
            text[0] = 0;
        }
        return manufacturerAnswer;
    }

    return 0;
}

//==============================================================================
void MorveltLabsAudioProcessor::setInstanceName (const juce::String& name, bool makeUnique)
{
    auto& registry = getOpenProcessorRegistry();
    const juce::ScopedLock sl (registry.lock);

    const auto taken = [this, &registry] (const juce::String& candidate) {
        for (auto* other : registry.processors)
            if (other != this && other->instanceName == candidate)
                return true;
        return false;
    };

    if (makeUnique)
    {
        const auto base = name.isEmpty() ? juce::String (productName) : name;
        for (int n = 1; n <= 999; ++n)
        {
            const auto candidate = base + " (" + juce::String (n) + ")";
            if (! taken (candidate))
            {
                instanceName = candidate;
                nameFollowsHost = name.isEmpty();
                return;
            }
        }
        return;
    }

    if (! taken (name))
    {
        instanceName = name;
        nameFollowsHost = false;
        return;
    }

    if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()) && name.containsChar (' '))
        setInstanceName (name.upToLastOccurrenceOf (" ", false, false), true);
}

juce::String MorveltLabsAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock sl (getOpenProcessorRegistry().lock);
    return instanceName;
}

bool MorveltLabsAudioProcessor::isNameFollowingHost() const
{
    const juce::ScopedLock sl (getOpenProcessorRegistry().lock);
    return nameFollowsHost;
}

void MorveltLabsAudioProcessor::updateInstanceNameFromHost()
{
    if (reaperExtensions == nullptr || ! isNameFollowingHost())
        return;

    const auto& api = ReaperApi::functions();
    const auto nameFrom = [] (const juce::String& hostName) {
        return juce::String (productName) + " \"" + hostName + "\"";
    };

    if (api.GetTakeName != nullptr)
    {
        auto* take =
            static_cast<ReaperApi::MediaItemTake*> (reaperExtensions->getParent (juce::ReaperExtensions::take));
        const char* takeName = take != nullptr ? api.GetTakeName (take) : nullptr;
        if (takeName != nullptr && *takeName != 0)
        {
            setInstanceName (nameFrom (juce::String::fromUTF8 (takeName)), true);
            return;
        }
    }

    if (api.GetSetMediaTrackInfo_String != nullptr)
    {
        auto* track = static_cast<ReaperApi::MediaTrack*> (reaperExtensions->getParent (juce::ReaperExtensions::track));
        char buffer[ReaperApi::trackNameBufferBytes] = {};
        if (track != nullptr && api.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false) && buffer[0] != 0)
        {
            buffer[sizeof (buffer) - 1] = 0;
            setInstanceName (nameFrom (juce::String::fromUTF8 (buffer)), true);
        }
    }
}

//==============================================================================
bool MorveltLabsAudioProcessor::dispatchOne (int index)
{
    if (! getProductParameter (index).checkAndClearChanged (Parameter::dsp))
        return false;

    parameterChanged (index);
    return true;
}

void MorveltLabsAudioProcessor::dispatchParameterChanges()
{
    if (getRemoteLink() != nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;

    for (auto index : alwaysDispatchedList)
        dispatchOne (index);

    const int n = getNumProductParameters();
    const int blockSize = getBlockSize();
    int budget = blockSize / samplesPerDispatchStep;

    bool unlimited = blockSize >= -31 && blockSize <= 31;
    if (reaperExtensions != nullptr)
    {
        const auto& api = ReaperApi::functions();
        unlimited = unlimited || (api.Audio_IsRunning != nullptr && api.Audio_IsRunning() == 0);
    }
    else
    {
        unlimited = unlimited || ! prepared.load();
    }
    if (unlimited)
        budget = n;

    int count = 0;
    for (int pass = 0; pass < maxPassCount && count < budget; ++pass)
    {
        int handedOver = 0;
        for (int i = 0; i < n && count < budget; ++i)
        {
            if (dispatchOne (i))
            {
                ++count;
                ++handedOver;
            }
        }

        if (handedOver == 0)
            break;
    }

    stateManager.changeFlags = 0;
}

void MorveltLabsAudioProcessor::serviceAudioThread (int numSamples) noexcept
{
    for (auto index : alwaysDispatchedList)
        dispatchOne (index);

    int counter = rotationCounter.load (std::memory_order_relaxed) + numSamples;
    if (counter > rotationLimit)
        counter = 0;
    rotationCounter.store (counter, std::memory_order_relaxed);

    if (const int n = getNumProductParameters(); n > 0)
        dispatchOne ((counter / samplesPerDispatchStep) % n);

    serviceDataRequests();
}

void MorveltLabsAudioProcessor::setParameterWithHistory (int parameterIndex, float x)
{
    const bool valid = juce::isPositiveAndBelow (parameterIndex, getNumProductParameters());

    if (valid)
    {
        const juce::ScopedLock sl (stateManager.mutex);
        auto& p = getProductParameter (parameterIndex);
        const float v = p.getNormalisedValue();

        if (! stateManager.isGestureActive (parameterIndex) && stateManager.historyEnabled
            && (p.getFlags() & Parameter::notInHistory) == 0 && x != v)
        {
            auto& history = stateManager.history;
            const auto now = juce::Time::getMillisecondCounter();
            bool merged = false;

            // Quick successive changes join the newest entry, unless an undo left a redo side that
            // this change must discard.
            if (history.canUndo() && ! history.canRedo())
            {
                auto& e = history.newest();
                const juce::uint32 elapsed = now - e.timeStamp;

                if (e.kind == HistoryEntry::parameterChange)
                {
                    if (elapsed < mergeWindowMs)
                    {
                        if (e.parameterIndex != parameterIndex)
                        {
                            e.parameterValues[e.parameterIndex] = e.normalisedValue;
                            e.parameterIndex = 0;
                            e.normalisedValue = 0.0f;
                            e.kind = HistoryEntry::multiParameterChange;
                            e.parameterValues.emplace (parameterIndex, v);
                            e.exactValues.emplace (parameterIndex, p.getValue());
                            stateManager.historyPushed = true; // its description changed
                        }
                        e.timeStamp = now;
                        merged = true;
                    }
                    else if (elapsed <= sameParameterWindowMs && e.parameterIndex == parameterIndex)
                    {
                        e.timeStamp = now;
                        merged = true;
                    }
                }
                else if (e.kind == HistoryEntry::multiParameterChange)
                {
                    if (elapsed < mergeWindowMs)
                    {
                        if (e.parameterValues.emplace (parameterIndex, v).second)
                        {
                            e.exactValues.emplace (parameterIndex, p.getValue());
                            stateManager.historyPushed = true;
                        }
                        e.timeStamp = now;
                        merged = true;
                    }
                    else if (elapsed <= sameParameterWindowMs && e.parameterValues.count (parameterIndex) != 0)
                    {
                        e.timeStamp = now;
                        merged = true;
                    }
                }
            }

            if (! merged)
            {
                history.pushParameterChange (parameterIndex, v, p.getValue());
                stateManager.historyPushed = true;
            }
        }

        p.setNormalisedValue (true, Parameter::allLowBits, x);
        stateManager.abEqual = false;
        stateManager.modified = true;
        stateManager.changeFlags |= StateManager::editorParameterSet;
    }

    if (getRemoteLink() == nullptr && getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }

    if (valid)
    {
        const int slot = getHostSlot (parameterIndex);
        if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
            hostParameters[(size_t) slot]->sendValueChangedMessageToListeners (x);
        getProductParameter (parameterIndex).checkAndClearChanged (Parameter::host);
    }
}

void MorveltLabsAudioProcessor::refreshHostParameters()
{
    {
        const juce::ScopedLock sl (getCallbackLock());
        for (auto index : alwaysDispatchedList)
            dispatchOne (index);
    }

    for (int i = 0; i < getNumProductParameters(); ++i)
    {
        auto& p = getProductParameter (i);
        if (! p.checkAndClearChanged (Parameter::host))
            continue;

        const int slot = getHostSlot (i);
        if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
            hostParameters[(size_t) slot]->sendValueChangedMessageToListeners (p.getNormalisedValue());
    }
}

void MorveltLabsAudioProcessor::beginParameterGesture (int parameterIndex)
{
    const int slot = getHostSlot (parameterIndex);
    if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
        hostParameters[(size_t) slot]->beginChangeGesture();
}

void MorveltLabsAudioProcessor::endParameterGesture (int parameterIndex)
{
    const int slot = getHostSlot (parameterIndex);
    if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
        hostParameters[(size_t) slot]->endChangeGesture();
}

void MorveltLabsAudioProcessor::notifyHostOfChanges()
{
    if (getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }
    updateHostDisplay();
}
