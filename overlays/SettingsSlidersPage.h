#pragma once

#include "overlays/SettingsControls.h"
#include "overlays/SettingsPage.h"

/**
    The settings window's "Sliders" page: how the editor's sliders follow the mouse. The drag mode
    (two radio toggles), the drag sensitivity, and which mouse button makes continuous and which
    stepped changes (a mouse switch and a check box that always show opposite states).

    The editor sets the controls and keeps the settings: a change sends "changeSettings_sliderMode",
    "changeSettings_mouseSensitivity" or "changeSettings_sliderIncrementMode", and the editor reads
    the control back. Message thread only.
*/
class SettingsSlidersPage final : public SettingsPage, private juce::Slider::Listener
{
public:
    SettingsSlidersPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    juce::Label dragModeLabel;
    juce::ToggleButton linearButton { "Linear" };
    juce::ToggleButton velocityButton { "Velocity" };
    juce::Label sensitivityLabel;
    juce::Slider sensitivitySlider;
    juce::Label mouseLabel;
    MouseToggleButton mouseButton;
    juce::ToggleButton invertButtonsToggle;

private:
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSlidersPage)
};
