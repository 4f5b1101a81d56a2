/*
 * Builds a TestEditor on a TestProcessor and checks what construction leaves behind: the settings,
 * the clock and scale values read from them, the toolbar, the curtain and the preset box. The last
 * tests call the editor's mouse and key handlers directly and count the requests that come out.
 * Settings are put in through the processor's state manager before the editor is built, because
 * its constructor reads them. Tests that go through a table of stored values clear the settings
 * for each row, as these outlast the processor and the editor.
 */
#include "EditorTestSupport.h"

using namespace gravlow::test;

namespace
{
using EditorConstruction = EditorFixture;
} // namespace

TEST_F (EditorConstruction, FirstOpenWritesTheVersionsTheFrameRateAndTheScale)
{
    TestProcessor processor;
    // Building the processor alone must not write the version; otherwise the checks below would
    // not show that the editor wrote it.
    ASSERT_EQ (storedSetting ("current_version", "version"), "<missing>");

    {
        TestEditor editor (processor, false);
        EXPECT_EQ (storedSetting ("current_version", "version"), "1.0.6");
        EXPECT_EQ (storedSetting ("last_update_check", "version"), "1.0.6");
        EXPECT_EQ (storedSetting ("refreshRate", "fps"), "25");
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), "1.0");
        EXPECT_EQ (editor.updateChecker.getLatestVersion(), "1.0.6");
        EXPECT_FALSE (editor.updateChecker.isUpdateAvailable());
        EXPECT_EQ (editor.frameRate, 25);
        EXPECT_EQ (editor.timerThread.intervalMs, 40);
        EXPECT_EQ (editor.toolbarHeight, 28);

        // A product editor's setScale stores the scale with two decimals.
        editor.setScale (editor.uiScale);
        // The scale itself is unchanged, so the new text, 1.00 in place of 1.0, is the sign that
        // setScale wrote the setting.
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), "1.00");
    }
}

TEST_F (EditorConstruction, TheNewestKnownVersionComesFromTheLastUpdateCheckUnlessTheVersionChanged)
{
    struct Case
    {
        const char* storedCurrent; // nullptr: missing
        const char* storedLastKnown;
        const char* expectedLatest;
        const char* expectedLastKnownAfter;
    };
    // The running version is 1.0.6. The last known version counts only when the stored current
    // version equals it: in the second row 1.0.5 differs, so the higher 1.0.9 is dropped and both
    // settings end at 1.0.6.
    const Case cases[] = {
        { "1.0.6", "1.0.9", "1.0.9", "1.0.9" }, // a later run: the update check's version stays
        { "1.0.5", "1.0.9", "1.0.6", "1.0.6" }, // a new version installed: starts afresh
        { nullptr, "1.0.9", "1.0.6", "1.0.6" }, // first run of this version
        { "1.0.6", "1.0.6", "1.0.6", "1.0.6" },
    };

    for (const auto& c : cases)
    {
        // Without this the third row would find the 1.0.6 that the second row's editor stored as
        // the current version, accept 1.0.9 as the last known version, and fail.
        clearSettings();
        TestProcessor processor;
        if (c.storedCurrent != nullptr)
            processor.stateManager.setSetting ("current_version", "version", c.storedCurrent);
        processor.stateManager.setSetting ("last_update_check", "version", c.storedLastKnown);

        TestEditor editor (processor, false);
        const auto label =
            juce::String (c.storedCurrent != nullptr ? c.storedCurrent : "missing") + " / " + c.storedLastKnown;
        EXPECT_EQ (editor.updateChecker.getLatestVersion(), c.expectedLatest) << label;
        EXPECT_EQ (storedSetting ("current_version", "version"), "1.0.6") << label;
        EXPECT_EQ (storedSetting ("last_update_check", "version"), c.expectedLastKnownAfter) << label;
    }
}

TEST_F (EditorConstruction, TheStoredScaleIsReadWithADecimalCommaAndClampedToOneToOneAndAHalf)
{
    struct Case
    {
        const char* stored; // nullptr: missing
        float expected;
        const char* storedAfter;
    };
    // A number outside the range goes to the nearer end: 3 becomes 1.5 and 0.5 becomes 1.0. Text
    // that is no number also ends at 1.0.
    const Case cases[] = {
        // clang-format off
        { "1,25", 1.25f, "1,25" }, { "1.5", 1.5f, "1.5" }, { "3", 1.5f, "3" },     { "0.5", 1.0f, "0.5" },
        { "abc", 1.0f, "abc" },    { "1.3", 1.3f, "1.3" }, { "", 1.0f, "1.0" },    { nullptr, 1.0f, "1.0" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        clearSettings();
        TestProcessor processor;
        if (c.stored != nullptr)
            processor.stateManager.setSetting ("ui_scale", "scale", c.stored);

        // The base only reads the scale; applying (and snapping) it is the derived editor's step.
        TestEditor editor (processor, false);
        const auto label = juce::String (c.stored != nullptr ? c.stored : "missing");
        EXPECT_FLOAT_EQ (editor.uiScale, c.expected) << label;
        // Clamping affects only the value in use: a stored 3 gives a scale of 1.5 but stays 3 in
        // the settings. A missing scale is written as 1.0.
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), c.storedAfter) << label;
        // The toolbar keeps its unscaled height even for 1.5, where an applied scale would give 28
        // * 1.5 = 42.
        EXPECT_EQ (editor.toolbarHeight, 28) << label;
    }
}

TEST_F (EditorConstruction, TheStoredFrameRateIsClampedToFiveToAHundredFramesPerSecond)
{
    struct Case
    {
        const char* stored; // nullptr: missing
        int expectedFps;
        int expectedIntervalMs;
    };
    // The interval is 1000 / fps in whole milliseconds, so 30 gives 33. The default of 25 is for a
    // missing setting only: abc and -7 go to the lower limit, 5. The last value does not fit a
    // 32-bit int and must still end at 100, not wrap round to a small or negative rate.
    const Case cases[] = {
        // clang-format off
        { "200", 100, 10 }, { "2", 5, 200 },   { "abc", 5, 200 }, { nullptr, 25, 40 },
        { "30", 30, 33 },   { "100", 100, 10 }, { "-7", 5, 200 },  { "99999999999999", 100, 10 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        clearSettings();
        TestProcessor processor;
        if (c.stored != nullptr)
            processor.stateManager.setSetting ("refreshRate", "fps", c.stored);

        TestEditor editor (processor);
        const auto label = juce::String (c.stored != nullptr ? c.stored : "missing");
        EXPECT_EQ (editor.frameRate, c.expectedFps) << label;
        EXPECT_EQ (editor.timerThread.intervalMs, c.expectedIntervalMs) << label;
        EXPECT_TRUE (editor.timerThread.isThreadRunning()) << label;
        // The text stays as it was stored: 200 runs at 100 but is still 200 in the settings.
        EXPECT_EQ (storedSetting ("refreshRate", "fps"), c.stored != nullptr ? c.stored : "25") << label;
    }
}

TEST_F (EditorConstruction, ToolbarButtonsCarryTheirGlyphsTooltipsAndLookAndFeels)
{
    TestProcessor processor;
    TestEditor editor (processor);

    struct Case
    {
        juce::Button* button;
        juce::String text, tooltip;
        juce::LookAndFeel* lookAndFeel;
    };
    // Turns one code point into a one-character string. The codes below lie in Unicode's private
    // use area, so they show as symbols only in a font that defines them.
    const auto glyph = [] (juce::juce_wchar c) { return juce::String::charToString (c); };
    const Case cases[] = {
        { &editor.undoButton, glyph (0xf060), {}, &editor.toolbarSymbolLookAndFeel },
        { &editor.redoButton, glyph (0xf061), {}, &editor.toolbarSymbolLookAndFeel },
        { &editor.helpButton, glyph (0xf128), {}, &editor.toolbarSymbolLookAndFeel },
        { &editor.settingsButton, glyph (0xf013), {}, &editor.toolbarSymbolLookAndFeel },
        { &editor.stateAButton, {}, "State A", &editor.toolbarABLookAndFeel },
        { &editor.stateBButton, {}, "State B", &editor.toolbarBALookAndFeel },
        { &editor.copyAToBButton, "A > B", "Copy A to B", &editor.toolbarLookAndFeel },
        { &editor.copyBToAButton, "A < B", "Copy B to A", &editor.toolbarLookAndFeel },
        { &editor.previousPresetButton, glyph (0xf0d8), {}, &editor.toolbarSymbolLookAndFeel },
        { &editor.nextPresetButton, glyph (0xf0d7), {}, &editor.toolbarSymbolLookAndFeel },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getButtonText(), c.text) << c.tooltip;
        EXPECT_EQ (c.button->getTooltip(), c.tooltip) << c.text;
        EXPECT_EQ (&c.button->getLookAndFeel(), c.lookAndFeel) << c.text << c.tooltip;
        EXPECT_EQ (c.button->getParentComponent(), &editor);
    }
    EXPECT_EQ (editor.helpButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffffa500));

    EXPECT_EQ (&editor.tooltipWindow.getLookAndFeel(), &editor.toolbarLookAndFeel);
    EXPECT_FALSE (editor.tooltipWindow.isOpaque());
    // JUCE has one default look-and-feel for the whole process, and building the editor sets it to
    // the editor's own member. It must therefore be replaced before the editor goes.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.overlayLookAndFeel);

    // The curtain covers everything, toolbar included, until the first frames have run.
    EXPECT_EQ (editor.curtain.getParentComponent(), &editor);
    EXPECT_TRUE (editor.curtain.isVisible());
    EXPECT_TRUE (editor.curtain.isAlwaysOnTop());
    EXPECT_EQ (editor.curtain.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), &editor.curtain);

    // No message is pumped in this test, so no frame has run yet and each parameter must still be
    // marked as changed for the editor.
    for (int i = 0; i < numTestParameters; ++i)
        EXPECT_TRUE (processor.getProductParameter (i).hasChanged (Parameter::editor)) << i;
}

TEST_F (EditorConstruction, ThePresetBoxListsTheFactorySlotsThenTheUserSlotsEnabledOnlyWhenInUse)
{
    TestProcessor processor;
    auto& pm = processor.stateManager.getParamManager();
    // Slot 0 is the default, 1 and 2 are factory slots, 3 and 4 user slots. Slot 4 is marked as in
    // use before the editor fills its box; slot 3 is left alone and so gives the disabled User 1
    // entry.
    pm.presets[4].defined = true;
    pm.presets[4].name = "Mine";
    pm.currentIndex = 1;

    TestEditor editor (processor);
    auto& box = editor.presetComboBox;
    EXPECT_FALSE (box.isTextEditable());
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (&box.getLookAndFeel(), &editor.toolbarLookAndFeel);

    ASSERT_EQ (box.getNumItems(), 5);
    const char* names[] = { "Default", "Factory 1", "Factory 2", "User 1", "Mine" };
    const bool enabled[] = { true, true, true, false, true };
    for (int i = 0; i < 5; ++i)
    {
        // Item ids are the slot index plus one, because JUCE reserves id 0 for no selection.
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), names[i]);
        EXPECT_EQ (box.isItemEnabled (i + 1), enabled[i]) << names[i];
    }
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "Factory 1");

    // The separator stands between the factory and the user slots.
    auto* root = box.getRootMenu();
    // The iterator also visits separators, so position counts them: the default and factory
    // entries take 0 to 2 and the separator 3. The last separator found is kept, so a second one
    // further down would fail the check.
    int position = 0, separatorAt = -1;
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next(); ++position)
        if (it.getItem().isSeparator)
            separatorAt = position;
    EXPECT_EQ (separatorAt, 3);
}

TEST_F (EditorConstruction, ControlsReportTheParameterTheyAreBoundTo)
{
    TestProcessor processor;
    TestEditor editor (processor);
    EXPECT_EQ (editor.getControlParameterIndex (editor.gainKnob), gainIndex);
    EXPECT_EQ (editor.getControlParameterIndex (editor.undoButton), -1);

    // Being a slider is not enough: one that the editor never bound also gives -1, like the undo
    // button.
    BetterSlider unbound;
    EXPECT_EQ (editor.getControlParameterIndex (unbound), -1);
}

TEST_F (EditorConstruction, OnlyAPopupMenuClickOnAnEnabledEditorAsksForTheContextMenu)
{
    TestProcessor processor;
    TestEditor editor (processor);
    const juce::Point<float> inside { 300.0f, 300.0f };

    editor.mouseDown (mouseEventOn (editor, inside, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (editor.contextMenuRequests, 0);

    editor.mouseDown (mouseEventOn (editor, inside, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (editor.contextMenuRequests, 1);

    // Control with the left button is a popup-menu click where Control is not the command key.
    editor.mouseDown (
        mouseEventOn (editor, inside,
                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
#if JUCE_MAC
    const int afterControlClick = 2;
#else
    const int afterControlClick = 1;
#endif
    EXPECT_EQ (editor.contextMenuRequests, afterControlClick);

    // The same right click that counted above must now leave the counter alone; the handler itself
    // has to look at the enabled state.
    editor.setEnabled (false);
    editor.mouseDown (mouseEventOn (editor, inside, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (editor.contextMenuRequests, afterControlClick);
}

TEST_F (EditorConstruction, CommandCCopiesAndCommandVPastesTheState)
{
    TestProcessor processor;
    TestEditor editor (processor);
    const auto command = juce::ModifierKeys::commandModifier;

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('c', command, 'c'), &editor));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('v', command, 'v'), &editor));
    // False tells JUCE that the key was not used, so it can go on to other handlers. Plain c and
    // Shift+V must take this path.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('c', 0, 'c'), &editor));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::shiftModifier, 'V'), &editor));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('x', command, 'x'), &editor));
    EXPECT_EQ (editor.copyRequests, 1);
    EXPECT_EQ (editor.pasteRequests, 1);

    // Other modifiers held with the command key do not matter.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('C', command | juce::ModifierKeys::shiftModifier, 'C'), &editor));
    // With no text character, the match has to rest on the key code alone.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('V', command | juce::ModifierKeys::altModifier, 0), &editor));
    EXPECT_EQ (editor.copyRequests, 2);
    EXPECT_EQ (editor.pasteRequests, 2);
}
