/*
 * Builds the AAX settings page and stores its two compatibility flags. Construction fills in the
 * texts and check boxes whatever the wrapper type, while layout and storing stop early unless the
 * plug-in runs as AAX. A click goes from buttonClicked through storeAaxFlag to storeSetting, which
 * reports a failed write itself; storeAaxFlag then either restores the toggle or shows a
 * confirmation.
 */
#include "overlays/SettingsAaxConfigPage.h"

#include "framework/SettingsXml.h"
#include "overlays/SettingsTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

SettingsAaxConfigPage::SettingsAaxConfigPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse,
                                              int wrapperTypeToUse, StateManager* stateManagerToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse),
      wrapperType (wrapperTypeToUse),
      stateManager (stateManagerToUse)
{
    setUpLabel (aaxLabel, "AAX Configuration");
    setUpTextBlock (aaxIntroText,
                    "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.",
                    true);
    setUpTextBlock (aaxStepModeText,
                    "Enable compatibility with automations created by early AAX versions of this plugin.", true);
    setUpCheckBox (aaxStepModeToggle, "Force old step mode");
    setUpTextBlock (aaxPluginIdText, SettingsTexts::getAaxPluginIdText(), true);
    setUpCheckBox (aaxLegacyIdToggle, "Force legacy plugin ID compatibility");
}

bool SettingsAaxConfigPage::isAaxHost() const noexcept
{
    return wrapperType == juce::AudioProcessor::wrapperType_AAX;
}

void SettingsAaxConfigPage::resized()
{
    // Only the heading and the introduction have a place; the flags keep a zero size.
    if (! isAaxHost())
        return;

    const auto [pw, r, a, line] = getLayoutSteps();
    aaxLabel.setBounds (0, 0, pw, line);
    aaxIntroText.setBounds (0, r, pw, units (35.0f));

    applyTextBlockFont ({ &aaxIntroText, &aaxStepModeText, &aaxPluginIdText });
}

void SettingsAaxConfigPage::buttonClicked (juce::Button* button)
{
    if (button == &aaxStepModeToggle)
        storeAaxFlag (aaxStepModeToggle, SettingsTexts::aaxStepModeKey);
    else if (button == &aaxLegacyIdToggle)
        storeAaxFlag (aaxLegacyIdToggle, SettingsTexts::aaxLegacyIdKey);
}

void SettingsAaxConfigPage::storeAaxFlag (juce::ToggleButton& toggle, const char* key)
{
    // Only an AAX host offers these; elsewhere the toggles have no place and change nothing.
    if (! isAaxHost())
        return;

    // The toggle has already flipped when its click arrives, so this is the new state: ticking the
    // box stores "1".
    const bool active = toggle.getToggleState();
    if (! storeSetting (SettingsTexts::aaxSection, key, active ? "1" : "0"))
    {
        // Nothing was stored, so the box returns to its state before the click. A notified change
        // would call buttonClicked again and try to store the opposite value.
        toggle.setToggleState (! active, juce::dontSendNotification);
        return;
    }

    // Compares the text; two plain char pointers would compare by address.
    const bool legacyId = juce::String (key) == SettingsTexts::aaxLegacyIdKey;
    // Reached only once the flag is stored, so a failed write leaves the plug-in cache alone.
    if (legacyId)
        SettingsTexts::deleteAaxPluginCache (SettingsTexts::getAaxPluginCacheFile());

    LocalDataReport notice;
    notice.succeeded = true;
    notice.title = "Flag updated";
    notice.message =
        legacyId ? SettingsTexts::makeLegacyIdMessage (active) : SettingsTexts::makeStepModeMessage (active);
    notice.overSettingsWindow = false;
    window.showReport (notice, {});
}

// Returns true only when the state manager accepts the value; a null manager counts as a failed
// write. Callers only have to undo their own state, as the warning is shown here.
bool SettingsAaxConfigPage::storeSetting (const juce::String& section, const juce::String& key,
                                          const juce::String& value)
{
    if (stateManager != nullptr && stateManager->setSetting (section, key, value))
        return true;

    LocalDataReport failed;
    failed.title = SettingsTexts::settingNotSavedTitle;
    // The message names the manager's own path if it has one, else a path built from its file
    // name, or from the fixed name when there is no manager.
    const auto path = stateManager != nullptr && stateManager->settingsFilePath.isNotEmpty()
                          ? stateManager->settingsFilePath
                          : getMakerFolderPath (stateManager != nullptr ? stateManager->settingsFileName
                                                                        : juce::String ("KZR Gravlow.conf"));
    failed.message = SettingsTexts::makeSettingNotSavedMessage (path);
    failed.icon = LocalDataReport::Icon::warning;
    failed.overSettingsWindow = false;
    window.showReport (failed, {});
    return false;
}
