#include "EditorOnScreen.h"
#include "support/DesktopInput.h"

using namespace gravlow::test;

namespace
{
/** A test editor in a window of its own, its frames pumped, and a picture of it taken before. */
struct Screen : EditorOnScreen<>
{
    explicit Screen (float scale = 1.0f) : EditorOnScreen (scale)
    {
        beforeFrames = snapshot();
        show ({ 40, 40 }, 0);
    }

    juce::Image beforeFrames; ///< the window as its first frame would find it
};
} // namespace

TEST (EditorGui, TheToolbarAppearsWhenTheCurtainLiftsAtEachScale)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (float scale : { 1.0f, 1.5f })
    {
        Screen screen (scale);
        auto& e = *screen.editor;
        ASSERT_FLOAT_EQ (e.uiScale, scale);

        // Before any frame the curtain covers the whole window in black, toolbar included.
        const auto& covered = screen.beforeFrames;
        EXPECT_EQ (brightestIn (covered, { 0, 0, covered.getWidth(), e.toolbarHeight }), 0) << scale;

        screen.frames (5);
        const auto shown = screen.snapshot();
        const auto name = "editor-toolbar-" + juce::String (scale, 2) + ".png";
        saveArtefact (shown, name);

        EXPECT_EQ (shown.getWidth(), e.scaled (680.0f));
        EXPECT_EQ (shown.getHeight(), e.scaled (510.0f) + e.toolbarHeight);
        for (juce::Component* c :
             { static_cast<juce::Component*> (&e.undoButton), static_cast<juce::Component*> (&e.presetComboBox),
               static_cast<juce::Component*> (&e.helpButton), static_cast<juce::Component*> (&e.settingsButton) })
            EXPECT_GT (brightestIn (shown, c->getBounds()), 60) << name << ": " << c->getBounds().toString();

        // The editor's own background is opaque black where nothing lies over it.
        const auto empty = juce::Rectangle<int> (e.scaled (400.0f), e.scaled (300.0f), 20, 20);
        EXPECT_EQ (brightestIn (shown, empty), 0) << name;
        EXPECT_EQ (shown.getPixelAt (empty.getX(), empty.getY()).getAlpha(), 255) << name;
    }
}

TEST (EditorGui, AKnobDragThenTheUndoButtonRestoreTheValue)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    Screen screen;
    auto& e = *screen.editor;
    auto& gain = screen.processor->getProductParameter (gainIndex);
    screen.frames (5);

    dragOn (e.gainKnob, 0.0f, -60.0f);
    EXPECT_GT (gain.getValue(), 50.0);

    screen.frames (2);
    ASSERT_TRUE (e.undoButton.isEnabled());
    clickOn (e.undoButton);
    EXPECT_DOUBLE_EQ (gain.getValue(), 50.0);

    screen.frames (2);
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.getTooltip().startsWith ("Change \"Gain\" parameter value back to "));
}

TEST (EditorGui, TheNextAndPreviousButtonsStepThroughThePresetsShownInTheBox)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    Screen screen;
    auto& e = *screen.editor;
    auto& pm = screen.processor->stateManager.getParamManager();
    screen.frames (5);
    EXPECT_FALSE (e.previousPresetButton.isEnabled());

    clickOn (e.nextPresetButton);
    clickOn (e.nextPresetButton);
    EXPECT_EQ (pm.currentIndex.load(), 2);
    screen.frames (2);
    EXPECT_EQ (e.presetComboBox.getText(), "Factory 2");
    EXPECT_FALSE (e.nextPresetButton.isEnabled()); // no user slot is in use

    clickOn (e.nextPresetButton); // disabled: nothing happens
    EXPECT_EQ (pm.currentIndex.load(), 2);

    clickOn (e.previousPresetButton);
    EXPECT_EQ (pm.currentIndex.load(), 1);
    screen.frames (2);
    EXPECT_EQ (e.presetComboBox.getText(), "Factory 1");
}

TEST (EditorGui, TheStateMenuOfThePresetBoxReportsItsChoiceToTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    Screen screen;
    auto& e = *screen.editor;
    screen.frames (5);

    struct Case
    {
        bool changeAValueFirst;
        int expectedId; // the first enabled item
    };
    for (const auto& c : { Case { false, saveAsNewUserPreset }, Case { true, resetToStoredPreset } })
    {
        if (c.changeAValueFirst)
        {
            dragOn (e.gainKnob, 0.0f, -30.0f);
            screen.frames (2);
        }
        e.chosenMenuItems.clear();

        clickOn (e.presetComboBox, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        auto* menu = findDesktopWindow ("menu");
        ASSERT_NE (menu, nullptr) << c.expectedId;
        EXPECT_FALSE (e.presetComboBox.isPopupActive()); // the preset list stays closed
        if (c.changeAValueFirst)
            saveArtefact (menu->createComponentSnapshot (menu->getLocalBounds()), "editor-state-menu.png");

        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (generousTimeoutMs, [&] { return ! e.chosenMenuItems.empty(); });
        ASSERT_EQ (e.chosenMenuItems.size(), 1u);
        EXPECT_EQ (e.chosenMenuItems[0], c.expectedId);

        // "Save As New..." opens its (modal) dialog: closed again before the next case.
        if (e.dialogWindow != nullptr)
            e.dialogWindow->closeButtonPressed();
        // The dialog's window goes with the posted messages; only then can the editor's window take
        // the focus back, which the window manager may first hand elsewhere: asked again until it
        // has it.
        ASSERT_TRUE (deliverPostedMessages()) << c.expectedId;
        const auto focused = [&e] {
            auto* peer = e.getPeer();
            return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
        };
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            if (! focused())
                focusWindowOf (e);
            return focused();
        })) << c.expectedId;
    }

    // Dismissed: nothing reaches the editor.
    e.chosenMenuItems.clear();
    clickOn (e.presetComboBox, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    auto* menu = findDesktopWindow ("menu");
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpMessagesUntil ([] { return findDesktopWindow ("menu") == nullptr; }) && deliverPostedMessages());
    EXPECT_TRUE (e.chosenMenuItems.empty());
    EXPECT_EQ (findDesktopWindow ("menu"), nullptr);
}

TEST (EditorGui, ClosingTheEditorWithTheStateMenuOpenDropsItsResult)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    Screen screen;
    screen.frames (5);
    clickOn (screen.editor->presetComboBox, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    ASSERT_NE (findDesktopWindow ("menu"), nullptr);

    screen.editor.reset(); // dismisses the menu; its result comes after the editor has gone
    EXPECT_TRUE (pumpMessagesUntil ([] { return findDesktopWindow ("menu") == nullptr; }) && deliverPostedMessages());
    EXPECT_EQ (findDesktopWindow ("menu"), nullptr);
}
