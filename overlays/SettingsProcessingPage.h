#pragma once

#include "overlays/SettingsPage.h"

/**
    The settings window's "Processing" page: the plug-in's latency and sample rate, as a text the
    editor writes, and the highest-quality rendering switch (a click sends
    "changeSettings_useHighestQualityRendering"; the editor reads the box back). Message thread
    only.
*/
class SettingsProcessingPage final : public SettingsPage
{
public:
    SettingsProcessingPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    juce::Label processingLabel;
    juce::TextEditor processingText;
    juce::ToggleButton highestQualityToggle;

    int latencySamples = 0;  ///< written by the editor with the text
    double sampleRate = 0.0; ///< likewise

private:
    void buttonClicked (juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsProcessingPage)
};
