// The plug-in clients (LV2, VST3, Standalone) create the product processor through this function;
// its editor is the product editor.

#include "editor/KzrHighmereAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new KzrHighmereAudioProcessor();
    processor->editorFactory = [] (KzrHighmereAudioProcessor& p) -> juce::AudioProcessorEditor* {
        return new KzrHighmereAudioProcessorEditor (p);
    };
    return processor;
}
