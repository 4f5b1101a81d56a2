/*
 * Opens the dialogs in real windows, drives them with mouse and keys, and checks the messages,
 * keyboard focus and pixels that result. ShownDialog puts an overlay into its window and takes
 * both down again. What the overlay asks for is collected by a MessageRecorder, while the window's
 * close button is heard through KZRDialog::Listener. Window events arrive later than the calls
 * that cause them, so messages are pumped or settled before a result is read. Each test is skipped
 * without a display.
 */
#include <gtest/gtest.h>

#include "../OverlayTestSupport.h"
#include "overlays/InfoBanner.h"
#include "overlays/KZRDialog.h"
#include "overlays/PresetDialogs.h"
#include "overlays/SharePresetOverlay.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessagePump.h"
#include "support/QueuedWindowEvents.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"

#include <functional>
#include <memory>

using namespace gravlow::test;

namespace
{
/** A dialog shown as the editor shows it: in its window, scaled, modal. */
struct ShownDialog
{
    // The plain pointer is taken before the unique_ptr gives the overlay up. From showOverlay on
    // the overlay belongs to the window.
    ShownDialog (std::unique_ptr<WindowOverlay> overlayToShow, float scale)
    {
        overlay = overlayToShow.get();
        window = std::make_unique<KZRDialog> (overlay->title);
        window->showOverlay (overlayToShow.release(), scale, nullptr);
        // Delivers what showing the window has posted, so a test starts with a dialog that has
        // handled those messages.
        EXPECT_TRUE (deliverPostedMessages());
    }

    ~ShownDialog()
    {
        // The overlay goes with the window, so the overlay pointer must not be used after this.
        // Messages still waiting are then delivered here and do not spill into the next dialog.
        window.reset();
        EXPECT_TRUE (deliverPostedMessages());
    }

    /** The overlay's pixels as the window shows them (title bar excluded). */
    juce::Image contentImage() const
    {
        // The picture is cut out of the window's own snapshot, so whatever the window paints over
        // the overlay is in it. Row 0 is the overlay's first row, and the factor 1.0 gives one
        // image pixel per component pixel at any dialog scale.
        return window->createComponentSnapshot (overlay->getBoundsInParent(), true, 1.0f);
    }

    // Not owned, and valid as long as the window exists.
    WindowOverlay* overlay = nullptr;
    std::unique_ptr<KZRDialog> window;
};

// Holds a recipe and not a finished overlay, so every showing gets a fresh one. Some overlays keep
// a pointer to the processor or its state manager, so the processor must outlive the dialog; the
// tests declare it first for that reason.
struct DialogCase
{
    const char* file;
    std::function<std::unique_ptr<WindowOverlay> (TestProcessor&)> make;
};

// The dialogs that have a cancel button. The share window has none and is added separately where
// it is needed. The last three recipes ignore the processor, but take it to fit the common
// signature.
std::vector<DialogCase> dialogCases()
{
    return {
        // clang-format off
        { "add-user-preset", [] (TestProcessor& p) { return std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &p.stateManager); } },
        { "overwrite-user-preset", [] (TestProcessor& p) { return std::make_unique<OverwriteUserPresetOverlay> (&p.stateManager); } },
        { "rename-instance", [] (TestProcessor& p) { return std::make_unique<EditInstanceNameOverlay> (&p); } },
        { "delete-user-preset", [] (TestProcessor& p) { return std::make_unique<DeleteUserPresetOverlay> (&p.stateManager); } },
        { "overwrite-default-preset", [] (TestProcessor&) { return std::make_unique<OverwriteDefaultPresetOverlay>(); } },
        { "revert-default-preset", [] (TestProcessor&) { return std::make_unique<RevertDefaultPresetOverlay>(); } },
        { "cannot-create-preset", [] (TestProcessor&) { return std::make_unique<CannotCreatePresetOverlay>(); } },
        // clang-format on
    };
}
} // namespace

//==============================================================================
TEST (DialogWindowGui, EveryDialogInItsWindowAtOneAndOneAndAHalf)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    processor.stateManager.selectPreset (3);

    for (const auto& c : dialogCases())
    {
        for (float scale : { 1.0f, 1.5f })
        {
            // Built anew for each scale and destroyed at the end of the round, so two modal
            // windows are never open together.
            ShownDialog shown (c.make (processor), scale);
            auto& window = *shown.window;
            auto& overlay = *shown.overlay;
            const auto where = juce::String (c.file) + " at " + juce::String (scale);

            // The window: its own title bar of int(30.5 x s), fitted to the overlay, modal, on top.
            EXPECT_EQ (window.getTitleBarHeight(), (int) (30.5f * scale)) << where;
            EXPECT_EQ (window.getName(), overlay.title) << where;
            EXPECT_EQ (window.getContentComponent(), &overlay) << where;
            EXPECT_EQ (overlay.getScale(), scale) << where;
            // The border counts the title bar as part of its top, so the height check covers it:
            // window height is overlay height plus title bar plus frame.
            const auto border = window.getContentComponentBorder();
            EXPECT_EQ (window.getWidth(), overlay.getWidth() + border.getLeftAndRight()) << where;
            EXPECT_EQ (window.getHeight(), overlay.getHeight() + border.getTopAndBottom()) << where;
            EXPECT_TRUE (window.isCurrentlyModal()) << where;
            EXPECT_TRUE (window.isAlwaysOnTop()) << where;
            EXPECT_FALSE (window.isResizable()) << where;
            EXPECT_FALSE (window.isUsingNativeTitleBar()) << where;
            ASSERT_NE (window.getPeer(), nullptr);
            // The dialog must not get a taskbar entry of its own. The check above stops the test
            // when there is no peer to ask.
            EXPECT_EQ (window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0) << where;

            const auto image = shown.contentImage();
            saveArtefact (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                          "dialog-" + juce::String (c.file) + "-" + juce::String (scale, 1) + ".png");

            // The panel face in the bottom-left corner, below the caption and left of the buttons.
            const int h = image.getHeight();
            // The comparison includes alpha, so the face has to be fully opaque as well as the
            // right grey.
            EXPECT_EQ (image.getPixelAt (3, h - 3).getARGB(), 0xffeeeeeeu) << where;

            // The title bar's shadow: darker rows along the top edge, fading, the face below them.
            const int x = image.getWidth() / 2;
            EXPECT_GE (brightness (image.getPixelAt (x, 0)), 0xf0) << where << ": the highlight over the first row";
            EXPECT_LT (brightness (image.getPixelAt (x, 1)), brightness (image.getPixelAt (x, 2))) << where;
            EXPECT_LT (brightness (image.getPixelAt (x, 2)), brightness (image.getPixelAt (x, 3))) << where;
            // The shadow reaches one row further at the larger scale: row 3 is the last darker one
            // at 1.0 and row 4 at 1.5, with the plain face in the row after it.
            const int lastShadowRow = scale == 1.0f ? 3 : 4;
            EXPECT_LT (brightness (image.getPixelAt (x, lastShadowRow)), 0xee) << where;
            EXPECT_EQ (image.getPixelAt (x, lastShadowRow + 1).getARGB(), 0xffeeeeeeu) << where;
            // Two truth values are compared, so one line checks both ways: at 1.0 the pixel must
            // differ from the face, at 1.5 it must be the face.
            EXPECT_EQ (image.getPixelAt (0, 2).getARGB() == 0xffeeeeeeu, scale != 1.0f)
                << where << ": the shadow starts at x 0 only at scale 1.0";

            // The caption: black text on the first line, left-aligned at the padding.
            const int baseline =
                dynamic_cast<DeleteUserPresetOverlay*> (&overlay) != nullptr ? 30 : (int) (30.5f * scale);
            // The search covers 10 x s rows above the baseline and 60 x s columns from the
            // padding. At 1.5 a baseline of 45 gives rows 30 to 44. The delete dialog keeps its
            // baseline at 30, which gives rows 15 to 29. The darkest pixel is taken because
            // smoothed letter edges are grey, and one nearly black pixel is enough to prove text.
            int darkest = 255;
            for (int py = baseline - (int) (10 * scale); py < baseline; ++py)
                for (int px = overlay.padding; px < overlay.padding + (int) (60 * scale); ++px)
                    darkest = juce::jmin (darkest, brightness (image.getPixelAt (px, py)));
            EXPECT_LT (darkest, 0x40) << where << ": caption text";
            // The same rows to the left of the text. The column right beside the padding is left
            // out, as a smoothed letter edge may touch it. The result must equal the face's
            // brightness exactly, so a single darker pixel fails.
            int leftOfCaption = 255;
            for (int py = baseline - (int) (10 * scale); py < baseline; ++py)
                for (int px = 0; px < overlay.padding - 1; ++px)
                    leftOfCaption = juce::jmin (leftOfCaption, brightness (image.getPixelAt (px, py)));
            EXPECT_EQ (leftOfCaption, 0xee) << where << ": nothing left of the padding";
        }
    }
}

TEST (DialogWindowGui, CreatePresetDrivenByMouseAndKeys)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    ShownDialog shown (std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &processor.stateManager), 1.0f);
    auto& dialog = static_cast<AddUserPresetOverlay&> (*shown.overlay);
    // Declared after the dialog and so destroyed before it, while the overlay still exists.
    MessageRecorder recorder (dialog);

    clickInWindow (dialog.nameEditor);
    // Stops here on failure, since the keys typed below would go somewhere else and the later
    // checks would mean nothing.
    ASSERT_TRUE (dialog.nameEditor.hasKeyboardFocus (true)) << "a click puts the caret into the field";

    typeKeys (*shown.window, "Factory 2");
    EXPECT_FALSE (dialog.confirmButton.isEnabled()) << "another preset's name";
    // Both ways of confirming are tried on the taken name, because Return does not pass through
    // the disabled button and needs its own refusal.
    clickInWindow (dialog.confirmButton);
    pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (recorder.messages.isEmpty()) << "refused by the button and by Return";

    // The click on the disabled button took the focus to the window: back into the field, at its end.
    clickInWindow (dialog.nameEditor);
    // A click sets the caret where it lands, perhaps in the middle of the name. Without the End
    // key the blank and the B could be inserted there.
    shown.window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::endKey));
    typeKeys (*shown.window, " B");
    EXPECT_EQ (dialog.nameEditor.getText(), "Factory 2 B");
    EXPECT_TRUE (dialog.confirmButton.isEnabled());

    saveArtefact (shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f),
                  "dialog-add-user-preset-typed-1.0.png");

    clickInWindow (dialog.confirmButton);
    // The order matters: first the action, then the request to close. A cancelled dialog sends
    // "change" alone, so the first message is what tells the two apart.
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "addUserPresetOverlay_add", "change" }));
    EXPECT_EQ (dialog.presetName, "Factory 2 B");
}

// Each block closes its dialog before the next one opens, as both are modal. The scales differ
// from 1.0, so the clicks must find the controls at their scaled places.
TEST (DialogWindowGui, ReturnAndCancelThroughTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    {
        ShownDialog shown (std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &processor.stateManager),
                           1.5f);
        auto& dialog = static_cast<AddUserPresetOverlay&> (*shown.overlay);
        MessageRecorder recorder (dialog);
        clickInWindow (dialog.nameEditor);
        typeKeys (*shown.window, "Night");
        // Return in the field has to give the same two messages and the same name as a click on
        // the confirm button.
        pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (recorder.messages, juce::StringArray ({ "addUserPresetOverlay_add", "change" }));
        EXPECT_EQ (dialog.presetName, "Night");
    }
    {
        ShownDialog shown (std::make_unique<RevertDefaultPresetOverlay>(), 1.25f);
        auto& dialog = static_cast<RevertDefaultPresetOverlay&> (*shown.overlay);
        MessageRecorder recorder (dialog);
        clickInWindow (dialog.cancelButton);
        EXPECT_EQ (recorder.messages, juce::StringArray ({ "change" }));
    }
}

TEST (DialogWindowGui, RenameInstanceRefusesBlanksAndTakesTheTrimmedName)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    processor.setInstanceName ("Bass", false);
    ShownDialog shown (std::make_unique<EditInstanceNameOverlay> (&processor), 1.0f);
    auto& dialog = static_cast<EditInstanceNameOverlay&> (*shown.overlay);
    MessageRecorder recorder (dialog);

    clickInWindow (dialog.nameEditor);
    // One backspace for each letter of "Bass"; a longer starting name would need more rounds.
    for (int i = 0; i < 4; ++i)
        shown.window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
    typeKeys (*shown.window, "   ");
    // The blanks stay visible as typed. It is the button that refuses them, not the field.
    EXPECT_EQ (dialog.nameEditor.getText(), "   ");
    EXPECT_FALSE (dialog.confirmButton.isEnabled());
    pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::returnKey));
    clickInWindow (dialog.confirmButton);
    EXPECT_TRUE (recorder.messages.isEmpty());
    EXPECT_EQ (processor.getInstanceName(), "Bass");

    // Nothing empties the field first, so the blanks typed before are still in it and have to be
    // trimmed away for the name to be exactly "Sub".
    typeKeys (*shown.window, "Sub");
    clickInWindow (dialog.confirmButton);
    // Just a recorder listens here, so the new name must have been set by the overlay itself and
    // not by whoever receives the rename message.
    EXPECT_EQ (processor.getInstanceName(), "Sub");
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "editInstanceNamerOverlay_rename", "change" }));
}

TEST (DialogWindowGui, TheCloseButtonTellsListenersLastFirstAndStopsOnceTheWindowIsGone)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // Counts its calls and then runs an optional callback. The count goes up first, as the
    // callback may delete the window that is calling.
    struct Listener : KZRDialog::Listener
    {
        std::function<void (KZRDialog*)> onClosed;
        int calls = 0;
        void dialogClosed (KZRDialog* d) override
        {
            ++calls;
            if (onClosed)
                onClosed (d);
        }
    };

    TestProcessor processor;
    // Created with new because a listener deletes it in the middle of the click; a local object
    // would be destroyed a second time at the end of the test.
    auto* shown = new ShownDialog (std::make_unique<CannotCreatePresetOverlay>(), 1.0f);
    Listener first, deleter;
    // Captures the pointer by reference, so setting it to null is seen by the test. The deletion
    // happens inside the window's own notification, which must not touch the window afterwards.
    deleter.onClosed = [&shown] (KZRDialog*) {
        delete shown; // as the editor does: the window (and the overlay) go at once
        shown = nullptr;
    };
    shown->window->addListener (&first);
    shown->window->addListener (&deleter);
    shown->window->addListener (&deleter); // no duplicates

    auto* closeButton = shown->window->getCloseButton();
    ASSERT_NE (closeButton, nullptr);
    // The deleter was added last and is therefore called first. The notification has to notice
    // that the window is gone and stop before it reaches the other listener.
    clickInWindow (*closeButton);

    // One call although it was added twice: the second addListener had no effect.
    EXPECT_EQ (deleter.calls, 1);
    EXPECT_EQ (first.calls, 0) << "no listener is called once the window is deleted";
    EXPECT_EQ (shown, nullptr);

    // Without a deleting listener every listener hears it, last added first, and the window stays.
    ShownDialog kept (std::make_unique<CannotCreatePresetOverlay>(), 1.0f);
    juce::StringArray order;
    Listener a, b;
    a.onClosed = [&order] (KZRDialog*) { order.add ("a"); };
    b.onClosed = [&order] (KZRDialog*) { order.add ("b"); };
    kept.window->addListener (&a);
    kept.window->addListener (&b);
    clickInWindow (*kept.window->getCloseButton());
    // Added as a then b, heard as b then a.
    EXPECT_EQ (order, juce::StringArray ({ "b", "a" }));
    // The close button merely tells the listeners. Taking the window down is up to them.
    EXPECT_TRUE (kept.window->isVisible());
}

TEST (DialogWindowGui, ScalingAShownDialogKeepsTheWindowFittedToIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    ShownDialog shown (std::make_unique<DeleteUserPresetOverlay> (&processor.stateManager), 1.0f);
    for (float s : { 1.5f, 1.25f, 1.0f })
    {
        // The window's scale sets its title bar and the overlay's scale sets the content size, so
        // both calls are needed to keep the two fitted.
        shown.window->setScale (s);
        shown.overlay->setScale (s);
        EXPECT_TRUE (deliverPostedMessages());
        // The window manager applies the new size later: a configure event handled before it has
        // makes the window take the size the server still reports, until the next one comes.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return shown.overlay->getWidth() == (int) (320.5f * s); })) << s;
        // Read again in every round, because the title bar's height is part of the border and
        // changes with the scale: 45 at 1.5, 38 at 1.25 and 30 at 1.0.
        const auto border = shown.window->getContentComponentBorder();
        EXPECT_EQ (shown.window->getTitleBarHeight(), (int) (30.5f * s)) << s;
        EXPECT_EQ (shown.window->getWidth(), shown.overlay->getWidth() + border.getLeftAndRight()) << s;
        EXPECT_EQ (shown.window->getHeight(), shown.overlay->getHeight() + border.getTopAndBottom()) << s;
        EXPECT_EQ (shown.overlay->getWidth(), (int) (320.5f * s)) << s;
    }
}

//==============================================================================
namespace
{
/** Counts the close-button presses of a window (as the editor hears them). */
struct CloseCounter : KZRDialog::Listener
{
    void dialogClosed (KZRDialog*) override { ++calls; }
    int calls = 0;
};

/** How many pixels in the area are clearly blue, as the keyboard focus mark is drawn. */
int bluePixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    // Clipped to the image, so an area reaching past the edge counts just the pixels that exist.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Greys have equal channels and never count, so text, face and shadow drop out. With
            // red at 130, a blue of 191 counts and one of 190 does not.
            if ((int) c.getBlue() > (int) c.getRed() + 60)
                ++count;
        }
    return count;
}

// Takes a processor it does not use, so that it fits the recipe type of the other dialogs.
std::unique_ptr<WindowOverlay> makeShareDialog (TestProcessor&)
{
    return std::make_unique<SharePresetOverlay> ("<GRAVLOW a=\"1\"/>");
}
} // namespace

TEST (DialogWindowGui, TheNameFieldTakesTheKeysTypedAsSoonAsTheDialogOpens)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The name field is a member of each dialog class and not of WindowOverlay, so every case
    // brings a function that casts to its own class and returns the field.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<WindowOverlay> (TestProcessor&)> make;
        std::function<juce::TextEditor&(WindowOverlay&)> field;
    };
    // clang-format off
    const Case cases[] = {
        { "create", [] (TestProcessor& p) { return std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &p.stateManager); },
                    [] (WindowOverlay& o) -> juce::TextEditor& { return static_cast<AddUserPresetOverlay&> (o).nameEditor; } },
        { "rename", [] (TestProcessor& p) { return std::make_unique<EditInstanceNameOverlay> (&p); },
                    [] (WindowOverlay& o) -> juce::TextEditor& { return static_cast<EditInstanceNameOverlay&> (o).nameEditor; } },
        { "share",  makeShareDialog,
                    [] (WindowOverlay& o) -> juce::TextEditor& { return static_cast<SharePresetOverlay&> (o).nameEditor; } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        TestProcessor processor;
        // The rename dialog deals with the instance's current name. Emptied first, it leaves "Abc"
        // as the whole expected content.
        processor.setInstanceName ({}, false);
        ShownDialog shown (c.make (processor), 1.25f);
        auto& field = c.field (*shown.overlay);

        // No click: the window manager gives the new window the focus, and the keys follow at once.
        ASSERT_TRUE (waitForFocusIn (*shown.window)) << c.what << ": the dialog window got no keyboard focus";
        // The X server may report the focus before the framework has handled its focus event.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }))
            << c.what << ": the caret is in the name field";
        typeKeys (*shown.window, "Abc");
        EXPECT_EQ (field.getText(), "Abc") << c.what;

        saveArtefact (shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f),
                      "dialog-" + juce::String (c.what) + "-typed-at-once-1.25.png");
    }

    // Return in the field still creates the preset.
    TestProcessor processor;
    ShownDialog shown (std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &processor.stateManager), 1.0f);
    auto& dialog = static_cast<AddUserPresetOverlay&> (*shown.overlay);
    MessageRecorder recorder (dialog);
    // Neither a click nor a wait for the focus comes before this key, so the name has to arrive in
    // a dialog that was opened just now.
    typeKeys (*shown.window, "Q");
    pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::returnKey));
    // Waits for two or more messages, so a surplus one ends the wait as well and then fails the
    // exact comparison below.
    EXPECT_TRUE (pumpMessagesUntil ([&recorder] { return recorder.messages.size() >= 2; }));
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "addUserPresetOverlay_add", "change" }));
    EXPECT_EQ (dialog.presetName, "Q");
}

TEST (DialogWindowGui, AnEventTheClientLibraryHasAlreadyReadIsActedOnWithoutAnotherOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // Any round trip made outside the framework's event callback (a focus query, a paint's wait
    // for its completion) reads the events that came before its reply into the client library's
    // queue, and the connection then stays quiet: a new dialog's focus event kept there left the
    // caret out of its field until some other event arrived. A close request stands in for it
    // here, as only the test sends it. A dialog with no field: no caret blinks, so nothing is
    // drawn meanwhile, and no paint brings an event that would read the queue too.
    TestProcessor processor;
    ShownDialog shown (std::make_unique<CannotCreatePresetOverlay>(), 1.0f);
    ASSERT_TRUE (waitForFocusIn (*shown.window));
    pumpMessages (300); // the window manager's own events for the new window are all in
    CloseCounter closes;
    shown.window->addListener (&closes);

    // Nothing else is sent to the window after this, so the wait below can succeed only if the
    // queued request is picked up by itself.
    ASSERT_TRUE (sendCloseRequestIntoClientQueue (*shown.window));
    EXPECT_TRUE (pumpMessagesUntil ([&closes] { return closes.calls > 0; }))
        << "the close request waited in the client library's queue";
    // One request must give one call, not a repeat for each look at the queue.
    EXPECT_EQ (closes.calls, 1);
    // The counter is declared after the dialog and destroyed before it, so it has to be taken off
    // the window first, or the window would keep a pointer to a dead object.
    shown.window->removeListener (&closes);
}

TEST (DialogWindowGui, EscapeCancelsEveryDialogAsItsCancelButtonWould)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    processor.stateManager.selectPreset (3);

    auto cases = dialogCases();
    cases.push_back ({ "share-preset", makeShareDialog });
    for (const auto& c : cases)
    {
        ShownDialog shown (c.make (processor), 1.0f);
        MessageRecorder recorder (*shown.overlay);
        CloseCounter closes;
        shown.window->addListener (&closes);
        // Tells the share window from the rest by its class, which decides by which of the two
        // routes the dialog is expected to close.
        const bool hasCancel = dynamic_cast<SharePresetOverlay*> (shown.overlay) == nullptr;

        pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::escapeKey));
        // Either route ends the wait. A dialog that closes the wrong way is then caught by the
        // checks below and not by a wait that runs out.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! recorder.messages.isEmpty() || closes.calls > 0; })) << c.file;

        if (hasCancel)
        {
            // The cancel outcome: only the request to close, no action.
            EXPECT_EQ (recorder.messages, juce::StringArray ({ "change" })) << c.file;
            EXPECT_EQ (closes.calls, 0) << c.file;
        }
        else
        {
            // The share window has no cancel button: it closes as its close button closes it.
            EXPECT_TRUE (recorder.messages.isEmpty()) << c.file;
            EXPECT_EQ (closes.calls, 1) << c.file;
        }
        shown.window->removeListener (&closes);
    }
}

TEST (DialogWindowGui, TabShowsWhichButtonHasTheKeyboardFocus)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (float scale : { 1.0f, 1.5f })
    {
        TestProcessor processor;
        ShownDialog shown (std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", &processor.stateManager),
                           scale);
        auto& dialog = static_cast<AddUserPresetOverlay&> (*shown.overlay);
        const auto where = juce::String (scale);
        clickInWindow (dialog.nameEditor);
        typeKeys (*shown.window, "Abc");
        // The name is typed so that the confirm button is enabled. A disabled button is passed
        // over by Tab, and the second half of the test would have nothing to look at.
        ASSERT_TRUE (dialog.confirmButton.isEnabled()) << where;

        // Turns a button's own area into window coordinates, because the snapshots show the whole
        // window including its title bar.
        const auto buttonArea = [&shown] (juce::Component& b) {
            return shown.window->getLocalArea (&b, b.getLocalBounds());
        };
        const auto before = shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f);
        // With the focus still in the name field neither button may show blue, so what is counted
        // later comes from the focus mark.
        EXPECT_EQ (bluePixelsIn (before, buttonArea (dialog.cancelButton)), 0) << where;
        EXPECT_EQ (bluePixelsIn (before, buttonArea (dialog.confirmButton)), 0) << where;

        pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_TRUE (dialog.cancelButton.hasKeyboardFocus (false)) << where;
        auto image = shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f);
        saveArtefact (image, "dialog-add-user-preset-tab-focus-" + juce::String (scale, 1) + ".png");
        // The mark runs round the button: along its top and bottom edges, not only in one spot.
        const auto cancel = buttonArea (dialog.cancelButton);
        // The top third and the bottom third must each hold more blue pixels than half the
        // button's width. For a button 100 wide that is at least 51 in each, which a mark in one
        // corner would not reach.
        EXPECT_GT (bluePixelsIn (image, cancel.withHeight (cancel.getHeight() / 3)), cancel.getWidth() / 2) << where;
        EXPECT_GT (bluePixelsIn (image, cancel.withTrimmedTop (2 * cancel.getHeight() / 3)), cancel.getWidth() / 2)
            << where;
        EXPECT_EQ (bluePixelsIn (image, buttonArea (dialog.confirmButton)), 0) << where;

        // The next Tab moves the mark on.
        pressKeyAndSettle (*shown.window, juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_TRUE (dialog.confirmButton.hasKeyboardFocus (false)) << where;
        image = shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f);
        // The area measured before still applies, as moving the focus does not move the button.
        // The old mark must be gone completely, not just fainter.
        EXPECT_EQ (bluePixelsIn (image, cancel), 0) << where;
        EXPECT_GT (bluePixelsIn (image, buttonArea (dialog.confirmButton)), cancel.getWidth()) << where;
    }
}

//==============================================================================
TEST (InfoBannerGui, BannerAtOneAndOneAndAHalf)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (float scale : { 1.0f, 1.5f })
    {
        InfoBanner banner (juce::Colour (0xff000000u), "Plugin latency changed to 512 samples.", {}, 0);
        // Adding 0.5 before the cut rounds to the nearest pixel: 28 at scale 1.0 and 42 at 1.5.
        const int toolbarHeight = (int) (28.0f * scale + 0.5f);
        banner.setBounds (0, 0, (int) (640 * scale), toolbarHeight);
        banner.setScale (scale);
        // Called by hand so that the children are laid out with the scale just set, whatever the
        // earlier setBounds did.
        banner.resized();
        // The banner becomes a window of its own for the test, without the editor that would
        // normally hold it, and is taken off the desktop again at the end of the round.
        banner.addToDesktop (0);
        banner.setVisible (true);
        EXPECT_TRUE (deliverPostedMessages());

        const auto image = banner.createComponentSnapshot (banner.getLocalBounds(), true, 1.0f);
        saveArtefact (image, "banner-latency-" + juce::String (scale, 1) + ".png");
        const auto where = juce::String (scale);

        // A black configured colour is drawn two thirds of the way toward white.
        const auto text = banner.getTextArea();
        // Two thirds of the way from 0 to 255 is 170, which is 0xaa. The two spots lie near
        // opposite ends of the banner, so the fill has to cover its whole width.
        EXPECT_EQ (image.getPixelAt (text.getRight() - 2, 1).getARGB(), 0xffaaaaaau) << where;
        EXPECT_EQ (image.getPixelAt (2, image.getHeight() - 2).getARGB(), 0xffaaaaaau) << where;

        // Black text at the left of the text area, nothing beyond the end of the line.
        int darkest = 255, beyond = 255;
        for (int y = text.getY(); y < text.getBottom(); ++y)
        {
            for (int x = text.getX(); x < text.getX() + (int) (40 * scale); ++x)
                darkest = juce::jmin (darkest, brightness (image.getPixelAt (x, y)));
            // The message must have ended by 400 x s pixels into the text area, which is 600 at
            // scale 1.5. Past that point nothing darker than the background may appear.
            for (int x = text.getX() + (int) (400 * scale); x < text.getRight(); ++x)
                beyond = juce::jmin (beyond, brightness (image.getPixelAt (x, y)));
        }
        EXPECT_LT (darkest, 0x30) << where;
        EXPECT_EQ (beyond, 0xaa) << where;

        // Each measure is cut to whole pixels by itself before they are combined. At 1.0 the
        // button lies at x 640 - 20 - 3 = 617, y 3, 20 wide and 28 - 6 = 22 high. At 1.5 it lies
        // at x 960 - 30 - 5 = 925, y 5, 30 wide and 42 - 9 = 33 high.
        EXPECT_EQ (banner.closeButton.getBounds(),
                   juce::Rectangle<int> (banner.getWidth() - (int) (20.5f * scale) - (int) (3.5f * scale),
                                         (int) (3.5f * scale), (int) (20.5f * scale),
                                         banner.getHeight() - (int) (6.5f * scale)))
            << where;
        banner.removeFromDesktop();
    }
}
