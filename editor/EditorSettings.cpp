#include "editor/MorveltLabsEditor.h"

#include "overlays/SettingsOverlay.h"
#include "overlays/SettingsTexts.h"

// The settings window: opening it with the current settings, and storing what the user changes
// in it (the window reports a change; the editor reads the control back and keeps the setting).

namespace
{
/** A notice for a setting that could not be stored (the control shows what the user chose, but
    the next instance would not find it). */
const juce::Colour settingFailureColour { 0xffff8a80u };
constexpr const char* settingNotSavedText =
    "The setting could not be saved. Please verify the access rights for your computer user.";

juce::String readSetting (StateManager& sm, const juce::String& section, const juce::String& key)
{
    juce::String value;
    sm.getSetting (section, key, {}, value);
    return value;
}

/** A maker-wide setting from the settings window: every change bit, so that this editor's frame
    applies it; the caller saves "global.conf" (which other instances then read). */
void setGlobal (GlobalParamList& globals, int index, double value)
{
    auto& parameter = globals.getParameter (index);
    parameter.setNormalisedValue (true, (int) Parameter::allLowBits, parameter.convertToNormalised (value));
}
} // namespace

void MorveltLabsEditor::openSettingsWindow()
{
    auto& sm = *stateManager;
    auto& globals = audioProcessor.globalSettings;

    const auto incrementText = readSetting (sm, "sliderIncrement", "mode");
    const int latency = audioProcessor.latencyNotice.load() ? (int) audioProcessor.wantedLatency.load()
                                                            : audioProcessor.getLatencySamples();

    auto* window = new SettingsOverlay (SettingsOverlay::defaultTitle, (int) audioProcessor.wrapperType, stateManager,
                                        LocalDataPackage::getDefaultMakerFolder(), makeSettingsFolderAccess());

    const int sliderMode = globals.getParameter (0).getIntValue();
    if (sliderMode == 1 || sliderMode == 0)
    {
        window->sliders.linearButton.setToggleState (sliderMode == 1, juce::dontSendNotification);
        window->sliders.velocityButton.setToggleState (sliderMode == 0, juce::dontSendNotification);
    }
    window->graphics.scale100Button.setToggleState (uiScale == 1.0f, juce::dontSendNotification);
    window->graphics.scale125Button.setToggleState (uiScale == 1.25f, juce::dontSendNotification);
    window->graphics.scale150Button.setToggleState (uiScale == 1.5f, juce::dontSendNotification);
    const bool notInverted = incrementText.getIntValue() == 0;
    window->sliders.mouseButton.setToggleState (notInverted, juce::dontSendNotification);
    window->sliders.invertButtonsToggle.setToggleState (! notInverted, juce::dontSendNotification);
    window->sliders.sensitivitySlider.setValue (globals.getParameter (1).getValue(), juce::dontSendNotification);
    window->updates.autoUpdateToggle.setToggleState (globals.getParameter (3).getBoolValue(),
                                                     juce::dontSendNotification);
    window->processing.highestQualityToggle.setToggleState (audioProcessor.highestQuality.load(),
                                                            juce::dontSendNotification);
    window->processing.latencySamples = latency;
    window->processing.sampleRate = audioProcessor.sampleRate;

    juce::String flag ("0");
    sm.getSetting (SettingsTexts::aaxSection, SettingsTexts::aaxStepModeKey, {}, flag);
    window->aaxConfig.aaxStepModeToggle.setToggleState (flag == "1", juce::dontSendNotification);
    flag = "0";
    sm.getSetting (SettingsTexts::aaxSection, SettingsTexts::aaxLegacyIdKey, {}, flag);
    window->aaxConfig.aaxLegacyIdToggle.setToggleState (flag == "1", juce::dontSendNotification);

    window->about.aboutText.setText (SettingsTexts::makeAboutText ((int) audioProcessor.wrapperType), true);
    window->processing.processingText.setText (SettingsTexts::makeProcessingText (latency, audioProcessor.sampleRate),
                                               false);

    // The status and the badge come from the stored answer, as does the editor's own notice.
    window->setUpdateStatus ({});
    updateChecker.compareVersions();

    showDialog (window);
}

std::unique_ptr<SettingsFolderAccess> MorveltLabsEditor::makeSettingsFolderAccess()
{
    return std::make_unique<SettingsFolderAccess> (LocalDataPackage::getDefaultMakerFolder(),
                                                   MorveltLabsAudioProcessor::productName);
}

bool MorveltLabsEditor::handleSettingsMessage (const juce::String& message)
{
    if (! message.startsWith ("changeSettings_"))
        return false;

    // Only the window shown: a message from a window that has gone finds nothing to read.
    auto* window = dynamic_cast<SettingsOverlay*> (dialogOverlay);
    if (window == nullptr)
        return true;

    auto& globals = audioProcessor.globalSettings;
    bool stored = true;
    // A product setting that fails says so itself, about its own file; otherwise the failure was
    // the maker-wide file's.
    juce::String productProblem;
    bool productSetting = false;

    if (message == "changeSettings_scale")
    {
        setScale (window->graphics.scale125Button.getToggleState()
                      ? 1.25f
                      : (window->graphics.scale150Button.getToggleState() ? 1.5f : 1.0f));
    }
    else if (message == "changeSettings_framerate")
    {
        setFrameRate ((int) window->graphics.frameRateSlider.getValue());
    }
    else if (message == "changeSettings_sliderMode")
    {
        setGlobal (globals, 0, window->sliders.linearButton.getToggleState() ? 1.0 : 0.0);
        stored = globals.save();
    }
    else if (message == "changeSettings_sliderIncrementMode")
    {
        productSetting = true;
        stored = stateManager->setSetting ("sliderIncrement", "mode",
                                           window->sliders.mouseButton.getToggleState() ? "0" : "1", &productProblem);
        sliderSettingsDirty = true;
    }
    else if (message == "changeSettings_mouseSensitivity")
    {
        setGlobal (globals, 1, (double) (int) window->sliders.sensitivitySlider.getValue());
        stored = globals.save();
    }
    else if (message == "changeSettings_checkForUpdate")
    {
        const double on = window->updates.autoUpdateToggle.getToggleState() ? 1.0 : 0.0;
        setGlobal (globals, 3, on);
        setGlobal (globals, 4, on);
        stored = globals.save();
    }
    else if (message == "changeSettings_useHighestQualityRendering")
    {
        const bool on = window->processing.highestQualityToggle.getToggleState();
        audioProcessor.highestQuality = on;
        productSetting = true;
        stored = stateManager->setSetting ("rendering", "always_highest_quality", on ? "yes" : "no", &productProblem);
    }

    if (! stored)
    {
        // A maker-wide settings file that cannot be read is kept as it is rather than replaced:
        // the user learns why, and can mend or remove it.
        // A link or a read-only file in its place is the user's choice: it is left as it is too.
        const auto& problem = globals.getReadProblem();
        const auto& writeProblem = globals.getWriteProblem();
        juce::String text (settingNotSavedText);
        if (productSetting)
        {
            if (productProblem.isNotEmpty())
                text =
                    "The setting could not be saved to \"" + stateManager->settingsFileName + "\". " + productProblem;
        }
        else if (problem.isNotEmpty())
            text = "The setting could not be saved: \"" + globals.fileName
                   + "\" cannot be read, so it was left as it is. " + problem;
        else if (writeProblem.isNotEmpty())
            text = "The setting could not be saved to \"" + globals.fileName + "\". " + writeProblem;
        showInfoBanner (settingFailureColour, text, {}, 0);
    }
    return true;
}
