#pragma once

#include "engine/DisplayItemValues.h"
#include "engine/Gravlow.h"
#include "engine/KzrHighmereParameters.h"
#include "framework/MorveltLabsAudioProcessor.h"

#include <atomic>
#include <functional>

/**
    The product processor: the fifteen parameters and presets of KzrHighmereParameters on the
    maker's processor base, the stereo and mono filter engines, the latency the host compensates
    and the display items of the editor's data channel.

    Threads: construction, preparation and destruction on the host's thread for them (normally the
    message thread); block processing on the audio thread under the callback lock; parameterChanged,
    getItemValue and setItemValue only while the callback lock is held (by the audio thread between
    sub-blocks, or by a message or preparing thread), so engine state changes only between sub-blocks.

    Threads owned: five workers from construction to destruction (per engine a design thread
    "Gravlow" and an analyser thread "SDFTAnalyzer", and the mono engine's second analyser thread).
*/
class KzrHighmereAudioProcessor : public MorveltLabsAudioProcessor, public KzrHighmereParameters
{
public:
    /** Items of the editor-to-DSP data channel. */
    enum class DataItem : int
    {
        mainBusMono = 0,      ///< bool: the mono engine runs
        hostBypassed = 1,     ///< bool: the current block came through the host's bypass
        bypassAll = 2,        ///< bool: bypassAllActive
        analyzerSnapshot = 3, ///< AnalyzerSnapshotValue: the analyser bins of the engine in use
        engineState = 4       ///< EngineStateValue: the filter state, or void when unchanged
    };

    /** Dynamic-stage and exciter energy factors by the index of filterEnergyFactor. */
    static constexpr double energyFactorTable[7] = { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };

    /** Sub-blocks of block processing, in frames. */
    static constexpr int maxSubBlockFrames = 32;

    KzrHighmereAudioProcessor();
    ~KzrHighmereAudioProcessor() override;

    //==============================================================================
    /** Picks the engine from the main input layout, prepares it for the rate (the other one
        gives up its convolver and design buffers until a preparation chooses it), hands
        every pending parameter change to the engine in use (its filter designed at once, so that
        a render that starts now is filtered from the first sample), reports the latency and
        clears all audible history. Any host thread, under the callback lock (a block waits). */
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;

    /** latencyForEngine divided by the sample rate (44100 before any preparation). */
    double getTailLengthSeconds() const override;

    /** Main input and main output both mono or both stereo. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The base's program change; then the host is told every value that changed, so that its
        view of the parameters (automation lanes, generic editors) shows the new preset: at once,
        and again from the message loop, because a VST3 host's program change is itself a
        parameter call during which the client drops parameter notifications. */
    void setCurrentProgram (int index) override;

    /** The editor from editorFactory; JUCE's generic editor when none is installed. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    //==============================================================================
    /** The audio road: engine choice from the main input layout, sub-blocks of at most 32 frames,
        the framework's audio-thread service after each. An engine that the layout chose since the
        last preparation is not prepared: the buffer then stays as the host gave it. Audio
        thread, under the callback lock. */
    void processBlockInternal (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;

    /** One changed parameter into engine state (designs, switches, bypass-all, latency). Runs
        under the callback lock: audio thread, message thread or the preparing thread. */
    void parameterChanged (int index) override;

    /** Display items (DataItem); void for any other item. Under the callback lock, often on the
        audio thread: never allocates. Items 3 and 4 are vars holding an AnalyzerSnapshotValue and
        an EngineStateValue from the processor's pools; void when no pooled value is free or, for
        item 3, while the analyser thread holds its lock (the editor asks again next frame). */
    juce::var getItemValue (int index) override;

    /** Item 0 asks for the engine state to be sent again; other items are ignored. */
    void setItemValue (int index, const juce::var& value) override;

    //==============================================================================
    /** Latency of the engine in use: half the all-pass length while mixed phase is selected or
        fixed latency is on, else 0 (the off flag decides, not the fade position). */
    int latencyForEngine() const noexcept;

    /** Clears every history of both engines (convolvers, delay lines, analysers, filter states)
        and puts every crossfade at its end state. Preparing thread, under the callback lock. */
    void resetEngines();

    /** True while the stereo engine is the one in use (GravlowEngines::stereoActive). */
    bool isStereoEngineActive() const noexcept { return engines.stereoActive; }

    //==============================================================================
    /** True while any live instance has "Bypass All" on. Process-wide, read once per block by
        every instance's block processing without any lock. */
    static std::atomic<bool> bypassAllActive;

    GravlowEngines engines;
    std::atomic<bool> mainBusMono { false };  ///< the mono engine runs (written every block)
    std::atomic<bool> hostBypassed { false }; ///< the current block's bypassed argument
    std::atomic<bool> nonRealtime { false };  ///< the host renders offline (copied every block)
    std::atomic<bool> editorOpen { false };   ///< an editor exists (the editor keeps it; the analysers run only then)

    /** Builds the editor that createEditor hands to the host. The product editor lives in a layer
        above this one, so the plug-in's entry point installs it; without one (engine tests)
        createEditor gives JUCE's generic editor. Message thread. */
    std::function<juce::AudioProcessorEditor*(KzrHighmereAudioProcessor&)> editorFactory;

    /** Values of display items 3 and 4, allocated with the processor: answering a request (often
        on the audio thread) fills a free one and hands it out inside the var, so it neither
        allocates nor frees. */
    DisplayValuePool<AnalyzerSnapshotValue> snapshotValues;
    DisplayValuePool<EngineStateValue> engineStateValues;
    /** The mono exciter analyser's bins while item 3 is put together. */
    AnalyzerSnapshot exciterSnapshot;

private:
    /** A stereo "Input" and "Output" bus, both active. */
    static BusesProperties makeBuses();

    template <typename T>
    void processEngine (Gravlow<T>& engine, juce::AudioBuffer<double>& input, juce::AudioBuffer<double>& output,
                        bool outerBypass, bool feedAnalysers) noexcept;

    void handleFilterDesign();
    void handleDynamicAndExciter();
    void handlePhaseAndLatency();
    void updateBypassAllContribution (bool on);
    void markAllChangedForDsp();
    void dispatchAllPending();
    void writeMissingSnapPoints();
    void loadStoredUserPresets();

    template <typename Fn>
    void forEachEngine (Fn&& fn)
    {
        fn (engines.stereo);
        fn (engines.mono);
    }

    /** Tells the host the parameter values after a program change (message thread). */
    struct HostRefresh : juce::AsyncUpdater
    {
        explicit HostRefresh (KzrHighmereAudioProcessor& p) : owner (p) {}
        ~HostRefresh() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            for (int i = 0; i < owner.getNumProductParameters(); ++i)
                owner.getProductParameter (i).markChanged (Parameter::host);
            owner.refreshHostParameters();
        }
        KzrHighmereAudioProcessor& owner;
    };
    HostRefresh hostRefresh { *this };

    /** While prepareToPlay hands over pending changes, the design waits until all are in ... */
    bool deferDesign = false;
    bool designDeferred = false;
    /** ... and then runs at once on the preparing thread. */
    bool designAtOnce = false;
    /** What this instance adds to the process-wide count behind bypassAllActive. */
    bool bypassAllContributed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KzrHighmereAudioProcessor)
};
