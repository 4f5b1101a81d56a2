#include "../DialogTestSupport.h"
#include "EditorOnScreen.h"
#include "framework/OutsideText.h"
#include "framework/PresetCommands.h"
#include "support/DesktopInput.h"
#include "support/PendingWindowEvents.h"

#include <cmath>

// The preset and instance dialogs as a user meets them: opened from the preset box's state menu,
// filled in and confirmed with the mouse and the keyboard through the X server (the knob's drags
// and the menu's right click through the window's peer), the results checked in the settings file
// and in a new instance that reads it.

using namespace gravlow::test;

namespace
{
/** A test editor in a window of its own, its frames pumped. */
struct DialogScreen : EditorOnScreen<>
{
    DialogScreen() { show(); }

    TestEditor& e() { return *editor; }
    ParamManager& pm() { return processor->stateManager.getParamManager(); }
    double gain() { return processor->getProductParameter (gainIndex).getValue(); }

    /** Chooses a command from the preset box's state menu with a right click and the arrow keys
        (which pass over disabled items), as a user would. */
    void chooseFromStateMenu (int command)
    {
        frames (2); // the menu's flags follow the state as of the last frame
        const auto& f = editor->presetComboBox.presetMenuFlags;
        const std::pair<int, bool> items[] = {
            // clang-format off
            { resetToStoredPreset, f.canReset },         { saveAsNewUserPreset, true },
            { overwriteUserPreset, f.currentIsUserPreset }, { deleteUserPreset, f.currentUserPresetStored },
            { saveAsDefaultState, true },                { revertDefaultState, f.defaultPresetStored },
            { copyStateText, true },                     { pasteStateText, true },
            { shareStateText, true },
            // clang-format on
        };
        int presses = 0;
        bool found = false;
        for (const auto& [id, enabled] : items)
        {
            presses += enabled ? 1 : 0;
            if (id == command)
            {
                ASSERT_TRUE (enabled) << "state menu item " << command << " is disabled";
                found = true;
                break;
            }
        }
        ASSERT_TRUE (found);

        if (auto* peer = editor->getPeer())
            peer->grabFocus();
        deliverPendingWindowEvents (*editor);
        editor->chosenMenuItems.clear();
        clickOn (editor->presetComboBox, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        auto* menu = findDesktopWindow ("menu");
        ASSERT_NE (menu, nullptr) << "state menu for " << command;
        chooseWithArrowKeys (*menu, presses);
        pumpMessages (generousTimeoutMs, [&] { return editor->dialogWindow != nullptr; });
        ASSERT_EQ (editor->chosenMenuItems, std::vector<int> { command });
    }

    /** The dialog shown, as the given type (null when another or none is shown). */
    template <typename Dialog>
    Dialog* dialog()
    {
        return dynamic_cast<Dialog*> (editor->dialogOverlay);
    }

    /** Opens the create dialog from the state menu and types a name into its field after a click
        into it; the dialog, or null when it did not open. */
    AddUserPresetOverlay* createDialogWithName (const juce::String& name)
    {
        chooseFromStateMenu (saveAsNewUserPreset);
        auto* create = dialog<AddUserPresetOverlay>();
        if (create != nullptr)
        {
            clickInWindow (create->nameEditor);
            typeKeys (create->nameEditor, name);
        }
        return create;
    }

    /** Replaces a name field's text: a click into it, select all, then the keys. */
    void retype (juce::TextEditor& field, const juce::String& text)
    {
        clickInWindow (field);
        pressKey (field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        pressKey (field, juce::KeyPress (juce::KeyPress::deleteKey));
        typeKeys (field, text);
    }

    /** Saves the dialog window as it is on screen; checks that it shows its panel face. */
    void saveDialog (const juce::String& name)
    {
        ASSERT_NE (editor->dialogWindow, nullptr) << name;
        auto& window = *editor->dialogWindow;
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        saveArtefact (image, name);
        const auto face = editor->dialogOverlay->getBoundsInParent();
        EXPECT_EQ (image.getPixelAt (face.getX() + 3, face.getBottom() - 3).getARGB(), 0xffeeeeeeu) << name;
    }
};

/** The gain as a preset stores it: its display text (one decimal) is what a new instance reads. */
double atDisplayPrecision (double gain)
{
    return std::round (gain * 10.0) / 10.0;
}

/** The slot a new instance that reads the settings file finds at index, and its gain. */
struct Reloaded
{
    bool defined;
    juce::String name;
    double gain;
};

Reloaded reloadedSlot (int index)
{
    auto fresh = freshProcessorReadingTheFile();
    const auto& slot = fresh->stateManager.getParamManager().presets[(size_t) index];
    return { slot.defined, slot.name, slot.values[gainIndex] };
}
} // namespace

//==============================================================================
TEST (EditorDialogsGui, CreateRenameOverwriteAndDeleteAUserPreset)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();

    // Create: the live state under a new name in the first user slot, selected, in the file.
    dragOn (e.gainKnob, 0.0f, -40.0f);
    const double created = screen.gain();
    ASSERT_NE (created, 50.0);
    screen.chooseFromStateMenu (saveAsNewUserPreset);
    auto* create = screen.dialog<AddUserPresetOverlay>();
    ASSERT_NE (create, nullptr);
    EXPECT_FALSE (create->confirmButton.isEnabled());
    clickInWindow (create->nameEditor);
    typeKeys (create->nameEditor, "Night");
    screen.saveDialog ("editor-dialog-create-user-preset.png");
    clickInWindow (create->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (screen.pm().currentIndex.load(), firstUserSlot);
    auto element = storedPresetElement (1000);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("_Name_"), "Night");
    EXPECT_DOUBLE_EQ (element->getChildByName ("logical")->getDoubleAttribute ("gain"), created);
    auto reloaded = reloadedSlot (firstUserSlot);
    EXPECT_TRUE (reloaded.defined);
    EXPECT_EQ (reloaded.name, "Night");
    EXPECT_DOUBLE_EQ (reloaded.gain, atDisplayPrecision (created));
    screen.frames (2);
    EXPECT_EQ (e.presetComboBox.getText(), "Night");

    // Rename: the overwrite dialog opens with the name; a new one renames the preset.
    screen.chooseFromStateMenu (overwriteUserPreset);
    auto* rename = screen.dialog<OverwriteUserPresetOverlay>();
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->nameEditor.getText(), "Night");
    EXPECT_TRUE (rename->confirmButton.isEnabled());
    screen.retype (rename->nameEditor, "Night Two");
    screen.saveDialog ("editor-dialog-rename-user-preset.png");
    clickInWindow (rename->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (storedPresetElement (1000)->getStringAttribute ("_Name_"), "Night Two");
    EXPECT_EQ (reloadedSlot (firstUserSlot).name, "Night Two");
    screen.frames (2);
    EXPECT_EQ (e.presetComboBox.getText(), "Night Two");

    // Overwrite: the same name keeps it, the new values replace the stored ones.
    dragOn (e.gainKnob, 0.0f, -30.0f);
    const double overwritten = screen.gain();
    ASSERT_NE (overwritten, created);
    screen.chooseFromStateMenu (overwriteUserPreset);
    auto* overwrite = screen.dialog<OverwriteUserPresetOverlay>();
    ASSERT_NE (overwrite, nullptr);
    clickInWindow (overwrite->nameEditor);
    pressKeyAndSettle (overwrite->nameEditor, juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_EQ (e.dialogWindow, nullptr);
    element = storedPresetElement (1000);
    EXPECT_EQ (element->getStringAttribute ("_Name_"), "Night Two");
    EXPECT_DOUBLE_EQ (element->getChildByName ("logical")->getDoubleAttribute ("gain"), overwritten);
    reloaded = reloadedSlot (firstUserSlot);
    EXPECT_EQ (reloaded.name, "Night Two");
    EXPECT_DOUBLE_EQ (reloaded.gain, atDisplayPrecision (overwritten));

    // Delete: marked deleted in the file, not selectable here or in a new instance; with no
    // selection in the history the editor lands on the default preset.
    screen.chooseFromStateMenu (deleteUserPreset);
    auto* del = screen.dialog<DeleteUserPresetOverlay>();
    ASSERT_NE (del, nullptr);
    EXPECT_EQ (del->presetName, "Night Two");
    screen.saveDialog ("editor-dialog-delete-user-preset.png");
    clickInWindow (del->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_TRUE (storedPresetElement (1000)->getBoolAttribute ("_Deleted_"));
    EXPECT_EQ (screen.pm().currentIndex.load(), 0);
    EXPECT_FALSE (screen.pm().presets[(size_t) firstUserSlot].defined);
    EXPECT_FALSE (reloadedSlot (firstUserSlot).defined);
    screen.frames (2);
    EXPECT_EQ (e.presetComboBox.getText(), "Default");
    EXPECT_FALSE (e.presetComboBox.isItemEnabled (firstUserSlot + 1));
}

TEST (EditorDialogsGui, ADuplicateNameIsRefusedByTheButtonAndByReturn)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();
    auto* create = screen.createDialogWithName ("factory 1"); // "Factory 1" in other letters
    ASSERT_NE (create, nullptr);
    EXPECT_FALSE (create->confirmButton.isEnabled());
    clickInWindow (create->confirmButton);
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "the button refused it";
    clickInWindow (create->nameEditor);
    pressKey (create->nameEditor, juce::KeyPress (juce::KeyPress::endKey));
    pressKeyAndSettle (create->nameEditor, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "Return refused it";
    EXPECT_EQ (create->nameEditor.getText(), "factory 1");
    EXPECT_EQ (storedPresetElement (1000), nullptr);
    EXPECT_FALSE (screen.pm().presets[(size_t) firstUserSlot].defined);

    // A name of its own goes through with Return.
    typeKeys (create->nameEditor, " B");
    EXPECT_TRUE (create->confirmButton.isEnabled());
    pressKeyAndSettle (create->nameEditor, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (e.dialogWindow, nullptr);
    ASSERT_NE (storedPresetElement (1000), nullptr);
    EXPECT_EQ (storedPresetElement (1000)->getStringAttribute ("_Name_"), "factory 1 B");
}

TEST (EditorDialogsGui, AnInstanceNameOfBlanksIsRefused)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();
    screen.processor->setInstanceName ("Bass", false);

    // The editor's "Instance: " command (its context menu item).
    e.menuItemChosen (MorveltLabsEditor::renameInstanceMenuItem, &e);
    auto* rename = screen.dialog<EditInstanceNameOverlay>();
    ASSERT_NE (rename, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return rename->nameEditor.getText() == "Bass"; }));
    EXPECT_EQ (rename->nameEditor.getText(), "Bass");
    EXPECT_FALSE (rename->confirmButton.isEnabled()) << "the instance's own name";

    screen.retype (rename->nameEditor, "   ");
    EXPECT_EQ (rename->nameEditor.getText(), "   ");
    EXPECT_FALSE (rename->confirmButton.isEnabled());
    pressKeyAndSettle (rename->nameEditor, juce::KeyPress (juce::KeyPress::returnKey));
    clickInWindow (rename->confirmButton);
    ASSERT_EQ (screen.dialog<EditInstanceNameOverlay>(), rename) << "refused by Return and the button";
    EXPECT_EQ (screen.processor->getInstanceName(), "Bass");

    clickInWindow (rename->nameEditor);
    pressKey (rename->nameEditor, juce::KeyPress (juce::KeyPress::endKey));
    typeKeys (rename->nameEditor, "Sub");
    screen.saveDialog ("editor-dialog-rename-instance.png");
    clickInWindow (rename->confirmButton);
    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (screen.processor->getInstanceName(), "Sub") << "the name without its blanks";
}

TEST (EditorDialogsGui, ALatencyBannerThatTimesOutLeavesTheCreateDialogOpenWithItsText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();
    auto* create = screen.createDialogWithName ("Half");
    ASSERT_NE (create, nullptr);

    // The processor's latency changed: the next frame shows the notice for a second.
    screen.processor->wantedLatency = 512;
    screen.processor->latencyNotice = true;
    screen.frames (2);
    ASSERT_NE (e.infoBanner, nullptr);
    EXPECT_EQ (e.infoBanner->text, "Plugin latency changed to 512 samples.");
    const auto shown = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    saveArtefact (shown, "editor-latency-banner.png");
    const auto background = InfoBanner::getBackgroundColour (juce::Colour (0xffcdff80u));
    EXPECT_EQ (shown.getPixelAt (e.getWidth() / 2, 1).getARGB(), background.getARGB());
    int darkest = 255;
    for (int y = 3; y < e.toolbarHeight - 3; ++y)
        for (int x = 6; x < 80; ++x)
        {
            const auto c = shown.getPixelAt (x, y);
            darkest = juce::jmin (darkest, ((int) c.getRed() + (int) c.getGreen() + (int) c.getBlue()) / 3);
        }
    EXPECT_LT (darkest, 0x40) << "the notice's text";
    EXPECT_NE (shown.getPixelAt (e.getWidth() / 2, e.toolbarHeight + 2).getARGB(), background.getARGB())
        << "the banner covers the toolbar only";

    pumpMessages (generousTimeoutMs, [&] { return e.infoBanner == nullptr; });
    EXPECT_EQ (e.infoBanner, nullptr) << "timed out";
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "the dialog stays";
    EXPECT_EQ (create->nameEditor.getText(), "Half");

    clickInWindow (create->confirmButton);
    ASSERT_NE (storedPresetElement (1000), nullptr);
    EXPECT_EQ (storedPresetElement (1000)->getStringAttribute ("_Name_"), "Half");
}

TEST (EditorDialogsGui, SavingAndRevertingTheDefaultStateSurviveAReload)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();

    // A new instance that goes back to its default preset's saved values.
    const auto defaultGainInANewInstance = [] {
        auto fresh = freshProcessorReadingTheFile();
        fresh->stateManager.restorePresetValues();
        return fresh->getProductParameter (gainIndex).getValue();
    };

    dragOn (e.gainKnob, 0.0f, -40.0f);
    const double saved = screen.gain();
    ASSERT_NE (saved, 50.0);
    screen.chooseFromStateMenu (saveAsDefaultState);
    auto* save = screen.dialog<OverwriteDefaultPresetOverlay>();
    ASSERT_NE (save, nullptr);
    screen.saveDialog ("editor-dialog-overwrite-default-preset.png");
    clickInWindow (save->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (screen.pm().currentIndex.load(), 0);
    auto element = storedPresetElement (defaultPresetNumber);
    ASSERT_NE (element, nullptr);
    EXPECT_FALSE (element->getBoolAttribute ("_Deleted_"));
    EXPECT_DOUBLE_EQ (element->getChildByName ("logical")->getDoubleAttribute ("gain"), saved);
    EXPECT_DOUBLE_EQ (defaultGainInANewInstance(), atDisplayPrecision (saved));

    screen.chooseFromStateMenu (revertDefaultState);
    auto* revert = screen.dialog<RevertDefaultPresetOverlay>();
    ASSERT_NE (revert, nullptr);
    clickInWindow (revert->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_DOUBLE_EQ (screen.gain(), 50.0) << "the factory setting is live again";
    EXPECT_TRUE (storedPresetElement (defaultPresetNumber)->getBoolAttribute ("_Deleted_"));
    EXPECT_DOUBLE_EQ (defaultGainInANewInstance(), 50.0);
}

TEST (EditorDialogsGui, AnUnwritableSettingsFolderShowsTheFailureAndKeepsTheSlot)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();
    clickInWindow (e.nextPresetButton);
    clickInWindow (e.nextPresetButton);
    ASSERT_EQ (screen.pm().currentIndex.load(), 2);
    blockMakerFolder();
    const auto before = summarise (*screen.processor);

    auto* create = screen.createDialogWithName ("Mine");
    ASSERT_NE (create, nullptr);
    clickInWindow (create->confirmButton);

    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (summarise (*screen.processor), before) << "slot, marks, values and history as they were";
    EXPECT_TRUE (juce::File (getMakerFolderPath()).existsAsFile()) << "the blocking file is untouched";
    ASSERT_NE (e.infoBanner, nullptr);
    EXPECT_EQ (e.infoBanner->text, PresetCommands::getFailureText (PresetCommands::Outcome::fileError));

    screen.frames (2);
    const auto shown = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    saveArtefact (shown, "editor-save-failure-banner.png");
    EXPECT_EQ (shown.getPixelAt (e.getWidth() - 60, 1).getARGB(),
               InfoBanner::getBackgroundColour (juce::Colour (0xffff8a80u)).getARGB());
    EXPECT_EQ (e.presetComboBox.getText(), "Factory 2");

    // The notice stays until it is closed.
    pumpMessages (1500);
    ASSERT_NE (e.infoBanner, nullptr);
    clickInWindow (e.infoBanner->closeButton);
    EXPECT_EQ (e.infoBanner, nullptr);
}

TEST (EditorDialogsGui, OutsideNamesShowBoundedInThePresetSelectorItsListTheDialogsAndTheContextMenu)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    const auto repeated = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };
    const auto character = [] (juce::juce_wchar c) { return juce::String::charToString (c); };
    struct Case
    {
        const char* name;
        juce::String text;
    };
    // Names as a settings file another program wrote, a package or the host may bring them.
    const Case cases[] = {
        { "one long word", repeated ("W", 20000) },
        { "CJK", repeated (character (0x6c34), 5000) },
        { "combining marks", "e" + repeated (character (0x0301), 5000) },
        { "lone surrogates", repeated (character (0xd800), 5000) },
        { "line breaks", repeated ("a\r\n", 2000) },
    };
    const auto isBounded = [] (const juce::String& shown) {
        return shown.isNotEmpty() && shown.length() <= OutsideText::maximumNameLength && ! shown.containsAnyOf ("\r\n");
    };

    for (const auto& c : cases)
    {
        DialogScreen screen;
        auto& e = screen.e();
        {
            PresetCommands commands (*screen.processor);
            ASSERT_EQ (commands.addUserPreset (c.text), PresetCommands::Outcome::done) << c.name;
        }
        screen.processor->updateTrackProperties ({ c.text, {} });
        screen.frames (2);

        // The selector and its list, opened with a click.
        EXPECT_TRUE (isBounded (e.presetComboBox.getText())) << c.name;
        for (juce::PopupMenu::MenuItemIterator it (*e.presetComboBox.getRootMenu()); it.next();)
            if (! it.getItem().isSeparator)
                EXPECT_TRUE (isBounded (it.getItem().text)) << c.name;
        if (auto* peer = e.getPeer())
            peer->grabFocus();
        deliverPendingWindowEvents (e);
        clickOn (e.presetComboBox);
        auto* list = waitForDesktopWindow ("menu", generousTimeoutMs);
        ASSERT_NE (list, nullptr) << c.name;
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (list->getScreenBounds());
        ASSERT_NE (display, nullptr) << c.name;
        EXPECT_LE (list->getWidth(), display->userArea.getWidth() / 2) << c.name;
        if (c.text == cases[0].text)
            saveArtefact (list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f),
                          "editor-preset-list-long-name.png");
        list->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpMessagesUntil ([] { return findDesktopWindow ("menu") == nullptr; })
                     && deliverPostedMessages());

        // The overwrite dialog's field.
        screen.chooseFromStateMenu (overwriteUserPreset);
        auto* overwrite = screen.dialog<OverwriteUserPresetOverlay>();
        ASSERT_NE (overwrite, nullptr) << c.name;
        EXPECT_TRUE (isBounded (overwrite->nameEditor.getText())) << c.name;
        e.dialogWindow->closeButtonPressed();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return e.dialogWindow == nullptr; })) << c.name;

        // The host's name in the context menu and the rename dialog's field.
        for (juce::PopupMenu::MenuItemIterator it (e.buildContextMenu ({})); it.next();)
            if (it.getItem().itemID == MorveltLabsEditor::renameInstanceMenuItem)
                EXPECT_TRUE (isBounded (it.getItem().text.fromFirstOccurrenceOf ("Instance: ", false, false)))
                    << c.name;
        e.menuItemChosen (MorveltLabsEditor::renameInstanceMenuItem, &e);
        auto* rename = screen.dialog<EditInstanceNameOverlay>();
        ASSERT_NE (rename, nullptr) << c.name;
        EXPECT_TRUE (isBounded (rename->nameEditor.getText())) << c.name;
        // The cut name still stands for the instance's own, which the dialog does not take.
        EXPECT_FALSE (rename->confirmButton.isEnabled()) << c.name;
        if (c.text == cases[0].text)
            screen.saveDialog ("editor-dialog-rename-long-host-name.png");
        e.dialogWindow->closeButtonPressed();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return e.dialogWindow == nullptr; })) << c.name;
    }
}
