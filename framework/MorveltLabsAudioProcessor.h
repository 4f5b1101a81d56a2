#pragma once

#include "framework/DataInterface.h"
#include "framework/GlobalParamList.h"
#include "framework/LatencyAsyncUpdater.h"
#include "framework/MorveltLabsAudioPlayHead.h"
#include "framework/MorveltLabsAudioProcessorParameter.h"
#include "framework/ReaperExtensions.h"
#include "framework/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The maker's processor base under every product processor.

    It owns the StateManager (with the product's ParamManager), the maker-wide settings of
    "global.conf", one host adapter per product parameter, the editor-to-DSP data channel, the
    instance name and the host hooks. It answers the host (prepare, process, programs, state,
    buses), turns single-precision blocks into double precision for processBlockInternal and keeps
    every live instance in the process-wide registry. Processing, latency and the meaning of each
    parameter belong to the product.

    Threads: construction, destruction, programs and state on the host's thread for them (usually
    the message thread); processing on the audio thread under the callback lock, which other code
    only try-locks except where noted. Parameter changes travel by the parameters' change bits:
    the message-thread dispatch hands at most blockSize / 32 of them to parameterChanged per call,
    the audio thread examines one parameter in rotation every 32 samples.
*/
class MorveltLabsAudioProcessor : public juce::AudioProcessor,
                                  public DataInterface,
                                  public juce::VSTCallbackHandler,
                                  public juce::VST3ClientExtensions
{
public:
    /** The product's name as hosts and instance names show it. */
    static constexpr const char* productName = "KZR Gravlow";
    /** The tag of the host state element: the product name without blanks. */
    static constexpr const char* stateTag = "KZRGravlow";
    /** Samples per rotation step and per unit of dispatch budget. */
    static constexpr int samplesPerDispatchStep = 32;
    /** Data items of the channel. */
    static constexpr int numDataItems = 5;

    /** @param paramManager        the product's parameters and presets; ownership passes to the state manager
        @param buses               the buses (the product gives a stereo "Input" and "Output")
        @param hostParameterOrder  empty (host slot i is parameter i) or a permutation: element k is the
                                   parameter shown at host slot k */
    MorveltLabsAudioProcessor (ParamManager* paramManager, const BusesProperties& buses,
                               std::vector<int32_t> hostParameterOrder);
    ~MorveltLabsAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return productName; }
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void setPlayHead (juce::AudioPlayHead* hostPlayHead) override;
    void updateTrackProperties (const TrackProperties& properties) override;

    //==============================================================================
    // Host hooks (VST3 and VST2 clients).

    /** The VST3 host context: sets up REAPER access when the context is REAPER's. */
    void setVst3HostContext (juce::ReaperExtensions::HostInterface* hostContext);

    /** The VST2 host callback: sets up REAPER access when the host is REAPER. */
    void setVstHostCallback (juce::ReaperExtensions::HostCallback hostCallback);

    void setIHostApplication (Steinberg::FUnknown* host) override;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr,
                                                           float opt) override;

    /** True when REAPER's functions are available to this instance. */
    bool hasReaperAccess() const noexcept { return reaperExtensions != nullptr; }

    //==============================================================================
    // Parameter dispatch (message thread unless noted).

    /** Hands changed parameters to parameterChanged within the budget; the caller holds the
        callback lock. */
    void dispatchParameterChanges();

    /** The audio thread's service after every sub-block: always-dispatched parameters, one
        parameter in rotation, then the data channel. No lock, no allocation. */
    void serviceAudioThread (int numSamples) noexcept;

    /** The editor's way to set a parameter from a control: history, value, DSP and host. */
    void setParameterWithHistory (int parameterIndex, float normalisedValue);

    /** Tells the host every parameter value that changed on the editor's side (waits for the
        callback lock briefly). */
    void refreshHostParameters();

    /** Host gesture calls for a control drag. */
    void beginParameterGesture (int parameterIndex);
    void endParameterGesture (int parameterIndex);

    /** Dispatch when the callback lock is free, then the host-display update. */
    void notifyHostOfChanges();

    /** The host slot of a parameter index. */
    int getHostSlot (int parameterIndex) const;

    //==============================================================================
    // Instance naming (message thread).

    /** Names the instance (unique among live instances when makeUnique). */
    void setInstanceName (const juce::String& name, bool makeUnique);

    /** Takes REAPER's take or track name while the name still follows the host. */
    void updateInstanceNameFromHost();

    /** The instance name. Any thread. */
    juce::String getInstanceName() const;

    /** True while the instance name may still be taken from the host. */
    bool isNameFollowingHost() const;

    //==============================================================================
    // The product's part.

    /** The product's block processing in double precision; bypassed is the block's outer bypass
        (the host's bypass switch or the bypassed processing variant). Audio thread. */
    virtual void processBlockInternal (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed);

    /** Applies one parameter to the DSP (audio thread, or the message thread under the callback lock). */
    virtual void parameterChanged (int index) = 0;

    /** Converts a float block to double precision and back around processBlockInternal, in chunks
        of the prepared size, without allocating. */
    void processFloatBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    /** Number of product parameters. */
    int getNumProductParameters() const;

    /** The product parameter at index (the sentinel outside the list). */
    Parameter& getProductParameter (int index) const;

    //==============================================================================
    StateManager stateManager;      ///< parameters, presets, history, settings store
    GlobalParamList globalSettings; ///< the maker-wide settings of "global.conf"
    /** Rate of the last prepareToPlay: written on the host's thread, read by the editor's frames. */
    std::atomic<double> sampleRate { 44100.0 };
    MorveltLabsAudioProcessorParameter* bypassAdapter = nullptr;     ///< host adapter of the bypass parameter
    std::vector<MorveltLabsAudioProcessorParameter*> hostParameters; ///< adapters in host order
    std::atomic<bool> prepared { false };                            ///< between prepareToPlay and releaseResources
    std::atomic<int32_t> rotationCounter { 0 };                      ///< samples counted by the audio-thread service
    std::vector<int32_t> alwaysDispatchedList;                       ///< parameters flagged alwaysDispatched, ascending
    std::atomic<int32_t> wantedLatency { 0 };                        ///< latency the product wants reported
    std::atomic<bool> latencyNotice { false };                       ///< an editor change altered the latency
    std::atomic<bool> highestQuality { false };                      ///< the "always_highest_quality" setting
    /** What an editor keeps for the next editor of this instance: its last size in pixels as the
        integer attributes "width" and "height". Lives as long as the processor. Message thread. */
    juce::XmlElement editorProperties { "editorProperties" };

protected:
    std::unique_ptr<juce::ReaperExtensions> reaperExtensions;

public:
    LatencyAsyncUpdater latencyUpdater { *this };
    /** The host's bypass switch (bypass adapter); the host state keeps it, except under LV2. */
    std::atomic<bool> hostBypass { false };

private:
    bool dispatchOne (int index);
    void setUpReaperAccess (std::unique_ptr<juce::ReaperExtensions> extensions);
    void makeInstanceName (const juce::String& name);
    void releaseRetiredPlayHeads();
    /** Under LV2, tells the host every parameter's value (after preparation and state restore). */
    void announceValuesToLv2Host();
    /** True when the host state keeps the host's bypass switch: a bypass adapter, any format but LV2. */
    bool stateCarriesHostBypass() const noexcept;

    juce::String instanceName;
    bool nameFollowsHost = true;
    std::unique_ptr<MorveltLabsAudioPlayHead> playHeadWrapper;
    std::vector<std::unique_ptr<MorveltLabsAudioPlayHead>> retiredPlayHeads;
    juce::CriticalSection playHeadLock;
    juce::AudioBuffer<double> doubleBuffer;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorveltLabsAudioProcessor)
};
