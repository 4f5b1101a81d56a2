#include "engine/SDFTAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

template <typename T>
SDFTAnalyzer<T>::SDFTAnalyzer()
{
    thread = std::make_unique<WorkerThread> ("SDFTAnalyzer", [this] { drainQueue(); });
    thread->startThread();
}

template <typename T>
SDFTAnalyzer<T>::~SDFTAnalyzer()
{
    // The thread goes first: it uses everything below.
    thread.reset();
}

template <typename T>
void SDFTAnalyzer<T>::zeroStates() noexcept
{
    for (auto& lanePair : states)
        for (auto& s : lanePair)
            std::fill (s.begin(), s.end(), 0.0);
    newer = 0;
}

template <typename T>
void SDFTAnalyzer<T>::prepare (double fs)
{
    if (! (fs > 0.0 && fs <= 1.0e6)) // also refuses NaN: the window length would be meaningless
        return;

    const juce::ScopedLock sl (lock);

    // The queue comes with the first preparation: an analyser that is never prepared (the engine
    // the layout does not use) holds none.
    if (slots == nullptr)
        slots.reset (new FrameBlock<T>[queueCapacity]());

    const auto n = (uint32_t) std::floor (fs + 0.5);
    const bool windowChanged = n != windowLength;
    const bool rangeChanged = rangeMinHz != minHz || rangeMaxHz != maxHz;

    if (windowChanged)
    {
        history.resize (n);
        history.clear();
    }

    if (rangeChanged)
    {
        for (auto& lanePair : states)
            for (auto& s : lanePair)
                s.assign (binCount, 0.0);
        newer = 0;
    }

    if (windowChanged || rangeChanged || fs != sampleRate || ! dcEnabled)
    {
        sampleRate = fs;
        binFrequencies.resize (binCount);
        for (uint32_t k = firstBin; k <= lastBin; ++k)
            binFrequencies[k - firstBin] = (double) k / (double) n * fs;

        dcEnabled = true;
        if (windowChanged)
            dcScale = broadcastSample<T> (n > 0 ? 1.0 / (double) n : 1.0);
    }

    if (windowChanged || rangeChanged)
    {
        windowLength = n;
        rangeMinHz = minHz;
        rangeMaxHz = maxHz;
        scale = n > 0 ? 2.0 / (double) n : 0.0;
        twoCos.resize (binCount);
        rotationCos.resize (binCount);
        rotationSin.resize (binCount);
        for (uint32_t k = firstBin; k <= lastBin; ++k)
        {
            const double w = juce::MathConstants<double>::twoPi * (double) k / (double) n;
            twoCos[k - firstBin] = 2.0 * std::cos (w);
            rotationCos[k - firstBin] = std::cos (w);
            rotationSin[k - firstBin] = std::sin (w);
        }
    }
}

template <typename T>
void SDFTAnalyzer<T>::reset()
{
    const juce::ScopedLock sl (lock);
    history.clear();
    zeroStates();

    if (dcEnabled)
    {
        dcSumNew = dcSumOld = T {};
        dcCounter = 0;
    }
}

template <typename T>
bool SDFTAnalyzer<T>::pushBlock (const FrameBlock<T>& block) noexcept
{
    const uint64_t w = writeIndex.load();
    const uint64_t next = (w + 1) % queueCapacity;
    // Stopping one slot short of the reader keeps a slot from being written while it is read.
    const bool accepted = next != readIndex.load() && slots != nullptr;

    if (accepted)
    {
        auto& slot = slots[w];
        slot.count = std::clamp (block.count, 0, FrameBlock<T>::capacity);
        std::copy (block.samples, block.samples + slot.count, slot.samples);
        writeIndex.exchange (next);
    }

    wakeRequests.fetch_add (1, std::memory_order_relaxed);
    thread->notify();
    return accepted;
}

template <typename T>
uint64_t SDFTAnalyzer<T>::getQueuedBlockCount() const noexcept
{
    const uint64_t r = readIndex.load(), w = writeIndex.load();
    return (w + queueCapacity - r) % queueCapacity;
}

template <typename T>
void SDFTAnalyzer<T>::drainQueue() noexcept
{
    const uint64_t r = readIndex.load();
    uint64_t w = writeIndex.load();
    if (w < r)
        w = queueCapacity; // drain up to the end of the array; the rest follows next wake

    const uint64_t count = std::min (w - r, maxSlotsPerWake);

    if (count > 0)
    {
        const juce::ScopedLock sl (lock);
        for (uint64_t i = 0; i < count; ++i)
            analyseBlock (slots[r + i]);
    }

    readIndex.exchange ((r + count) % queueCapacity);
}

template <typename T>
void SDFTAnalyzer<T>::analyseBlock (const FrameBlock<T>& block) noexcept
{
    const int m = std::clamp (block.count, 0, FrameBlock<T>::capacity);
    if (m == 0)
        return;

    // Scaled input and, through the history, the scaled input of N frames earlier. The history
    // holds the input as it came, which the DC record's window needs too: one copy serves both.
    T a[FrameBlock<T>::capacity];
    T b[FrameBlock<T>::capacity];
    T earlier[FrameBlock<T>::capacity];
    for (int i = 0; i < m; ++i)
        a[i] = block.samples[i] * scale;

    if (windowLength > 0)
    {
        for (int i = 0; i < m; ++i)
        {
            earlier[i] = history.swapSample (block.samples[i]);
            b[i] = earlier[i] * scale;
        }
    }
    else
    {
        std::copy (a, a + m, b);
    }

    // Resonators: s = 2 cos w * s1 - s2 + (a - b), per lane. Looping over bins innermost keeps
    // the independent bins in one vectorisable pass; each bin sees the same operations in the
    // same order as a frame-by-frame update. The older state array receives the new value, so
    // no copy is needed: the roles of the two arrays swap every frame.
    const int bins = (int) twoCos.size();
    const double* __restrict c = twoCos.data();

    for (int l = 0; l < lanes; ++l)
    {
        int cur = newer;
        for (int i = 0; i < m; ++i)
        {
            const double d = lane (a[i], l) - lane (b[i], l);
            const double* __restrict s1 = states[l][cur].data();
            double* __restrict s2 = states[l][1 - cur].data();
            // Two bins per step in one 16-byte vector (the same operations per bin as the scalar
            // form, so the results are identical).
            using Pair = double __attribute__ ((vector_size (16)));
            const Pair dd = { d, d };
            int k = 0;
            for (; k + 2 <= bins; k += 2)
            {
                Pair cv, s1v, s2v;
                std::memcpy (&cv, c + k, sizeof (Pair));
                std::memcpy (&s1v, s1 + k, sizeof (Pair));
                std::memcpy (&s2v, s2 + k, sizeof (Pair));
                const Pair r = cv * s1v - s2v + dd;
                std::memcpy (s2 + k, &r, sizeof (Pair));
            }
            for (; k < bins; ++k)
                s2[k] = c[k] * s1[k] - s2[k] + d;
            cur = 1 - cur;
        }
    }
    if ((m & 1) != 0)
        newer = 1 - newer;

    // Mean of the last N frames, rebuilt from fresh sums once per window so errors cannot pile up.
    if (dcEnabled && windowLength > 0)
    {
        const uint32_t length = windowLength;
        for (int i = 0; i < m; ++i)
        {
            dcSumNew += block.samples[i];
            dcSumOld -= earlier[i];
            if (++dcCounter >= length)
            {
                dcCounter = 0;
                dcSumOld = dcSumNew;
                dcSumNew = T {};
            }
        }
    }
}

template <typename T>
int SDFTAnalyzer<T>::getSnapshotSize() const noexcept
{
    return AnalyzerSnapshot::valuesPerRecord * ((int) twoCos.size() + (dcEnabled ? 1 : 0));
}

template <typename T>
int SDFTAnalyzer<T>::fillSnapshot (double* dest) const noexcept
{
    double* p = dest;
    constexpr int l1 = lanes > 1 ? 1 : 0; // a mono analyser repeats channel 0 as channel 1

    if (dcEnabled)
    {
        const T mean = (dcSumNew + dcSumOld) * dcScale;
        *p++ = lane (mean, 0);
        *p++ = lane (mean, l1);
        for (int j = 0; j < 5; ++j)
            *p++ = 0.0;
    }

    const int bins = (int) twoCos.size();
    const int older = 1 - newer;
    for (int k = 0; k < bins; ++k)
    {
        *p++ = states[0][newer][(size_t) k];
        *p++ = states[l1][newer][(size_t) k];
        *p++ = states[0][older][(size_t) k];
        *p++ = states[l1][older][(size_t) k];
        *p++ = rotationCos[(size_t) k];
        *p++ = rotationSin[(size_t) k];
        *p++ = binFrequencies[(size_t) k];
    }
    return (int) (p - dest);
}

template <typename T>
void SDFTAnalyzer<T>::copySnapshot (juce::Array<double>& out)
{
    const juce::ScopedLock sl (lock);
    out.resize (getSnapshotSize());
    fillSnapshot (out.getRawDataPointer());
}

template <typename T>
void SDFTAnalyzer<T>::copySnapshot (AnalyzerSnapshot& out) noexcept
{
    const juce::ScopedLock sl (lock);
    out.size = fillSnapshot (out.values.data());
}

template <typename T>
void SDFTAnalyzer<T>::publishSnapshot() noexcept
{
    copySnapshot (snapshots.getWriteBuffer());
    snapshots.publish();
}

template class SDFTAnalyzer<double>;
template class SDFTAnalyzer<S_Sample>;
