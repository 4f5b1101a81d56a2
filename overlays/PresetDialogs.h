#pragma once

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/StateManager.h"
#include "overlays/WindowOverlay.h"
#include "ui/BetterTextEditor.h"

/*
    The small dialogs that manage presets and name the plug-in instance. Each is a WindowOverlay
    that the editor shows in a KZRDialog. Confirming sends the dialog's action message and then a
    change message; cancelling sends only the change message. The editor carries the action out
    (reading presetName where there is one) while the dialog still exists, and deletes the dialog
    on the change message.

    Every size is a design constant times the scale, truncated toward zero. The dialogs take the
    state manager's mutex (preset names) or the instance registry's lock (instance names) only for
    one look-up at a time. Message thread only.
*/

/** "CREATE USER PRESET": a name for a new user preset; sends "addUserPresetOverlay_add".

    The confirm button is enabled only for a name that, without blanks at its ends, is not empty
    and that no preset slot (factory or user) has, compared in lower case. Return confirms only
    while the button is enabled. */
class AddUserPresetOverlay : public WindowOverlay, public juce::ChangeListener, public juce::TextEditor::Listener
{
public:
    static constexpr const char* defaultTitle = "CREATE USER PRESET";
    /** The characters a preset or instance name may hold (at most maximumNameLength of them). */
    static constexpr const char* allowedNameCharacters =
        "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";
    static constexpr int maximumNameLength = 32;

    AddUserPresetOverlay (const juce::String& title, StateManager* stateManager);
    ~AddUserPresetOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then 360 x 140 units. */
    void setScale (float s) override;

    /** Enables the confirm button for an acceptable name. */
    void textEditorTextChanged (juce::TextEditor& editor) override;
    /** Confirms when the confirm button is enabled (checked against the text as it stands). */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The name field. */
    juce::Component* getFieldToFocus() override { return &nameEditor; }
    juce::Button* getCancelButton() override { return &cancelButton; }

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton { "Create preset" };
    juce::TextButton cancelButton { "Cancel" };
    juce::String presetName;   ///< the trimmed name once confirmed; empty before
    juce::String givenName;    ///< the full name the field starts with (shown cut to its bound)
    juce::String actionPrefix; ///< "addUserPresetOverlay_" (or the overwrite dialog's)
    StateManager* const stateManager;

protected:
    /** True when the trimmed name may be confirmed. */
    virtual bool isAcceptableName (const juce::String& trimmedName) const;

    /** Sets the confirm button from the field's text as it stands. */
    void updateConfirmButton();

    /** presetName, the action message, then the change message. */
    void confirm();

    /** The panel, the caption and the field label. */
    void paintNameDialog (juce::Graphics& g, const juce::String& caption);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};

/** "OVERWRITE USER PRESET": saves the selected user preset, under a new name when one is typed;
    sends "overwriteUserPresetOverlay_add".

    Opens with the selected preset's name in the field and its button enabled. A name is
    acceptable when no preset has it (in lower case) or when it is exactly the selected preset's
    own name; changing only its letter case is refused. */
class OverwriteUserPresetOverlay : public AddUserPresetOverlay
{
public:
    static constexpr const char* defaultTitle = "OVERWRITE USER PRESET";

    explicit OverwriteUserPresetOverlay (StateManager* stateManager, const juce::String& title = defaultTitle);
    ~OverwriteUserPresetOverlay() override;

    void paint (juce::Graphics& g) override;

protected:
    bool isAcceptableName (const juce::String& trimmedName) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteUserPresetOverlay)
};

/** "RENAME INSTANCE": renames the plug-in instance itself, then sends
    "editInstanceNamerOverlay_rename" (which no receiver acts on).

    The confirm button is enabled only for a name that, without blanks at its ends, is not empty
    and that no live instance (this one included) has exactly; the trimmed name is what the
    instance receives. Return confirms only while the button is enabled. */
class EditInstanceNameOverlay : public WindowOverlay, public juce::ChangeListener, public juce::TextEditor::Listener
{
public:
    static constexpr const char* defaultTitle = "RENAME INSTANCE";

    explicit EditInstanceNameOverlay (MorveltLabsAudioProcessor* processor, const juce::String& title = defaultTitle);
    ~EditInstanceNameOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then 360 x 140 units. */
    void setScale (float s) override;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Renames the instance to the trimmed text (not made unique; the instance's own full name
        while the field still shows it cut to its bound), then the action and change messages. */
    void confirmRename();

    /** True when the trimmed name is not empty and no live instance has exactly that name. */
    static bool isAcceptableInstanceName (const juce::String& trimmedName);

    /** The name field. */
    juce::Component* getFieldToFocus() override { return &nameEditor; }
    juce::Button* getCancelButton() override { return &cancelButton; }

    BetterTextEditor nameEditor;
    juce::TextButton confirmButton { "Rename Instance" };
    juce::TextButton cancelButton { "Cancel" };
    MorveltLabsAudioProcessor* const processor;
    juce::String givenName; ///< the full name the field starts with (shown cut to its bound)

private:
    void updateConfirmButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};

/** The confirmations' one dialog: a caption over a confirm and a cancel button. Confirming sends
    the action message and then the change message; cancelling sends only the change message.
    The confirmations differ in their texts and their Design. */
class ConfirmOverlay : public WindowOverlay
{
public:
    /** The caption's first baseline below the content's top: int(30.5 x scale), or 30 pixels at
        every scale. */
    enum class Baseline
    {
        scaled,
        fixed
    };

    /** How far the caption's lines run: the dialog's width less int(30.5 x scale), or the content
        width (wider than the smaller dialogs themselves). */
    enum class CaptionWidth
    {
        dialog,
        content
    };

    /** The confirm button int(110.5 x scale) wide, reaching 5 units into the right padding, or
        int(120.5 x scale) wide, ending at it; the cancel button left of it. */
    enum class ButtonRow
    {
        narrow,
        wide
    };

    /** The buttons' text and corners follow the dialog's scale, or keep the look-and-feel's own. */
    enum class ButtonScale
    {
        dialog,
        lookAndFeel
    };

    struct Design
    {
        float widthUnits, heightUnits; ///< the size at scale 1.0, truncated at every scale
        Baseline baseline;
        CaptionWidth captionWidth;
        ButtonRow buttonRow;
        ButtonScale buttonScale;
    };

    ConfirmOverlay (const juce::String& title, const juce::String& caption, const juce::String& confirmText,
                    const juce::String& action, const Design& design);
    ~ConfirmOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then the design size. */
    void setScale (float s) override;
    juce::Button* getCancelButton() override { return &cancelButton; }

    juce::TextButton confirmButton;
    juce::TextButton cancelButton { "Cancel" };

protected:
    juce::String caption; ///< word-wrapped below the title bar

private:
    const juce::String action;
    const Design design;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmOverlay)
};

/** "DELETE USER PRESET": asks before the selected user preset is deleted; sends
    "deleteUserPresetOverlay_delete". 320 x 110 units; its buttons keep the look-and-feel's own
    scale. */
class DeleteUserPresetOverlay : public ConfirmOverlay
{
public:
    static constexpr const char* defaultTitle = "DELETE USER PRESET";

    explicit DeleteUserPresetOverlay (StateManager* stateManager, const juce::String& title = defaultTitle);

    juce::String presetName; ///< the selected preset's name as the dialog opens, shown in the caption

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteUserPresetOverlay)
};

/** "OVERWRITE DEFAULT PRESET": asks before the state is saved as the default state; sends
    "overwriteDefaultPresetOverlay_overwrite". 330 x 140 units. */
class OverwriteDefaultPresetOverlay : public ConfirmOverlay, public juce::ChangeListener
{
public:
    static constexpr const char* defaultTitle = "OVERWRITE DEFAULT PRESET";

    explicit OverwriteDefaultPresetOverlay (const juce::String& title = defaultTitle);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteDefaultPresetOverlay)
};

/** "REVERT DEFAULT PRESET": asks before the default state goes back to the factory setting;
    sends "revertDefaultPresetOverlay_revert". 360 x 140 units. */
class RevertDefaultPresetOverlay : public ConfirmOverlay
{
public:
    static constexpr const char* defaultTitle = "REVERT DEFAULT PRESET";

    explicit RevertDefaultPresetOverlay (const juce::String& title = defaultTitle);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RevertDefaultPresetOverlay)
};

/** "ALL USER PRESET SLOTS IN USE": shown instead of the new-preset dialog when no user slot is
    free. Its one button only closes it (no action message). */
class CannotCreatePresetOverlay : public WindowOverlay
{
public:
    static constexpr const char* defaultTitle = "ALL USER PRESET SLOTS IN USE";

    explicit CannotCreatePresetOverlay (const juce::String& title = defaultTitle);
    ~CannotCreatePresetOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then 320 x 110 units. */
    void setScale (float s) override;

    /** The only button: Escape stands for it too. */
    juce::Button* getCancelButton() override { return &okButton; }

    juce::TextButton okButton { "Ok" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CannotCreatePresetOverlay)
};
