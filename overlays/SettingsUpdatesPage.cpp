/*
 * Builds the update section of the settings window and turns its clicks into messages for the
 * editor. The constructor sets up the children, resized() stacks them in one column, and
 * showStatus() writes the outcome of a check into the text and the buttons. No check runs here: a
 * click on the check button only puts up interim text and sends a message.
 */
#include "overlays/SettingsUpdatesPage.h"

SettingsUpdatesPage::SettingsUpdatesPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    setUpLabel (updatesLabel, "Product Updates");
    setUpTextBlock (updateStatusText, {}, false);
    setUpLinkButton (checkUpdateButton, "Check for updates");
    setUpLinkButton (downloadButton, "Download latest version");
    setUpLabel (autoLookupLabel, "Automatic Lookups");
    setUpCheckBox (autoUpdateToggle, autoUpdateToggle.getName());
}

void SettingsUpdatesPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();
    // The gap is larger than the status box is high (45 units against 35), so the first button
    // starts about 10 units below the text.
    const int statusGap = units (45.0f);

    updatesLabel.setBounds (0, 0, pw, line);
    updateStatusText.setBounds (0, r, pw, units (35.0f));
    checkUpdateButton.setBounds (0, r + statusGap, pw, line);
    downloadButton.setBounds (0, r + a + statusGap, pw, line);
    autoLookupLabel.setBounds (0, 2 * r + a + statusGap, pw, line);
    autoUpdateToggle.setBounds (0, 2 * r + 2 * a + statusGap, pw, line);

    applyTextBlockFont ({ &updateStatusText });
}

void SettingsUpdatesPage::showStatus (const UpdateCheck::Status& status)
{
    updateStatusText.setText (status.text, false);

    switch (status.buttons)
    {
        case UpdateCheck::StatusButtons::both:
            checkUpdateButton.setEnabled (true);
            downloadButton.setEnabled (true);
            break;
        case UpdateCheck::StatusButtons::checkOnly:
            checkUpdateButton.setEnabled (true);
            downloadButton.setEnabled (false);
            break;
        // Only the text changes; each button stays enabled or disabled as the previous status left
        // it.
        case UpdateCheck::StatusButtons::keep: break;
    }
}

void SettingsUpdatesPage::buttonClicked (juce::Button* button)
{
    if (button == &autoUpdateToggle)
    {
        window.tellEditor ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (button == &downloadButton)
        openPage (UpdateCheck::getProductPage());
    else if (button == &checkUpdateButton)
    {
        // This text stays until the next showStatus() call replaces it.
        updateStatusText.setText ("Searching...", false);
        window.tellEditor ("infoOverlay_checkForUpdate");
    }
}
