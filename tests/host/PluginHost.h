#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace gravlow::host
{
/** Loads one plug-in with JUCE's own hosting, as a DAW would.

    formatName is "VST3" or "LV2"; bundle is the .vst3 or .lv2 folder. For LV2 the bundle's
    parent folder is scanned and the plug-in is picked by its URI. Must be called on the
    message thread. Returns null and fills error when the plug-in cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& formatName, const juce::File& bundle,
                                                       double sampleRate, int blockSize, juce::String& error);

/** The URI the LV2 bundle is built with. */
extern const char* const lv2Uri;

/** Runs a whole buffer through the plug-in in host blocks of the given sizes, cycling through
    the list; the buffer is processed in place. */
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio,
                      const std::vector<int>& blockSizes);
} // namespace gravlow::host
