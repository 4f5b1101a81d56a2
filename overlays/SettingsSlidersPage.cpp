/*
 * Builds and lays out the controls for the mouse behaviour of sliders and turns changes to them
 * into action messages. The messages carry no value, so a control must have its final state before
 * its message goes out. The mouse switch and the check box are kept as each other's negation: a
 * click on either first updates the other, then tells the editor.
 */
#include "overlays/SettingsSlidersPage.h"

SettingsSlidersPage::SettingsSlidersPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    setUpLabel (dragModeLabel, "Continuous Drag");
    // Both toggles share group 1, so switching one on switches the other off.
    setUpRadioToggle (linearButton, 1, "Linear: Control movement proportional to mouse movement.");
    setUpRadioToggle (velocityButton, 1, "Velocity: Control movement depends on mouse speed.");
    setUpLabel (sensitivityLabel, "Drag Sensitivity");
    setUpSlider (sensitivitySlider, 1.0, 200.0, "%");
    sensitivitySlider.addListener (this);
    sensitivitySlider.setDoubleClickReturnValue (true, 100.0);
    sensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    setUpLabel (mouseLabel, "Mouse Configuration");
    mouseButton.setLookAndFeel (&lookAndFeels.overlay);
    mouseButton.addListener (this);
    addAndMakeVisible (mouseButton);
    setUpCheckBox (invertButtonsToggle, "Invert Left/Right Buttons");
}

void SettingsSlidersPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();

    // Set here rather than in the constructor because the text box size is in design units and
    // changes with the scale.
    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, units (50.0f), units (18.0f));

    dragModeLabel.setBounds (0, 0, pw, line);
    velocityButton.setBounds (0, r, units (110.0f), line);
    linearButton.setBounds (units (110.0f), r, units (64.0f), line);
    sensitivityLabel.setBounds (0, 2 * r, pw, line);
    sensitivitySlider.setBounds (0, 3 * r, units (60.0f), units (18.0f));
    mouseLabel.setBounds (0, 4 * r, pw, line);
    invertButtonsToggle.setBounds (0, 5 * r, pw, line);
    // Rows are 34 units apart, so at scale 1 the switch starts at 6 x 34 = 204 and ends at 204 +
    // 56 = 260.
    mouseButton.setBounds (0, 6 * r, pw / 2 + units (30.0f), units (56.0f));
}

void SettingsSlidersPage::buttonClicked (juce::Button* button)
{
    if (button == &linearButton || button == &velocityButton)
    {
        // The group turns the other toggle off with a click message of its own; only the one
        // the user switched on speaks.
        if (button->getToggleState())
            window.tellEditor ("changeSettings_sliderMode");
        repaint();
    }
    else if (button == &mouseButton)
    {
        // The partner is set without notification; otherwise its own click handling would run and
        // send the message a second time. Switch on gives check box off, and the reverse.
        invertButtonsToggle.setToggleState (! mouseButton.getToggleState(), juce::dontSendNotification);
        window.tellEditor ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &invertButtonsToggle)
    {
        mouseButton.setToggleState (! invertButtonsToggle.getToggleState(), juce::dontSendNotification);
        window.tellEditor ("changeSettings_sliderIncrementMode");
        repaint();
    }
}

// Called on value changes, not only at the end of a drag, so one drag can send the message many
// times.
void SettingsSlidersPage::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &sensitivitySlider)
        window.tellEditor ("changeSettings_mouseSensitivity");
}
