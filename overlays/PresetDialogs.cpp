/*
 * Builds the dialogs that name, overwrite, delete or revert presets and rename the plugin
 * instance. Each constructor sets up its children and then gives the dialog its scaled size, which
 * makes JUCE call resized to place them; a new scale repeats the sizing. Confirming sends an
 * action message that says what was confirmed and then a change message, whereas cancelling sends
 * the change message alone. The name dialogs keep their confirm button enabled only while the name
 * in the field is acceptable, and the Return key obeys the same test.
 */
#include "overlays/PresetDialogs.h"

#include "framework/OutsideText.h"
#include "framework/ProcessorRegistry.h"

namespace
{
const juce::Colour captionColour { 0xff000000u };

// Truncates after multiplying: 20.5 units are 20 pixels at scale 1 and 30 at scale 1.5. Because
// each part is cut on its own, merging terms can move things by a pixel: 13.5 and 25.5 at scale 1
// make 38 when cut separately but 39 when added first.
int scaled (float units, float s)
{
    return (int) (units * s);
}

/** Look-and-feel, listener, visible child; the keyboard focus only from the keyboard (Tab), so
    a click leaves the caret where it was and only a focus mark put there by Tab shows. */
void addButton (WindowOverlay& overlay, juce::Button& button)
{
    button.setMouseClickGrabsKeyboardFocus (false);
    // The button only refers to this look-and-feel, which belongs to the overlay and so has to
    // live as long as the button uses it.
    button.setLookAndFeel (&overlay.overlayLookAndFeel);
    button.addListener (&overlay);
    overlay.addAndMakeVisible (button);
}

/** The name field of the name dialogs: the allowed characters, at most 32 of them. Return still
    reaches the listener, and Escape goes on to the window, which cancels the dialog. */
void setUpNameEditor (WindowOverlay& overlay, juce::TextEditor& editor, juce::TextEditor::Listener& listener)
{
    editor.setInputRestrictions (AddUserPresetOverlay::maximumNameLength, AddUserPresetOverlay::allowedNameCharacters);
    editor.setWantsKeyboardFocus (true);
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.addListener (&listener);
    editor.setLookAndFeel (&overlay.overlayLookAndFeel);
    overlay.addAndMakeVisible (editor);
}

/** The field, confirm and cancel buttons of the name dialogs. */
void layOutNameDialog (WindowOverlay& overlay, juce::TextEditor& editor, juce::Button& confirm, juce::Button& cancel)
{
    const float s = overlay.getScale();
    const int w = overlay.getWidth();
    const int h = overlay.getHeight();
    const int p = overlay.padding;

    // At scale 1 the field starts 232 pixels left of the padding and is 230 wide, which leaves a 2
    // pixel gap before the padding.
    editor.setBounds (w - p - scaled (232.5f, s), scaled (66.5f, s), scaled (230.5f, s), scaled (20.5f, s));
    editor.setFont (FontStore::getRegularFont (14.0f * s));

    const int confirmX = w - overlay.panelInset.x - p - scaled (120.5f, s);
    // At scale 1 the dialog is 140 high, so the row starts at 140 - 13 - 25 = 102 and its 26 pixel
    // buttons end at 128. The cancel button is placed from confirmX, so moving the confirm button
    // moves both.
    const int buttonY = h - scaled (13.5f, s) - scaled (25.5f, s);
    confirm.setBounds (confirmX, buttonY, scaled (120.5f, s), scaled (26.5f, s));
    cancel.setBounds (confirmX - scaled (2.5f, s) - scaled (80.5f, s), buttonY, scaled (80.5f, s), scaled (26.5f, s));
}

/** The narrow confirm row: the confirm button reaches 5 units into the right padding. */
void layOutNarrowConfirmButtons (WindowOverlay& overlay, juce::Button& confirm, juce::Button& cancel)
{
    const float s = overlay.getScale();
    const int w = overlay.getWidth();
    const int h = overlay.getHeight();
    const int p = overlay.padding;

    const int confirmX = w - p - scaled (105.5f, s);
    confirm.setBounds (confirmX, h - p - scaled (23.5f, s), scaled (110.5f, s), scaled (26.5f, s));
    // The two heights are worked out differently: this one also subtracts panelInset.y, so the
    // cancel button sits that many pixels above the confirm button.
    cancel.setBounds (confirmX - scaled (2.5f, s) - scaled (80.5f, s), h - scaled (23.5f, s) - overlay.panelInset.y - p,
                      scaled (80.5f, s), scaled (26.5f, s));
}

/** The wide confirm row: the confirm button ends at the padding, both level with the name dialogs' buttons. */
void layOutWideConfirmButtons (WindowOverlay& overlay, juce::Button& confirm, juce::Button& cancel)
{
    const float s = overlay.getScale();
    // Unlike the name dialogs' row, this one does not subtract panelInset.x. At scale 1 and a
    // width of 330 the confirm button starts at 210 less the padding.
    const int confirmX = overlay.getWidth() - overlay.padding - scaled (120.5f, s);
    const int buttonY = overlay.getHeight() - scaled (13.5f, s) - scaled (25.5f, s);
    confirm.setBounds (confirmX, buttonY, scaled (120.5f, s), scaled (26.5f, s));
    cancel.setBounds (confirmX - scaled (2.5f, s) - scaled (80.5f, s), buttonY, scaled (80.5f, s), scaled (26.5f, s));
}

/** The selected preset's name, read under the state manager's mutex. */
juce::String selectedPresetName (StateManager* stateManager)
{
    if (stateManager == nullptr)
        return {};

    // Held until the name has been copied into the return value, so that the index and the slot it
    // points to belong together.
    const juce::ScopedLock sl (stateManager->mutex);
    auto& pm = stateManager->getParamManager();
    const int index = pm.currentIndex;
    // An index outside the slots gives an empty name instead of an access beyond the array.
    return pm.isValidSlot (index) ? pm.presets[(size_t) index].name : juce::String();
}

// Keeps the position and changes only the size. Call it once the children are set up, because a
// changed size makes JUCE call resized, which lays them out; an unchanged size triggers no new
// layout.
void setDesignSize (WindowOverlay& overlay, float widthUnits, float heightUnits)
{
    const float s = overlay.getScale();
    overlay.setBounds (overlay.getX(), overlay.getY(), scaled (widthUnits, s), scaled (heightUnits, s));
}

/** The caption's baseline in every dialog but the delete dialog. */
int captionBaseline (const WindowOverlay& overlay)
{
    return overlay.contentOrigin.y + scaled (30.5f, overlay.getScale());
}
/** The name the field stands for: the full name it was given while it still shows that name as
    cut to its bound (so that confirming it unchanged keeps the name), else what was typed. */
juce::String nameInField (const juce::TextEditor& field, const juce::String& givenName)
{
    if (givenName.isNotEmpty() && field.getText() == OutsideText::shownName (givenName))
        return givenName.trim();
    // The comparison above uses the field's text untrimmed, so a single added space already counts
    // as typing: a name that was cut for display is then taken in its cut form, without the space.
    return field.getText().trim();
}
} // namespace

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& titleToUse, StateManager* stateManagerToUse)
    : WindowOverlay (titleToUse),
      actionPrefix ("addUserPresetOverlay_"),
      stateManager (stateManagerToUse)
{
    nameEditor.setName ("presetNameEditor");
    setUpNameEditor (*this, nameEditor, *this);
    addButton (*this, confirmButton);
    addButton (*this, cancelButton);

    // The field starts empty, so there is nothing to confirm yet.
    confirmButton.setEnabled (false);

    setDesignSize (*this, 360.5f, 140.5f);
}

AddUserPresetOverlay::~AddUserPresetOverlay() = default;

void AddUserPresetOverlay::paint (juce::Graphics& g)
{
    paintNameDialog (g, "You are about to create a new global user preset.");
}

// Shared by the dialogs for a new and an overwritten preset, which differ only in the caption they
// pass in. At scale 1 the caption may use 360 - 30 = 330 pixels, and the label's box starts at 67,
// one pixel below the top of the field beside it.
void AddUserPresetOverlay::paintNameDialog (juce::Graphics& g, const juce::String& caption)
{
    paintWindow (g, title);
    drawCaption (g, caption, contentOrigin.x, captionBaseline (*this), getWidth() - scaled (30.5f, scale),
                 captionColour);
    drawShadowedText (g, "New preset name:", padding, scaled (67.5f, scale), scaled (110.5f, scale),
                      scaled (21.5f, scale), 14.0f * scale, false, juce::Justification::centredLeft, true,
                      captionColour);
}

void AddUserPresetOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (*this, nameEditor, confirmButton, cancelButton);
    // The look-and-feel keeps a scale of its own, so it has to be handed the new one whenever the
    // dialog is laid out.
    overlayLookAndFeel.scale = scale;
}

void AddUserPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        sendChangeMessage();
    else if (button == &confirmButton)
        confirm();
}

void AddUserPresetOverlay::setScale (float s)
{
    // The base has to take the scale first, because setDesignSize reads it back through getScale.
    // At scale 2 the dialog becomes 721 by 281 pixels.
    WindowOverlay::setScale (s);
    setDesignSize (*this, 360.5f, 140.5f);
}

void AddUserPresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    updateConfirmButton();
}

void AddUserPresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The text as it stands, even if its change notification has not been delivered yet.
    updateConfirmButton();
    // Return does not go through the button, so without this test it could confirm an empty or
    // duplicate name.
    if (confirmButton.isEnabled())
        confirm();
}

void AddUserPresetOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{}

bool AddUserPresetOverlay::isAcceptableName (const juce::String& trimmedName) const
{
    // The null test comes before the look-up that needs the manager. Without a state manager no
    // name is acceptable, and the confirm button stays disabled.
    return trimmedName.isNotEmpty() && stateManager != nullptr && ! stateManager->hasPresetNamed (trimmedName);
}

void AddUserPresetOverlay::updateConfirmButton()
{
    // Tests the same nameInField result that confirm later stores, so the name that was checked is
    // the name that is used.
    confirmButton.setEnabled (isAcceptableName (nameInField (nameEditor, givenName)));
}

void AddUserPresetOverlay::confirm()
{
    // Stored before the action message is sent, so that whoever receives the message can read the
    // name from the dialog. The name is not checked again here; the callers come through the
    // enabled button or the test in the Return handler.
    presetName = nameInField (nameEditor, givenName);
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (StateManager* stateManagerToUse, const juce::String& titleToUse)
    : AddUserPresetOverlay (titleToUse, stateManagerToUse)
{
    // confirm appends "add" to this prefix, so this dialog's action message is
    // "overwriteUserPresetOverlay_add".
    actionPrefix = "overwriteUserPresetOverlay_";
    confirmButton.setButtonText ("Overwrite preset");
    setDesignSize (*this, 360.5f, 140.5f);

    confirmButton.setEnabled (false);
    presetName = selectedPresetName (stateManager);
    // Keeps the full name next to its display form, so that nameInField can give the full one back
    // when the field is confirmed untouched.
    givenName = presetName;
    // Sent without a notification, so no name check runs for this text; that is why the button is
    // enabled by hand on the next line.
    nameEditor.setText (OutsideText::shownName (givenName), false);
    confirmButton.setEnabled (true);
}

OverwriteUserPresetOverlay::~OverwriteUserPresetOverlay() = default;

void OverwriteUserPresetOverlay::paint (juce::Graphics& g)
{
    paintNameDialog (g, "You are about to overwrite the user preset.");
}

bool OverwriteUserPresetOverlay::isAcceptableName (const juce::String& trimmedName) const
{
    if (trimmedName.isEmpty() || stateManager == nullptr)
        return false;
    // The selected preset may keep its name, but another preset's name is refused. With presets
    // "Bass" and "Lead" and "Lead" selected, "Lead" and an unused "Pad" pass while "Bass" does
    // not. The selection is read anew on each check, so it follows the current slot and not the
    // one that was selected when the dialog opened.
    return ! stateManager->hasPresetNamed (trimmedName) || trimmedName == selectedPresetName (stateManager);
}

//==============================================================================
EditInstanceNameOverlay::EditInstanceNameOverlay (MorveltLabsAudioProcessor* processorToUse,
                                                  const juce::String& titleToUse)
    : WindowOverlay (titleToUse),
      processor (processorToUse)
{
    nameEditor.setName ({});
    setUpNameEditor (*this, nameEditor, *this);
    // With a notification: the field holds the instance's own name, which the button refuses.
    givenName = processor != nullptr ? processor->getInstanceName() : juce::String();
    // givenName has to be set before this, because the check that the notification starts compares
    // the field's text with it.
    nameEditor.setText (OutsideText::shownName (givenName), true);

    addButton (*this, confirmButton);
    addButton (*this, cancelButton);
    // Covers the time until the text's change notification arrives and updateConfirmButton decides
    // for itself.
    confirmButton.setEnabled (false);

    setDesignSize (*this, 360.5f, 140.5f);
}

EditInstanceNameOverlay::~EditInstanceNameOverlay() = default;

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    drawCaption (g, "Rename this specific plugin instance.", contentOrigin.x, captionBaseline (*this),
                 getWidth() - scaled (30.5f, scale), captionColour);
    drawShadowedText (g, "Instance name:", padding, scaled (67.5f, scale), scaled (110.5f, scale),
                      scaled (21.5f, scale), 14.0f * scale, false, juce::Justification::centredLeft, true,
                      captionColour);
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();
    layOutNameDialog (*this, nameEditor, confirmButton, cancelButton);
    overlayLookAndFeel.scale = scale;
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        sendChangeMessage();
    else if (button == &confirmButton)
        confirmRename();
}

void EditInstanceNameOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);
    setDesignSize (*this, 360.5f, 140.5f);
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
    updateConfirmButton();
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Brings the button up to date with the field first, since its enabled state is what decides
    // about the Return key.
    updateConfirmButton();
    if (confirmButton.isEnabled())
        confirmRename();
}

void EditInstanceNameOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{}

bool EditInstanceNameOverlay::isAcceptableInstanceName (const juce::String& trimmedName)
{
    if (trimmedName.isEmpty())
        return false;

    auto& registry = getOpenProcessorRegistry();
    // Keeps the list of open processors from changing while it is walked and their names are read.
    const juce::ScopedLock sl (registry.lock);
    // The dialog's own processor is not left out, so its present name counts as taken too. The
    // comparison is exact and respects case: "Synth" and "synth" are different names.
    for (auto* other : registry.processors)
        if (other->getInstanceName() == trimmedName)
            return false;
    return true;
}

void EditInstanceNameOverlay::updateConfirmButton()
{
    confirmButton.setEnabled (isAcceptableInstanceName (nameInField (nameEditor, givenName)));
}

void EditInstanceNameOverlay::confirmRename()
{
    // The rename is carried out here, before the messages go out, unlike the preset dialogs, which
    // only store the name and leave the work to the receiver. Without a processor the rename is
    // skipped, but both messages are still sent.
    if (processor != nullptr)
        processor->setInstanceName (nameInField (nameEditor, givenName), false);
    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

//==============================================================================
ConfirmOverlay::ConfirmOverlay (const juce::String& titleToUse, const juce::String& captionToUse,
                                const juce::String& confirmText, const juce::String& actionToSend,
                                const Design& designToUse)
    : WindowOverlay (titleToUse),
      confirmButton (confirmText),
      caption (captionToUse),
      action (actionToSend),
      design (designToUse)
{
    addButton (*this, confirmButton);
    addButton (*this, cancelButton);
    // Leads to resized, which reads the button row and scale choices from design; this works
    // because the initialiser list has already filled it.
    setDesignSize (*this, design.widthUnits, design.heightUnits);
}

ConfirmOverlay::~ConfirmOverlay() = default;

void ConfirmOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);

    // The fixed baseline stays 30 pixels below the content origin at every scale, while the scaled
    // one moves with it: at scale 2 the offsets are 30 and 61.
    const int baseline = design.baseline == Baseline::fixed ? contentOrigin.y + 30 : captionBaseline (*this);
    const int lineWidth =
        design.captionWidth == CaptionWidth::content ? contentWidth : getWidth() - scaled (30.5f, scale);
    drawCaption (g, caption, contentOrigin.x, baseline, lineWidth, captionColour);
}

void ConfirmOverlay::resized()
{
    WindowOverlay::resized();

    if (design.buttonRow == ButtonRow::narrow)
        layOutNarrowConfirmButtons (*this, confirmButton, cancelButton);
    else
        layOutWideConfirmButtons (*this, confirmButton, cancelButton);

    // With the other setting this method leaves the look-and-feel's scale as it was, so the
    // dialog's own scale then reaches only the positions and sizes set above.
    if (design.buttonScale == ButtonScale::dialog)
        overlayLookAndFeel.scale = scale;
}

void ConfirmOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        sendChangeMessage();
    }
    else if (button == &confirmButton)
    {
        sendActionMessage (action);
        sendChangeMessage();
    }
}

void ConfirmOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);
    // The size comes from design, so one class serves dialogs of different sizes: 320.5 by 110.5
    // units become 641 by 221 pixels at scale 2.
    setDesignSize (*this, design.widthUnits, design.heightUnits);
}

//==============================================================================
DeleteUserPresetOverlay::DeleteUserPresetOverlay (StateManager* stateManager, const juce::String& titleToUse)
    : ConfirmOverlay (
        titleToUse, {}, "Yes, Delete", "deleteUserPresetOverlay_delete",
        { 320.5f, 110.5f, Baseline::fixed, CaptionWidth::content, ButtonRow::narrow, ButtonScale::lookAndFeel })
{
    // Read once, when the dialog is built, so a later change of the selected slot alters neither
    // this name nor the caption.
    presetName = selectedPresetName (stateManager);
    // The base was given an empty caption because the text needs the name read just above; paint
    // picks the member up later. Only the caption uses the display form, while presetName stays
    // complete.
    caption = "You are about to delete \"" + OutsideText::shownName (presetName) + "\", are you sure?";
}

OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& titleToUse)
    : ConfirmOverlay (titleToUse,
                      "You are about to overwrite the default preset. Are you sure?\n"
                      "(the default present can be reset to factory any time).",
                      "Yes, overwrite", "overwriteDefaultPresetOverlay_overwrite",
                      { 330.5f, 140.5f, Baseline::scaled, CaptionWidth::content, ButtonRow::wide, ButtonScale::dialog })
{}

void OverwriteDefaultPresetOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{}

// Differs from the overwrite dialog in its narrow button row, with a confirm button of 110 instead
// of 120 pixels at scale 1, and in a caption width taken from the window: 360 - 30 = 330 pixels at
// that scale.
RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& titleToUse)
    : ConfirmOverlay (
        titleToUse, "You are about to revert your default preset back to the factory setting, are you sure?",
        "Yes, Delete", "revertDefaultPresetOverlay_revert",
        { 360.5f, 140.5f, Baseline::scaled, CaptionWidth::dialog, ButtonRow::narrow, ButtonScale::dialog })
{}

//==============================================================================
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& titleToUse) : WindowOverlay (titleToUse)
{
    addButton (*this, okButton);
    setDesignSize (*this, 320.5f, 110.5f);
}

CannotCreatePresetOverlay::~CannotCreatePresetOverlay() = default;

void CannotCreatePresetOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    drawCaption (g,
                 "All available preset slots are already in use. You'll have to delete at least one preset "
                 "before creating a new one.",
                 contentOrigin.x, captionBaseline (*this), getWidth() - scaled (30.5f, scale), captionColour);
}

void CannotCreatePresetOverlay::resized()
{
    WindowOverlay::resized();

    const float s = scale;
    // The amounts subtracted for the position are the same truncated values as the button's size,
    // so its right and bottom edges meet the padding exactly at every scale.
    okButton.setBounds (getWidth() - padding - scaled (80.5f, s), getHeight() - padding - scaled (22.5f, s),
                        scaled (80.5f, s), scaled (22.5f, s));
    overlayLookAndFeel.scale = scale;
}

void CannotCreatePresetOverlay::buttonClicked (juce::Button* button)
{
    // There is nothing to confirm, so no action message is sent, only the change message.
    if (button == &okButton)
        sendChangeMessage();
}

void CannotCreatePresetOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);
    setDesignSize (*this, 320.5f, 110.5f);
}
