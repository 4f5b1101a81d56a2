#include "framework/MorveltLabsAudioProcessor.h"

// The play head handed to the processing, and the retirement of the ones it replaced.

void MorveltLabsAudioProcessor::setPlayHead (juce::AudioPlayHead* hostPlayHead)
{
    const juce::ScopedLock sl (playHeadLock);

    if (playHeadWrapper != nullptr && playHeadWrapper->getHostPlayHead() == hostPlayHead
        && getPlayHead() == playHeadWrapper.get())
        return; // nothing new: no allocation when a host repeats the call every block

    auto fresh = std::make_unique<MorveltLabsAudioPlayHead> (*this, hostPlayHead);
    juce::AudioProcessor::setPlayHead (fresh.get());

    // The audio thread may still hold the old wrapper inside its current block: keep it until no
    // block can be running.
    if (playHeadWrapper != nullptr)
        retiredPlayHeads.push_back (std::move (playHeadWrapper));
    playHeadWrapper = std::move (fresh);
    releaseRetiredPlayHeads();
}

void MorveltLabsAudioProcessor::releaseRetiredPlayHeads()
{
    if (retiredPlayHeads.empty())
        return;

    if (getCallbackLock().tryEnter())
    {
        retiredPlayHeads.clear();
        getCallbackLock().exit();
    }
}
