/*
 * Builds a parameter list with filled preset slots and runs it in a processor that notes what the
 * framework hands to it. The base class calls parameterChanged and processBlockInternal; both
 * write into members of fixed size, which a test reads afterwards and can partly reset with
 * clearLog. Audio comes out doubled, and each block also drives serviceAudioThread in short steps.
 */
#pragma once

// A small product processor on the framework's processor base, for tests: six parameters, three
// factory slots and two user slots. It records what reaches the product (parameter changes, block
// shapes, data requests) without allocating on the audio path.

#include "framework/BooleanParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/ParamManager.h"
#include "framework/PresetState.h"

#include <array>
#include <atomic>

namespace gravlow::test
{
// The values index the ParamManager, the value arrays of the presets and the arrays in
// TestProcessor, so they run from 0 without a gap and numTestParameters stays last.
enum TestParameter
{
    gainIndex = 0,   // 0..100 %, 1 decimal
    modeIndex = 1,   // discrete 0..3 "Low|Mid|High|Max"
    bypassIndex = 2, // boolean, flagged bypass
    meterIndex = 3,  // alwaysDispatched, notInHistory
    rateIndex = 4,   // refreshOnSampleRateChange
    depthIndex = 5,  // 0..10, 2 decimals
    numTestParameters = 6
};

// The names array in makeTestParamManager needs one entry for each slot, here 3 + 2 = 5; raising a
// count without adding a name would read past its end.
constexpr int testFactoryCount = 3;
constexpr int testUserSlotCount = 2;

/** The parameter list with slots named "Default", "Factory 1", "Factory 2", "User 1", "User 2"
    and all slots holding the constructor defaults. */
inline ParamManager* makeTestParamManager()
{
    auto* pm = new ParamManager (numTestParameters, testFactoryCount, testUserSlotCount);
    pm->setParameter (gainIndex, new Parameter ("gain", "Gain", "%", 1, {}, 0.0, 100.0, 50.0, 0));
    pm->setParameter (modeIndex, new DiscreteParameter ("mode", "Mode", {}, 0, 3, 1, "Low|Mid|High|Max"));
    pm->setParameter (bypassIndex, new BooleanParameter ("bypass", "Bypass", "Off|On", 0.0, Parameter::bypass));
    pm->setParameter (meterIndex, new Parameter ("meter", "Meter", {}, 0, {}, 0.0, 1.0, 0.0,
                                                 Parameter::alwaysDispatched | Parameter::notInHistory));
    pm->setParameter (rateIndex, new Parameter ("rate", "Rate", "Hz", 0, {}, 0.0, 1000.0, 100.0,
                                                Parameter::refreshOnSampleRateChange));
    pm->setParameter (depthIndex, new Parameter ("depth", "Depth", {}, 2, {}, 0.0, 10.0, 5.0, 0));

    const char* names[] = { "Default", "Factory 1", "Factory 2", "User 1", "User 2" };
    pm->factoryCount = testFactoryCount;
    pm->userSlotCount = testUserSlotCount;
    pm->presets = makePresetStates (testFactoryCount + testUserSlotCount, numTestParameters);
    for (size_t slot = 0; slot < pm->presets.size(); ++slot)
    {
        auto& preset = pm->presets[slot];
        preset.name = names[slot];
        // Slots 0 to 2 start out defined. The user slots 3 and 4 hold values as well but are
        // marked undefined.
        preset.defined = slot < (size_t) testFactoryCount;
        for (int i = 0; i < numTestParameters; ++i)
        {
            // Read back from the parameters, so a changed constructor default reaches every slot
            // without a second edit here.
            preset.values[(size_t) i] = pm->getParameter (i).getValue();
            preset.defaults[(size_t) i] = preset.values[(size_t) i];
            preset.present[(size_t) i] = true;
        }
    }
    // Factory 1 and 2 differ from the default in gain and mode.
    pm->presets[1].values[gainIndex] = 20.0;
    pm->presets[1].values[modeIndex] = 0.0;
    pm->presets[2].values[gainIndex] = 80.0;
    pm->presets[2].values[modeIndex] = 3.0;
    // Copied after the factory values are set; taken earlier, slots 1 and 2 would differ from
    // their stored copies from the start.
    pm->storedCopies = pm->presets;
    // A and B both begin as separate copies of slot 0.
    pm->stateA = PresetState (pm->presets[0]);
    pm->stateB = PresetState (pm->presets[0]);
    return pm;
}

class TestProcessor : public MorveltLabsAudioProcessor
{
public:
    // Static because it supplies a default argument of the constructor, where no object exists
    // yet.
    static BusesProperties stereoBuses()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    explicit TestProcessor (std::vector<int32_t> order = {}, BusesProperties buses = stereoBuses())
        : MorveltLabsAudioProcessor (makeTestParamManager(), buses, std::move (order))
    {}

    // Accepts mono to mono and stereo to stereo; mono to stereo is refused because both sides have
    // to match.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    // Counts the change, logs its index in order of arrival and, if chainTo names a follower,
    // marks that one changed too. An index outside the parameter list is ignored.
    void parameterChanged (int index) override
    {
        if (juce::isPositiveAndBelow (index, numTestParameters))
        {
            ++changedCount[(size_t) index];
            // fetch_add reserves an entry for this call. Once the 256 entries are used up, logSize
            // goes on counting but nothing more is stored, so a reader has to limit it to
            // changeLog.size().
            const int k = logSize.fetch_add (1);
            if (k < (int) changeLog.size())
                changeLog[(size_t) k] = index;
            const int next = chainTo[(size_t) index];
            if (next >= 0)
                getProductParameter (next).markChanged (Parameter::dsp);
        }
    }

    void processBlockInternal (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed) override
    {
        lastChannels = buffer.getNumChannels();
        lastSamples = buffer.getNumSamples();
        lastBypassed = bypassed;
        ++blocks;
        // Asked only on request, and from within the block, since a JUCE play head gives its
        // position only during processing. Without a tempo lastBpm keeps its earlier value.
        if (askPlayHead.load())
            if (auto* playHead = getPlayHead())
                if (const auto position = playHead->getPosition())
                    if (const auto bpm = position->getBpm())
                        lastBpm = *bpm;
        samplesSeen += buffer.getNumSamples();
        // Doubles every sample so that a test sees the conversion both ways.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            // Taken before the doubling below, so this is the input as it arrived; channels beyond
            // the fourth are not recorded.
            if (c < (int) firstSamples.size())
                firstSamples[(size_t) c] = buffer.getSample (c, 0);
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (c, s, 2.0 * buffer.getSample (c, s));
        }
        // Splits the block into steps of at most 32 samples: 100 samples give 32, 32, 32 and 4.
        for (int start = 0; start < buffer.getNumSamples(); start += 32)
            serviceAudioThread (juce::jmin (32, buffer.getNumSamples() - start));
    }

    // Index 4 answers with a void var, so tests also meet an item without a value; the others give
    // 100 + index, for example 102 for index 2.
    juce::var getItemValue (int index) override { return index == 4 ? juce::var() : juce::var (100 + index); }

    // Resets the change counts and the log length only. Old entries stay in changeLog until
    // overwritten, and the block records and chainTo keep their values.
    void clearLog()
    {
        for (auto& c : changedCount)
            c = 0;
        logSize = 0;
    }

    std::array<std::atomic<int>, numTestParameters> changedCount {};
    std::array<int, 256> changeLog {};
    // Calls logged since the last clearLog, which can exceed the size of changeLog.
    std::atomic<int> logSize { 0 };
    // For each parameter, the index of the one to mark changed after it, or -1 for none, as 0 is a
    // valid index. With chainTo[gainIndex] = modeIndex, a change of gain also marks mode.
    std::array<int, numTestParameters> chainTo { -1, -1, -1, -1, -1, -1 };
    std::array<double, 4> firstSamples {};
    std::atomic<int> lastChannels { 0 }, lastSamples { 0 }, blocks { 0 };
    // A running total over all blocks, whereas lastSamples holds the length of the latest one.
    std::atomic<long> samplesSeen { 0 };
    std::atomic<bool> lastBypassed { false };
    std::atomic<bool> askPlayHead { false }; ///< processBlockInternal asks the play head for the tempo
    std::atomic<double> lastBpm { 0.0 };
};

/** The state the processor gives its host. */
inline juce::MemoryBlock stateOf (TestProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace gravlow::test
