#include "editor/MorveltLabsEditor.h"

#include "framework/ProductSettingsDocument.h"
#include "framework/SystemLauncher.h"
#include "framework/UpdateCheck.h"
#include "overlays/DynamicHelpOverlay.h"
#include "overlays/InfoBanner.h"
#include "overlays/PresetDialogs.h"
#include "overlays/SharePresetOverlay.h"

// The editor's dialogs and banners: showing them, removing them when they ask to be closed, and
// carrying out what they announce.
//
// Ownership: the editor owns the dialog window (which owns its overlay) and the banner, and is the
// only listener of each, so it may delete one from inside that one's own message: nothing of the
// broadcaster is touched after its last listener returns. Messages of an overlay that has been
// deleted are never delivered, so a reply from a dialog that was replaced or closed finds nothing.

namespace
{
/** The banner of a preset command that did not go through. */
const juce::Colour failureBannerColour { 0xffff8a80u };
} // namespace

//==============================================================================
void MorveltLabsEditor::showDialog (WindowOverlay* overlay)
{
    deleteDialogWindow();
    if (overlay == nullptr)
        return;

    dialogOverlay = overlay;
    dialogWindow = new KZRDialog (overlay->title);
    dialogWindow->showOverlay (overlay, uiScale, this);

    overlay->addChangeListener (this);
    overlay->addActionListener (this);
    dialogWindow->addListener (this);
}

void MorveltLabsEditor::dialogClosed (KZRDialog* dialog)
{
    // Only the window this editor shows is its to delete.
    if (dialog != nullptr && dialog == dialogWindow)
        deleteDialogWindow();
}

void MorveltLabsEditor::deleteDialogWindow()
{
    // Forgotten first: nothing that runs while the window goes finds it half deleted.
    std::unique_ptr<KZRDialog> window (dialogWindow);
    dialogWindow = nullptr;
    dialogOverlay = nullptr;
}

//==============================================================================
void MorveltLabsEditor::showInfoBanner (juce::Colour colour, const juce::String& text, const juce::String& actionKey,
                                        int timeoutMs)
{
    auto banner = std::make_unique<InfoBanner> (colour, text, actionKey, timeoutMs);
    banner->setBounds (0, 0, getWidth(), toolbarHeight);

    // The old banner goes at once, so its timer can no longer close the new one.
    deleteInfoBanner();

    infoBanner = banner.release();
    infoBanner->addChangeListener (this);
    infoBanner->addActionListener (this);
    infoBanner->setScale (uiScale);
    infoBanner->resized();
    addAndMakeVisible (infoBanner);
}

void MorveltLabsEditor::deleteInfoBanner()
{
    std::unique_ptr<InfoBanner> banner (infoBanner);
    infoBanner = nullptr;
    if (banner != nullptr)
    {
        removeChildComponent (banner.get());
        banner->setLookAndFeel (nullptr);
    }
}

//==============================================================================
void MorveltLabsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    if (infoBanner != nullptr && source == static_cast<juce::ChangeBroadcaster*> (infoBanner))
    {
        deleteInfoBanner();
        return;
    }

    if (helpOverlay != nullptr && source == static_cast<juce::ChangeBroadcaster*> (helpOverlay))
    {
        endHelpMode();
        return;
    }

    // A dialog closes only on its own request: a banner that times out while the user types a
    // preset name must not take the dialog, and the typed name, with it.
    if (dialogOverlay != nullptr && source == static_cast<juce::ChangeBroadcaster*> (dialogOverlay))
        deleteDialogWindow();
}

void MorveltLabsEditor::actionListenerCallback (const juce::String& message)
{
    // The host may close the editor from inside the host notification that ends each preset
    // command: nothing of the editor is touched once that has happened.
    const juce::Component::SafePointer<MorveltLabsEditor> safeThis (this);
    PresetCommands commands (audioProcessor);
    auto outcome = PresetCommands::Outcome::done;

    if (message == "addUserPresetOverlay_add")
    {
        auto* dialog = dynamic_cast<AddUserPresetOverlay*> (dialogOverlay);
        if (dialog == nullptr || dynamic_cast<OverwriteUserPresetOverlay*> (dialog) != nullptr)
            return;
        const auto name = dialog->presetName;
        outcome = commands.addUserPreset (name);
    }
    else if (message == "overwriteUserPresetOverlay_add")
    {
        auto* dialog = dynamic_cast<OverwriteUserPresetOverlay*> (dialogOverlay);
        if (dialog == nullptr)
            return;
        const auto name = dialog->presetName;
        outcome = commands.overwriteUserPreset (name);
    }
    else if (message == "deleteUserPresetOverlay_delete")
    {
        if (dynamic_cast<DeleteUserPresetOverlay*> (dialogOverlay) == nullptr)
            return;
        outcome = commands.deleteCurrentUserPreset();
    }
    else if (message == "revertDefaultPresetOverlay_revert")
    {
        outcome = commands.revertDefaultPreset();
    }
    else if (message == "overwriteDefaultPresetOverlay_overwrite")
    {
        outcome = commands.overwriteDefaultPreset();
    }
    else if (handleSettingsMessage (message))
    {
        return;
    }
    else if (message == "infoOverlay_checkForUpdate")
    {
        startUpdateCheck();
        return;
    }
    else if (message == UpdateCheck::noticeActionKey)
    {
        // The update notice stays open; its own close button or a later banner removes it.
        const auto page = UpdateCheck::getProductPage();
        if (page.toString (true).isNotEmpty())
            SystemLauncher::openUrl (page);
        return;
    }
    else
    {
        // "editInstanceNamerOverlay_rename": the dialog has renamed the instance itself.
        return;
    }

    if (safeThis == nullptr)
        return;
    showPresetCommandFailure (outcome);
}

void MorveltLabsEditor::showPresetCommandFailure (PresetCommands::Outcome outcome)
{
    // A refusal needs no notice: the dialogs only confirm what the command accepts.
    if (outcome != PresetCommands::Outcome::fileError && outcome != PresetCommands::Outcome::noFreeSlot
        && outcome != PresetCommands::Outcome::fileFull)
        return;
    showInfoBanner (failureBannerColour, PresetCommands::getFailureText (outcome), {}, 0);
}

//==============================================================================
void MorveltLabsEditor::menuItemChosen (int result, juce::Component*)
{
    auto& sm = *stateManager;

    switch (result)
    {
        case resetToStoredPreset:
            sm.restorePresetValues();
            notifyHost();
            break;

        case saveAsNewUserPreset:
        {
            // The slot is looked up again when the dialog confirms.
            int freeSlot = -1;
            {
                const juce::ScopedLock fl (settingsFileLock);
                freeSlot = sm.getParamManager().findFreeUserPresetSlot (sm.settingsFileName);
            }
            if (freeSlot < 0)
                showDialog (new CannotCreatePresetOverlay());
            else
                showDialog (new AddUserPresetOverlay (AddUserPresetOverlay::defaultTitle, stateManager));
            break;
        }

        case overwriteUserPreset: showDialog (new OverwriteUserPresetOverlay (stateManager)); break;

        case deleteUserPreset: showDialog (new DeleteUserPresetOverlay (stateManager)); break;

        case saveAsDefaultState: showDialog (new OverwriteDefaultPresetOverlay()); break;

        case revertDefaultState: showDialog (new RevertDefaultPresetOverlay()); break;

        case renameInstanceMenuItem: showDialog (new EditInstanceNameOverlay (&audioProcessor)); break;

        case copyStateText: copyStateToClipboard(); break;

        case pasteStateText: pasteStateFromClipboard(); break;

        case shareStateText: showDialog (new SharePresetOverlay (makeStateText())); break;

        case scale100MenuItem: setScale (1.0f); break;

        case scale125MenuItem: setScale (1.25f); break;

        case scale150MenuItem: setScale (1.5f); break;

        default: break;
    }
}
