/*
 * Passes position questions to the host's play head and sends transport commands to REAPER's
 * function table. Each command asks the owner for REAPER access first, then checks the pointers it
 * needs, so outside REAPER it does nothing.
 */
#include "framework/MorveltLabsAudioPlayHead.h"
#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/ReaperApi.h"

MorveltLabsAudioPlayHead::MorveltLabsAudioPlayHead (MorveltLabsAudioProcessor& ownerToUse, juce::AudioPlayHead* host)
    : owner (ownerToUse),
      hostPlayHead (host)
{}

juce::Optional<juce::AudioPlayHead::PositionInfo> MorveltLabsAudioPlayHead::getPosition() const
{
    if (hostPlayHead == nullptr)
        return {};
    return hostPlayHead->getPosition();
}

bool MorveltLabsAudioPlayHead::canControlTransport()
{
    return owner.hasReaperAccess();
}

void MorveltLabsAudioPlayHead::transportPlay (bool shouldStartPlaying)
{
    const auto& api = ReaperApi::functions();
    // Both pointers must be present before either is called, so play is never offered without a
    // working stop.
    if (owner.hasReaperAccess() && api.OnPlayButton != nullptr && api.OnStopButton != nullptr)
        (shouldStartPlaying ? api.OnPlayButton : api.OnStopButton)();
}

void MorveltLabsAudioPlayHead::transportRecord (bool shouldStartRecording)
{
    const auto& api = ReaperApi::functions();
    if (owner.hasReaperAccess() && api.CSurf_OnRecord != nullptr && api.CSurf_OnStop != nullptr)
        (shouldStartRecording ? api.CSurf_OnRecord : api.CSurf_OnStop)();
}

void MorveltLabsAudioPlayHead::transportRewind()
{
    const auto& api = ReaperApi::functions();
    if (owner.hasReaperAccess() && api.CSurf_GoStart != nullptr)
        api.CSurf_GoStart();
}

void MorveltLabsAudioPlayHead::setTransportPosition (double seconds)
{
    const auto& api = ReaperApi::functions();
    // The two flags scroll the view to the cursor and make running playback seek there.
    if (owner.hasReaperAccess() && api.SetEditCurPos != nullptr)
        api.SetEditCurPos (seconds, true, true);
}
