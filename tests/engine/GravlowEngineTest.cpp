#include "engine/Gravlow.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <fstream>
#include <map>
#include <thread>

namespace
{
using gravlow::test::waitUntil;

/** Running threads of this process by name (Linux: /proc/self/task/<id>/comm). */
std::map<std::string, int> threadNames()
{
    std::map<std::string, int> names;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string name;
        std::getline (comm, name);
        ++names[name];
    }
    return names;
}

template <typename T>
double lockedCutoff (Gravlow<T>& e)
{
    const juce::ScopedLock pl (e.processLock);
    return e.cutoffHz;
}

/** Requests a design and waits until the design thread has taken it; with the design lock held
    by the caller, the design then waits for that lock. */
template <typename T>
bool requestAndWaitUntilTaken (Gravlow<T>& e, double cutoffHz, double slope, double floorGain)
{
    e.designThread->requestDesign (cutoffHz, slope, floorGain);
    return waitUntil ([&] { return lockedCutoff (e) == cutoffHz; });
}

/** Requests one more design and holds it at the design lock once it has begun: the design
    thread has then finished every design before it, and none can still be on its way. */
void expectDesignsBeforeTheNextRequest (Gravlow<double>& e, uint32_t expected)
{
    const juce::ScopedLock dl (e.designLock);
    ASSERT_TRUE (requestAndWaitUntilTaken (e, 45.0, 0.5, 0.0)) << "the next request was never taken";
    EXPECT_EQ (e.completedDesigns.load(), expected);
}
} // namespace

TEST (GravlowEngine, SizesRampsAndDelaysFollowTheSampleRate)
{
    struct Case
    {
        double fs;
        uint32_t J, n, minPhaseTail, allPassTail;
    };
    const Case cases[] = {
        // clang-format off
        { 32.0, 64, 16, 0, 0 },           { 22050.0, 32768, 8192, 1, 0 },   { 44100.0, 65536, 16384, 3, 1 },
        { 48000.0, 65536, 16384, 3, 1 },  { 88200.0, 131072, 32768, 7, 3 }, { 96000.0, 131072, 32768, 7, 3 },
        { 176400.0, 262144, 65536, 15, 7 }, { 192000.0, 262144, 65536, 15, 7 },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        Gravlow<S_Sample> e;
        e.prepare (c.fs);
        const auto n1 = (uint32_t) std::floor (c.fs + 0.5);
        const auto l50 = (uint32_t) std::floor (0.05 * c.fs + 0.5);
        const uint32_t h = c.n / 2;
        SCOPED_TRACE (c.fs);
        EXPECT_EQ (e.designSize, c.J);
        EXPECT_EQ (e.allPassLength, c.n);
        EXPECT_EQ (e.magnitudeBuffer.size(), c.J);
        EXPECT_EQ (e.allPassTime.size(), c.J);
        EXPECT_EQ (e.designFft->N, (int32_t) c.J);
        EXPECT_EQ (e.allPassFft->N, (int32_t) c.n);
        EXPECT_EQ (e.bypassRamp.length, n1 + h);
        EXPECT_EQ (e.bypassRamp.start, h);
        EXPECT_EQ (e.phaseRamp.length, h + l50);
        EXPECT_EQ (e.phaseRamp.start, h);
        EXPECT_EQ (e.harmonicsRamp.length, l50);
        EXPECT_EQ (e.dynamicRamp.length, l50);
        EXPECT_EQ (e.dynamicRamp.start, 0u);
        for (auto* line : { &e.firInputDelay, &e.minPhaseDelay, &e.outputDelay, &e.dryDelay })
            EXPECT_EQ (line->getLength(), h);
        EXPECT_EQ (e.minPhaseConvolvers[1].tail.partitionCount, c.minPhaseTail);
        EXPECT_EQ (e.allPassConvolvers[1].tail.partitionCount, c.allPassTail);
        EXPECT_EQ (e.analyser.getWindowLength(), n1);
    }
}

TEST (GravlowEngine, FortyFourKilohertzGivesTheDocumentedRamps)
{
    Gravlow<double> e;
    e.prepare (44100.0);
    EXPECT_EQ (e.bypassRamp.length, 52292u);
    EXPECT_EQ (e.bypassRamp.start, 8192u);
    EXPECT_EQ (e.phaseRamp.length, 10397u);
    EXPECT_EQ (e.harmonicsRamp.length, 2205u);
    // Ramps stand at the end state of their target.
    EXPECT_EQ (e.bypassRamp.position, 0u);
    EXPECT_NEAR (e.gainSmoother.attackB0,
                 1.0 / (1.0 / std::tan (3.141592653589793 * 0.442947 / std::sqrt (441.0 * 441.0 - 1.0)) + 1.0), 1e-15);
}

TEST (GravlowEngine, PreparingAtTheSameRateKeepsEverything)
{
    Gravlow<S_Sample> e;
    e.prepare (48000.0);
    const double* buffer = e.magnitudeBuffer.data();
    const FftSetup* fft = e.designFft.get();
    e.bypassRamp.position = 123;
    e.phaseRamp.off = false; // position stays where block processing left it
    e.phaseRamp.position = 7;
    e.dryDelay.pushSample ({ 1.0, 2.0 });

    e.prepare (48000.0);
    EXPECT_EQ (e.magnitudeBuffer.data(), buffer);
    EXPECT_EQ (e.designFft.get(), fft);
    EXPECT_EQ (e.bypassRamp.position, 123u);
    EXPECT_EQ (e.phaseRamp.position, 7u);
    EXPECT_EQ (e.dryDelay.getWriteIndex(), 1u);
    EXPECT_EQ (e.dryDelay[0], (S_Sample { 1.0, 2.0 }));
}

TEST (GravlowEngine, NewRateKeepsTheNewestDelaySamplesAndRefusesBadRates)
{
    Gravlow<double> e;
    e.prepare (48000.0);
    for (int i = 1; i <= 5; ++i)
        e.minPhaseDelay.pushSample (i);
    e.prepare (96000.0);
    const uint32_t len = e.minPhaseDelay.getLength();
    EXPECT_EQ (len, 16384u);
    EXPECT_EQ (e.minPhaseDelay[len - 1], 5.0);
    EXPECT_EQ (e.minPhaseDelay[len - 5], 1.0);
    EXPECT_EQ (e.minPhaseDelay.getWriteIndex(), 0u);

    for (double bad : { std::nan (""), 0.0, -44100.0, std::numeric_limits<double>::infinity() })
    {
        e.prepare (bad);
        EXPECT_EQ (e.sampleRate, 96000.0);
        EXPECT_EQ (e.designSize, 131072u);
    }
}

TEST (GravlowEngineThreading, RequestsDuringADesignCollapseIntoOneWithTheNewestValues)
{
    Gravlow<double> e;
    e.prepare (48000.0);
    {
        // Holding the design lock keeps the first design running (blocked) while requests arrive.
        const juce::ScopedLock dl (e.designLock);
        ASSERT_TRUE (requestAndWaitUntilTaken (e, 7.0, 0.5, 0.0));
        for (int i = 1; i <= 10; ++i)
            e.designThread->requestDesign (10.0 + i, 0.1 * i / 10.0, 0.001 * i);
    }
    ASSERT_TRUE (waitUntil ([&] { return e.completedDesigns.load() >= 2; }));
    {
        const juce::ScopedLock pl (e.processLock);
        EXPECT_EQ (e.cutoffHz, 20.0);
        EXPECT_DOUBLE_EQ (e.slope, 0.1);
        EXPECT_DOUBLE_EQ (e.floorGain, 0.01);
    }
    expectDesignsBeforeTheNextRequest (e, 2u);
}

TEST (GravlowEngineThreading, AnOlderRequestNeverLandsAfterADesignMadeAtOnce)
{
    Gravlow<double> e;
    e.prepare (48000.0);
    {
        // The design thread has taken a request and waits for the design lock while an offline
        // render designs newer values at once on its own thread.
        const juce::ScopedLock dl (e.designLock);
        ASSERT_TRUE (requestAndWaitUntilTaken (e, 7.0, 0.5, 0.0));
        e.designThread->replacePending (30.0, 0.25, 0.0);
        e.designFilter (30.0, 0.25, 0.0);
    }
    ASSERT_TRUE (waitUntil ([&] { return e.completedDesigns.load() >= 2; }));
    {
        const juce::ScopedLock dl (e.designLock);
        EXPECT_EQ (e.cutoffHz, 30.0);
        EXPECT_DOUBLE_EQ (e.slope, 0.25);

        // The kernel in use is the 30 Hz first-order design: |H (20 Hz)| = sqrt (r / (1 + r)), r = (2/3)^2.
        // The 7 Hz second-order one would pass 20 Hz almost unchanged (0.99).
        std::complex<double> sum;
        const double w = 2.0 * juce::MathConstants<double>::pi * 20.0 / e.sampleRate;
        for (uint32_t j = 0; j < e.designSize; ++j)
            sum += e.impulseResponse.data()[j] * std::polar (1.0, -w * j);
        EXPECT_NEAR (std::abs (sum), std::sqrt (4.0 / 13.0), 0.05);
    }
    expectDesignsBeforeTheNextRequest (e, 2u);
}

TEST (GravlowEngine, DesignsOnlyWhenAsked)
{
    Gravlow<double> e;
    e.prepare (44100.0);
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // an idle thread stays idle
    EXPECT_EQ (e.completedDesigns.load(), 0u);
    EXPECT_FALSE (e.stateChanged.load());
}

TEST (GravlowEngine, StereoConvolutionRunsTheDesignedResponsePerLane)
{
    Gravlow<S_Sample> e;
    e.prepare (48000.0);
    e.designFilter (20.0, 0.5, 0.0);
    FrameBlock<S_Sample> block;
    block.count = 32;
    block[0] = { 1.0, 0.0 };
    block[3] = { 0.0, 2.0 };
    e.convolveBlock (block, e.minPhaseConvolvers);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_NEAR (block[i].left, e.impulseResponse[(uint32_t) i], 1e-12) << i;
        EXPECT_NEAR (block[i].right, i >= 3 ? 2.0 * e.impulseResponse[(uint32_t) i - 3] : 0.0, 1e-12) << i;
    }
}

TEST (GravlowEngineThreading, EnginesOwnFiveNamedThreadsAndStopThem)
{
    const auto before = threadNames();
    {
        auto engines = std::make_unique<GravlowEngines>();
        engines->prepare (44100.0);
        EXPECT_TRUE (engines->stereoActive);
        EXPECT_EQ (engines->stereo.exciterAnalyser, nullptr);
        ASSERT_NE (engines->mono.exciterAnalyser, nullptr);
        // The engine not in use runs its threads but is not prepared, its analysers included.
        EXPECT_EQ (engines->stereo.analyser.getWindowLength(), 44100u);
        EXPECT_FALSE (engines->mono.isPrepared());
        EXPECT_EQ (engines->mono.exciterAnalyser->getWindowLength(), 0u);

        ASSERT_TRUE (waitUntil ([&] {
            auto now = threadNames();
            return now["Gravlow"] - before.count ("Gravlow") == 2
                   && now["SDFTAnalyzer"] == 3 + (before.count ("SDFTAnalyzer") ? before.at ("SDFTAnalyzer") : 0);
        }));
        EXPECT_EQ (engines->stereo.designThread->getThreadName(), "Gravlow");
        EXPECT_TRUE (engines->mono.designThread->isThreadRunning());
        engines.reset();
    }
    EXPECT_TRUE (waitUntil ([&] { return threadNames() == before; }));
}

TEST (GravlowEngineThreading, StopDuringADesignEndsCleanly)
{
    {
        // The stop comes while the design waits for the design lock: it gives up before it
        // installs anything.
        Gravlow<S_Sample> e;
        e.prepare (48000.0);
        {
            const juce::ScopedLock dl (e.designLock);
            ASSERT_TRUE (requestAndWaitUntilTaken (e, 5.0, 1.0, 0.0));
            e.designThread->signalThreadShouldExit();
        }
        e.designThread->stopThread (-1);
        EXPECT_EQ (e.completedDesigns.load(), 0u);
        EXPECT_FALSE (e.stateChanged.load());
    }

    // Stops at other points of a long design: each one wakes and joins the thread.
    for (int round = 0; round < 3; ++round)
    {
        auto e = std::make_unique<Gravlow<S_Sample>>();
        e->prepare (192000.0);
        e->setMixedPhase (true);
        e->designThread->requestDesign (5.0, 1.0, 0.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (round * 5));
        e.reset();
    }
}
