#include "engine/KzrHighmereAudioProcessor.h"
#include "engine/SlopeParameter.h"
#include "framework/MakerFolderLock.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/WaitUntil.h"
#include "support/ProductParameterNames.h"
#include "support/SettingsFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
using Processor = KzrHighmereAudioProcessor;
using P = KzrHighmereParameters;
using gravlow::test::oneLineAtTheCap;
using gravlow::test::settingsFile;
using gravlow::test::waitUntil;

/** Each test starts without a product settings file and without a shared document. */
class ProductProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProductSettings::releaseSettingsDocument();
        juce::File (getMakerFolderPath()).deleteRecursively();
    }
    void TearDown() override { ProductSettings::releaseSettingsDocument(); }
};

/** The tests of the worker threads (ThreadSanitizer runs them). */
class ProductProcessorThreading : public ProductProcessor
{};

/** Live threads of this process by name (Linux: /proc/self/task/<id>/comm). */
std::map<juce::String, int> countThreadsByName()
{
    std::map<juce::String, int> counts;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ++counts[task.getChildFile ("comm").loadFileAsString().trim()];
    return counts;
}

void setValue (Processor& processor, int index, double value)
{
    processor.getProductParameter (index).setValue (true, value);
}

/** The message-thread dispatch as the editor's frame runs it. */
void dispatch (Processor& processor)
{
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.dispatchParameterChanges();
}

const EngineStateValue* engineStateOf (const juce::var& item)
{
    return dynamic_cast<const EngineStateValue*> (item.getObject());
}

const AnalyzerSnapshotValue* snapshotOf (const juce::var& item)
{
    return dynamic_cast<const AnalyzerSnapshotValue*> (item.getObject());
}

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }
    std::vector<int> reported;
};
} // namespace

//==============================================================================
TEST_F (ProductProcessor, ConstructionState)
{
    Processor processor;
    EXPECT_EQ (processor.getName(), "KZR Gravlow");
    EXPECT_EQ (processor.getNumProductParameters(), 15);
    EXPECT_EQ (processor.getParameters().size(), 15);
    EXPECT_TRUE (processor.isStereoEngineActive());
    EXPECT_FALSE (processor.mainBusMono.load());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());

    // The engine in use prepared for 44.1 kHz, nothing designed yet; the mono engine holds no
    // buffers until a preparation chooses it.
    EXPECT_DOUBLE_EQ (processor.engines.stereo.sampleRate, 44100.0);
    EXPECT_FALSE (processor.engines.mono.isPrepared());
    EXPECT_EQ (processor.engines.stereo.completedDesigns.load(), 0u);
    EXPECT_NE (processor.engines.mono.exciterAnalyser, nullptr);
    EXPECT_EQ (processor.engines.stereo.exciterAnalyser, nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 39);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (8), "Clear Cut (Mixed Phase)");
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameters()[P::bypass]);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
}

TEST_F (ProductProcessor, HostParametersNamesTextsAndLabels)
{
    Processor processor;
    const auto& parameters = processor.getParameters();
    const auto& names = gravlow::test::productParameterNames;
    const char* texts[15] = { "20.0", "Off", "Off", "On",         "On",  "50.0", "100.0",   "Off",
                              "Off",  "Off", "Off", "Min. Phase", "Off", "100",  "1/12 oct" };
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), names[i]) << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), texts[i]) << i;
    }
    EXPECT_FALSE (parameters[P::analyserIn]->isAutomatable());
    EXPECT_FALSE (parameters[P::analyserOut]->isAutomatable());
    EXPECT_TRUE (parameters[P::freq]->isAutomatable());

    // The slope's host view is a percent in both display modes.
    auto& slope = dynamic_cast<SlopeParameter&> (processor.getProductParameter (P::slope));
    EXPECT_EQ (parameters[P::slope]->getLabel(), "%");
    slope.decibelMode = true;
    EXPECT_EQ (parameters[P::slope]->getLabel(), "%");
    EXPECT_EQ (parameters[P::slope]->getCurrentValueAsText(), "50.000");
    EXPECT_NEAR (parameters[P::slope]->getValueForText ("75"), 0.75f, 1e-6f);
}

TEST_F (ProductProcessor, UndoTextOfTheSlopeCarriesThePercentInBothModes)
{
    Processor processor;
    auto& slope = dynamic_cast<SlopeParameter&> (processor.getProductParameter (P::slope));
    slope.decibelMode = true;
    processor.setParameterWithHistory (P::slope, 0.75f);
    const auto undo = processor.stateManager.getUndoDescription();
    EXPECT_TRUE (undo.contains ("50.000 %")) << undo;
    EXPECT_FALSE (undo.contains ("dB")) << undo;
}

TEST_F (ProductProcessor, FactoryPresetsThroughPrograms)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);
    // freq, slope, mix, dynamic, sub, even, odd
    const double expected[9][7] = {
        { 20, 50, 100, 0, 0, 0, 0 }, { 30, 80, 80, 1, 0, 0, 1 },  { 40, 100, 100, 0, 0, 1, 0 },
        { 50, 10, 100, 0, 0, 0, 0 }, { 30, 100, 80, 0, 1, 1, 0 }, { 10, 80, 50, 0, 0, 1, 0 },
        { 50, 60, 100, 1, 0, 1, 1 }, { 10, 10, 100, 0, 0, 0, 0 }, { 20, 100, 100, 0, 0, 0, 0 },
    };
    const int columns[7] = { P::freq, P::slope, P::mix, P::dynamic, P::sub, P::even, P::odd };
    for (int s : { 8, 1, 2, 3, 4, 5, 6, 7, 0 })
    {
        processor.setCurrentProgram (s);
        EXPECT_EQ (processor.getCurrentProgram(), s);
        for (int c = 0; c < 7; ++c)
            EXPECT_DOUBLE_EQ (processor.getProductParameter (columns[c]).getValue(), expected[s][c]) << s << " " << c;
        EXPECT_DOUBLE_EQ (processor.getProductParameter (P::phase).getValue(), 0.0) << s;
        EXPECT_EQ (processor.getLatencySamples(), 0) << s;
        // The program change reached the engine in use.
        EXPECT_EQ (processor.engines.stereo.dynamicRamp.off, expected[s][3] == 0) << s;
        EXPECT_EQ (processor.engines.stereo.oddOn, expected[s][6] != 0) << s;
    }
}

TEST_F (ProductProcessor, LatencyAndTailBySampleRateAndMode)
{
    Processor processor;
    LatencyListener listener;
    processor.addListener (&listener);

    const struct
    {
        double rate;
        int latency;
    } rates[] = {
        { 22050, 4096 },  { 44100, 8192 },   { 48000, 8192 },   { 88200, 16384 },
        { 96000, 16384 }, { 176400, 32768 }, { 192000, 32768 },
    };

    for (const auto& r : rates)
    {
        SCOPED_TRACE (r.rate);
        // Mixed phase.
        setValue (processor, P::phase, 1.0);
        setValue (processor, P::fixedLatency, 0.0);
        processor.prepareToPlay (r.rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), r.latency);
        EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), r.latency / r.rate);

        // Back to minimum phase: 0 at the next dispatch.
        setValue (processor, P::phase, 0.0);
        dispatch (processor);
        EXPECT_EQ (processor.getLatencySamples(), 0);
        EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.0);

        // Fixed latency with minimum phase reports the same as mixed phase.
        setValue (processor, P::fixedLatency, 1.0);
        dispatch (processor);
        EXPECT_EQ (processor.getLatencySamples(), r.latency);
        EXPECT_EQ (processor.wantedLatency.load(), r.latency);
        setValue (processor, P::fixedLatency, 0.0);
        dispatch (processor);
        EXPECT_EQ (processor.getLatencySamples(), 0);
    }

    // The host heard of every change, with the new value.
    ASSERT_FALSE (listener.reported.empty());
    EXPECT_EQ (listener.reported.front(), 4096);
    EXPECT_EQ (listener.reported.back(), 0);
    // Only editor changes raise the notice.
    EXPECT_FALSE (processor.latencyNotice.load());
    processor.setParameterWithHistory (P::phase, 1.0f);
    EXPECT_TRUE (processor.latencyNotice.load());
    processor.removeListener (&listener);
}

TEST_F (ProductProcessor, SecondPrepareAtTheSameRateReportsNothingNewAndClearsHistory)
{
    Processor processor;
    setValue (processor, P::phase, 1.0);
    processor.prepareToPlay (48000.0, 512);
    LatencyListener listener;
    processor.addListener (&listener);

    auto& engine = processor.engines.stereo;
    engine.dryDelay[3] = { 1.0, 1.0 };
    engine.dryDelay.setWriteIndex (5);
    engine.bandPass.x1 = { 0.5, 0.5 };
    engine.bypass = true;
    engine.bypassRamp.position = 17;
    engine.subCounter = 9;

    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (listener.reported.empty());
    EXPECT_EQ (processor.getLatencySamples(), 8192);
    EXPECT_EQ (engine.dryDelay[3], (S_Sample { 0.0, 0.0 }));
    EXPECT_EQ (engine.dryDelay.getWriteIndex(), 0u);
    EXPECT_EQ (engine.bandPass.x1, (S_Sample { 0.0, 0.0 }));
    EXPECT_EQ (engine.subCounter, 0);
    // Crossfades at their end states: processed, mixed phase.
    EXPECT_FALSE (engine.bypassRamp.off);
    EXPECT_EQ (engine.bypassRamp.position, engine.bypassRamp.length);
    EXPECT_FALSE (engine.phaseRamp.off);
    EXPECT_EQ (engine.phaseRamp.position, engine.phaseRamp.length);
    processor.removeListener (&listener);
}

TEST_F (ProductProcessor, FirstDesignIsInPlaceWhenPrepareReturns)
{
    Processor processor;
    setValue (processor, P::freq, 31.0);
    setValue (processor, P::slope, 75.0);
    setValue (processor, P::phase, 1.0);
    processor.prepareToPlay (48000.0, 256);

    // Designed synchronously for the engine in use: an offline render is filtered from sample 0.
    auto& engine = processor.engines.stereo;
    // One design, made after the phase switch was in (the all-pass is part of it).
    EXPECT_EQ (engine.completedDesigns.load(), 1u);
    EXPECT_DOUBLE_EQ (engine.cutoffHz, 31.0);
    EXPECT_DOUBLE_EQ (engine.slope, 0.75);
    EXPECT_DOUBLE_EQ (engine.floorGain, 0.0);
    EXPECT_EQ (processor.engines.mono.completedDesigns.load(), 0u);

    // The minimum-phase convolver holds the kernel: an impulse comes out filtered (its DC
    // gain, the sum of the response, is 0 at full cut), not passed or silenced.
    FrameBlock<S_Sample> block;
    double sum = 0.0, energy = 0.0;
    for (int b = 0; b < 48000 / 32; ++b)
    {
        block.count = 32;
        for (int i = 0; i < 32; ++i)
            block[i] = { b == 0 && i == 0 ? 1.0 : 0.0, 0.0 };
        engine.convolveBlock (block, engine.minPhaseConvolvers);
        for (int i = 0; i < 32; ++i)
        {
            sum += block[i].left;
            energy += block[i].left * block[i].left;
        }
    }
    EXPECT_GT (energy, 0.5);
    EXPECT_NEAR (sum, 0.0, 1e-6);

    // The mixed-phase all-pass is in place too: a pure delay of the latency at high frequencies.
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE (processor.getProductParameter (i).hasChanged (Parameter::dsp)) << i;
    FrameBlock<S_Sample> pass;
    double allPassEnergy = 0.0;
    for (int b = 0; b < 16384 / 32; ++b)
    {
        pass.count = 32;
        for (int i = 0; i < 32; ++i)
            pass[i] = { b == 0 && i == 0 ? 1.0 : 0.0, 0.0 };
        engine.convolveBlock (pass, engine.allPassConvolvers);
        for (int i = 0; i < 32; ++i)
            allPassEnergy += pass[i].left * pass[i].left;
    }
    EXPECT_NEAR (allPassEnergy, 1.0, 0.05);
}

TEST_F (ProductProcessor, FreshInstanceDoesNotFadeInFromDry)
{
    {
        Processor processor;
        processor.prepareToPlay (44100.0, 512);
        for (auto* ramp : { &processor.engines.stereo.bypassRamp, &processor.engines.mono.bypassRamp })
        {
            EXPECT_FALSE (ramp->off);
            EXPECT_EQ (ramp->position, ramp->length);
        }
    }
    {
        // Restored bypassed: starts fully bypassed.
        Processor processor;
        setValue (processor, P::bypass, 1.0);
        processor.prepareToPlay (44100.0, 512);
        EXPECT_TRUE (processor.engines.stereo.bypassRamp.off);
        EXPECT_EQ (processor.engines.stereo.bypassRamp.position, 0u);
        EXPECT_TRUE (processor.engines.stereo.bypass);
    }
}

TEST_F (ProductProcessor, EngineChoiceByLayout)
{
    Processor processor;
    EXPECT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 512);
    // Marks from construction were consumed by the stereo engine's first dispatch? No: the switch
    // marks everything again, so every value reaches the mono engine before prepare returns.
    EXPECT_TRUE (processor.mainBusMono.load());
    EXPECT_FALSE (processor.isStereoEngineActive());
    EXPECT_GE (processor.engines.mono.completedDesigns.load(), 1u);

    setValue (processor, P::dynamic, 1.0);
    setValue (processor, P::even, 1.0);
    EXPECT_TRUE (
        processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.mainBusMono.load());
    EXPECT_TRUE (processor.isStereoEngineActive());
    EXPECT_FALSE (processor.engines.stereo.dynamicRamp.off);
    EXPECT_TRUE (processor.engines.stereo.evenOn);
    EXPECT_GE (processor.engines.stereo.completedDesigns.load(), 1u);

    // Back to mono: all of them reach the mono engine.
    EXPECT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor.engines.mono.evenOn);
    EXPECT_FALSE (processor.engines.mono.dynamicRamp.off);
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE (processor.getProductParameter (i).hasChanged (Parameter::dsp)) << i;
}

namespace
{
/** What an engine holds that its preparation sizes: convolver, design and delay buffers. */
template <typename T>
bool holdsBuffers (const Gravlow<T>& engine)
{
    bool any = engine.magnitudeBuffer.size() + engine.impulseResponse.size() + engine.allPassTime.size() != 0
               || engine.designFft != nullptr || engine.allPassFft != nullptr || engine.dryDelay.getLength() != 0;
    for (const auto* pair : { &engine.minPhaseConvolvers, &engine.allPassConvolvers })
        for (const auto& convolver : *pair)
            any = any || convolver.isConfigured() || convolver.tail.partitionCount != 0
                  || convolver.head.segments.front().kernelSpectrum.size() != 0;
    return any;
}

juce::AudioBuffer<double> layoutNoise (int channels)
{
    juce::AudioBuffer<double> buffer (channels, 24000);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextDouble() - 0.5);
    return buffer;
}

/** The processor's output for the noise, in host blocks of 64 frames. */
juce::AudioBuffer<double> renderNoise (Processor& processor, int channels)
{
    auto buffer = layoutNoise (channels);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += 64)
    {
        juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), channels, pos, 64);
        processor.processBlock (block, midi);
    }
    return buffer;
}

juce::AudioChannelSet layoutSet (bool stereo)
{
    return stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
}
} // namespace

TEST_F (ProductProcessor, OnlyTheEngineTheLayoutChoosesHoldsBuffersAndALayoutChangeRendersAsAFreshInstance)
{
    // Mixed phase, so that all four convolvers and the all-pass design run.
    Processor processor;
    setValue (processor, P::phase, 1.0);
    EXPECT_TRUE (holdsBuffers (processor.engines.stereo));
    EXPECT_FALSE (holdsBuffers (processor.engines.mono));
    const auto prepareFresh = [this] (Processor& fresh, bool stereo) {
        setValue (fresh, P::phase, 1.0);
        ASSERT_TRUE (fresh.setBusesLayout ({ { layoutSet (stereo) }, { layoutSet (stereo) } }));
        fresh.prepareToPlay (48000.0, 64);
    };

    // Stereo, mono, stereo, each prepared after the change as hosts do; every rendering matches a
    // fresh instance prepared for that layout, to the last bit.
    for (bool stereo : { true, false, true })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        const int channels = stereo ? 2 : 1;
        ASSERT_TRUE (processor.setBusesLayout ({ { layoutSet (stereo) }, { layoutSet (stereo) } }));
        processor.prepareToPlay (48000.0, 64);
        EXPECT_EQ (holdsBuffers (processor.engines.stereo), stereo);
        EXPECT_EQ (holdsBuffers (processor.engines.mono), ! stereo);
        // The mono engine runs its left convolvers only.
        EXPECT_FALSE (processor.engines.mono.minPhaseConvolvers[1].isConfigured());
        EXPECT_FALSE (processor.engines.mono.allPassConvolvers[1].isConfigured());
        EXPECT_EQ (processor.getLatencySamples(), 8192);

        Processor fresh;
        prepareFresh (fresh, stereo);

        const auto ours = renderNoise (processor, channels);
        const auto expected = renderNoise (fresh, channels);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < ours.getNumSamples(); ++i)
                ASSERT_EQ (ours.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " frame " << i;
    }

    // A layout changed without the preparation: the chosen engine has no buffers yet, so every
    // block is silent (and nothing is allocated on the audio thread) until prepareToPlay.
    ASSERT_TRUE (processor.setBusesLayout ({ { layoutSet (false) }, { layoutSet (false) } }));
    const auto unprepared = renderNoise (processor, 1);
    EXPECT_FALSE (processor.isStereoEngineActive());
    for (int i = 0; i < unprepared.getNumSamples(); ++i)
        ASSERT_EQ (unprepared.getSample (0, i), 0.0) << i;

    // The next preparation filters again, as a fresh instance does.
    processor.prepareToPlay (48000.0, 64);
    Processor fresh;
    prepareFresh (fresh, false);
    const auto ours = renderNoise (processor, 1);
    const auto expected = renderNoise (fresh, 1);
    const auto input = layoutNoise (1);
    bool filtered = false;
    for (int i = 0; i < ours.getNumSamples(); ++i)
    {
        ASSERT_EQ (ours.getSample (0, i), expected.getSample (0, i)) << i;
        filtered = filtered || ours.getSample (0, i) != input.getSample (0, i);
    }
    EXPECT_TRUE (filtered);
}

TEST_F (ProductProcessor, BlockProcessingSwitchesEngineByLayout)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 100);
    EXPECT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    juce::AudioBuffer<double> mono (1, 100);
    mono.clear();
    juce::MidiBuffer midi;
    processor.processBlock (mono, midi);
    EXPECT_TRUE (processor.mainBusMono.load());
    EXPECT_FALSE (processor.isStereoEngineActive());
    // The switch marked every parameter for the DSP.
    int pending = 0;
    for (int i = 0; i < 15; ++i)
        pending += processor.getProductParameter (i).hasChanged (Parameter::dsp) ? 1 : 0;
    EXPECT_GE (pending, 10);
    EXPECT_FALSE (processor.hostBypassed.load());
    processor.processBlockBypassed (mono, midi);
    EXPECT_TRUE (processor.hostBypassed.load());
}

TEST_F (ProductProcessor, SubBlocksOfAtMost32FramesEachServiced)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 100);
    const int before = processor.rotationCounter.load();
    juce::AudioBuffer<double> buffer (2, 100);
    for (int i = 0; i < 100; ++i)
        buffer.setSample (0, i, i), buffer.setSample (1, i, -i);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Four service calls (32, 32, 32, 4) advance the rotation by the block's length.
    EXPECT_EQ (processor.rotationCounter.load() - before, 100);
}

TEST_F (ProductProcessor, BusLayouts)
{
    Processor processor;
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool supported;
    } cases[] = {
        // clang-format off
        { Set::mono(), Set::mono(), true },       { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },    { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false }, { Set::createLCR(), Set::createLCR(), false },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST_F (ProductProcessor, MixSetsTheFloorOfTheDesign)
{
    Processor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.nonRealtime = true; // offline: designs at once on the calling thread
    auto& engine = processor.engines.stereo;

    const struct
    {
        double mix, floorGain;
    } cases[] = { { 100, 0.0 }, { 50, 0.01 }, { 0, 1.0 }, { 25, 0.1 } };
    for (const auto& c : cases)
    {
        setValue (processor, P::mix, c.mix);
        const auto designs = engine.completedDesigns.load();
        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.parameterChanged (P::mix);
        }
        EXPECT_EQ (engine.completedDesigns.load(), designs + 1) << c.mix;
        EXPECT_NEAR (engine.floorGain, c.floorGain, 1e-12) << c.mix;
    }

    // In offline rendering a freq change is designed at once, and the engine state shows it.
    setValue (processor, P::freq, 42.0);
    processor.getItemValue ((int) Processor::DataItem::engineState);
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.parameterChanged (P::freq);
    }
    const auto* state = engineStateOf (processor.getItemValue ((int) Processor::DataItem::engineState));
    ASSERT_NE (state, nullptr);
    EXPECT_DOUBLE_EQ (state->cutoffHz, 42.0);
}

TEST_F (ProductProcessorThreading, RealtimeDesignsRunOnTheDesignThread)
{
    Processor processor;
    processor.prepareToPlay (44100.0, 512);
    auto& engine = processor.engines.stereo;
    const auto designs = engine.completedDesigns.load();
    setValue (processor, P::freq, 12.0);
    dispatch (processor);
    ASSERT_TRUE (waitUntil ([&] {
        const juce::ScopedLock pl (engine.processLock);
        return engine.completedDesigns.load() > designs && engine.cutoffHz == 12.0;
    }));
    // The other engine gets nothing until it is in use.
    EXPECT_EQ (processor.engines.mono.completedDesigns.load(), 0u);
}

TEST_F (ProductProcessor, DisplayItems)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);
    using Item = Processor::DataItem;

    EXPECT_FALSE ((bool) processor.getItemValue ((int) Item::mainBusMono));
    EXPECT_FALSE ((bool) processor.getItemValue ((int) Item::hostBypassed));
    EXPECT_FALSE ((bool) processor.getItemValue ((int) Item::bypassAll));
    EXPECT_TRUE (processor.getItemValue (5).isVoid());
    EXPECT_TRUE (processor.getItemValue (-1).isVoid());

    // The snapshot of the stereo analyser: seven values per record.
    const auto snapshotVar = processor.getItemValue ((int) Item::analyzerSnapshot);
    const auto* snapshot = snapshotOf (snapshotVar);
    ASSERT_NE (snapshot, nullptr);
    EXPECT_EQ (snapshot->snapshot.size, processor.engines.stereo.analyser.getSnapshotSize());
    EXPECT_EQ (snapshot->snapshot.size % 7, 0);
    EXPECT_GE (snapshot->snapshot.size, 7 * 251);

    // The engine state once per change, again after a request.
    const auto stateVar = processor.getItemValue ((int) Item::engineState);
    const auto* state = engineStateOf (stateVar);
    ASSERT_NE (state, nullptr);
    EXPECT_DOUBLE_EQ (state->cutoffHz, 20.0);
    EXPECT_NEAR (state->order, 0.5 * std::pow (16.0, 0.5), 1e-12);
    EXPECT_DOUBLE_EQ (state->floorGain, 0.0);
    EXPECT_DOUBLE_EQ (state->sampleRate, 48000.0);
    EXPECT_FALSE (state->dynamicOn);
    const auto& bp = processor.engines.stereo.bandPass;
    EXPECT_DOUBLE_EQ (state->bandPass[0], bp.b0);
    EXPECT_DOUBLE_EQ (state->bandPass[4], bp.c2);
    EXPECT_TRUE (processor.getItemValue ((int) Item::engineState).isVoid());
    processor.setItemValue (0, {});
    EXPECT_NE (engineStateOf (processor.getItemValue ((int) Item::engineState)), nullptr);
    processor.setItemValue (3, {});
    EXPECT_TRUE (processor.getItemValue ((int) Item::engineState).isVoid());

    // Dynamic stage on: item [4] follows; the same value twice changes the state only once.
    setValue (processor, P::dynamic, 1.0);
    dispatch (processor);
    const auto dynamicVar = processor.getItemValue ((int) Item::engineState);
    const auto* dynamicState = engineStateOf (dynamicVar);
    ASSERT_NE (dynamicState, nullptr);
    EXPECT_TRUE (dynamicState->dynamicOn);
    {
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.parameterChanged (P::dynamic);
    }
    EXPECT_TRUE (processor.getItemValue ((int) Item::engineState).isVoid());
}

TEST_F (ProductProcessor, MonoSnapshotTakesChannelOneFromTheExciterAnalyser)
{
    Processor processor;
    EXPECT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 512);
    auto& mono = processor.engines.mono;

    // Feed the exciter analyser alone with a 20 Hz tone.
    FrameBlock<double> block;
    for (int b = 0; b < 200; ++b)
    {
        block.count = 32;
        for (int i = 0; i < 32; ++i)
            block[i] = std::sin (2.0 * juce::MathConstants<double>::pi * 20.0 * (b * 32 + i) / 48000.0);
        mono.exciterAnalyser->pushBlock (block);
        // Each wake-up drains a bounded number of blocks: let it catch up.
        ASSERT_TRUE (waitUntil ([&] { return mono.exciterAnalyser->getQueuedBlockCount() == 0; }));
    }

    auto energyOf = [] (const juce::var& item, int offset) {
        const auto* value = snapshotOf (item);
        EXPECT_NE (value, nullptr);
        double e = 0.0;
        for (int r = 0; value != nullptr && r < value->snapshot.size; r += 7)
            e += std::abs (value->snapshot.values[(size_t) (r + offset)]);
        return e;
    };

    mono.analyserFedByExciter = false;
    const auto plain = processor.getItemValue ((int) Processor::DataItem::analyzerSnapshot);
    EXPECT_EQ (energyOf (plain, 1), 0.0);
    mono.analyserFedByExciter = true;
    const auto excited = processor.getItemValue ((int) Processor::DataItem::analyzerSnapshot);
    EXPECT_GT (energyOf (excited, 1), 0.0);
    EXPECT_EQ (energyOf (excited, 0), 0.0); // channel 0 stays the input analyser's
}

TEST_F (ProductProcessor, BypassAllAcrossInstancesAndAfterDeletion)
{
    auto a = std::make_unique<Processor>();
    auto b = std::make_unique<Processor>();
    a->prepareToPlay (48000.0, 512);
    b->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (Processor::bypassAllActive.load());

    setValue (*a, P::bypassAll, 1.0);
    setValue (*b, P::bypassAll, 1.0);
    dispatch (*a);
    dispatch (*b);
    EXPECT_TRUE (Processor::bypassAllActive.load());
    EXPECT_TRUE ((bool) b->getItemValue ((int) Processor::DataItem::bypassAll));

    setValue (*a, P::bypassAll, 0.0);
    dispatch (*a);
    EXPECT_TRUE (Processor::bypassAllActive.load());
    setValue (*b, P::bypassAll, 0.0);
    dispatch (*b);
    EXPECT_FALSE (Processor::bypassAllActive.load());

    // Deleting the instance that set it does not leave the others bypassed.
    setValue (*a, P::bypassAll, 1.0);
    dispatch (*a);
    EXPECT_TRUE (Processor::bypassAllActive.load());
    a.reset();
    EXPECT_FALSE (Processor::bypassAllActive.load());

    // The audio thread's rotation applies it too, without any lock of its own.
    setValue (*b, P::bypassAll, 1.0);
    juce::AudioBuffer<double> buffer (2, 32 * 15);
    buffer.clear();
    juce::MidiBuffer midi;
    b->processBlock (buffer, midi);
    EXPECT_TRUE (Processor::bypassAllActive.load());
    b.reset();
    EXPECT_FALSE (Processor::bypassAllActive.load());
}

TEST_F (ProductProcessor, SnapPointsWrittenOnceAndLeftAlone)
{
    const auto generation = settingsGeneration.load();
    {
        Processor first;
        EXPECT_GT (settingsGeneration.load(), generation);
    }
    ASSERT_TRUE (settingsFile().existsAsFile());
    const auto document = juce::parseXML (settingsFile());
    ASSERT_NE (document, nullptr);
    auto* snap = document->getChildByName ("snap");
    ASSERT_NE (snap, nullptr);
    EXPECT_EQ (snap->getStringAttribute ("freq"),
               "5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,14.0,16.0,18.0,20.0,22.0,25.0,28.0,31.5,35.0,40.0,45.0,50.0");
    EXPECT_EQ (snap->getStringAttribute ("slope"),
               "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0|3,3.7,4.5,6,9,12,15,18,24,30,36,48");
    EXPECT_EQ (snap->getStringAttribute ("mix"), "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0");

    // A user's edit survives: the next instance uses it and writes nothing.
    snap->setAttribute ("slope", "0,50,100");
    ASSERT_TRUE (writeXmlFile (*document, settingsFile()));
    ProductSettings::releaseSettingsDocument();
    const auto textBefore = settingsFile().loadFileAsString();
    const auto timeBefore = getFileModificationTimeMs (settingsFile().getFullPathName());
    juce::Thread::sleep (20);
    {
        Processor second;
        auto& slope = dynamic_cast<SlopeParameter&> (second.getProductParameter (P::slope));
        EXPECT_EQ (slope.percentSnapPoints, "0.0,50.0,100.0");
        EXPECT_EQ (slope.decibelSnapPercents, slope.percentSnapPoints);
        EXPECT_EQ (second.getProductParameter (P::freq).getSnapPoints().size(), 20);
    }
    EXPECT_EQ (settingsFile().loadFileAsString(), textBefore);
    EXPECT_EQ (getFileModificationTimeMs (settingsFile().getFullPathName()), timeBefore);
}

TEST_F (ProductProcessor, AnInstanceOverCompleteFilesNeverWaitsForTheFoldersLock)
{
    {
        Processor first; // writes every file an instance needs
    }
    ProductSettings::releaseSettingsDocument();

    // A stuck instance in another process holds the lock (a descriptor of its own is another
    // holder to flock): an instance that has nothing to write is built without waiting for it.
    const int held = ::open (MakerFolderLock::getLockFilePath().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);
    const auto textBefore = settingsFile().loadFileAsString();
    const int contended = MakerFolderLock::getContendedTakings();
    {
        Processor second;
        EXPECT_EQ (second.getProductParameter (P::freq).getSnapPoints().size(), 20);
    }
    EXPECT_EQ (MakerFolderLock::getContendedTakings(), contended);
    EXPECT_EQ (settingsFile().loadFileAsString(), textBefore);
    ::close (held);
}

TEST_F (ProductProcessor, SnapPointsAreNotWrittenIntoAFileTheyWouldGrowBeyondTheCap)
{
    // Another program's file on one line at the cap, with the settings a load records but no snap
    // points: written with them (and our line ends and indentation), it would be refused at every
    // later start, and the user presets with it.
    ASSERT_TRUE (ensureMakerFolderExists());
    const auto text = oneLineAtTheCap ("<rendering always_highest_quality=\"no\"/>"
                                       "<on_load AAX_stepped_force_old_behavior=\"0\" AAX_useLegacyPluginID=\"0\"/>"
                                       "<presets><preset _No_=\"1000\" _Name_=\"Mine\" freq=\"37.0\"/>",
                                       "<preset _No_=\"5000\" _Name_=\"Someone else's\" freq=\"10.0\" note=\""
                                           + juce::String::repeatedString ("n", 180) + "\"/>",
                                       "</presets>");
    ASSERT_TRUE (settingsFile().replaceWithText (text, false, false, nullptr));
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFile().loadFileAsData (before));

    for (int start = 0; start < 2; ++start)
    {
        Processor processor;
        EXPECT_EQ (processor.getProgramName (9), "Mine") << "start " << start;
        EXPECT_EQ (processor.getProductParameter (P::freq).getSnapPoints().size(), 20) << "installed all the same";
        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile().loadFileAsData (after));
        EXPECT_TRUE (after == before) << "start " << start << ": left byte for byte as it was";
    }
}

TEST_F (ProductProcessor, UserPresetsOfEarlierSessionsAreLoaded)
{
    {
        Processor first;
        const juce::ScopedLock sm (first.stateManager.mutex);
        auto& pm = first.stateManager.getParamManager();
        pm.presets[9].name = "My Rumble Cut";
        pm.currentIndex = 9;
        pm.getParameter (P::freq).setValue (true, 37.0);
        pm.storeCurrentValues();
        const juce::ScopedLock fl (settingsFileLock);
        ASSERT_TRUE (pm.saveUserPreset ("KZR Gravlow.conf"));
    }
    Processor second;
    EXPECT_EQ (second.getProgramName (9), "My Rumble Cut");
    EXPECT_TRUE (second.stateManager.getParamManager().presets[9].defined);
    second.setCurrentProgram (9);
    EXPECT_DOUBLE_EQ (second.getProductParameter (P::freq).getValue(), 37.0);
}

TEST_F (ProductProcessor, TextThatDoesNotReadNeverReachesTheEngine)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);
    setValue (processor, P::freq, 30.0);
    dispatch (processor);

    juce::XmlElement state (Processor::stateTag);
    state.setAttribute ("freq", "nan");
    state.setAttribute ("slope", "inf");
    state.setAttribute ("mix", "-inf");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    dispatch (processor);

    for (int i : { (int) P::freq, (int) P::slope, (int) P::mix })
        EXPECT_TRUE (std::isfinite (processor.getProductParameter (i).getValue())) << i;
    const auto& parameters = processor.getParameters();
    const float before = parameters[P::freq]->getValue();
    EXPECT_FLOAT_EQ (parameters[P::freq]->getValueForText ("nan"), before);
    parameters[P::freq]->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (parameters[P::freq]->getValue(), before);

    processor.nonRealtime = true;
    dispatch (processor);
    auto& engine = processor.engines.stereo;
    EXPECT_TRUE (std::isfinite (engine.cutoffHz));
    EXPECT_TRUE (std::isfinite (engine.floorGain));
    EXPECT_TRUE (std::isfinite (engine.slope));
}

TEST_F (ProductProcessorThreading, FiveWorkerThreadsPerInstanceAllGoneAfterDestruction)
{
    // A joined thread can stay listed for a moment while the kernel reaps it, and a started one
    // carries its name only once it runs: each count is waited for, both names at once. No
    // instance outlives its test, so an earlier test's threads are all on their way out.
    auto countsAre = [] (int designThreads, int analyserThreads) {
        const auto counts = countThreadsByName();
        auto count = [&] (const char* name) {
            auto it = counts.find (name);
            return it == counts.end() ? 0 : it->second;
        };
        return count ("Gravlow") == designThreads && count ("SDFTAnalyzer") == analyserThreads;
    };
    ASSERT_TRUE (waitUntil ([&] { return countsAre (0, 0); })) << "an earlier test's threads never went";
    {
        Processor one;
        Processor two;
        EXPECT_TRUE (waitUntil ([&] { return countsAre (4, 6); }))
            << "two instances: a design thread per engine and three analysers";
    }
    EXPECT_TRUE (waitUntil ([&] { return countsAre (0, 0); })) << "every thread gone after destruction";
}

TEST_F (ProductProcessor, GenericEditorUntilTheProductEditorExists)
{
    Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    processor.editorBeingDeleted (editor.get());
}

TEST_F (ProductProcessor, RenderThatStartsAtOnceIsFilteredFromItsFirstSample)
{
    // An offline export: prepare, then blocks at once, no time for the design thread.
    for (bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        Processor processor;
        const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
        processor.setNonRealtime (true);
        processor.prepareToPlay (48000.0, 512);

        // A DC step through the default 20 Hz high-pass: the output starts near the input and
        // decays within tens of milliseconds. Unfiltered (dry, or a fade from dry) it would stay
        // at 1; without a filter yet it would be 0.
        juce::AudioBuffer<double> buffer (set.size(), 2048);
        juce::MidiBuffer midi;
        double sum = 0.0;
        for (int block = 0; block < 4; ++block)
        {
            for (int c = 0; c < set.size(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0, 2048);
            processor.processBlock (buffer, midi);
            for (int i = 0; i < 2048; ++i)
                sum += buffer.getSample (0, i);
            if (block == 0)
            {
                EXPECT_GT (buffer.getSample (0, 0), 0.5);
                EXPECT_LT (std::abs (buffer.getSample (0, 2047)), 0.2);
            }
        }
        // A high-pass of order above one passes no DC at all, and its step response integrates
        // to about nothing: far from the 8192 of the dry signal.
        EXPECT_LT (std::abs (sum), 100.0);
        EXPECT_LT (std::abs (buffer.getSample (0, 2047)), 0.01);
    }
}

TEST_F (ProductProcessor, AFreshInstanceStartsWithEveryCrossfadeAtItsEnd)
{
    // An exciter switch stored in a preset or state is in effect from the first sample: no fade-in.
    for (int index : { (int) P::sub, (int) P::even, (int) P::odd })
    {
        Processor processor;
        setValue (processor, index, 1.0);
        processor.prepareToPlay (48000.0, 256);

        for (const auto* ramp : { &processor.engines.stereo.harmonicsRamp, &processor.engines.mono.harmonicsRamp })
        {
            EXPECT_FALSE (ramp->off) << index;
            EXPECT_EQ (ramp->position, ramp->length) << index;
        }
        const auto& bypassRamp = processor.engines.stereo.bypassRamp;
        EXPECT_EQ (bypassRamp.position, bypassRamp.length) << "not bypassed: fully filtered, no fade from dry";
    }
}

TEST_F (ProductProcessor, AnalysersAreFedOnlyWhileAnEditorIsOpen)
{
    Processor processor;
    EXPECT_FALSE (processor.editorOpen.load());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_TRUE (processor.editorOpen.load());
    editor.reset();
    EXPECT_FALSE (processor.editorOpen.load());
}
