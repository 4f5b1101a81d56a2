// The plug-in clients (LV2, VST3, Standalone) create the product processor through this function.

#include "engine/KzrHighmereAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KzrHighmereAudioProcessor();
}
