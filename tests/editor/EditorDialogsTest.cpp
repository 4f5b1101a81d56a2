/*
 * Opens the editor's preset and rename dialogs and its info banner, and works them through menu
 * commands, typed text and clicks. A click on a confirm button only posts a message; the preset
 * command runs, and the dialog closes, once the test delivers or pumps messages, so the tests can
 * step in between. DialogRig owns a processor and the editor built on it. Summaries of the
 * processor before and after show whether a message had an effect, and SafePointers, which turn
 * null when their component is deleted, show what was destroyed.
 */
#include "DialogTestSupport.h"

#include "framework/SystemLauncher.h"
#include "framework/UpdateCheck.h"
#include "support/RecordingLauncher.h"
#include "support/SettingsFolder.h"

// The editor's dialogs and banners without a screen: which command opens which dialog, which
// message closes what, the actions and their failures, and the editor closing at awkward moments
// (run under AddressSanitizer by the test script).

using namespace gravlow::test;

namespace
{
using EditorDialogs = EditorFixture;

/** An editor on a test processor, its start-up cover gone (after four frames). */
struct DialogRig
{
    explicit DialogRig (float scale = 1.0f)
    {
        processor = std::make_unique<TestProcessor>();
        // The editor reads its scale when it is built, so the setting has to be there first; two
        // decimals keep 1.25 whole.
        processor->stateManager.setSetting ("ui_scale", "scale", juce::String (scale, 2));
        editor = std::make_unique<TestEditor> (*processor);
        for (int frame = 0; frame < 5; ++frame)
            editor->timerThreadCallback();
    }

    ~DialogRig()
    {
        // Closes the editor while the processor still exists, then delivers what it left in the
        // queue, so that it does not reach the next test. A test may have reset the editor
        // already; resetting an empty pointer does nothing.
        editor.reset();
        deliverPostedMessages();
    }

    // Dereferences the owned pointer, so it must not be called once a test has closed the editor.
    TestEditor& e() { return *editor; }
    ParamManager& pm() { return processor->stateManager.getParamManager(); }

    /** The name dialog the editor shows, or null. */
    AddUserPresetOverlay* nameDialog() { return dynamic_cast<AddUserPresetOverlay*> (editor->dialogOverlay); }

    /** Opens the create dialog, types name and clicks its confirm button (messages not yet delivered). */
    void confirmNewPreset (const juce::String& name)
    {
        editor->menuItemChosen (saveAsNewUserPreset, editor.get());
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE (nameDialog(), nullptr);
        typeInto (nameDialog()->nameEditor, name);
        ASSERT_TRUE (nameDialog()->confirmButton.isEnabled()) << name;
        click (nameDialog()->confirmButton);
    }

    // Declared before the editor, which is built on a reference to it, so that it is destroyed
    // after it.
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorDialogs, EachCommandShowsItsDialogInAModalWindowAtTheEditorsScaleReplacingTheLastOne)
{
    DialogRig rig (1.25f);
    auto& e = rig.e();
    rig.processor->stateManager.selectPreset (firstUserSlot); // the overwrite and delete dialogs name it

    struct Case
    {
        int command;
        const char* title;
        std::function<bool (WindowOverlay*)> isExpected;
    };
    const Case cases[] = {
        { saveAsNewUserPreset, "CREATE USER PRESET",
          [] (WindowOverlay* o) {
              // An overwrite dialog also passes the cast to AddUserPresetOverlay, so the second
              // cast is needed to tell the create dialog apart.
              return dynamic_cast<AddUserPresetOverlay*> (o) != nullptr
                     && dynamic_cast<OverwriteUserPresetOverlay*> (o) == nullptr;
          } },
        { overwriteUserPreset, "OVERWRITE USER PRESET",
          [] (WindowOverlay* o) { return dynamic_cast<OverwriteUserPresetOverlay*> (o) != nullptr; } },
        { deleteUserPreset, "DELETE USER PRESET",
          [] (WindowOverlay* o) { return dynamic_cast<DeleteUserPresetOverlay*> (o) != nullptr; } },
        { saveAsDefaultState, "OVERWRITE DEFAULT PRESET",
          [] (WindowOverlay* o) { return dynamic_cast<OverwriteDefaultPresetOverlay*> (o) != nullptr; } },
        { revertDefaultState, "REVERT DEFAULT PRESET",
          [] (WindowOverlay* o) { return dynamic_cast<RevertDefaultPresetOverlay*> (o) != nullptr; } },
        { MorveltLabsEditor::renameInstanceMenuItem, "RENAME INSTANCE",
          [] (WindowOverlay* o) { return dynamic_cast<EditInstanceNameOverlay*> (o) != nullptr; } },
    };

    juce::Component::SafePointer<WindowOverlay> previous;
    for (const auto& c : cases)
    {
        e.menuItemChosen (c.command, &e);
        ASSERT_NE (e.dialogWindow, nullptr) << c.title;
        EXPECT_TRUE (c.isExpected (e.dialogOverlay)) << c.title;
        EXPECT_EQ (e.dialogWindow->getName(), c.title);
        EXPECT_EQ (e.dialogWindow->getContentComponent(), e.dialogOverlay) << c.title;
        EXPECT_TRUE (e.dialogWindow->isCurrentlyModal()) << c.title;
        EXPECT_EQ (e.dialogWindow->getScale(), 1.25f) << c.title;
        EXPECT_EQ (e.dialogOverlay->getScale(), 1.25f) << c.title;
        // No messages are pumped between rows, so the earlier dialog must be deleted within
        // menuItemChosen itself. In the first row the pointer is null from the start.
        EXPECT_EQ (previous.getComponent(), nullptr) << c.title << ": the dialog before it is deleted";
        previous = e.dialogOverlay;
    }

    // The state commands without a dialog of their own leave the one shown alone.
    for (int command : { (int) resetToStoredPreset, (int) copyStateText, (int) pasteStateText, 12345 })
    {
        e.menuItemChosen (command, &e);
        EXPECT_EQ (e.dialogOverlay, previous.getComponent()) << command;
    }

    // With every user slot taken the create command shows the notice instead.
    {
        // There are two user slots, so two added presets leave none free.
        PresetCommands commands (*rig.processor);
        ASSERT_EQ (commands.addUserPreset ("One"), PresetCommands::Outcome::done);
        ASSERT_EQ (commands.addUserPreset ("Two"), PresetCommands::Outcome::done);
    }
    e.menuItemChosen (saveAsNewUserPreset, &e);
    ASSERT_NE (dynamic_cast<CannotCreatePresetOverlay*> (e.dialogOverlay), nullptr);
    EXPECT_EQ (e.dialogWindow->getName(), "ALL USER PRESET SLOTS IN USE");
}

TEST_F (EditorDialogs, TheCloseButtonDeletesTheDialogAtOnceAndOnlyTheEditorsOwn)
{
    DialogRig rig;
    auto& e = rig.e();
    e.menuItemChosen (saveAsDefaultState, &e);
    const juce::Component::SafePointer<WindowOverlay> overlay (e.dialogOverlay);

    KZRDialog stranger ("SOMEONE ELSE'S");
    e.dialogClosed (&stranger);
    EXPECT_NE (e.dialogWindow, nullptr) << "a window the editor does not show is not its to delete";

    ASSERT_NE (e.dialogWindow->getCloseButton(), nullptr);
    // Called directly and checked without pumping messages: the window and its overlay must be
    // gone when the call returns. A click on a dialog's cancel button, by contrast, closes it
    // through a posted message.
    e.dialogWindow->closeButtonPressed();
    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_EQ (e.dialogOverlay, nullptr);
    EXPECT_EQ (overlay.getComponent(), nullptr);
}

TEST_F (EditorDialogs, ABannerClosesOnlyItselfAndADialogOnlyItself)
{
    DialogRig rig;
    auto& e = rig.e();

    e.menuItemChosen (saveAsNewUserPreset, &e);
    typeInto (rig.nameDialog()->nameEditor, "Half");

    // A notice that times out while the user types: the banner goes, the dialog and its text stay.
    e.showInfoBanner (juce::Colour (0xffcdff80), "Plugin latency changed to 512 samples.", {}, 30);
    ASSERT_NE (e.infoBanner, nullptr);
    EXPECT_EQ (e.infoBanner->getBounds(), juce::Rectangle<int> (0, 0, e.getWidth(), e.toolbarHeight));
    EXPECT_EQ (e.getIndexOfChildComponent (e.infoBanner), e.getNumChildComponents() - 1) << "topmost";
    pumpMessages (generousTimeoutMs, [&] { return e.infoBanner == nullptr; });
    EXPECT_EQ (e.infoBanner, nullptr);
    ASSERT_NE (rig.nameDialog(), nullptr);
    EXPECT_EQ (rig.nameDialog()->nameEditor.getText(), "Half");

    // A second banner replaces the first at once; the first one's timer can no longer close it.
    constexpr int firstTimeoutMs = 30;
    e.showInfoBanner (juce::Colours::white, "first", {}, firstTimeoutMs);
    const juce::Component::SafePointer<InfoBanner> first (e.infoBanner);
    e.showInfoBanner (juce::Colours::white, "second", {}, 0);
    EXPECT_EQ (first.getComponent(), nullptr);
    // Runs past the first banner's 30 ms. Without this the next checks could pass merely because
    // its time-out had not come yet.
    EXPECT_TRUE (runTimersDueWithin (firstTimeoutMs)) << "the first banner's time-out did not come";
    ASSERT_NE (e.infoBanner, nullptr);
    EXPECT_EQ (e.infoBanner->text, "second");

    // The dialog's own cancel: the dialog goes, the banner stays.
    click (rig.nameDialog()->cancelButton);
    // The rest of the queue is delivered too, so a message that wrongly closed the banner would
    // have arrived before the checks.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.dialogWindow == nullptr; }) && deliverPostedMessages());
    EXPECT_EQ (e.dialogWindow, nullptr);
    EXPECT_NE (e.infoBanner, nullptr);

    // The banner's close button.
    click (e.infoBanner->closeButton);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.infoBanner == nullptr; }));
    EXPECT_EQ (e.infoBanner, nullptr);
}

TEST_F (EditorDialogs, ScaleChangesReachTheBannerAndTheDialog)
{
    DialogRig rig;
    auto& e = rig.e();
    e.menuItemChosen (deleteUserPreset, &e);
    e.showInfoBanner (juce::Colours::white, "note", {}, 0);

    e.setScale (1.5f);
    EXPECT_EQ (e.dialogWindow->getScale(), 1.5f);
    // The fraction is cut off: 30.5 * 1.5 = 45.75 gives 45, and the overlay's width 320.5 * 1.5 =
    // 480.75 gives 480.
    EXPECT_EQ (e.dialogWindow->getTitleBarHeight(), (int) (30.5f * 1.5f));
    EXPECT_EQ (e.dialogOverlay->getScale(), 1.5f);
    EXPECT_EQ (e.dialogOverlay->getWidth(), (int) (320.5f * 1.5f));
    EXPECT_EQ (e.infoBanner->getScale(), 1.5f);
    // The banner follows the toolbar height, 28 * 1.5 = 42.
    EXPECT_EQ (e.infoBanner->getBounds(), juce::Rectangle<int> (0, 0, e.getWidth(), 42));
}

TEST_F (EditorDialogs, MessagesWhoseDialogIsNotTheOneShownDoNothing)
{
    DialogRig rig;
    auto& e = rig.e();
    rig.processor->stateManager.selectPreset (1);

    struct Case
    {
        const char* message;
        int dialogCommand; // 0: none shown
    };
    // The first five rows send a message while another dialog, or none, is shown. The last three
    // have a dialog open that could fit, but a text that does not match exactly: a capital first
    // letter or a trailing space is enough to have it ignored.
    const Case cases[] = {
        { "addUserPresetOverlay_add", 0 },
        { "addUserPresetOverlay_add", overwriteUserPreset }, // an overwrite dialog is a kind of create dialog
        { "overwriteUserPresetOverlay_add", saveAsNewUserPreset },
        { "deleteUserPresetOverlay_delete", saveAsDefaultState },
        { "deleteUserPresetOverlay_delete", 0 },
        { "AddUserPresetOverlay_add", saveAsNewUserPreset },
        { "addUserPresetOverlay_add ", saveAsNewUserPreset },
        { "editInstanceNamerOverlay_rename", MorveltLabsEditor::renameInstanceMenuItem },
    };

    for (const auto& c : cases)
    {
        e.menuItemChosen (c.dialogCommand, &e);
        // Command 0 opens nothing, so the dialog of the row before is still up and is closed here.
        // In the first row there is none, and dialogClosed is given null.
        if (c.dialogCommand == 0)
            e.dialogClosed (e.dialogWindow);
        // Gives a name dialog, the overwrite one included, a name to save, so that a message
        // wrongly acted on would show in the summary.
        if (auto* dialog = rig.nameDialog())
            dialog->presetName = "Sneaky";

        const auto before = summarise (*rig.processor);
        e.actionListenerCallback (c.message);
        EXPECT_TRUE (deliverPostedMessages());
        EXPECT_EQ (summarise (*rig.processor), before) << c.message << " with dialog " << c.dialogCommand;
        EXPECT_EQ (e.infoBanner, nullptr) << c.message;
    }
}

TEST_F (EditorDialogs, AFailedSaveShowsWhyAndKeepsTheSlot)
{
    struct Case
    {
        const char* name;
        // Runs between opening the dialog and confirming it. With the slots already full before
        // that, the create command would show the all-slots notice and there would be no name to
        // type.
        std::function<void (DialogRig&)> afterTheDialogOpened;
        PresetCommands::Outcome outcome;
    };
    const Case cases[] = {
        { "every user slot filled by another instance meanwhile",
          [] (DialogRig&) {
              // A second processor with its own state writes to the same settings, so the rig's
              // dialog was opened while a slot still looked free. It is destroyed when the lambda
              // returns, but its presets stay stored.
              TestProcessor other;
              PresetCommands commands (other);
              ASSERT_EQ (commands.addUserPreset ("Theirs 1"), PresetCommands::Outcome::done);
              ASSERT_EQ (commands.addUserPreset ("Theirs 2"), PresetCommands::Outcome::done);
          },
          PresetCommands::Outcome::noFreeSlot },
        { "a maker folder that cannot be written", [] (DialogRig&) { blockMakerFolder(); },
          PresetCommands::Outcome::fileError },
        { "a settings file that another program filled to the cap on one line",
          [] (DialogRig&) {
              const auto foreign =
                  "<preset _No_=\"5000\" _Name_=\"Theirs\" note=\"" + juce::String::repeatedString ("n", 200) + "\"/>";
              // The null line-ending argument makes JUCE write the text unchanged, so converted
              // line endings cannot alter the size worked out for the cap.
              ASSERT_TRUE (settingsFile().replaceWithText (oneLineAtTheCap ("<presets>", foreign, "</presets>"), false,
                                                           false, nullptr));
          },
          PresetCommands::Outcome::fileFull },
    };

    for (const auto& c : cases)
    {
        // Each row needs a fresh start: the first, for example, leaves both user slots taken.
        EditorFixture::clearSettings();
        DialogRig rig;
        auto& e = rig.e();
        rig.processor->stateManager.selectPreset (2);
        rig.processor->getProductParameter (gainIndex).setValue (true, 33.0);

        e.menuItemChosen (saveAsNewUserPreset, &e);
        typeInto (rig.nameDialog()->nameEditor, "Mine");
        c.afterTheDialogOpened (rig);
        // Taken after the obstacle is in place, so that the comparison below covers the failed
        // save alone.
        const auto before = summarise (*rig.processor);

        click (rig.nameDialog()->confirmButton);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return e.dialogWindow == nullptr; }) && deliverPostedMessages())
            << c.name;

        EXPECT_EQ (summarise (*rig.processor), before) << c.name;
        EXPECT_EQ (e.dialogWindow, nullptr) << c.name << ": the dialog still closes";
        ASSERT_NE (e.infoBanner, nullptr) << c.name;
        EXPECT_EQ (e.infoBanner->text, PresetCommands::getFailureText (c.outcome)) << c.name;
        // Measured at the rig's default scale of 1; a longer failure text has to fit this width
        // too.
        EXPECT_LE (FontStore::getRegularFont (15.5f).getStringWidthFloat (e.infoBanner->text),
                   (float) e.infoBanner->getTextArea().getWidth())
            << c.name << ": the notice fits on its line";
        EXPECT_FALSE (e.infoBanner->isTimerRunning()) << c.name << ": a failure stays until it is closed";
    }
}

TEST_F (EditorDialogs, TheUpdateNoticeOpensTheProductPageAndStays)
{
    RecordingLauncher launcher;
    // Redirects launches to the recorder, so no browser is opened. Declared before the rig, the
    // override and the recorder outlast the editor that uses them.
    const SystemLauncher::ScopedOverride scoped (launcher);

    DialogRig rig;
    auto& e = rig.e();
    e.showInfoBanner (juce::Colour (UpdateCheck::noticeColourArgb), "A new version is available.",
                      UpdateCheck::noticeActionKey, 0);
    auto& banner = *e.infoBanner;
    const juce::Point<float> onText (20.0f, (float) banner.getHeight() / 2.0f);
    banner.mouseDown (mouseEventOn (banner, onText, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    banner.mouseUp (mouseEventOn (banner, onText, juce::ModifierKeys()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! launcher.started.isEmpty(); }) && deliverPostedMessages());

    // The list has a single entry, so one click must start exactly one launch. Passing true keeps
    // the query part of the address.
    EXPECT_EQ (launcher.started, juce::StringArray ("xdg-open|" + UpdateCheck::getProductPage().toString (true)));
    EXPECT_EQ (e.infoBanner, &banner);
}

//==============================================================================
// The editor closing at awkward moments.

TEST_F (EditorDialogs, ClosingTheEditorWithADialogAndATimedBannerOpen)
{
    DialogRig rig;
    auto& e = rig.e();
    e.menuItemChosen (saveAsNewUserPreset, &e);
    typeInto (rig.nameDialog()->nameEditor, "Gone");
    constexpr int bannerTimeoutMs = 20;
    e.showInfoBanner (juce::Colours::white, "note", {}, bannerTimeoutMs);
    const juce::Component::SafePointer<WindowOverlay> dialog (e.dialogOverlay);
    const juce::Component::SafePointer<InfoBanner> banner (e.infoBanner);

    // The banner's timer and the modal dialog are both live here, and destroying the editor has to
    // take them down at once: no messages are pumped before the checks.
    rig.editor.reset();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (banner.getComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The time the banner's time-out would have come, and what it would have posted.
    EXPECT_TRUE (runTimersDueWithin (bannerTimeoutMs)) << "the banner's time-out did not come";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (EditorDialogs, ClosingTheEditorWhileAConfirmationIsOnItsWayDropsIt)
{
    DialogRig rig;
    rig.confirmNewPreset ("Late"); // the action and change messages are queued
    // The click has only queued its messages, so this summary shows the state without the new
    // preset.
    const auto before = summarise (*rig.processor);

    rig.editor.reset();
    // The queue is emptied after the editor is gone: the messages must not reach it, and the
    // preset must not be saved.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (summarise (*rig.processor), before);
}

TEST_F (EditorDialogs, TheHostClosingTheEditorFromInsideACommandsNotification)
{
    struct Case
    {
        const char* name;
        std::function<void (DialogRig&)> confirm;
    };
    const Case cases[] = {
        { "create", [] (DialogRig& rig) { rig.confirmNewPreset ("Closing"); } },
        { "delete with a factory preset current",
          [] (DialogRig& rig) {
              rig.e().menuItemChosen (deleteUserPreset, rig.editor.get());
              click (dynamic_cast<DeleteUserPresetOverlay*> (rig.e().dialogOverlay)->confirmButton);
          } },
        { "revert the default state",
          [] (DialogRig& rig) {
              rig.e().menuItemChosen (revertDefaultState, rig.editor.get());
              click (dynamic_cast<RevertDefaultPresetOverlay*> (rig.e().dialogOverlay)->confirmButton);
          } },
    };

    for (const auto& c : cases)
    {
        EditorFixture::clearSettings();
        DialogRig rig;
        // Declared after the rig, so it is destroyed while the processor it was given still
        // exists.
        HostThatReacts host (*rig.processor);
        juce::Component::SafePointer<WindowOverlay> dialog;
        host.onChange = [&] {
            dialog = rig.editor->dialogOverlay;
            // Destroys the editor while its own callback, which started the command, is still on
            // the call stack. Code that follows the command there must not touch the editor's
            // members without first checking that it still exists.
            rig.editor.reset();
        };

        c.confirm (rig);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return rig.editor == nullptr; }) && deliverPostedMessages()) << c.name;

        EXPECT_EQ (rig.editor, nullptr) << c.name << ": the host closed it";
        EXPECT_EQ (dialog.getComponent(), nullptr) << c.name;
        // Shows that a change notification did arrive, and so that the editor was closed from
        // inside one.
        EXPECT_GE (host.changes, 1) << c.name;
    }
}
