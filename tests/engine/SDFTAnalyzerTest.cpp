/*
 * Checks a sliding Fourier analyser with 251 bins and a window of about one second against known
 * signals, a directly summed DFT and a second analyser. Tests of the numbers call feed, which runs
 * analyseBlock on the test's own thread under the analyser's lock, and then read a snapshot, where
 * binValue can turn a record into a complex bin. prepare comes before the signal because it sets
 * the window length. The threading tests use pushBlock and the analyser's own thread instead, so
 * they wait for the queue to drain before they compare.
 */
#include "AnalyserDrain.h"
#include "engine/SDFTAnalyzer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// Stride in doubles from one record to the next. In a bin record, slots 0 and 1 hold the newer
// filter state of each channel, 2 and 3 the older state, and 4 and 5 the cosine and sine of the
// bin's angle per frame.
constexpr int R = AnalyzerSnapshot::valuesPerRecord;

/** Feeds a signal to the analyser synchronously, in blocks of up to 32 frames. */
template <typename T>
void feed (SDFTAnalyzer<T>& analyser, int frames, const std::function<T (int)>& signal, int firstFrame = 0)
{
    // Held over the whole signal, so the analyser's own thread cannot work on the same state
    // between two blocks.
    const juce::ScopedLock sl (analyser.getLock());
    FrameBlock<T> block;
    for (int pos = 0; pos < frames; pos += 32)
    {
        // The last block may be short: 700 frames give 21 blocks of 32 and one of 28.
        block.count = std::min (32, frames - pos);
        for (int i = 0; i < block.count; ++i)
            block[i] = signal (firstFrame + pos + i);
        analyser.analyseBlock (block);
    }
}

/** Complex value of bin record r (1 = first bin) of channel ch in a snapshot with a DC record. */
std::complex<double> binValue (const juce::Array<double>& s, int r, int ch)
{
    const double* rec = s.getRawDataPointer() + r * R;
    // This is e^(jw) * newer - older, which turns two real resonator states into one complex
    // value. Record 0 gives zero here, not the mean, because its slots 2 to 5 are zero.
    return { rec[4] * rec[ch] - rec[2 + ch], rec[5] * rec[ch] };
}

/** Direct DFT of the last n frames of x, scaled by 2/n, in the analyser's phase convention. */
std::complex<double> directBin (const std::vector<double>& x, int n, int k)
{
    const int end = (int) x.size();
    const double w = twoPi * k / n;
    std::complex<long double> sum = 0;
    for (int m = 0; m < n; ++m)
    {
        // The newest frame (m = 0) has angle w and the oldest has angle 0, matching what binValue
        // yields. The modulo only changes m = n - 1, where n * w is a whole number of turns.
        const long double angle = (long double) w * (long double) ((m + 1) % n);
        sum += (long double) x[(size_t) (end - 1 - m)] * std::complex<long double> (std::cos (angle), std::sin (angle));
    }
    return { (double) (sum.real() * 2 / n), (double) (sum.imag() * 2 / n) };
}

} // namespace

TEST (SDFTAnalyzer, BinsAndWindowFollowTheSampleRate)
{
    SDFTAnalyzer<S_Sample> analyser;
    EXPECT_FALSE (analyser.isDcEnabled());
    for (double fs : { 48000.0, 44100.0, 96000.0, 44100.4 })
    {
        analyser.prepare (fs);
        // The window is the rate rounded to whole frames, so 44100.4 gives 44100 and a bin spacing
        // slightly above 1 Hz.
        const auto n = (double) std::floor (fs + 0.5);
        EXPECT_EQ (analyser.getWindowLength(), (uint32_t) n);
        EXPECT_EQ (analyser.getActiveBinCount(), 251);
        EXPECT_DOUBLE_EQ (analyser.getBinFrequency (0), fs / n);
        EXPECT_DOUBLE_EQ (analyser.getBinFrequency (250), 251 * fs / n);
        // 251 bins plus the DC record, which is counted even though isDcEnabled returns false.
        EXPECT_EQ (analyser.getSnapshotSize(), 252 * R);
    }
    // Unusable rates are ignored, so the last rate of the loop above stays in force.
    for (double bad : { std::nan (""), 0.0, -1.0 })
    {
        analyser.prepare (bad);
        EXPECT_EQ (analyser.getSampleRate(), 44100.4);
    }
}

TEST (SDFTAnalyzer, SnapshotLayoutHoldsDcRecordThenBins)
{
    SDFTAnalyzer<S_Sample> analyser;
    analyser.prepare (1000.0);
    feed<S_Sample> (analyser, 1500, [] (int i) { return S_Sample { 0.25 + 0.1 * std::sin (i * 0.3), -0.5 }; });

    juce::Array<double> s;
    analyser.copySnapshot (s);
    ASSERT_EQ (s.size(), 252 * R);
    // The sine does not fit the window in whole periods. Its sum stays below 1 / sin(0.15), about
    // 6.7, so the mean is off by at most 0.1 * 6.7 / 1000 = 0.00067.
    EXPECT_NEAR (s[0], 0.25, 1e-3);
    EXPECT_NEAR (s[1], -0.5, 1e-12);
    for (int j = 2; j < R; ++j)
        EXPECT_EQ (s[j], 0.0);
    for (int r = 1; r < 252; ++r)
    {
        const double w = twoPi * r / 1000.0;
        EXPECT_DOUBLE_EQ (s[r * R + 4], std::cos (w));
        EXPECT_DOUBLE_EQ (s[r * R + 5], std::sin (w));
        EXPECT_DOUBLE_EQ (s[r * R + 6], (double) r);
    }

    // The fixed-capacity copy and the published hand-off hold the same values.
    AnalyzerSnapshot fixed;
    analyser.copySnapshot (fixed);
    ASSERT_EQ (fixed.size, s.size());
    EXPECT_TRUE (std::equal (s.begin(), s.end(), fixed.values.begin()));
    // Copying does not publish: the hand-off stays empty until publishSnapshot is called.
    EXPECT_EQ (analyser.acquireSnapshot().size, 0);
    analyser.publishSnapshot();
    const auto& published = analyser.acquireSnapshot();
    EXPECT_TRUE (std::equal (s.begin(), s.end(), published.values.begin()));
}

TEST (SDFTAnalyzer, MonoAnalyserRepeatsChannelZero)
{
    SDFTAnalyzer<double> analyser;
    analyser.prepare (1000.0);
    feed<double> (analyser, 700, [] (int i) { return std::sin (i * 0.7) + 0.125; });
    juce::Array<double> s;
    analyser.copySnapshot (s);
    for (int r = 0; r < 252; ++r)
    {
        // Consumers can read both channels of a mono snapshot without a special case.
        EXPECT_EQ (s[r * R + 0], s[r * R + 1]);
        EXPECT_EQ (s[r * R + 2], s[r * R + 3]);
    }
}

TEST (SDFTAnalyzer, SineOnABinReadsOneAndNeighboursZero)
{
    // clang-format off
    struct Case { double fs; int bin; };
    // clang-format on
    for (auto c : { Case { 48000.0, 1 }, Case { 48000.0, 100 }, Case { 44100.0, 251 }, Case { 96000.0, 37 } })
    {
        SDFTAnalyzer<S_Sample> analyser;
        analyser.prepare (c.fs);
        const int n = (int) analyser.getWindowLength();
        // A whole number of cycles fits the window, so the neighbouring bins cancel.
        const double f = c.bin * c.fs / n;
        // Two seconds, so the comb has removed the first second again.
        feed<S_Sample> (analyser, 2 * n, [&] (int i) {
            const double x = std::sin (twoPi * f * i / c.fs);
            return S_Sample { x, 0.5 * x };
        });
        juce::Array<double> s;
        analyser.copySnapshot (s);
        EXPECT_NEAR (std::abs (binValue (s, c.bin, 0)), 1.0, 1e-9) << c.fs << " bin " << c.bin;
        EXPECT_NEAR (std::abs (binValue (s, c.bin, 1)), 0.5, 1e-9);
        // Bin 0 would be the DC record and bin 252 would lie past the end of the snapshot, so both
        // are skipped.
        for (int nb : { c.bin - 1, c.bin + 1 })
            if (nb >= 1 && nb <= 251)
                EXPECT_NEAR (std::abs (binValue (s, nb, 0)), 0.0, 1e-9) << "neighbour " << nb;
    }
}

TEST (SDFTAnalyzer, SineHalfABinOffReadsTwoOverPi)
{
    SDFTAnalyzer<double> analyser;
    analyser.prepare (48000.0);
    std::vector<double> x;
    feed<double> (analyser, 60000, [&] (int i) {
        // Keeps each frame for directBin, which relies on feed calling the signal once per frame
        // in order.
        x.push_back (std::sin (twoPi * 100.5 * i / 48000.0));
        return x.back();
    });
    juce::Array<double> s;
    analyser.copySnapshot (s);
    for (int k : { 100, 101 })
    {
        const auto v = binValue (s, k, 0);
        // Half a bin off, the magnitude is sin(pi/2) / (pi/2) = 0.637. The tolerance also covers
        // the small leakage from the negative frequency.
        EXPECT_NEAR (std::abs (v), 0.64, 0.01) << k;
        const auto ref = directBin (x, 48000, k);
        EXPECT_NEAR (v.real(), ref.real(), 1e-9);
        EXPECT_NEAR (v.imag(), ref.imag(), 1e-9);
    }
}

TEST (SDFTAnalyzer, DcRecordIsTheMeanOfTheLastWindow)
{
    SDFTAnalyzer<S_Sample> analyser;
    analyser.prepare (1000.0);
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<S_Sample> x;
    feed<S_Sample> (analyser, 3333, [&] (int) {
        x.push_back ({ u (rng) + 0.2, -0.3 });
        return x.back();
    });
    double sum = 0;
    // Only frames 2333 to 3332 count; the older ones must have left the running mean completely.
    for (size_t i = x.size() - 1000; i < x.size(); ++i)
        sum += x[i].left;
    juce::Array<double> s;
    analyser.copySnapshot (s);
    EXPECT_NEAR (s[0], sum / 1000.0, 1e-12);
    EXPECT_NEAR (s[1], -0.3, 1e-12);
}

TEST (SDFTAnalyzer, ResetClearsAndPrepareAtNewRateKeepsBins)
{
    SDFTAnalyzer<double> analyser;
    analyser.prepare (48000.0);
    feed<double> (analyser, 1000, [] (int i) { return std::sin (i * 0.01); });
    juce::Array<double> before, after;
    analyser.copySnapshot (before);

    analyser.prepare (48000.0); // same rate: nothing changes
    analyser.copySnapshot (after);
    EXPECT_EQ (before, after);

    analyser.prepare (44100.0); // new rate: new bins, states kept
    analyser.copySnapshot (after);
    EXPECT_EQ (after[1 * R + 0], before[1 * R + 0]);
    EXPECT_DOUBLE_EQ (after[1 * R + 6], 1.0);
    EXPECT_DOUBLE_EQ (after[251 * R + 6], 251.0);

    analyser.reset();
    analyser.copySnapshot (after);
    // Only slots 0 to 3 are checked, since the later slots of a bin hold coefficients rather than
    // signal state.
    for (int r = 0; r < 252; ++r)
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ (after[r * R + j], 0.0);
}

TEST (SDFTAnalyzerThreading, ThreadDrainsTheQueueInOrder)
{
    SDFTAnalyzer<S_Sample> threaded, direct;
    threaded.prepare (8000.0);
    direct.prepare (8000.0);
    std::mt19937 rng (3);
    std::normal_distribution<double> g;
    FrameBlock<S_Sample> block;
    // More slots than one wake drains, across the wrap of the slot array.
    for (int b = 0; b < 5000; ++b)
    {
        block.count = 1 + b % 32;
        for (int i = 0; i < block.count; ++i)
            block[i] = { g (rng), g (rng) };
        // A full queue returns false, and retrying the same block keeps the order and loses
        // nothing.
        while (! threaded.pushBlock (block))
            std::this_thread::yield();
        const juce::ScopedLock sl (direct.getLock());
        direct.analyseBlock (block);
    }
    waitForDrain (threaded);
    ASSERT_EQ (threaded.getQueuedBlockCount(), 0u);
    juce::Array<double> a, b;
    threaded.copySnapshot (a);
    direct.copySnapshot (b);
    // Exact equality is possible because both analysers do the same arithmetic on the same blocks;
    // a lost, repeated or swapped block would change the states.
    EXPECT_EQ (a, b);
}

TEST (SDFTAnalyzerThreading, FullQueueDropsTheBlockAndStillWakes)
{
    SDFTAnalyzer<double> analyser;
    analyser.prepare (1000.0);
    FrameBlock<double> block;
    block.count = 1;
    block[0] = 1.0;

    uint64_t accepted = 0;
    {
        // Holding the lock stalls the thread before it can publish a read index.
        const juce::ScopedLock sl (analyser.getLock());
        while (analyser.pushBlock (block))
            ++accepted;
        // One slot stays free, the usual way for a ring buffer to tell full from empty.
        EXPECT_EQ (accepted, SDFTAnalyzer<double>::queueCapacity - 1);
        const auto wakes = analyser.getWakeRequestCount();
        EXPECT_FALSE (analyser.pushBlock (block));
        // Even a dropped block requests a wake, so a full queue still prompts the thread to drain
        // it.
        EXPECT_EQ (analyser.getWakeRequestCount(), wakes + 1);
    }
    // After the stall the thread drains again, at most 128 slots per wake.
    waitForDrain (analyser);
    EXPECT_EQ (analyser.getQueuedBlockCount(), 0u);
}
