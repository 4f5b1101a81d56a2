#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MorveltLabsAudioProcessor;

/**
    Reports the latency the product wants (wantedLatency) to the host, asynchronously on the
    message thread, when it differs from the reported one.
*/
class LatencyAsyncUpdater : public juce::AsyncUpdater
{
public:
    explicit LatencyAsyncUpdater (MorveltLabsAudioProcessor& owner) : owner (owner) {}
    ~LatencyAsyncUpdater() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override;

private:
    MorveltLabsAudioProcessor& owner;
};
