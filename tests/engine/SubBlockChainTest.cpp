/*
 * Runs the whole sub-block chain on generated signals, in stereo (S_Sample) and mono (double), and
 * checks what comes out. A ChainRig turns a ChainSettings into an engine and feeds it host blocks;
 * the tests then compare output samples, measured tones or engine fields such as ramp positions.
 * Where the chain should just delay or pass audio, samples are compared bit for bit; where it
 * filters, a tone is measured after settling. Several tests write engine fields between runs of
 * one rig, so the order of writes and runs matters. The last tests read analyser snapshots and
 * drive the exciter directly.
 */
#include "AllocationCounter.h"
#include "AnalyserDrain.h"
#include "ChainRig.h"

#include "engine/DynamicStage.h"
#include "engine/Exciter.h"
#include "engine/SubBlockFilters.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <thread>

using namespace gravlow::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int latency = 8192; // design size 65536 / 8 at 48 kHz
// One second of frames. Windows of this length hold whole cycles of any integer frequency, so
// tones measured in them do not leak into each other.
constexpr int second = 48000;

template <typename T>
class SubBlockChainTyped : public ::testing::Test
{};

using SampleTypes = ::testing::Types<S_Sample, double>;
TYPED_TEST_SUITE (SubBlockChainTyped, SampleTypes);

// Turns on the exciter's three parts and the dynamic stage. Phase mode and fixed latency are left
// to the caller since they decide the delay, and bypass keeps its default.
ChainSettings everythingOn (bool mixed, bool fixedLatency)
{
    ChainSettings s;
    s.mixedPhase = mixed;
    s.fixedLatency = fixedLatency;
    s.sub = s.even = s.odd = true;
    s.dynamic = true;
    s.energyFactor = 2.0;
    return s;
}
} // namespace

TYPED_TEST (SubBlockChainTyped, SilenceGivesExactZerosInEveryMode)
{
    for (int mode = 0; mode < 8; ++mode)
    {
        // Bits 0, 1 and 2 of the mode are mixed phase, fixed latency and bypass, so mode 5 is
        // bypassed mixed phase.
        ChainSettings s = everythingOn ((mode & 1) != 0, (mode & 2) != 0);
        s.bypass = (mode & 4) != 0;
        SCOPED_TRACE (mode);
        ChainRig<TypeParam> rig (s);
        rig.flags.feedAnalysers = true;
        // Longer than two latencies, so whatever the delay lines give back is seen as well. The
        // comparison with 0.0 is exact: a tiny offset added anywhere would fail.
        const auto out = rig.run (makeSignal (rig.channels, 2 * latency + 1000, [] (int, int) { return 0.0; }));
        for (const auto& ch : out)
            for (double v : ch)
                ASSERT_EQ (v, 0.0);
        EXPECT_EQ (rig.engine.dynamicGain, 0.0);
    }
}

TYPED_TEST (SubBlockChainTyped, DefaultResponseRemovesDcAndKeepsTheMidBand)
{
    ChainRig<TypeParam> rig;
    const int frames = 3 * second;

    const auto dc = rig.run (makeSignal (rig.channels, frames, [] (int, int) { return 0.5; }));
    for (const auto& ch : dc)
        for (int t = 2 * second; t < frames; ++t)
            ASSERT_LT (std::abs (ch[(size_t) t]), 1e-6 * 0.5) << t;

    // The nominal curve of the order-2 high-pass at 20 Hz. At 5 Hz the designed response, cut to
    // half the design size, reads -25.0 dB; the chain must reproduce the design itself to 0.05 dB.
    struct Point
    {
        double hz, nominalDecibels, nominalTolerance;
    };
    // The nominal values follow 1 / sqrt (1 + (20 / f)^4). At 10 Hz that is 1 / sqrt (17), or
    // -12.30 dB.
    const Point points[] = {
        { 1000.0, 0.0, 0.05 }, { 40.0, -0.26, 0.5 }, { 20.0, -3.01, 0.5 }, { 10.0, -12.30, 0.5 }, { 5.0, -24.10, 1.0 }
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE (p.hz);
        ChainRig<TypeParam> r;
        std::complex<double> designed;
        // Evaluates the impulse response's transform at the one frequency p.hz, which gives the
        // amplitude and phase the chain has to reproduce.
        for (uint32_t j = 0; j < r.engine.designSize; ++j)
            designed += r.engine.impulseResponse[j] * std::polar (1.0, -2.0 * M_PI * p.hz * j / fs);

        const auto in = sine (r.channels, frames, p.hz);
        const auto out = r.run (in);
        for (size_t c = 0; c < out.size(); ++c)
        {
            const Tone x = measureTone (in[c], p.hz, 2 * second, second);
            const Tone y = measureTone (out[c], p.hz, 2 * second, second);
            const double gainDb = toDecibels (y.amplitude / x.amplitude);
            EXPECT_NEAR (gainDb, p.nominalDecibels, p.nominalTolerance);
            EXPECT_NEAR (gainDb, toDecibels (std::abs (designed)), 0.05);
            // Minimum phase: no delay, only the phase of the high-pass itself.
            EXPECT_NEAR (phaseDifference (y.phase, x.phase), std::arg (designed), 0.01);
        }
    }
}

TYPED_TEST (SubBlockChainTyped, MixSetsTheStopBandFloor)
{
    const int frames = 2 * second;
    {
        ChainSettings s;
        // At a floor of 1 the stop band is as loud as the pass band and the filter has nothing
        // left to change, so the output is the input within rounding.
        s.floorGain = 1.0; // mix 0 %
        ChainRig<TypeParam> rig (s);
        const auto in = noise (rig.channels, frames, 7);
        const auto out = rig.run (in);
        for (size_t c = 0; c < out.size(); ++c)
            for (int t = 0; t < frames; ++t)
                ASSERT_NEAR (out[c][(size_t) t], in[c][(size_t) t], 1e-6) << t;
    }
    {
        ChainSettings s;
        s.floorGain = 0.01; // mix 50 %
        ChainRig<TypeParam> rig (s);
        const auto out = rig.run (makeSignal (rig.channels, frames, [] (int, int) { return 0.5; }));
        // DC ends on the floor itself: 0.5 * 0.01 = 0.005, which is -40 dB of the input. The last
        // sample is used because the start still holds the transient.
        EXPECT_NEAR (toDecibels (out[0].back() / 0.5), -40.0, 0.5);
    }
}

TYPED_TEST (SubBlockChainTyped, MixedPhaseKeepsTheAmplitudeAndDelaysByTheLatency)
{
    const int frames = 3 * second;
    ChainSettings mixed;
    mixed.mixedPhase = true;
    for (double hz : { 50.0, 100.0, 1000.0, 5000.0 })
    {
        SCOPED_TRACE (hz);
        ChainRig<TypeParam> minimumRig, mixedRig (mixed);
        const auto in = sine (minimumRig.channels, frames, hz);
        const auto a = minimumRig.run (in);
        const auto b = mixedRig.run (in);
        const Tone ya = measureTone (a[0], hz, 2 * second, second);
        const Tone yb = measureTone (b[0], hz, 2 * second, second);
        std::vector<double> delayedInput (in[0].size());
        // Shifts the input by 8192 frames over zeros, giving the signal a pure delay would
        // produce. The measuring window starts at 96000, well past the zeros.
        std::copy (in[0].begin(), in[0].end() - latency, delayedInput.begin() + latency);
        const Tone x = measureTone (delayedInput, hz, 2 * second, second);
        // Amplitude is compared with the minimum-phase chain, since both must filter alike, but
        // phase with the delayed input, since mixed phase is to add no shift of its own.
        EXPECT_NEAR (toDecibels (yb.amplitude / ya.amplitude), 0.0, 0.05);
        EXPECT_NEAR (phaseDifference (yb.phase, x.phase), 0.0, 0.05); // the design's own cancellation error
    }
}

TYPED_TEST (SubBlockChainTyped, FixedLatencyDelaysTheMinimumPhaseOutputExactly)
{
    for (bool stagesOn : { false, true })
    {
        SCOPED_TRACE (stagesOn);
        ChainSettings normal = stagesOn ? everythingOn (false, false) : ChainSettings {};
        ChainSettings delayed = normal;
        delayed.fixedLatency = true;
        ChainRig<TypeParam> a (normal), b (delayed);
        const auto in = noise (a.channels, 3 * latency, 11);
        const auto ya = a.run (in);
        const auto yb = b.run (in);
        for (size_t c = 0; c < ya.size(); ++c)
        {
            // The delay line starts empty, so exact zeros fill the first latency. After that the
            // same samples have to come out later, unaltered, hence no tolerance.
            for (int t = 0; t < latency; ++t)
                ASSERT_EQ (yb[c][(size_t) t], 0.0);
            for (int t = latency; t < 3 * latency; ++t)
                ASSERT_EQ (yb[c][(size_t) t], ya[c][(size_t) (t - latency)]) << t;
        }
    }
}

TYPED_TEST (SubBlockChainTyped, SettledBypassPassesTheInputBitExactly)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        // Mode 0 is minimum phase with no delay, mode 1 mixed phase and mode 2 fixed latency; the
        // last two have to delay the dry signal by 8192 frames to stay in line with the processed
        // one.
        ChainSettings s = everythingOn (mode == 1, mode == 2);
        s.bypass = true;
        const int delay = mode == 0 ? 0 : latency;
        SCOPED_TRACE (mode);
        ChainRig<TypeParam> rig (s);
        const auto in = noise (rig.channels, 3 * latency, 3);
        const auto out = rig.run (in);
        for (size_t c = 0; c < out.size(); ++c)
            for (int t = delay; t < 3 * latency; ++t)
                ASSERT_EQ (out[c][(size_t) t], in[c][(size_t) (t - delay)]) << t;
    }
}

TYPED_TEST (SubBlockChainTyped, BypassFadeReachesDryAfterItsLengthAndFadesBackIn)
{
    // 44.1 kHz: ramp length 52292, start 8192.
    ChainRig<TypeParam> rig ({}, 44100.0);
    auto& ramp = rig.engine.bypassRamp;
    // 52292 - 8192 = 44100, so the audible part of the fade lasts one second.
    ASSERT_EQ (ramp.length, 52292u);
    ASSERT_EQ (ramp.position, ramp.length);

    rig.engine.bypass = true;
    const auto in = noise (rig.channels, 52292 + 64, 5);
    const auto out = rig.run (in, 32);
    EXPECT_EQ (ramp.position, 0u);
    // Pure dry from frame 44100 on: t = 0 for positions at or below the start.
    for (int t = 44100; t < 52292 + 64; ++t)
        ASSERT_EQ (out[0][(size_t) t], in[0][(size_t) t]) << t;
    // Frame 44098 is at position 52292 - 44098 = 8194, two above the start, so a weight of 2 /
    // 44100 of the processed signal is still mixed in.
    EXPECT_NE (out[0][44098], in[0][44098]);

    // Leaving bypass: pure dry for the first 8193 frames, then the processed signal fades in.
    rig.engine.bypass = false;
    // The position now climbs from 0, and positions 0 to 8192 all weigh nothing, which makes 8193
    // dry frames.
    const auto in2 = noise (rig.channels, 8193 + 64, 6);
    const auto out2 = rig.run (in2, 32);
    for (int t = 0; t < 8193; ++t)
        ASSERT_EQ (out2[0][(size_t) t], in2[0][(size_t) t]) << t;
    EXPECT_NE (out2[0][8194], in2[0][8194]);
}

TYPED_TEST (SubBlockChainTyped, OutOfRangeInputSilencesOnlyItsSubBlock)
{
    const double bad[] = { std::nan (""), std::numeric_limits<double>::infinity(), 1.0e5, -1.0e5 };
    for (double value : bad)
    {
        SCOPED_TRACE (value);
        const ChainSettings s = everythingOn (true, false);
        ChainRig<TypeParam> hit (s), reference (s);
        hit.flags.feedAnalysers = reference.flags.feedAnalysers = true;
        // The reference gets the same noise with the whole sub-block zeroed in all channels, so a
        // bad value in channel 0 has to mute the other channel too, and the filters must go on as
        // if silence had come in.
        auto in = noise (hit.channels, 4 * latency, 9);
        auto zeroed = in;
        const int subBlock = 40; // frames 1280 ... 1311
        in[0][(size_t) (subBlock * 32 + 19)] = value;
        for (int t = subBlock * 32; t < subBlock * 32 + 32; ++t)
            for (auto& ch : zeroed)
                ch[(size_t) t] = 0.0;

        // Blocks of 512 put sub-block 40 at offset 256 of the third block, so good sub-blocks lie
        // before and after it in one call.
        const auto a = hit.run (in, 512);
        const auto b = reference.run (zeroed, 512);
        for (size_t c = 0; c < a.size(); ++c)
            for (size_t t = 0; t < a[c].size(); ++t)
                ASSERT_EQ (a[c][t], b[c][t]) << t;
        for (double v : a[0])
            ASSERT_TRUE (std::isfinite (v));
    }

    // Just below the limit the input is filtered like any other.
    ChainRig<TypeParam> rig;
    auto in = makeSignal (rig.channels, 64, [] (int t, int) { return t == 20 ? 99999.0 : 0.0; });
    const auto out = rig.run (in);
    EXPECT_NE (out[0][20], 0.0);
}

TYPED_TEST (SubBlockChainTyped, HostBlockSizeDoesNotChangeTheOutput)
{
    const ChainSettings s = everythingOn (true, false);
    const auto in = noise (laneCount<TypeParam>, 3 * latency + 333, 21);

    // Takes a function from block index to block size. A fresh rig for each call gives every run
    // the same starting state; the rig then lives through all pieces, so its state carries over
    // the cuts.
    auto runWith = [&] (auto cut) {
        ChainRig<TypeParam> rig (s);
        // Fades in progress throughout: bypass, phase mode and exciter all fade in from 0.
        for (auto* r : { &rig.engine.bypassRamp, &rig.engine.phaseRamp, &rig.engine.harmonicsRamp })
            r->position = 0;
        Channels out (in.size(), std::vector<double> (in[0].size()));
        int pos = 0, index = 0;
        while (pos < (int) in[0].size())
        {
            const int n = std::min ((int) in[0].size() - pos, cut (index++));
            Channels piece (in.size()), result;
            for (size_t c = 0; c < in.size(); ++c)
                piece[c].assign (in[c].begin() + pos, in[c].begin() + pos + n);
            result = rig.run (piece, n);
            for (size_t c = 0; c < in.size(); ++c)
                std::copy (result[c].begin(), result[c].end(), out[c].begin() + pos);
            pos += n;
        }
        return out;
    };

    const auto reference = runWith ([] (int) { return 4096; });
    const int pattern[] = { 1, 5, 31, 32, 33, 64, 100, 2, 511, 7 };
    // Sub-blocks of every length the convolvers' direct kernels take in one piece or in groups
    // of 32, 16, 8 and 4 outputs and a partial one.
    const std::function<int (int)> cuts[] = {
        [] (int) { return 1; },   [] (int) { return 3; },   [] (int) { return 4; },
        [] (int) { return 7; },   [] (int) { return 8; },   [] (int) { return 16; },
        [] (int) { return 31; },  [] (int) { return 32; },  [] (int) { return 33; },
        [] (int) { return 100; }, [] (int) { return 512; }, [&] (int i) { return pattern[i % 10]; },
    };
    for (size_t k = 0; k < std::size (cuts); ++k)
    {
        SCOPED_TRACE (k);
        // Exact equality is asked for: no result may depend on where the host cuts, not even in
        // the last bit or while the three fades are moving.
        const auto out = runWith (cuts[k]);
        for (size_t c = 0; c < out.size(); ++c)
            for (size_t t = 0; t < out[c].size(); ++t)
                ASSERT_EQ (out[c][t], reference[c][t]) << t;
    }
}

TYPED_TEST (SubBlockChainTyped, ExciterLeavesTheMidBandAlone)
{
    ChainSettings s = everythingOn (false, false);
    s.dynamic = false;
    s.energyFactor = 1.0;
    ChainRig<TypeParam> rig (s);
    const auto in = sine (rig.channels, 2 * second, 1000.0);
    const auto out = rig.run (in);
    const Tone x = measureTone (in[0], 1000.0, second, second);
    const Tone y = measureTone (out[0], 1000.0, second, second);
    EXPECT_NEAR (toDecibels (y.amplitude / x.amplitude), 0.0, 0.1);
}

TYPED_TEST (SubBlockChainTyped, SubOctaveFollowsTheEnergyFactor)
{
    auto subOctave = [] (double factor) {
        ChainSettings s;
        s.sub = true;
        s.energyFactor = factor;
        ChainRig<TypeParam> rig (s);
        const auto out = rig.run (sine (rig.channels, 3 * second, 30.0));
        // 15 Hz is half of the 30 Hz input, and the third second is used so that the fade and
        // filters have settled.
        return measureTone (out[0], 15.0, 2 * second, second).amplitude;
    };
    const double at100 = subOctave (1.0), at200 = subOctave (2.0);
    EXPECT_GT (at100, 1e-3);
    EXPECT_NEAR (at200 / at100, 2.0, 0.04);

    // Without the exciter a 30 Hz sine has no 15 Hz content.
    ChainRig<TypeParam> plain;
    const auto out = plain.run (sine (plain.channels, 3 * second, 30.0));
    EXPECT_LT (measureTone (out[0], 15.0, 2 * second, second).amplitude, at100 * 1e-3);
}

TYPED_TEST (SubBlockChainTyped, DynamicStageLiftsTheCutoffBandByAtMostSixDecibels)
{
    const int frames = 3 * second;
    // A quiet 20 Hz tone at the cutoff, with a 3 Hz tone of fifty times its amplitude below it.
    // The high-pass nominally takes about 33 dB off the latter, leaving both at a similar level.
    auto input = makeSignal (laneCount<TypeParam>, frames, [] (int t, int) {
        return 0.01 * std::sin (2.0 * M_PI * 20.0 * t / fs) + 0.5 * std::sin (2.0 * M_PI * 3.0 * t / fs);
    });

    ChainRig<TypeParam> off;
    const auto plain = off.run (input);

    ChainSettings s;
    s.dynamic = true;
    ChainRig<TypeParam> rig (s);
    Channels boosted (input.size(), std::vector<double> ((size_t) frames));
    // The smoother holds the gain above unity: 0 means no boost, and the limit is the maximum gain
    // less 1.
    const double limit = DynamicStage<TypeParam>::maxDynamicGain() - 1.0;
    for (int pos = 0; pos < frames; pos += 4800)
    {
        Channels piece (input.size());
        for (size_t c = 0; c < input.size(); ++c)
            piece[c].assign (input[c].begin() + pos, input[c].begin() + pos + 4800);
        const auto y = rig.run (piece);
        for (size_t c = 0; c < input.size(); ++c)
            std::copy (y[c].begin(), y[c].end(), boosted[c].begin() + pos);
        ASSERT_LE (rig.engine.gainSmoother.state, limit);
        ASSERT_GE (rig.engine.gainSmoother.state, 0.0);
    }
    EXPECT_EQ (rig.engine.dynamicGain, rig.engine.gainSmoother.state);
    EXPECT_TRUE (rig.engine.stateChanged.load());

    // Whole-second windows: the 3 Hz residue does not leak into the 20 Hz measurement.
    for (int start = second / 2; start + second <= frames; start += second / 4)
    {
        const double gainDb = toDecibels (measureTone (boosted[0], 20.0, start, second).amplitude
                                          / measureTone (plain[0], 20.0, start, second).amplitude);
        // 6.02 dB is a factor of 2. The upper limit holds in every window, the lower one just from
        // 1.5 s on, when the gain has had time to rise.
        EXPECT_LE (gainDb, 6.02) << start;
        if (start >= second + second / 2)
            EXPECT_GT (gainDb, 5.5) << start;
    }
}

TYPED_TEST (SubBlockChainTyped, IdleDelayLinesDoNotReplayOldAudio)
{
    // Fixed latency switched on again during minimum phase: the output is the normal output
    // delayed by the latency from the first frame on, with no audio of the earlier fixed-latency
    // period.
    ChainSettings fixed;
    fixed.fixedLatency = true;
    ChainRig<TypeParam> rig (fixed), normal;
    const auto first = noise (rig.channels, 2 * latency, 31);
    rig.run (first);
    normal.run (first);
    rig.engine.fixedLatency = false;
    // From here on second is this noise and hides the constant of the same name.
    const auto second = noise (rig.channels, 2 * latency, 32);
    rig.run (second);
    const auto y0 = normal.run (second);
    rig.engine.fixedLatency = true;
    const auto third = noise (rig.channels, 2 * latency, 33);
    const auto y = rig.run (third);
    const auto y1 = normal.run (third);
    // The first 8192 frames have to be the last 8192 of the previous run's undelayed output, so at
    // the switch the line must already hold the audio of the period in which it was not heard.
    for (int t = 0; t < latency; ++t)
        ASSERT_EQ (y[0][(size_t) t], y0[0][(size_t) (t + latency)]) << t;
    for (int t = latency; t < 2 * latency; ++t)
        ASSERT_EQ (y[0][(size_t) t], y1[0][(size_t) (t - latency)]) << t;

    // Bypassed: mixed phase, then minimum phase (the dry line is not needed), silence, then mixed
    // phase again: the dry path gives the silence back, not the noise of the first period.
    ChainSettings bypassed;
    bypassed.mixedPhase = true;
    bypassed.bypass = true;
    ChainRig<TypeParam> b (bypassed);
    b.run (noise (b.channels, 2 * latency, 34));
    b.engine.phaseRamp.off = true;
    // Two latencies of silence go by while the dry line is not needed; noise left in it would come
    // out as soon as mixed phase returns.
    b.run (makeSignal (b.channels, 2 * latency, [] (int, int) { return 0.0; }));
    b.engine.phaseRamp.off = false;
    const auto quiet = b.run (makeSignal (b.channels, latency, [] (int, int) { return 0.0; }));
    for (double v : quiet[0])
        ASSERT_EQ (v, 0.0);
}

TYPED_TEST (SubBlockChainTyped, AnalyserFeedFollowsTheFlagAndTheExciter)
{
    ChainRig<TypeParam> rig;
    auto& analyser = rig.engine.analyser;
    const auto in = noise (rig.channels, 32 * 10, 41);

    const uint64_t before = analyser.getWakeRequestCount();
    rig.run (in);
    EXPECT_EQ (analyser.getWakeRequestCount(), before);

    rig.flags.feedAnalysers = true;
    rig.run (in);
    // 320 frames are 10 sub-blocks with one push each.
    EXPECT_EQ (analyser.getWakeRequestCount(), before + 10);

    // With the exciter running: stereo, the input push stops one sub-block later and the exciter
    // pushes its mids instead (one push per sub-block); mono, the input keeps going to the first
    // analyser and the excited signal to the second.
    rig.engine.oddOn = true;
    const uint64_t second = analyser.getWakeRequestCount();
    const uint64_t exciterBefore = rig.engine.exciterAnalyser ? rig.engine.exciterAnalyser->getWakeRequestCount() : 0;
    rig.run (in);
    // Eleven, because the first sub-block still pushes the input as well as the mids, the other
    // nine the mids alone.
    if constexpr (laneCount<TypeParam> == 2)
        EXPECT_EQ (analyser.getWakeRequestCount(), second + 11);
    else
    {
        EXPECT_EQ (analyser.getWakeRequestCount(), second + 10);
        ASSERT_NE (rig.engine.exciterAnalyser, nullptr);
        EXPECT_EQ (rig.engine.exciterAnalyser->getWakeRequestCount(), exciterBefore + 10);
    }
    EXPECT_TRUE (rig.engine.analyserFedByExciter);

    // Bypassed: the flag is cleared.
    rig.engine.bypass = true;
    // Puts the ramp at the end of its fade, so the next run is fully bypassed from the first
    // frame.
    rig.engine.bypassRamp.off = true;
    rig.engine.bypassRamp.position = 0;
    rig.run (in);
    EXPECT_FALSE (rig.engine.analyserFedByExciter);
}

TYPED_TEST (SubBlockChainTyped, ProcessingNeverAllocates)
{
    ChainRig<TypeParam> rig (everythingOn (true, true));
    rig.flags.feedAnalysers = true;
    const auto in = noise (rig.channels, 4 * latency, 51);
    Channels out = in;
    std::vector<const double*> ip;
    std::vector<double*> op;
    for (size_t c = 0; c < in.size(); ++c)
    {
        ip.push_back (in[c].data());
        op.push_back (out[c].data());
    }

    // Counting starts after the buffers and pointer lists are built, since those allocate. The
    // loop calls process() directly instead of rig.run(), whose returned channels would be
    // counted.
    ScopedAllocationCounter counter;
    for (int pos = 0; pos + 32 <= (int) in[0].size(); pos += 32)
    {
        // Every path: fades, bypass, both phase modes, fixed latency on and off.
        const int sub = pos / 32;
        // The periods of 300, 170 and 250 sub-blocks drift against each other over the 1024 run
        // here, so the switches meet in many combinations, for instance mixed phase with fixed
        // latency on and the exciter off at 250 to 299.
        rig.engine.phaseRamp.off = (sub / 300) % 2 == 1;
        rig.engine.fixedLatency = (sub / 170) % 2 == 1;
        rig.engine.bypass = sub >= 700 && sub < 800;
        if (sub == 700)
            rig.engine.bypassRamp.position = 0; // straight into full bypass
        rig.engine.oddOn = rig.engine.subOn = rig.engine.evenOn = (sub / 250) % 2 == 0;
        SubBlockChain<TypeParam>::process (rig.engine, ip.data(), (int) ip.size(), op.data(), (int) op.size(), pos, 32,
                                           rig.flags);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}

TYPED_TEST (SubBlockChainTyped, ExciterSwitchedOffRingsOutOverItsFadeThenStops)
{
    ChainSettings s;
    s.even = s.sub = true;
    ChainRig<TypeParam> rig (s);
    rig.run (sine (rig.channels, second, 30.0));
    ASSERT_EQ (rig.engine.harmonicsRamp.position, rig.engine.harmonicsRamp.length);

    rig.engine.evenOn = rig.engine.subOn = false;
    const int fade = (int) rig.engine.harmonicsRamp.length; // 50 ms
    rig.run (sine (rig.channels, fade - 32, 30.0), 32);
    EXPECT_EQ (rig.engine.harmonicsRamp.position, 32u);
    const auto lowPassBefore = rig.engine.exciterLowPass.y1;
    rig.run (sine (rig.channels, 32, 30.0), 32);
    EXPECT_EQ (rig.engine.harmonicsRamp.position, 0u);
    // A changed filter value shows that the exciter still ran during the last sub-block of the
    // fade.
    EXPECT_NE (rig.engine.exciterLowPass.y1, lowPassBefore);

    // From now on the exciter is skipped: its filters stay frozen.
    const auto frozen = rig.engine.exciterLowPass.y1;
    rig.run (sine (rig.channels, 3200, 30.0));
    EXPECT_EQ (rig.engine.exciterLowPass.y1, frozen);
    EXPECT_EQ (rig.engine.harmonicsRamp.position, 0u);
}

namespace
{
/** Magnitude of bin `bin` (Hz, 1 Hz bins with a DC record first) of lane `lane`. */
double binMagnitude (const juce::Array<double>& s, int bin, int lane)
{
    const double* rec = s.getRawDataPointer() + bin * AnalyzerSnapshot::valuesPerRecord;
    // Has the form of the closing step of a Goertzel filter: entries 4 and 5 are shared by both
    // lanes, entries 0 to 3 are the two values of each lane.
    return std::abs (std::complex<double> (rec[4] * rec[lane] - rec[2 + lane], rec[5] * rec[lane]));
}
} // namespace

TEST (SubBlockChain, StereoExciterShowsTheMidBeforeAndAfterTheHarmonics)
{
    for (bool exciter : { false, true })
    {
        SCOPED_TRACE (exciter);
        ChainSettings s;
        s.odd = exciter;
        ChainRig<S_Sample> rig (s);
        rig.flags.feedAnalysers = true;
        // Different levels in the channels tell the cases apart: the mid is (0.5 + 0.25) / 2 =
        // 0.375.
        rig.run (makeSignal (2, 2 * second, [] (int t, int ch) {
            return (ch == 0 ? 0.5 : 0.25) * std::sin (2.0 * M_PI * 100.0 * t / fs);
        }));
        waitForDrain (rig.engine.analyser);
        juce::Array<double> snapshot;
        rig.engine.analyser.copySnapshot (snapshot);
        // Off: left and right. On: the mid (0.375) before and after the (small) harmonics.
        EXPECT_NEAR (binMagnitude (snapshot, 100, 0), exciter ? 0.375 : 0.5, 0.01);
        EXPECT_NEAR (binMagnitude (snapshot, 100, 1), exciter ? 0.375 : 0.25, 0.01);
    }
}

TEST (SubBlockChain, MonoExciterFeedsTheSecondAnalyser)
{
    ChainSettings s;
    s.odd = true;
    ChainRig<double> rig (s);
    rig.flags.feedAnalysers = true;
    rig.run (sine (1, 2 * second, 100.0));
    waitForDrain (rig.engine.analyser);
    waitForDrain (*rig.engine.exciterAnalyser);
    juce::Array<double> input, excited;
    rig.engine.analyser.copySnapshot (input);
    rig.engine.exciterAnalyser->copySnapshot (excited);
    EXPECT_NEAR (binMagnitude (input, 100, 0), 0.5, 0.01);
    // The excited signal gets a wider tolerance, since the harmonics path can add a little at 100
    // Hz. sin (256 x) / 256 stays within 1 / 256, about 0.004, before its low-pass.
    EXPECT_NEAR (binMagnitude (excited, 100, 0), 0.5, 0.02);
}

TEST (Exciter, SmallSignalShapersFollowTheirSeries)
{
    // sin (256 x) / 256 is x for small x, (1 - cos (256 x)) / 256 is 128 x^2: with a tiny input
    // the exciter's output is the all-passed input plus the low-passed series term.
    struct Case
    {
        const char* name;
        bool even, odd;
    };
    for (const auto& c : { Case { "odd", false, true }, Case { "even", true, false } })
    {
        SCOPED_TRACE (c.name);
        ChainSettings s;
        s.odd = c.odd;
        s.even = c.even;
        ChainRig<double> rig (s);
        auto& e = rig.engine;
        // Copies taken before the first block, with the engine's own coefficients and state, form
        // the reference path: low-pass, series term, low-pass, added to the all-passed input.
        Biquad<double> lp1 = e.exciterLowPass, lp2 = e.harmonicsLowPass, ap = e.mainAllPass;

        double worst = 0.0, largest = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            FrameBlock<double> block;
            block.count = 32;
            for (int i = 0; i < 32; ++i)
                block[i] = 1e-6 * std::sin (2.0 * M_PI * 20.0 * (b * 32 + i) / fs);
            FrameBlock<double> expected = block;
            for (int i = 0; i < 32; ++i)
            {
                const double l = lp1.processSample (expected[i]);
                // At 1e-6 the first term left out of the odd series is about 1e-14 and that of the
                // even one far smaller, while the even term itself reaches 1e-10, so the limit of
                // 1e-12 can tell a wrong shaper.
                const double series = c.odd ? l : 128.0 * l * l;
                expected[i] = ap.processSample (expected[i]) + lp2.processSample (series);
            }
            SubBlockFilters<double> filters;
            // The filters work on a local copy: load, process, storeState in this order. Without
            // the last step the next block would start again from old state.
            filters.load (e);
            Exciter<double>::process (e, block, filters, false);
            filters.storeState (e);
            for (int i = 0; i < 32; ++i)
            {
                worst = std::max (worst, std::abs (block[i] - expected[i]));
                largest = std::max (largest, std::abs (expected[i]));
            }
        }
        // Makes sure that signal came through, as two silent outputs would match too.
        EXPECT_GT (largest, 1e-7);
        EXPECT_LT (worst, 1e-12);
    }

    // Silence makes no harmonics at all.
    ChainSettings all;
    all.sub = all.even = all.odd = true;
    ChainRig<S_Sample> rig (all);
    FrameBlock<S_Sample> block;
    block.count = 32;
    SubBlockFilters<S_Sample> filters;
    filters.load (rig.engine);
    // Both shapers give exactly 0 at 0, as sin (0) and 1 - cos (0) vanish, so no offset may
    // appear.
    Exciter<S_Sample>::process (rig.engine, block, filters, false);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (block[i], (S_Sample {}));
}
