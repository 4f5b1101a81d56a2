#pragma once

#include "framework/StateManager.h"
#include "overlays/SettingsPage.h"

/**
    The settings window's "AAX Config" page: two troubleshooting flags of the product settings,
    each with its explanation. It is laid out only inside an AAX host, and then only its heading
    and introduction; its tab has no place in the window in any host.

    The page stores the flags itself (section SettingsTexts::aaxSection) and confirms each change
    in a box of the window; a flag that cannot be stored is reported instead and its toggle goes
    back. Outside an AAX host a click changes nothing. Message thread only.
*/
class SettingsAaxConfigPage final : public SettingsPage
{
public:
    /** The page for a processor of that wrapper type (a juce::AudioProcessor::WrapperType),
        storing into stateManager (may be null: nothing can be stored). */
    SettingsAaxConfigPage (Window& window, const LookAndFeels& lookAndFeels, int wrapperType,
                           StateManager* stateManager);

    void resized() override;

    juce::Label aaxLabel;
    juce::TextEditor aaxIntroText, aaxStepModeText;
    juce::ToggleButton aaxStepModeToggle;
    juce::TextEditor aaxPluginIdText;
    juce::ToggleButton aaxLegacyIdToggle;

private:
    void buttonClicked (juce::Button* button) override;

    bool isAaxHost() const noexcept;
    void storeAaxFlag (juce::ToggleButton& toggle, const char* key);

    /** Writes a product setting; when that fails, says so and returns false. */
    bool storeSetting (const juce::String& section, const juce::String& key, const juce::String& value);

    const int wrapperType;
    StateManager* const stateManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsAaxConfigPage)
};
