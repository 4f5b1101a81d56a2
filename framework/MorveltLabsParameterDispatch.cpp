/*
 * Carries pending parameter changes along two separate paths: a parameter's dsp flag leads to
 * parameterChanged, its host flag to a value message for its host slot. dispatchParameterChanges
 * sweeps the parameters in bulk within a budget, while serviceAudioThread takes the
 * always-dispatched ones plus a single rotating index per call. Both go through dispatchOne, which
 * clears the dsp flag, so a change found by one is not repeated by the other.
 */
#include "framework/MorveltLabsAudioProcessor.h"

#include "framework/ReaperApi.h"

// Parameter changes handed to the processing, and the host told of them.

namespace
{
constexpr int rotationLimit = 1000000000;
constexpr int maxPassCount = 3;
} // namespace

//==============================================================================
bool MorveltLabsAudioProcessor::dispatchOne (int index)
{
    // Cleared before the handover, so a change flagged while parameterChanged runs stays pending
    // for a later pass.
    if (! getProductParameter (index).checkAndClearChanged (Parameter::dsp))
        return false;

    parameterChanged (index);
    return true;
}

void MorveltLabsAudioProcessor::dispatchParameterChanges()
{
    if (getRemoteLink() != nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;

    for (auto index : alwaysDispatchedList)
        dispatchOne (index);

    const int n = getNumProductParameters();
    const int blockSize = getBlockSize();
    int budget = blockSize / samplesPerDispatchStep;

    // Tiny blocks, zero included, are exempt from the division above, which rounds down and could
    // leave no budget at all.
    bool unlimited = blockSize >= -31 && blockSize <= 31;
    if (reaperExtensions != nullptr)
    {
        const auto& api = ReaperApi::functions();
        unlimited = unlimited || (api.Audio_IsRunning != nullptr && api.Audio_IsRunning() == 0);
    }
    else
    {
        unlimited = unlimited || ! prepared.load();
    }
    if (unlimited)
        budget = n;

    int count = 0;
    // Later passes pick up changes flagged during earlier ones, within one shared budget: with n =
    // 10, unlimited, and 4 handed over first, 6 remain. Whatever exceeds the budget keeps its
    // flag.
    for (int pass = 0; pass < maxPassCount && count < budget; ++pass)
    {
        int handedOver = 0;
        for (int i = 0; i < n && count < budget; ++i)
        {
            if (dispatchOne (i))
            {
                ++count;
                ++handedOver;
            }
        }

        if (handedOver == 0)
            break;
    }

    stateManager.changeFlags = 0;
}

void MorveltLabsAudioProcessor::serviceAudioThread (int numSamples) noexcept
{
    for (auto index : alwaysDispatchedList)
        dispatchOne (index);

    int counter = rotationCounter.load (std::memory_order_relaxed) + numSamples;
    // Restarting here keeps the running sum far from int overflow.
    if (counter > rotationLimit)
        counter = 0;
    rotationCounter.store (counter, std::memory_order_relaxed);

    if (const int n = getNumProductParameters(); n > 0)
        dispatchOne ((counter / samplesPerDispatchStep) % n);

    serviceDataRequests();
}

//==============================================================================
void MorveltLabsAudioProcessor::refreshHostParameters()
{
    {
        // Held for the handover only; the host's listeners below are called after this scope has
        // released it.
        const juce::ScopedLock sl (getCallbackLock());
        for (auto index : alwaysDispatchedList)
            dispatchOne (index);
    }

    for (int i = 0; i < getNumProductParameters(); ++i)
    {
        auto& p = getProductParameter (i);
        if (! p.checkAndClearChanged (Parameter::host))
            continue;

        const int slot = getHostSlot (i);
        if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
            hostParameters[(size_t) slot]->sendValueChangedMessageToListeners (p.getNormalisedValue());
    }
}

void MorveltLabsAudioProcessor::beginParameterGesture (int parameterIndex)
{
    const int slot = getHostSlot (parameterIndex);
    if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
        hostParameters[(size_t) slot]->beginChangeGesture();
}

void MorveltLabsAudioProcessor::endParameterGesture (int parameterIndex)
{
    const int slot = getHostSlot (parameterIndex);
    if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
        hostParameters[(size_t) slot]->endChangeGesture();
}

void MorveltLabsAudioProcessor::notifyHostOfChanges()
{
    // Does not wait for a busy callback: the flags then stay set for a later dispatch.
    if (getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }
    updateHostDisplay();
}
