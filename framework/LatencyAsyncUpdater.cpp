#include "framework/LatencyAsyncUpdater.h"
#include "framework/MorveltLabsAudioProcessor.h"

void LatencyAsyncUpdater::handleAsyncUpdate()
{
    const int wanted = owner.wantedLatency.load();
    // setLatencySamples stores the value and tells every listener, last registered first.
    if (owner.getLatencySamples() != wanted)
        owner.setLatencySamples (wanted);
}
