/*
 * Exercises the dialogs that name, overwrite, delete or refuse presets and the one that renames an
 * instance. Each test builds a dialog over a TestProcessor, types or clicks through the helpers,
 * and reads back button states, the accepted name and the messages a MessageRecorder collected.
 * Confirming sends the dialog's action message, if it has one, followed by "change", while
 * cancelling sends "change" alone. Dialogs that open with the selected preset's name need
 * selectPreset to be called before they are built.
 */
#include <gtest/gtest.h>

#include "OverlayTestSupport.h"
#include "overlays/PresetDialogs.h"
#include "support/TestProcessor.h"

using namespace gravlow::test;

// The test product's slots are named "Default", "Factory 1", "Factory 2", "User 1" and "User 2".

TEST (AddUserPresetDialog, OpensEmptyAndEnablesCreateOnlyForANameNoPresetHas)
{
    // Declared before the dialog so that it is destroyed after it: the dialog is given a pointer
    // to this processor's state manager.
    TestProcessor processor;
    AddUserPresetOverlay dialog ("CREATE USER PRESET", &processor.stateManager);
    EXPECT_EQ (dialog.title, "CREATE USER PRESET");
    EXPECT_EQ (dialog.nameEditor.getName(), "presetNameEditor");
    EXPECT_TRUE (dialog.nameEditor.getText().isEmpty());
    // An empty field is refused from the start, before anything has been typed.
    EXPECT_FALSE (dialog.confirmButton.isEnabled());
    EXPECT_EQ (dialog.confirmButton.getButtonText(), "Create preset");
    EXPECT_EQ (dialog.cancelButton.getButtonText(), "Cancel");

    struct Case
    {
        const char* typed;
        bool enabled;
    };
    const Case cases[] = {
        { "   ", false },       // blanks only
        { "factory 1", false }, // another preset's name in other letter case
        { " Default ", false }, // another preset's name with blanks at its ends
        { "My Sound", true },   { "  My Sound  ", true },
    };
    for (const auto& c : cases)
    {
        // The field is emptied first, so the button's state depends on this case's text and not on
        // what the previous case left.
        clearField (dialog.nameEditor);
        typeInto (dialog.nameEditor, c.typed);
        EXPECT_EQ (dialog.confirmButton.isEnabled(), c.enabled) << "\"" << c.typed << "\"";
    }
}

TEST (AddUserPresetDialog, TheFieldTakesOnlyTheAllowedCharactersUpToThirtyTwo)
{
    TestProcessor processor;
    AddUserPresetOverlay dialog ("CREATE USER PRESET", &processor.stateManager);

    // The slash, the underscore and the accented letter 0xe9 are dropped one by one while the rest
    // is kept in order, which turns the ten allowed characters into "abcd(1)+-,".
    typeInto (dialog.nameEditor, "a/b_c" + juce::String::charToString (0xe9) + "d(1)+-,");
    EXPECT_EQ (dialog.nameEditor.getText(), "abcd(1)+-,");

    clearField (dialog.nameEditor);
    // Forty characters are typed and the first 32 stay: the excess is cut off rather than the
    // whole input refused.
    typeInto (dialog.nameEditor, juce::String::repeatedString ("x", 40));
    EXPECT_EQ (dialog.nameEditor.getText().length(), 32);
}

TEST (AddUserPresetDialog, ConfirmSendsTheActionThenTheChangeWithTheTrimmedName)
{
    TestProcessor processor;
    AddUserPresetOverlay dialog ("CREATE USER PRESET", &processor.stateManager);
    MessageRecorder recorder (dialog);

    typeInto (dialog.nameEditor, "  Warm Low ");
    clickButton (dialog.confirmButton);
    // The order matters to listeners: the action says what was confirmed before "change" arrives.
    // The comparison is exact, so a repeated or additional message would fail too.
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "addUserPresetOverlay_add", "change" }));
    // The two blanks in front and the one behind are gone, while the blank between the words
    // stays.
    EXPECT_EQ (dialog.presetName, "Warm Low");
}

TEST (AddUserPresetDialog, ReturnConfirmsOnlyWhileCreateIsEnabled)
{
    TestProcessor processor;
    AddUserPresetOverlay dialog ("CREATE USER PRESET", &processor.stateManager);
    MessageRecorder recorder (dialog);

    // Return takes a different way in than a click, so the disabled button alone would not prove
    // that these names are refused. The recorder is not cleared between rounds, so a message from
    // any of them would still be seen at the end.
    for (const char* refused : { "", "   ", "User 2" })
    {
        clearField (dialog.nameEditor);
        typeInto (dialog.nameEditor, refused);
        pressReturn (dialog.nameEditor);
        EXPECT_TRUE (recorder.messages.isEmpty()) << "Return with \"" << refused << "\"";
        EXPECT_TRUE (dialog.presetName.isEmpty());
    }

    clearField (dialog.nameEditor);
    typeInto (dialog.nameEditor, "Fresh");
    pressReturn (dialog.nameEditor);
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "addUserPresetOverlay_add", "change" }));
    EXPECT_EQ (dialog.presetName, "Fresh");
}

TEST (OverwriteUserPresetDialog, OpensWithTheSelectedNameAndRefusesOtherPresetsNames)
{
    TestProcessor processor;
    // Slots count from 0 in the order listed above, so 3 is "User 1". It must be selected before
    // the dialog is built, as the dialog opens with that name.
    processor.stateManager.selectPreset (3);
    OverwriteUserPresetOverlay dialog (&processor.stateManager);
    MessageRecorder recorder (dialog);

    EXPECT_EQ (dialog.title, "OVERWRITE USER PRESET");
    EXPECT_EQ (dialog.confirmButton.getButtonText(), "Overwrite preset");
    EXPECT_EQ (dialog.nameEditor.getText(), "User 1");
    EXPECT_EQ (dialog.presetName, "User 1");
    EXPECT_TRUE (dialog.confirmButton.isEnabled());
    EXPECT_EQ (dialog.actionPrefix, "overwriteUserPresetOverlay_");

    struct Case
    {
        const char* typed;
        bool enabled;
    };
    // The exact own name is allowed because overwriting a preset under its name is the normal
    // case. The same name in other letter case is refused, like any name that matches an existing
    // preset without regard to case.
    const Case cases[] = {
        { "user 1", false }, // only the letter case of its own name
        { "User 2", false }, // another preset's name
        { "User 1", true },  // its own name
        { "Brand New", true },
    };
    for (const auto& c : cases)
    {
        clearField (dialog.nameEditor);
        typeInto (dialog.nameEditor, c.typed);
        EXPECT_EQ (dialog.confirmButton.isEnabled(), c.enabled) << c.typed;
    }

    // The field still holds "Brand New" from the last case, so Return confirms that name. The
    // recorder has been listening since before the typing, so the exact list also shows that
    // editing the name sends no messages.
    pressReturn (dialog.nameEditor);
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "overwriteUserPresetOverlay_add", "change" }));
    EXPECT_EQ (dialog.presetName, "Brand New");
}

TEST (EditInstanceNameDialog, ValidatesTheTrimmedNameAndRenamesTheInstanceWithIt)
{
    // The second processor exists only to hold the name "Foo". It has to live for the whole test,
    // so that this name stays taken while the cases run.
    TestProcessor processor, other;
    processor.setInstanceName ("Kick", false);
    other.setInstanceName ("Foo", false);

    EditInstanceNameOverlay dialog (&processor);
    MessageRecorder recorder (dialog);
    // Posted messages are delivered before the dialog's opening state is read.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (dialog.title, "RENAME INSTANCE");
    EXPECT_EQ (dialog.nameEditor.getText(), "Kick");
    // This differs from the overwrite dialog, which accepts the unchanged name: here the current
    // name keeps the button disabled.
    EXPECT_FALSE (dialog.confirmButton.isEnabled()) << "its own name is taken (by itself)";

    struct Case
    {
        const char* typed;
        bool enabled;
    };
    // Trimming comes before the comparison: " Foo" becomes "Foo" and is refused, although the raw
    // text matches no name. "foo" passes because, unlike preset names, letter case tells instance
    // names apart.
    const Case cases[] = {
        { " ", false },     // blanks would rename it to nothing
        { " Foo", false },  // another instance's name behind a blank
        { "Kick ", false }, // its own name behind a blank
        { "foo", true },    // instance names compare exactly
        { " Snare", true },
    };
    for (const auto& c : cases)
    {
        clearField (dialog.nameEditor);
        typeInto (dialog.nameEditor, c.typed);
        EXPECT_EQ (dialog.confirmButton.isEnabled(), c.enabled) << "\"" << c.typed << "\"";
    }

    clearField (dialog.nameEditor);
    typeInto (dialog.nameEditor, "   ");
    pressReturn (dialog.nameEditor);
    EXPECT_TRUE (recorder.messages.isEmpty()) << "Return with a refused name";
    EXPECT_EQ (processor.getInstanceName(), "Kick");

    clearField (dialog.nameEditor);
    typeInto (dialog.nameEditor, " Snare");
    clickButton (dialog.confirmButton);
    // The new name is already on the processor after the click, with " Snare" trimmed to "Snare".
    // The preset dialogs above are instead checked for the name they leave in presetName.
    EXPECT_EQ (processor.getInstanceName(), "Snare");
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "editInstanceNamerOverlay_rename", "change" }));
}

TEST (PresetDialogs, ConfirmAndCancelOfTheConfirmationDialogs)
{
    TestProcessor processor;
    // Counting from 0, slot 4 is "User 2", the name the delete dialog is expected to hold at the
    // end of this test.
    processor.stateManager.selectPreset (4);

    struct Case
    {
        const char* name;
        // A factory rather than a finished dialog, because each case needs two fresh ones: one to
        // confirm and one to cancel.
        std::function<std::unique_ptr<WindowOverlay>()> make;
        const char* title;
        const char* confirmText;
        const char* action; // empty: confirming sends only the change message
    };
    auto* sm = &processor.stateManager;
    const Case cases[] = {
        { "delete", [sm] { return std::make_unique<DeleteUserPresetOverlay> (sm); }, "DELETE USER PRESET",
          "Yes, Delete", "deleteUserPresetOverlay_delete" },
        { "overwrite default", [] { return std::make_unique<OverwriteDefaultPresetOverlay>(); },
          "OVERWRITE DEFAULT PRESET", "Yes, overwrite", "overwriteDefaultPresetOverlay_overwrite" },
        { "revert default", [] { return std::make_unique<RevertDefaultPresetOverlay>(); }, "REVERT DEFAULT PRESET",
          "Yes, Delete", "revertDefaultPresetOverlay_revert" },
        { "cannot create", [] { return std::make_unique<CannotCreatePresetOverlay>(); }, "ALL USER PRESET SLOTS IN USE",
          "Ok", "" },
    };

    for (const auto& c : cases)
    {
        for (bool confirm : { true, false })
        {
            auto dialog = c.make();
            MessageRecorder recorder (*dialog);
            EXPECT_EQ (dialog->title, c.title);

            juce::Button* button = nullptr;
            // The dialogs are handled through their common base, so the button is found by its
            // text among the direct children. A renamed button is therefore reported as missing.
            for (auto* child : dialog->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child))
                    if (b->getButtonText() == (confirm ? c.confirmText : "Cancel"))
                        button = b;
            // A dialog may lack a Cancel button, and its cancel round is then skipped. A missing
            // confirm button is a failure, and in both cases the null pointer must not reach
            // clickButton.
            if (button == nullptr)
            {
                EXPECT_FALSE (confirm) << c.name << ": no confirm button";
                continue;
            }

            clickButton (*button);
            juce::StringArray expected;
            // Confirming "delete" expects its action and then "change". Confirming "cannot
            // create", whose action is empty, expects "change" alone, just like a cancelled
            // dialog.
            if (confirm && juce::String (c.action).isNotEmpty())
                expected.add (c.action);
            expected.add ("change");
            EXPECT_EQ (recorder.messages, expected) << c.name << (confirm ? " confirmed" : " cancelled");
        }
    }

    DeleteUserPresetOverlay dialog (sm);
    EXPECT_EQ (dialog.presetName, "User 2");
}

TEST (PresetDialogs, CancelSendsOnlyTheChangeMessage)
{
    TestProcessor processor;
    // A user slot is selected first, so that the overwrite dialog has a user preset to open with.
    processor.stateManager.selectPreset (3);
    auto* sm = &processor.stateManager;

    AddUserPresetOverlay add ("CREATE USER PRESET", sm);
    OverwriteUserPresetOverlay overwrite (sm);
    EditInstanceNameOverlay rename (&processor);
    using Pair = std::pair<WindowOverlay*, juce::Button*>;
    for (const auto& pair : { Pair (&add, &add.cancelButton), Pair (&overwrite, &overwrite.cancelButton),
                              Pair (&rename, &rename.cancelButton) })
    {
        // A new recorder for each dialog keeps the messages of one from being counted for the
        // next.
        MessageRecorder recorder (*pair.first);
        clickButton (*pair.second);
        EXPECT_EQ (recorder.messages, juce::StringArray ({ "change" })) << pair.first->title;
    }
}
