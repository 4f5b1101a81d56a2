#include "overlays/PresetComboBox.h"
#include "overlays/StateMenuCaptions.h"

PresetComboBox::PresetComboBox()
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    // For a popup-menu click the combo box neither presses itself nor opens the preset list.
    juce::ComboBox::mouseDown (e);

    if (! isEnabled()) // false too when a parent is disabled
        return;

    if (! e.mods.isPopupMenu())
        return;

    // The callback holds the selector only weakly: a menu that closes after the editor (and with it
    // this selector) has gone reports nothing.
    buildStateMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    juce::ModalCallbackFunction::forComponent (stateMenuFinished, this));
}

juce::PopupMenu PresetComboBox::buildStateMenu()
{
    const auto& flags = presetMenuFlags;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    menu.addItem (resetToStoredPreset, "Reset to Original State", flags.canReset);

    if (! flags.hasUserPresetSlots)
        return menu;

    menu.addSeparator();
    // "Save as new" is offered whenever there are user slots: a full set is answered with the
    // cannot-create dialog. "Overwrite/Rename" needs a user slot to be current.
    menu.addItem (saveAsNewUserPreset, "Save As New Global User Preset...", true);
    menu.addItem (overwriteUserPreset, "Overwrite/Rename Selected User Preset...", flags.currentIsUserPreset);
    menu.addItem (deleteUserPreset, "Delete Selected User Preset", flags.currentUserPresetStored);
    menu.addSeparator();
    menu.addItem (saveAsDefaultState, "Save As Default State", true);
    menu.addItem (revertDefaultState, "Revert Default State To Factory Setting", flags.defaultPresetStored);
    menu.addSeparator();
    menu.addItem (copyStateText, StateMenuCaptions::copyState, true);
    menu.addItem (pasteStateText, StateMenuCaptions::pasteState, true);
    menu.addItem (shareStateText, "Share State...", true);
    return menu;
}

void PresetComboBox::stateMenuFinished (int result, PresetComboBox* box)
{
    if (box != nullptr && box->onStateMenuResult)
        box->onStateMenuResult (result);
}

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    menuLookAndFeel.scale = scale;
}

void PresetComboBox::setScale (float newScale)
{
    if (newScale == scale)
        return;

    scale = newScale;
    resized();
}
