#pragma once

#include "engine/AnalyzerSnapshot.h"
#include "engine/FrameBlock.h"
#include "engine/RingBuffer.h"
#include "engine/S_Sample.h"
#include "engine/WorkerThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Sliding-DFT spectrum analyser with 1 Hz bins over a one-second window.

    One undamped Goertzel resonator per bin k = 1 ... 251 (frequency k fs / N, N = floor (fs + 0.5)),
    fed through a comb that subtracts the input of N samples earlier, plus the mean of the last
    second (the DC record). Lanes of T are analysed independently (S_Sample: two channels).

    The audio thread only copies sub-blocks into a lock-free single-producer single-consumer queue
    (pushBlock); the analyser's own thread "SDFTAnalyzer" drains it and updates the bins under the
    analyser's lock; snapshots are copied out under the same lock.

    Reference: the sliding Goertzel formulation of the sliding DFT (Jacobsen and Lyons, "The
    sliding DFT", IEEE Signal Processing Magazine, 2003).
*/
template <typename T>
class SDFTAnalyzer
{
public:
    static constexpr uint64_t queueCapacity = 4096;
    static constexpr uint64_t maxSlotsPerWake = 128;
    static constexpr int minHz = 2, maxHz = 250;
    static constexpr uint32_t firstBin = 1, lastBin = 251, binCount = 251;

    /** Builds an unprepared analyser (no bins, no DC record, no queue) and starts its thread. */
    SDFTAnalyzer();

    /** Stops the thread (it is woken and joined, never killed) and releases everything. */
    ~SDFTAnalyzer();

    SDFTAnalyzer (const SDFTAnalyzer&) = delete;
    SDFTAnalyzer& operator= (const SDFTAnalyzer&) = delete;

    /** Sizes the window and bins for a sample rate, under the lock. Keeps the bin states when
        only the rate changes; a rate that is not a positive finite number up to 1 MHz is ignored.
        Allocates: never on the audio thread.
    */
    void prepare (double sampleRateHz);

    /** Zeroes the history, every bin and the DC window, under the lock. Message thread. */
    void reset();

    /** Audio thread, lock-free and allocation-free: copies the block into the queue and wakes the
        analyser thread. Returns false when the queue was full (or, before the first prepare, is
        not there yet) and the block was dropped (the thread is woken all the same).
    */
    bool pushBlock (const FrameBlock<T>& block) noexcept;

    /** Resizes `out` to the snapshot length and fills it under the lock. Allocates when `out`
        grows: for the message thread.
    */
    void copySnapshot (juce::Array<double>& out);

    /** Fills a fixed-capacity snapshot under the lock without allocating. Any thread. */
    void copySnapshot (AnalyzerSnapshot& out) noexcept;

    /** Answer path of the display request (audio or message thread, one at a time): copies the
        bins into the hand-off's write buffer and publishes it. Never allocates.
    */
    void publishSnapshot() noexcept;

    /** Message thread: the newest published snapshot; unchanged until the next call. */
    const AnalyzerSnapshot& acquireSnapshot() noexcept { return snapshots.acquire(); }

    /** Number of doubles a snapshot holds now: 7 x (bins + 1 with the DC record). */
    int getSnapshotSize() const noexcept;

    /** Runs one queue slot through the analyser. The caller holds getLock(). */
    void analyseBlock (const FrameBlock<T>& block) noexcept;

    juce::CriticalSection& getLock() noexcept { return lock; }

    double getSampleRate() const noexcept { return sampleRate; }
    uint32_t getWindowLength() const noexcept { return windowLength; }
    bool isDcEnabled() const noexcept { return dcEnabled; }
    /** Frequency of bin index i (0 = bin 1 Hz) in Hz; valid once prepared. */
    double getBinFrequency (int i) const noexcept { return binFrequencies[(size_t) i]; }
    int getActiveBinCount() const noexcept { return (int) twoCos.size(); }

    /** Blocks waiting in the queue. */
    uint64_t getQueuedBlockCount() const noexcept;
    /** Wake-ups requested by pushBlock so far (also for dropped blocks). */
    uint64_t getWakeRequestCount() const noexcept { return wakeRequests.load (std::memory_order_relaxed); }

private:
    static constexpr int lanes = laneCount<T>;

    /** Drains at most maxSlotsPerWake queued slots; analyser thread. */
    void drainQueue() noexcept;
    int fillSnapshot (double* dest) const noexcept;
    void zeroStates() noexcept;

    /** The last N input frames, unscaled: the comb's delayed input and the DC record's window. */
    RingBuffer<T> history;
    // Bin states per lane, ping-ponged: the newer value of each pair lives in states[lane][newer].
    std::vector<double> states[lanes][2];
    int newer = 0;
    std::vector<double> twoCos;
    std::vector<double> rotationCos, rotationSin;
    double scale = 0.0;
    double sampleRate = 0.0;
    uint32_t windowLength = 0;
    int rangeMinHz = 0, rangeMaxHz = 0;
    juce::CriticalSection lock;
    std::vector<double> binFrequencies;

    bool dcEnabled = false;
    T dcScale = broadcastSample<T> (1.0);
    T dcSumNew {}, dcSumOld {};
    uint32_t dcCounter = 0;

    AnalyzerSnapshotExchange snapshots;

    // Queue: written by the audio thread, read by the analyser thread.
    std::atomic<uint64_t> writeIndex { 0 };
    std::unique_ptr<FrameBlock<T>[]> slots;
    std::atomic<uint64_t> readIndex { 0 };
    std::atomic<uint64_t> wakeRequests { 0 };

    std::unique_ptr<WorkerThread> thread; ///< "SDFTAnalyzer": drains the queue when woken
};

extern template class SDFTAnalyzer<double>;
extern template class SDFTAnalyzer<S_Sample>;
