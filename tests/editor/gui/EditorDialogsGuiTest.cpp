#include "../DialogTestSupport.h"
#include "support/DesktopInput.h"
#include "support/PendingWindowEvents.h"

#include <cmath>

// The preset and instance dialogs as a user meets them: opened from the preset box's state menu,
// filled in and confirmed with the mouse and the keyboard through the windows' peers, the results
// checked in the settings file and in a new instance that reads it.

using namespace gravlow::test;

namespace
{
/** A test editor in a window of its own, its frames pumped. */
struct DialogScreen
{
    DialogScreen()
    {
        EditorFixture::clearSettings();
        processor = std::make_unique<TestProcessor>();
        processor->stateManager.setSetting ("refreshRate", "fps", "50");
        editor = std::make_unique<TestEditor> (*processor);
        showOnDesktop (*editor);
        frames (5);
    }

    ~DialogScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
        editor.reset();
        processor.reset();
        EditorFixture::clearSettings();
    }

    TestEditor& e() { return *editor; }
    ParamManager& pm() { return processor->stateManager.getParamManager(); }
    double gain() { return processor->getProductParameter (gainIndex).getValue(); }

    /** Pumps until n more frames have run. */
    void frames (int n)
    {
        const int target = editor->framesRun + n;
        pumpMessages (10000, [&] { return editor->framesRun >= target; });
        ASSERT_GE (editor->framesRun, target);
    }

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
        for (int i = 0; i < presses; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (2000, [&] { return editor->dialogWindow != nullptr; });
        ASSERT_EQ (editor->chosenMenuItems, std::vector<int> { command });
    }

    /** The dialog shown, as the given type (null when another or none is shown). */
    template <typename Dialog>
    Dialog* dialog()
    {
        return dynamic_cast<Dialog*> (editor->dialogOverlay);
    }

    /** A click as the window system delivers one, into the window that holds target: the window
        gets the keyboard focus first, as a window manager gives it. */
    void clickIn (juce::Component& target)
    {
        auto* window = target.getTopLevelComponent();
        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
        deliverPendingWindowEvents (*window);
        clickOn (target);
        pumpMessages (150);
    }

    /** Keys into whatever has the focus in target's window. */
    void typeKeys (juce::Component& target, const juce::String& text)
    {
        for (auto c : text)
            pressKey (target, keyFor (c));
        pumpMessages (100);
    }

    void pressReturn (juce::Component& target)
    {
        pressKey (target, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (150);
    }

    /** Replaces a name field's text: a click into it, select all, then the keys. */
    void retype (juce::TextEditor& field, const juce::String& text)
    {
        clickIn (field);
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

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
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
    screen.clickIn (create->nameEditor);
    screen.typeKeys (create->nameEditor, "Night");
    screen.saveDialog ("editor-dialog-create-user-preset.png");
    screen.clickIn (create->confirmButton);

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
    screen.clickIn (rename->confirmButton);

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
    screen.clickIn (overwrite->nameEditor);
    screen.pressReturn (overwrite->nameEditor);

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
    screen.clickIn (del->confirmButton);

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
    screen.chooseFromStateMenu (saveAsNewUserPreset);
    auto* create = screen.dialog<AddUserPresetOverlay>();
    ASSERT_NE (create, nullptr);

    screen.clickIn (create->nameEditor);
    screen.typeKeys (create->nameEditor, "factory 1"); // "Factory 1" in other letters
    EXPECT_FALSE (create->confirmButton.isEnabled());
    screen.clickIn (create->confirmButton);
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "the button refused it";
    screen.clickIn (create->nameEditor);
    pressKey (create->nameEditor, juce::KeyPress (juce::KeyPress::endKey));
    screen.pressReturn (create->nameEditor);
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "Return refused it";
    EXPECT_EQ (create->nameEditor.getText(), "factory 1");
    EXPECT_EQ (storedPresetElement (1000), nullptr);
    EXPECT_FALSE (screen.pm().presets[(size_t) firstUserSlot].defined);

    // A name of its own goes through with Return.
    screen.typeKeys (create->nameEditor, " B");
    EXPECT_TRUE (create->confirmButton.isEnabled());
    screen.pressReturn (create->nameEditor);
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
    pumpMessages (100);
    EXPECT_EQ (rename->nameEditor.getText(), "Bass");
    EXPECT_FALSE (rename->confirmButton.isEnabled()) << "the instance's own name";

    screen.retype (rename->nameEditor, "   ");
    EXPECT_EQ (rename->nameEditor.getText(), "   ");
    EXPECT_FALSE (rename->confirmButton.isEnabled());
    screen.pressReturn (rename->nameEditor);
    screen.clickIn (rename->confirmButton);
    ASSERT_EQ (screen.dialog<EditInstanceNameOverlay>(), rename) << "refused by Return and the button";
    EXPECT_EQ (screen.processor->getInstanceName(), "Bass");

    screen.clickIn (rename->nameEditor);
    pressKey (rename->nameEditor, juce::KeyPress (juce::KeyPress::endKey));
    screen.typeKeys (rename->nameEditor, "Sub");
    screen.saveDialog ("editor-dialog-rename-instance.png");
    screen.clickIn (rename->confirmButton);
    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (screen.processor->getInstanceName(), "Sub") << "the name without its blanks";
}

TEST (EditorDialogsGui, ALatencyBannerThatTimesOutLeavesTheCreateDialogOpenWithItsText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    DialogScreen screen;
    auto& e = screen.e();
    screen.chooseFromStateMenu (saveAsNewUserPreset);
    auto* create = screen.dialog<AddUserPresetOverlay>();
    ASSERT_NE (create, nullptr);
    screen.clickIn (create->nameEditor);
    screen.typeKeys (create->nameEditor, "Half");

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

    pumpMessages (3000, [&] { return e.infoBanner == nullptr; });
    EXPECT_EQ (e.infoBanner, nullptr) << "timed out";
    ASSERT_EQ (screen.dialog<AddUserPresetOverlay>(), create) << "the dialog stays";
    EXPECT_EQ (create->nameEditor.getText(), "Half");

    screen.clickIn (create->confirmButton);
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
    screen.clickIn (save->confirmButton);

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
    screen.clickIn (revert->confirmButton);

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
    screen.clickIn (e.nextPresetButton);
    screen.clickIn (e.nextPresetButton);
    ASSERT_EQ (screen.pm().currentIndex.load(), 2);
    blockMakerFolder();
    const auto before = summarise (*screen.processor);

    screen.chooseFromStateMenu (saveAsNewUserPreset);
    auto* create = screen.dialog<AddUserPresetOverlay>();
    ASSERT_NE (create, nullptr);
    screen.clickIn (create->nameEditor);
    screen.typeKeys (create->nameEditor, "Mine");
    screen.clickIn (create->confirmButton);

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
    screen.clickIn (e.infoBanner->closeButton);
    EXPECT_EQ (e.infoBanner, nullptr);
}
