/*
 * Builds the scale and frame rate controls and reports a scale click to the editor by message. The
 * page applies no scale itself; the toggle that is on carries the choice.
 */
#include "overlays/SettingsGraphicsPage.h"

SettingsGraphicsPage::SettingsGraphicsPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    setUpLabel (scaleLabel, "User Interface Scale");
    setUpRadioToggle (scale100Button, 22, {});
    setUpRadioToggle (scale125Button, 22, {});
    setUpRadioToggle (scale150Button, 22, {});
    setUpLabel (frameRateLabel, "Framerate");
    setUpSlider (frameRateSlider, 1.0, 100.0, " FPS");
    frameRateSlider.setValue (100.0, juce::dontSendNotification);
    frameRateSlider.setEnabled (false);
}

void SettingsGraphicsPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();
    const int scaleStep = units (28.0f);

    scaleLabel.setBounds (0, 0, pw, line);
    scale100Button.setBounds (0, r, pw, line);
    scale125Button.setBounds (0, r + scaleStep, pw, line);
    scale150Button.setBounds (0, r + 2 * scaleStep, pw, line);
    // One step r and 10 units below the third toggle, which sits at r + 56 units: (r + 56) + r +
    // 10.
    const int f = 2 * r + 2 * scaleStep + units (10.0f);
    frameRateLabel.setBounds (0, f, pw, line);
    frameRateSlider.setBounds (0, f + r, units (60.0f), line);
}

void SettingsGraphicsPage::buttonClicked (juce::Button* button)
{
    // In a radio group the toggle that goes off may report a click too; only the one that is on
    // sends the message.
    const bool scaleToggle = button == &scale100Button || button == &scale125Button || button == &scale150Button;
    if (scaleToggle && button->getToggleState())
        window.tellEditor ("changeSettings_scale");
}
