#pragma once

#include "engine/AlignedBlock.h"
#include "engine/Biquad.h"
#include "engine/FadeRamp.h"
#include "engine/Fft.h"
#include "engine/FrameBlock.h"
#include "engine/MinimumPhase.h"
#include "engine/PartitionedConvolver.h"
#include "engine/RingBuffer.h"
#include "engine/S_Sample.h"
#include "engine/SDFTAnalyzer.h"
#include "engine/WorkerThread.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The three inputs of one filter design. */
struct DesignRequest
{
    double cutoffHz = 10.0; ///< Hz
    double slope = 0.0;     ///< 0 ... 1 (order 0.5 ... 8)
    double floorGain = 0.0; ///< linear stop-band level; 0 = full cut with an exact DC null
};

/** Attack/release one-pole smoother of the dynamic stage's gain (one per engine). */
struct GainSmoother
{
    double attackB0 = 1.0, attackB1 = 0.0, attackA1 = 0.0; ///< attackA1 stored negated
    double previousTarget = 0.0;
    double state = 0.0;
    double releaseB0 = 1.0, releaseB1 = 0.0, releaseA1 = 0.0; ///< releaseA1 stored negated
};

/** A left/right pair of convolvers; the mono engine runs (and gives buffers to) only the left one. */
using ConvolverPair = std::array<PartitionedConvolver, 2>;

/** One complete filter engine over the sample type T (S_Sample stereo, double mono).

    Holds the convolvers, the design state and work arrays, the delay lines, the analyser, the
    exciter and dynamic-stage state and the design thread "Gravlow". Members are public: block
    processing and the parameter handling work on them directly, under the locks documented here.

    Locks: designLock serialises designs and preparation; processLock guards what the audio thread
    reads from the convolvers and biquads. When both are needed designLock comes first.

    A design computes every new kernel spectrum outside processLock and takes it only to swap the
    new kernels in and to write the biquads, so the audio thread waits for pointer swaps, never
    for transforms.
*/
template <typename T>
class Gravlow
{
public:
    class AsyncThread;

    /** Builds an unprepared engine (its convolvers hold no buffers) and starts its analyser and
        design threads. */
    Gravlow();

    /** Stops the design thread cooperatively (a running design is abandoned before it installs
        anything), then the analysers' threads, then releases everything.
    */
    ~Gravlow();

    Gravlow (const Gravlow&) = delete;
    Gravlow& operator= (const Gravlow&) = delete;

    /** Sizes everything for a sample rate, under designLock then processLock. Nothing happens
        when fs equals the rate already prepared; a rate that is not a positive finite number up
        to maxSampleRateHz is ignored. Allocates: message thread or constructor, never the audio
        thread.
    */
    void prepare (double fs);

    /** Frees the convolvers and the design's buffers, which the next prepare makes again: the
        engine is unprepared (sampleRate 0; designs do nothing) and must not process until then.
        The analysers, the threads and the settings stay. Under designLock then processLock;
        allocation's thread rules. */
    void release();

    /** True between prepare and release: the engine holds its buffers and may process. */
    bool isPrepared() const noexcept { return sampleRate > 0.0; }

    /** Designs the filter for (cutoffHz, slope, floorGain) and hands the minimum-phase response,
        the mixed-phase all-pass (in mixed-phase mode) and the four biquads to the audio path.
        Runs on the design thread, or on the calling thread when the host renders offline.
        Does nothing before the first prepare.
    */
    void designFilter (double cutoffHz, double slope, double floorGain);

    /** Stereo engine: every frame through the pair under processLock, left lane of all frames
        first, then the right lane. Mono engine: the left convolver only. Audio thread.
    */
    void convolveBlock (FrameBlock<T>& block, ConvolverPair& pair) noexcept;

    /** As convolveBlock, but the convolvers only take the input into their history. */
    void primeBlock (const FrameBlock<T>& block, ConvolverPair& pair) noexcept;

    /** Order of the fractional Butterworth high-pass for a slope of 0 ... 1: 0.5 * 16^slope. */
    static double orderForSlope (double slope) noexcept;

    static constexpr double maxSampleRateHz = 1.0e6;

    /** Convolvers of each pair the engine prepares, designs and runs: one per lane. */
    static constexpr size_t usedConvolvers = (size_t) laneCount<T>;

    //==============================================================================
    // Members in declaration order; construction values as the processor expects them.
    ConvolverPair minPhaseConvolvers { unconfiguredPair() };
    juce::CriticalSection designLock, processLock;
    FadeRamp bypassRamp;
    bool bypass = false;
    double floorGain = 0.0;
    uint32_t designSize = 0; ///< J, the design FFT size
    double sampleRate = 0.0; ///< 0 until prepared
    AlignedBlock magnitudeBuffer, impulseResponse, minPhaseSpectrum;
    FftSharedSetup designFft;
    double cutoffHz = 10.0, slope = 0.0, order = 6.0;
    std::atomic<bool> stateChanged { false };
    uint32_t allPassDecimation = 4;
    FadeRamp phaseRamp; ///< off = minimum-phase mode
    /** Mixed-phase mode as the design thread reads it: phaseRamp belongs to the audio path. */
    std::atomic<bool> allPassWanted { false };

    /** Switches between minimum phase (false) and mixed phase: the target of the phase crossfade
        and what the next design makes. Callers hold the processor's callback lock. */
    void setMixedPhase (bool on) noexcept
    {
        phaseRamp.off = ! on;
        allPassWanted.store (on);
    }
    uint32_t allPassLength = 0; ///< n = J / 4; latency of the phase stage is n / 2
    AlignedBlock allPassSpectrum, allPassScratch, allPassTime;
    FftSharedSetup allPassFft;
    ConvolverPair allPassConvolvers { unconfiguredPair() };
    RingBuffer<T> firInputDelay, minPhaseDelay, outputDelay;
    bool fixedLatency = false;
    RingBuffer<T> dryDelay;
    SDFTAnalyzer<T> analyser;
    bool analyserFedByExciter = false;
    std::unique_ptr<SDFTAnalyzer<double>> exciterAnalyser; ///< mono engine only
    FadeRamp dynamicRamp;
    double bandPassQ = 0.7071067811865476;
    Biquad<T> bandPass;
    GainSmoother gainSmoother;
    double dynamicGain = 0.0;
    Biquad<T> removedEnergySmoother, bandEnergySmoother;
    double energyFactor = 1.0;
    bool subOn = false, evenOn = false, oddOn = false;
    Biquad<T> exciterLowPass, harmonicsLowPass, mainAllPass;
    double subSign = 0.0;
    int32_t subCounter = 0;
    FadeRamp harmonicsRamp;

    //==============================================================================
    /** Designs finished (installed and announced), for tests and diagnostics. */
    std::atomic<uint32_t> completedDesigns { 0 };

private:
    static ConvolverPair unconfiguredPair()
    {
        return { PartitionedConvolver (PartitionedConvolver::Unconfigured {}),
                 PartitionedConvolver (PartitionedConvolver::Unconfigured {}) };
    }

    // Design work owned by the engine so that a design never allocates once sized, and never
    // inside processLock. Guarded by designLock.
    MinimumPhaseWorkspace minPhaseWork;
    std::vector<double> allPassPhase;
    std::array<PartitionedConvolver::KernelSet, 2> minPhaseKernels, allPassKernels;

    /** designFilter; the design thread passes itself so that, once it holds designLock, it
        designs the newest pending values rather than those it was woken with.
    */
    void designFilterWith (double cutoffHz, double slope, double floorGain, AsyncThread* refreshFrom);

    bool designAbandoned() const noexcept;
    void designAllPass() noexcept;
    void writeBiquads (double cutoff) noexcept;

public:
    /** The design thread; declared last so that it is stopped first. */
    std::unique_ptr<AsyncThread> designThread;
};

/** The design thread "Gravlow": waits for a request and designs with the newest values.

    Requests that arrive during a design replace the pending values and collapse into one further
    design. Stopping wakes the thread and joins it; a running design gives up at its next
    checkpoint before it installs anything.
*/
template <typename T>
class Gravlow<T>::AsyncThread : public WorkerThread
{
public:
    explicit AsyncThread (Gravlow& e);
    ~AsyncThread() override { stopThread (-1); }

    /** Stores the request and wakes the thread. Message or audio thread; holds requestLock only
        for the copy.
    */
    void requestDesign (double cutoffHz, double slope, double floorGain);

    /** Stores the values without waking the thread. A design made at once on another thread
        (offline rendering) calls this first, so that a design the thread has still to make, or
        is waiting to make, uses those values and cannot install older ones after it.
    */
    void replacePending (double cutoffHz, double slope, double floorGain);

    /** The newest requested values. */
    DesignRequest readPending();

    juce::CriticalSection requestLock;

private:
    DesignRequest pending;
    Gravlow& engine;
};

/** The processor's two engines: stereo and mono, and which one is in use. */
struct GravlowEngines
{
    /** Builds both engines (five worker threads in all: a design and an analyser thread per engine
        and the mono engine's exciter analyser).
    */
    GravlowEngines();

    /** Prepares the engine in use (stereoActive) for the rate (nothing happens when it is
        prepared at that rate already) and releases the other one: an engine holds its convolvers
        and design buffers only while it is the one in use, and its analysers are prepared (given
        their window and queue) by its own preparation. */
    void prepare (double sampleRate);

    std::atomic<bool> stereoActive { true }; ///< written on the audio thread, read by display requests and hosts
    Gravlow<S_Sample> stereo;
    Gravlow<double> mono;
};

extern template class Gravlow<double>;
extern template class Gravlow<S_Sample>;
