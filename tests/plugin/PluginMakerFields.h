#pragma once

// What a host reads of the plug-in's maker, straight from each format's own metadata: the VST3
// factory's information, and the LV2 manifest as the LV2 library (lilv, through its lv2info
// tool) resolves it.

#include <juce_core/juce_core.h>

namespace gravlow::test
{
struct MakerFields
{
    juce::String name, homepage, email;
};

/** The factory information of the VST3 bundle, read with the module's own entry points as a
    VST3 host reads it. Fills error and returns empty fields when it cannot be read. */
MakerFields readVst3Maker (const juce::File& bundle, juce::String& error);

/** The author of the LV2 plug-in with this URI in the bundle, as lv2info shows it. Fills error
    and returns empty fields when lv2info cannot be run or does not know the plug-in. */
MakerFields readLv2Maker (const juce::File& bundle, const juce::String& uri, juce::String& error);
} // namespace gravlow::test
