// Parameter changes into engine state, and the display items of the data channel.

#include "engine/KzrHighmereAudioProcessor.h"

#include <cmath>

std::atomic<bool> KzrHighmereAudioProcessor::bypassAllActive { false };

namespace
{
/** Instances whose dispatched "Bypass All" is on. bypassAllActive mirrors count > 0; both are
    lock-free so that the audio thread, which dispatches parameters between sub-blocks, never
    takes the registry lock for it. */
std::atomic<int32_t> bypassAllCount { 0 };

void publishBypassAll() noexcept
{
    // Store, then check that the count did not move meanwhile; a concurrent update by another
    // instance is thus never overwritten by a stale result.
    for (;;)
    {
        const int32_t count = bypassAllCount.load();
        KzrHighmereAudioProcessor::bypassAllActive.exchange (count > 0);
        if (bypassAllCount.load() == count)
            return;
    }
}
} // namespace

void KzrHighmereAudioProcessor::updateBypassAllContribution (bool on)
{
    if (on != bypassAllContributed)
    {
        bypassAllContributed = on;
        bypassAllCount.fetch_add (on ? 1 : -1);
    }
    publishBypassAll();
}

void KzrHighmereAudioProcessor::parameterChanged (int index)
{
    switch (index)
    {
        case freq:
        case slope:
        case mix: handleFilterDesign(); break;

        case bypass:
        {
            const bool on = getProductParameter (bypass).getBoolValue();
            forEachEngine ([on] (auto& engine) { engine.bypass = on; });
            break;
        }

        case bypassAll: updateBypassAllContribution (getProductParameter (bypassAll).getBoolValue()); break;

        case dynamic:
        case sub:
        case even:
        case odd:
        case filterEnergyFactor: handleDynamicAndExciter(); break;

        case phase:
        case fixedLatency: handlePhaseAndLatency(); break;

        default: // the analyser switches and smoothing are read where they are used
            break;
    }
}

void KzrHighmereAudioProcessor::handleFilterDesign()
{
    auto& mixParameter = getProductParameter (mix);
    const double m = mixParameter.getNormalisedValue();
    const double floorGain = mixParameter.isAtMaximum() ? 0.0 : std::exp (-80.0 * m * std::log (10.0) / 20.0);

    getProductParameter (freq).checkAndClearChanged (Parameter::dsp);
    getProductParameter (slope).checkAndClearChanged (Parameter::dsp);
    const double cutoffHz = getProductParameter (freq).getRoundedValue();
    const double slopeFraction = getProductParameter (slope).getRoundedValue() / 100.0;

    if (! std::isfinite (cutoffHz) || ! std::isfinite (slopeFraction) || ! std::isfinite (floorGain))
        return;

    if (deferDesign)
    {
        // prepareToPlay designs once after all pending changes are in (the phase switches among them).
        designDeferred = true;
        return;
    }

    auto design = [&] (auto& engine) {
        if (nonRealtime || designAtOnce)
        {
            engine.designThread->replacePending (cutoffHz, slopeFraction, floorGain);
            engine.designFilter (cutoffHz, slopeFraction, floorGain);
        }
        else
            engine.designThread->requestDesign (cutoffHz, slopeFraction, floorGain);
    };
    if (engines.stereoActive)
        design (engines.stereo);
    else
        design (engines.mono);
}

void KzrHighmereAudioProcessor::handleDynamicAndExciter()
{
    for (int i : { (int) dynamic, (int) sub, (int) even, (int) odd, (int) filterEnergyFactor })
        getProductParameter (i).checkAndClearChanged (Parameter::dsp);

    const bool dynamicOn = getProductParameter (dynamic).getBoolValue();
    const bool subOn = getProductParameter (sub).getBoolValue();
    const bool evenOn = getProductParameter (even).getBoolValue();
    const bool oddOn = getProductParameter (odd).getBoolValue();
    const int factorIndex = juce::jlimit (0, 6, getProductParameter (filterEnergyFactor).getIntValue());
    const double energyFactor = energyFactorTable[factorIndex];

    forEachEngine ([&] (auto& engine) {
        if (dynamicOn != ! engine.dynamicRamp.off)
        {
            engine.dynamicRamp.off = ! dynamicOn;
            engine.stateChanged = true;
        }
        engine.subOn = subOn;
        engine.evenOn = evenOn;
        engine.oddOn = oddOn;
        engine.energyFactor = energyFactor;
    });
}

void KzrHighmereAudioProcessor::handlePhaseAndLatency()
{
    getProductParameter (phase).checkAndClearChanged (Parameter::dsp);
    getProductParameter (fixedLatency).checkAndClearChanged (Parameter::dsp);
    const bool fixed = getProductParameter (fixedLatency).getBoolValue();
    const bool mixedPhase = getProductParameter (phase).getBoolValue();

    forEachEngine ([&] (auto& engine) {
        engine.fixedLatency = fixed;
        engine.setMixedPhase (mixedPhase);
    });

    // The mixed-phase all-pass is made by the design.
    getProductParameter (freq).markChanged (Parameter::dsp);

    const int latency = latencyForEngine();
    if (latency == getLatencySamples())
        return;

    const int old = wantedLatency.exchange (latency);
    setLatencySamples (latency); // calls the host's listeners on this thread, as JUCE does
    if ((stateManager.changeFlags.load() & StateManager::editorParameterSet) != 0 && latency != old)
        latencyNotice = true;
}

//==============================================================================
juce::var KzrHighmereAudioProcessor::getItemValue (int index)
{
    switch (index)
    {
        case (int) DataItem::mainBusMono: return juce::var (mainBusMono.load());
        case (int) DataItem::hostBypassed: return juce::var (hostBypassed.load());
        case (int) DataItem::bypassAll: return juce::var (bypassAllActive.load());

        case (int) DataItem::analyzerSnapshot:
        {
            auto* value = snapshotValues.acquire();
            if (value == nullptr)
                return {};
            auto& out = value->snapshot;

            // Try-locks: the analyser thread may hold its lock for a whole queue drain, and the
            // audio thread must not wait for it. The analyser locks are recursive, so
            // copySnapshot's own lock then only re-enters.
            if (engines.stereoActive)
            {
                auto& analyser = engines.stereo.analyser;
                const juce::ScopedTryLock tl (analyser.getLock());
                if (! tl.isLocked())
                    return {};
                analyser.copySnapshot (out);
            }
            else
            {
                auto& mono = engines.mono;
                {
                    const juce::ScopedTryLock tl (mono.analyser.getLock());
                    if (! tl.isLocked())
                        return {};
                    mono.analyser.copySnapshot (out);
                }
                if (mono.analyserFedByExciter && mono.exciterAnalyser != nullptr)
                {
                    // Channel 1 shows the signal after the harmonics.
                    const juce::ScopedTryLock tl (mono.exciterAnalyser->getLock());
                    if (! tl.isLocked())
                        return {};
                    mono.exciterAnalyser->copySnapshot (exciterSnapshot);
                    const int size = juce::jmin (out.size, exciterSnapshot.size);
                    constexpr int r7 = AnalyzerSnapshot::valuesPerRecord;
                    for (int r = 0; r + r7 <= size; r += r7)
                    {
                        out.values[(size_t) (r + 1)] = exciterSnapshot.values[(size_t) (r + 1)];
                        out.values[(size_t) (r + 3)] = exciterSnapshot.values[(size_t) (r + 3)];
                    }
                }
            }
            return juce::var (value);
        }

        case (int) DataItem::engineState:
        {
            auto snapshot = [this] (auto& engine) -> juce::var {
                auto* value = engineStateValues.acquire();
                if (value == nullptr || ! engine.stateChanged.exchange (false))
                    return {}; // with no free value the change stays pending for the next request
                const juce::ScopedLock pl (engine.processLock);
                value->cutoffHz = engine.cutoffHz;
                value->order = engine.order;
                value->floorGain = engine.floorGain;
                value->sampleRate = engine.sampleRate;
                value->dynamicOn = ! engine.dynamicRamp.off;
                value->dynamicGain = engine.dynamicGain;
                const auto& bp = engine.bandPass;
                value->bandPass = { bp.b0, bp.b1, bp.b2, bp.c1, bp.c2 };
                return juce::var (value);
            };
            return engines.stereoActive ? snapshot (engines.stereo) : snapshot (engines.mono);
        }

        default: return {};
    }
}

void KzrHighmereAudioProcessor::setItemValue (int index, const juce::var&)
{
    if (index != 0)
        return;
    if (engines.stereoActive)
        engines.stereo.stateChanged = true;
    else
        engines.mono.stateChanged = true;
}
