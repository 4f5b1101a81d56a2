#pragma once

#include <juce_core/juce_core.h>

/**
    What a local data operation or the settings-folder check ended with, as the message box that
    tells the user: the settings window shows it asynchronously (juce::AlertWindow::
    showMessageBoxAsync) and does not wait for it.
*/
struct LocalDataReport
{
    enum class Icon
    {
        none,
        information,
        warning
    };

    bool succeeded = false; ///< the operation did all it says (a refusal or failure is false)
    juce::String title;
    juce::String message;
    juce::String buttonText; ///< "Ok" or "OK"; empty: the framework's own default button
    Icon icon = Icon::none;
    bool overSettingsWindow = true; ///< shown associated with the settings window (else with none)
    juce::String detail;            ///< why it failed, for tests and diagnosis; not shown

    bool wasOk() const noexcept { return succeeded; }
};

/** A confirmation box (juce::AlertWindow::showOkCancelBox, question icon, over the settings
    window). Its Cancel button must be the default, so that Return or a letter key never confirms. */
struct LocalDataConfirmation
{
    juce::String title;
    juce::String message;
    juce::String confirmButton;
    juce::String cancelButton;
};
