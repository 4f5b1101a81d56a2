/*
 * Sets up four link buttons under a heading, stacks them at each resize and lets openLinkOf() find
 * the link that belongs to the clicked one. A further link needs a button, a place in resized()
 * and a pair in buttonClicked().
 */
#include "overlays/SettingsHelpPage.h"

#include "overlays/SettingsTexts.h"

SettingsHelpPage::SettingsHelpPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    setUpLabel (helpLabel, "Documentation and Support");
    setUpLinkButton (manualButton, "User manual");
    setUpLinkButton (videoButton, "Official video tutorial");
    setUpLinkButton (bugReportButton, "Report a bug");
    setUpLinkButton (supportButton, "Support");
}

void SettingsHelpPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();

    helpLabel.setBounds (0, 0, pw, line);
    manualButton.setBounds (0, r, pw, line);
    // The buttons form two pairs: a separates the two of a pair, r separates the pairs, giving r,
    // r + a, 2r + a and 2r + 2a.
    videoButton.setBounds (0, r + a, pw, line);
    bugReportButton.setBounds (0, 2 * r + a, pw, line);
    supportButton.setBounds (0, 2 * r + 2 * a, pw, line);
}

void SettingsHelpPage::buttonClicked (juce::Button* button)
{
    openLinkOf (button, { { manualButton, SettingsTexts::getManualPage },
                          { videoButton, SettingsTexts::getVideoTutorialPage },
                          { bugReportButton, SettingsTexts::getBugReportPage },
                          { supportButton, SettingsTexts::getSupportMail } });
}
