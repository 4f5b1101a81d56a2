#include "../DialogTestSupport.h"
#include "EditorOnScreen.h"
#include "overlays/SharePresetOverlay.h"
#include "support/DesktopInput.h"
#include "support/PendingWindowEvents.h"
#include "support/WaitUntil.h"
#include "ui/TextClipboard.h"

// The context menu, the state on the clipboard and the share window as a user meets them: a right
// click into the editor and keys in the menu through the X server, Ctrl+C and Ctrl+V through the
// window's peer, and the clipboard read and written by another program (xclip) while this process
// serves it.

using namespace gravlow::test;

namespace
{
/** A test editor in a window of its own at a UI scale, its frames pumped. */
struct MenuScreen : EditorOnScreen<>
{
    explicit MenuScreen (float scale = 1.0f) : EditorOnScreen (scale) { show(); }

    TestEditor& e() { return *editor; }
    Parameter& parameter (int index) { return processor->getProductParameter (index); }

    /** A right click on an empty part of the editor; returns the menu window that opens. */
    juce::Component* openContextMenu()
    {
        if (auto* peer = editor->getPeer())
            peer->grabFocus();
        deliverPendingWindowEvents (*editor);
        return rightClickForMenu (*editor, { (float) editor->scaled (500.0f), (float) editor->scaled (400.0f) });
    }

    /** Chooses the n-th enabled item of the open menu with the arrow keys and Return. */
    void chooseItem (juce::Component& menu, int n)
    {
        editor->chosenMenuItems.clear();
        chooseWithArrowKeys (menu, n);
        pumpMessages (generousTimeoutMs, [&] { return ! editor->chosenMenuItems.empty(); });
    }
};

// The enabled items of the base menu, in order, as the arrow keys reach them.
constexpr int item125 = 2, itemCopy = 5, itemShare = 7;

const juce::KeyPress commandC ('c', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress commandV ('v', juce::ModifierKeys::commandModifier, 0);

/** The clipboard as another program reads it. This process owns the selection and serves it from
    its message loop, so the loop runs while xclip waits for the answer. */
juce::String readClipboardFromOutside()
{
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-o" }, juce::ChildProcess::wantStdOut))
        return "<xclip did not start: is it installed (scripts/install-deps.sh)?>";
    pumpMessages (generousTimeoutMs, [&] { return ! xclip.isRunning(); });
    return xclip.readAllProcessOutput();
}

/** Another program takes the clipboard with text (xclip stays in the background serving it until
    someone else takes the clipboard). */
bool writeClipboardFromOutside (const juce::String& text)
{
    const auto file = makeFreshFolder ("clipboard").getChildFile ("text.txt");
    if (! file.replaceWithText (text))
        return false;
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-i", file.getFullPathName() }, 0))
        return false;
    xclip.waitForProcessToFinish (5000);
    pumpMessages (generousTimeoutMs, [&] { return TextClipboard::getText() == text; });
    return TextClipboard::getText() == text;
}
} // namespace

//==============================================================================
TEST (EditorMenusGui, ARightClickOpensTheContextMenuAndItsScaleItemsRescaleTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (float scale : { 1.0f, 1.5f })
    {
        MenuScreen screen (scale);
        auto& e = screen.e();
        e.contextMenuRequests = 0;
        auto* menu = screen.openContextMenu();
        ASSERT_NE (menu, nullptr) << scale;
        EXPECT_EQ (e.contextMenuRequests, 1);

        const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
        saveArtefact (image, "editor-context-menu-" + juce::String (scale, 2) + ".png");
        // A white menu with dark captions, wider at the larger scale.
        EXPECT_GE (image.getPixelAt (3, image.getHeight() / 2).getBrightness(), 0.95f) << scale;
        EXPECT_LT (darkestChannelIn (image, image.getBounds()), 80) << scale;
        EXPECT_GE (menu->getWidth(), (int) (100.0f * scale)) << scale;

        screen.chooseItem (*menu, item125);
        ASSERT_EQ (e.chosenMenuItems, std::vector<int> { MorveltLabsEditor::scale125MenuItem }) << scale;
        EXPECT_EQ (e.uiScale, 1.25f);
        EXPECT_EQ (e.getWidth(), 850);
        EXPECT_EQ (e.toolbarHeight, 35);
        EXPECT_EQ (e.contextMenuLookAndFeel.scale, 1.25f);

        // Dismissed with Escape: nothing reaches the editor.
        menu = screen.openContextMenu();
        ASSERT_NE (menu, nullptr);
        e.chosenMenuItems.clear();
        menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpMessagesUntil ([] { return findDesktopWindow ("menu") == nullptr; })
                     && deliverPostedMessages());
        EXPECT_TRUE (e.chosenMenuItems.empty());
        EXPECT_EQ (findDesktopWindow ("menu"), nullptr);
    }
}

TEST (EditorMenusGui, ClosingTheEditorWithTheContextMenuOpenDropsItsResult)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    MenuScreen screen;
    ASSERT_NE (screen.openContextMenu(), nullptr);
    screen.editor.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return findDesktopWindow ("menu") == nullptr; }) && deliverPostedMessages());
    EXPECT_EQ (findDesktopWindow ("menu"), nullptr);
}

TEST (EditorMenusGui, CtrlCAndCtrlVCarryTheStateThroughTheSystemClipboard)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    MenuScreen screen;
    auto& e = screen.e();
    auto& gain = screen.parameter (gainIndex);
    auto& mode = screen.parameter (modeIndex);

    // Text another program put on the clipboard, pasted with Ctrl+V.
    ASSERT_TRUE (writeClipboardFromOutside ("<KZRGravlow gain=\"12.5\" mode=\"Max\"/>"));
    EXPECT_TRUE (pressKey (e, commandV));
    EXPECT_EQ (gain.getValue(), 12.5);
    EXPECT_EQ (mode.getIntValue(), 3);

    // Ctrl+C: another program reads exactly the state text.
    gain.setValue (true, 33.3);
    EXPECT_TRUE (pressKey (e, commandC));
    // The clipboard passes from the program that served it to this process through the X server,
    // after the key: on a busy machine a first read may still reach the old owner.
    const auto copied = e.makeStateText();
    juce::String readOutside;
    pumpMessages (generousTimeoutMs, [&] { return (readOutside = readClipboardFromOutside()) == copied; });
    EXPECT_EQ (readOutside, copied);

    // The menu's copy and paste do the same.
    gain.setValue (true, 44.4);
    auto* menu = screen.openContextMenu();
    ASSERT_NE (menu, nullptr);
    screen.chooseItem (*menu, itemCopy);
    ASSERT_EQ (e.chosenMenuItems, std::vector<int> { copyStateText });
    EXPECT_EQ (TextClipboard::getText(), e.makeStateText());
    gain.setValue (true, 55.5);
    menu = screen.openContextMenu();
    ASSERT_NE (menu, nullptr);
    screen.chooseItem (*menu, itemCopy + 1);
    ASSERT_EQ (e.chosenMenuItems, std::vector<int> { pasteStateText });
    EXPECT_EQ (gain.getValue(), 44.4);

    // Plain V pastes nothing.
    gain.setValue (true, 55.5);
    pressKey (e, juce::KeyPress ('v', 0, 'v'));
    EXPECT_EQ (gain.getValue(), 55.5);
}

TEST (EditorMenusGui, TheShareWindowAtEachScaleCopiesTheCodeWithItsNameForAnotherInstance)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (float scale : { 1.0f, 1.5f })
    {
        const auto label = "scale " + juce::String (scale, 2);
        MenuScreen screen (scale);
        auto& e = screen.e();
        screen.parameter (gainIndex).setValue (true, 12.3);
        const auto stateText = e.makeStateText();

        auto* menu = screen.openContextMenu();
        ASSERT_NE (menu, nullptr) << label;
        screen.chooseItem (*menu, itemShare);
        pumpMessages (generousTimeoutMs, [&] { return e.dialogWindow != nullptr; });
        auto* share = dynamic_cast<SharePresetOverlay*> (e.dialogOverlay);
        ASSERT_NE (share, nullptr) << label;
        EXPECT_EQ (share->getWidth(), (int) (440.5f * scale)) << label;
        EXPECT_EQ (share->codeEditor.getText(), stateText) << label;

        const auto name = "Deep " + juce::String (juce::roundToInt (scale * 100.0f));
        clickInWindow (share->nameEditor);
        typeKeys (share->nameEditor, name);
        const auto code =
            "<KZRGravlow _preset_name=\"" + name + "\"" + stateText.fromFirstOccurrenceOf (" ", true, false);
        EXPECT_EQ (share->codeEditor.getText(), code) << label;

        auto& window = *e.dialogWindow;
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        saveArtefact (image, "share-window-" + juce::String (scale, 2) + ".png");
        const auto face = share->getBoundsInParent();
        EXPECT_EQ (image.getPixelAt (face.getX() + 3, face.getBottom() - 3).getARGB(), 0xffeeeeeeu) << label;
        const auto codeArea = share->codeEditor.getBounds() + face.getPosition();
        EXPECT_LT (darkestChannelIn (image, codeArea), 100) << label << ": the code is shown";
        EXPECT_EQ (share->copyButton.getY(), share->emailButton.getY()) << label;

        clickInWindow (share->copyButton);
        EXPECT_NE (e.dialogWindow, nullptr) << label << ": the window stays open";
        EXPECT_EQ (TextClipboard::getText(), code) << label;
        EXPECT_EQ (share->codeEditor.getHighlightedText(), code) << label;

        // The window's close button is the only way out.
        clickInWindow (*window.getCloseButton());
        EXPECT_EQ (e.dialogWindow, nullptr) << label;

        // Another instance pastes the code: the state and a user preset of that name.
        TestProcessor other;
        TestEditor otherEditor (other);
        showOnDesktop (otherEditor, { 80, 80 });
        EXPECT_TRUE (pressKey (otherEditor, commandV));
        EXPECT_EQ (other.getProductParameter (gainIndex).getValue(), 12.3) << label;
        auto& pm = other.stateManager.getParamManager();
        EXPECT_EQ (pm.currentIndex.load(), firstUserSlot) << label;
        EXPECT_EQ (pm.presets[(size_t) firstUserSlot].name, name) << label;
    }
}
