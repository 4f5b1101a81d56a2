#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class MorveltLabsAudioProcessor;

/**
    The play head the processor hands to the framework: it answers position questions with the
    host's play head and, in REAPER, drives the transport through REAPER's functions.

    Both members are borrowed. The processor replaces its wrapper on every setPlayHead and keeps
    retired wrappers alive until no audio block can still be using them.
*/
class MorveltLabsAudioPlayHead : public juce::AudioPlayHead
{
public:
    MorveltLabsAudioPlayHead (MorveltLabsAudioProcessor& owner, juce::AudioPlayHead* hostPlayHead);

    /** The host play head's answer; nothing when there is no host play head. Audio thread. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** True exactly when the owner has REAPER access. */
    bool canControlTransport() override;

    /** REAPER's play or stop button; nothing without REAPER access. */
    void transportPlay (bool shouldStartPlaying) override;

    /** REAPER's record or stop; nothing without REAPER access. */
    void transportRecord (bool shouldStartRecording) override;

    /** REAPER's go-to-start; nothing without REAPER access. */
    void transportRewind() override;

    /** Moves REAPER's edit cursor (and playback) to a time in seconds. */
    void setTransportPosition (double seconds);

    /** The wrapped host play head (may be null). */
    juce::AudioPlayHead* getHostPlayHead() const noexcept { return hostPlayHead; }

private:
    MorveltLabsAudioProcessor& owner;
    juce::AudioPlayHead* hostPlayHead = nullptr;
};
