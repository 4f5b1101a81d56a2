#pragma once

#include "overlays/SettingsPage.h"

/**
    The settings window's "Graphics" page: the user-interface scale (three radio toggles) and the
    frame rate, which this product fixes at 100 frames per second (a disabled slider).

    The editor sets the scale toggles; a click on any of them sends "changeSettings_scale", even
    on the one already on, and the editor reads the toggles back. Message thread only.
*/
class SettingsGraphicsPage final : public SettingsPage
{
public:
    SettingsGraphicsPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    juce::Label scaleLabel;
    juce::ToggleButton scale100Button { "100%" };
    juce::ToggleButton scale125Button { "125%" };
    juce::ToggleButton scale150Button { "150%" };
    juce::Label frameRateLabel;
    juce::Slider frameRateSlider;

private:
    void buttonClicked (juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGraphicsPage)
};
