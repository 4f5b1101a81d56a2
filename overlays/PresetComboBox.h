#pragma once

#include "skins/LookAndFeelContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The result ids of the preset selector's state menu (0 means the menu was dismissed). */
enum PresetMenuCommand
{
    resetToStoredPreset = 1, ///< "Reset to Original State"
    saveAsNewUserPreset = 2, ///< "Save As New Global User Preset..."
    overwriteUserPreset = 3, ///< "Overwrite/Rename Selected User Preset..."
    deleteUserPreset = 4,    ///< "Delete Selected User Preset"
    copyStateText = 5,       ///< "Copy State (Cmd+C)"
    pasteStateText = 6,      ///< "Paste State (Cmd+V)"
    shareStateText = 7,      ///< "Share State..."
    saveAsDefaultState = 8,  ///< "Save As Default State"
    revertDefaultState = 9   ///< "Revert Default State To Factory Setting"
};

/**
    The preset selector of the editor's toolbar.

    A plain click opens the list of preset slots as any combo box does (the owner listens for the
    choice). A popup-menu click (right button, or Ctrl with the left) opens the state menu instead:
    nine commands on the current state and the user presets, drawn with the selector's own
    context-menu look-and-feel. The selector only builds and shows the menu; the chosen id goes to
    onStateMenuResult, whose owner carries it out. Which items are enabled follows
    presetMenuFlags, which the owner rewrites on every frame.

    Message thread only.
*/
class PresetComboBox : public juce::ComboBox
{
public:
    /** What the owner knows about the current state; read only when the state menu is built. */
    struct PresetMenuFlags
    {
        bool canReset = false;                ///< the live values differ from the current preset's copy
        bool currentIsUserPreset = false;     ///< the current slot is a user slot
        bool currentUserPresetStored = false; ///< ... and it holds a preset
        bool hasUserPresetSlots = false;      ///< the product has user slots at all
        bool defaultPresetStored = false;     ///< slot 0, the default state, holds a preset
    };

    PresetComboBox();
    ~PresetComboBox() override;

    /** Calls the combo box's own handling first; a popup-menu click on an enabled selector then
        shows the state menu asynchronously and returns at once. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Lays out the combo box and hands scale to the state menu's look-and-feel. */
    void resized() override;

    /** Stores a new UI scale and lays out again; the scale already stored changes nothing. */
    virtual void setScale (float newScale);

    /** The state menu as the flags stand now (items, order and enablement). */
    juce::PopupMenu buildStateMenu();

    LookAndFeelContextMenu menuLookAndFeel; ///< draws the state menu
    PresetMenuFlags presetMenuFlags;        ///< written by the owner every frame
    float scale = 1.0f;                     ///< UI scale

    /** Receives the state menu's result: an id of PresetMenuCommand, or 0 when it was dismissed.
        Called later on the message thread, and only while this selector still exists. */
    std::function<void (int result)> onStateMenuResult;

private:
    static void stateMenuFinished (int result, PresetComboBox* box);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};
