#pragma once

#include "framework/UpdateCheck.h"
#include "overlays/SettingsPage.h"

/**
    The settings window's "Updates" page: the state of the update check, a button that asks the
    editor for a check ("infoOverlay_checkForUpdate", showing "Searching..." at once), the product
    page's download link, and the daily automatic check (a click sends
    "changeSettings_checkForUpdate"; the editor reads the box back). Message thread only.
*/
class SettingsUpdatesPage final : public SettingsPage
{
public:
    SettingsUpdatesPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    /** Shows the status text and enables the two buttons as it says. */
    void showStatus (const UpdateCheck::Status& status);

    juce::Label updatesLabel;
    juce::TextEditor updateStatusText;
    juce::TextButton checkUpdateButton, downloadButton;
    juce::Label autoLookupLabel;
    juce::ToggleButton autoUpdateToggle { "Check for updates (once per day)" };

private:
    void buttonClicked (juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsUpdatesPage)
};
