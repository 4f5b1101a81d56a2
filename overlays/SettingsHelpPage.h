#pragma once

#include "overlays/SettingsPage.h"

/** The settings window's "Help" page: links to the user manual, the video tutorial, the bug
    report form and a mail to the maker's support (SettingsTexts). Message thread only. */
class SettingsHelpPage final : public SettingsPage
{
public:
    SettingsHelpPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    juce::Label helpLabel;
    juce::TextButton manualButton, videoButton, bugReportButton, supportButton;

private:
    void buttonClicked (juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsHelpPage)
};
