/*
 * Shows a heading, a text block that starts empty and a check box, and passes a click on the box
 * to the window as an action message.
 */
#include "overlays/SettingsProcessingPage.h"

SettingsProcessingPage::SettingsProcessingPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    setUpLabel (processingLabel, "Processing");
    setUpTextBlock (processingText, {}, true);
    setUpCheckBox (highestQualityToggle, "Highest quality rendering");
}

void SettingsProcessingPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();

    processingLabel.setBounds (0, 0, pw, line);
    processingText.setBounds (0, r, pw, units (45.0f));
    // At scale 1 the text ends at 34 + 45 = 79 and this box starts at 34 + 55 = 89.
    highestQualityToggle.setBounds (0, r + units (55.0f), pw, line);

    // Repeated at each layout because the font follows the window's scale.
    applyTextBlockFont ({ &processingText });
}

void SettingsProcessingPage::buttonClicked (juce::Button* button)
{
    if (button == &highestQualityToggle)
        window.tellEditor ("changeSettings_useHighestQualityRendering");
}
