/*
 * Drives the toolbar and a bound knob with made-up mouse events and checks the layout, the undo
 * history and what a host listening to the processor is told. Most tests use a rig that joins
 * processor, host log and editor: they clear the log, act, then read all three. Enabled states and
 * tooltips are refreshed by the frame callback, so a frame is run by hand before a button is
 * looked at or clicked. A click on a disabled button does nothing, so tests that need the command
 * itself call the editor's handler.
 */
#include "EditorTestSupport.h"

using namespace gravlow::test;

namespace
{
using EditorToolbar = EditorFixture;

/** What a host hears from the processor. */
struct HostLog : juce::AudioProcessorListener
{
    // The value arrives normalised: a gain of 50 is logged as 0.5.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values.push_back ({ index, value });
    }
    // Counted apart from the parameter values, so a test can check that one command raises one
    // general notice.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures.add ("end " + juce::String (index));
    }

    void clear()
    {
        values.clear();
        gestures.clear();
        changes = 0;
    }

    std::vector<std::pair<int, float>> values;
    juce::StringArray gestures;
    int changes = 0;
};

/** An editor on a test processor with a host listening. */
struct ToolbarRig
{
    // The members, editor included, exist before this body runs, so the log holds nothing from
    // construction. The frame gives the buttons their first enabled states.
    ToolbarRig()
    {
        processor.addListener (&host);
        runFrames (editor);
    }
    // Runs before the members are destroyed, so the processor cannot call a log that is gone.
    ~ToolbarRig() { processor.removeListener (&host); }

    StateManager& sm() { return processor.stateManager; }
    ParamManager& pm() { return processor.stateManager.getParamManager(); }
    double gain() { return processor.getProductParameter (gainIndex).getValue(); }

    TestProcessor processor;
    HostLog host;
    TestEditor editor { processor };
};

struct Box
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> expected;
};

// Uses EXPECT, so one misplaced component does not hide the others.
void expectLayout (const std::vector<Box>& boxes, const juce::String& label)
{
    for (const auto& b : boxes)
        EXPECT_EQ (b.component->getBounds(), b.expected) << label << ": " << b.name;
}
} // namespace

// Positions add up from rounded sizes. At 1.25 undo starts at 4 and is 30 wide, so redo starts at
// 4 + 30 + 1 = 35 and the box at 35 + 30 + 18 = 83. The box is 214 x 1.25 = 267.5, rounded to 268,
// so previous starts at 83 + 268 + 1 = 352.
TEST_F (EditorToolbar, LayoutAtEachScaleFollowsTheDesignSizes)
{
    TestProcessor processor;
    TestEditor editor (processor);

    // x, y, width, height. At 1.25: margin 4, gap 1, spacing 18; at 1.5: margin 5, gap 2, spacing 21.
    struct Case
    {
        float scale;
        int width, toolbarHeight;
        std::vector<juce::Rectangle<int>> bounds; // undo, redo, box, previous, next, A/B, copy, help, settings
    };
    // At 1.5 the arrows round up from 16.5 to 17, so next starts at 5 + 17 = 22 and the pair ends
    // at 39, one pixel below the box.
    const Case cases[] = {
        // clang-format off
        { 1.0f, 680, 28,
          { { 3, 3, 24, 22 }, { 28, 3, 24, 22 }, { 66, 3, 214, 22 }, { 281, 3, 24, 11 }, { 281, 14, 24, 11 },
            { 319, 3, 36, 22 }, { 356, 3, 36, 22 }, { 602, 3, 24, 22 }, { 627, 3, 24, 22 } } },
        { 1.25f, 850, 35,
          { { 4, 4, 30, 28 }, { 35, 4, 30, 28 }, { 83, 4, 268, 28 }, { 352, 4, 30, 14 }, { 352, 18, 30, 14 },
            { 400, 4, 45, 28 }, { 446, 4, 45, 28 }, { 753, 4, 30, 28 }, { 784, 4, 30, 28 } } },
        { 1.5f, 1020, 42,
          { { 5, 5, 36, 33 }, { 43, 5, 36, 33 }, { 100, 5, 321, 33 }, { 423, 5, 36, 17 }, { 423, 22, 36, 17 },
            { 480, 5, 54, 33 }, { 536, 5, 54, 33 }, { 901, 5, 36, 33 }, { 939, 5, 36, 33 } } },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        editor.setScale (c.scale);
        const auto label = "scale " + juce::String (c.scale);
        EXPECT_EQ (editor.getWidth(), c.width) << label;
        EXPECT_EQ (editor.toolbarHeight, c.toolbarHeight) << label;
        // The A and B variants of a button lie on the same spot, as one of each pair is shown at a
        // time, so they share an expected rectangle.
        expectLayout ({ { "undo", &editor.undoButton, c.bounds[0] },
                        { "redo", &editor.redoButton, c.bounds[1] },
                        { "preset box", &editor.presetComboBox, c.bounds[2] },
                        { "previous", &editor.previousPresetButton, c.bounds[3] },
                        { "next", &editor.nextPresetButton, c.bounds[4] },
                        { "state A", &editor.stateAButton, c.bounds[5] },
                        { "state B", &editor.stateBButton, c.bounds[5] },
                        { "copy A>B", &editor.copyAToBButton, c.bounds[6] },
                        { "copy B>A", &editor.copyBToAButton, c.bounds[6] },
                        { "help", &editor.helpButton, c.bounds[7] },
                        { "settings", &editor.settingsButton, c.bounds[8] },
                        { "curtain", &editor.curtain, editor.getLocalBounds() } },
                      label);
        // Correct bounds would not reveal an object that still draws at the old scale, so each
        // one's own scale is checked too.
        EXPECT_FLOAT_EQ (editor.presetComboBox.scale, c.scale) << label;
        EXPECT_FLOAT_EQ (editor.presetComboBox.menuLookAndFeel.scale, c.scale) << label;
        EXPECT_FLOAT_EQ (editor.toolbarSymbolLookAndFeel.scale, c.scale) << label;
        EXPECT_FLOAT_EQ (editor.gainKnob.scale, c.scale) << label;
        EXPECT_FLOAT_EQ (editor.gainKnob.ruler.scale, c.scale) << label;
    }

    // setScale keeps only the three scales.
    editor.setScale (2.0f);
    // 2.0 falls back to 1.0, not to the nearest allowed scale, 1.5.
    EXPECT_FLOAT_EQ (editor.uiScale, 1.0f);
    EXPECT_EQ (editor.toolbarHeight, 28);
}

// From 485 downwards the box gives up one pixel for each pixel of width lost: at 400 that is 85,
// and 214 - 85 = 129.
TEST_F (EditorToolbar, ThePresetBoxNarrowsBelowAWidthOf485)
{
    TestProcessor processor;
    TestEditor editor (processor);
    for (const auto& [width, boxWidth] : { std::pair { 700, 214 }, { 485, 214 }, { 484, 213 }, { 400, 129 } })
    {
        editor.setSize (width, 538);
        EXPECT_EQ (editor.presetComboBox.getWidth(), boxWidth) << width;
    }
}

// The drag arrives as eight moves of 5 pixels but must leave one history entry, so that a single
// undo takes back the whole gesture.
TEST_F (EditorToolbar, AKnobGestureIsOneUndoStepThatTheHostHearsOf)
{
    ToolbarRig rig;
    auto& editor = rig.editor;
    EXPECT_FALSE (editor.undoButton.isEnabled());

    dragUp (editor.gainKnob, 40.0f);
    const double dragged = rig.gain();
    ASSERT_NE (dragged, 50.0);
    EXPECT_TRUE (rig.host.gestures.contains ("begin 0"));
    EXPECT_EQ (rig.host.gestures[rig.host.gestures.size() - 1], "end 0");
    ASSERT_FALSE (rig.host.values.empty());
    EXPECT_EQ (rig.host.values.back().first, gainIndex);
    EXPECT_FLOAT_EQ (rig.host.values.back().second, (float) (dragged / 100.0));
    EXPECT_EQ (rig.sm().history.getNumUndoable(), 1);

    // The history reaches the buttons and tooltips through a frame; without it undo would still be
    // disabled and the click below would do nothing.
    runFrames (editor);
    EXPECT_TRUE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());
    EXPECT_EQ (editor.undoButton.getTooltip(), "Change \"Gain\" parameter value back to 50.0 %");
    EXPECT_TRUE (editor.presetComboBox.presetMenuFlags.canReset);

    rig.host.clear();
    click (editor.undoButton);
    EXPECT_DOUBLE_EQ (rig.gain(), 50.0);
    ASSERT_FALSE (rig.host.values.empty());
    EXPECT_EQ (rig.host.values.back().first, gainIndex);
    EXPECT_FLOAT_EQ (rig.host.values.back().second, 0.5f);
    EXPECT_EQ (rig.host.changes, 1);

    runFrames (editor);
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_TRUE (editor.redoButton.isEnabled());
    EXPECT_EQ (editor.undoButton.getTooltip(), "");
    auto& gain = rig.processor.getProductParameter (gainIndex);
    // The dragged value is not known beforehand, so the expected text comes from the parameter's
    // own formatting.
    const auto draggedText = gain.getTextForNormalisedValue (gain.convertToNormalised (dragged));
    EXPECT_EQ (editor.redoButton.getTooltip(), "Change \"Gain\" parameter value back to " + draggedText + " %");
    EXPECT_FALSE (editor.presetComboBox.presetMenuFlags.canReset);

    // Redo returns to the dragged value and the same history position.
    click (editor.redoButton);
    EXPECT_DOUBLE_EQ (rig.gain(), dragged);
    EXPECT_EQ (rig.sm().history.getNumUndoable(), 1);
    EXPECT_EQ (rig.sm().history.getNumRedoable(), 0);
}

TEST_F (EditorToolbar, UndoAndRedoWithNothingToStepLeaveTheHostAlone)
{
    ToolbarRig rig;
    rig.host.clear();

    // Directly: the buttons are disabled, so a click would not even arrive.
    rig.editor.buttonClicked (&rig.editor.undoButton);
    rig.editor.buttonClicked (&rig.editor.redoButton);
    EXPECT_EQ (rig.host.changes, 0);
    EXPECT_TRUE (rig.host.values.empty());
}

TEST_F (EditorToolbar, PresetSteppingAtTheEndsChangesNothingAndKeepsTheHistory)
{
    ToolbarRig rig;
    auto& editor = rig.editor;

    // One undone step: its redo side must survive a step that goes nowhere.
    dragUp (editor.gainKnob, 40.0f);
    runFrames (editor);
    click (editor.undoButton);
    ASSERT_EQ (rig.sm().history.getNumRedoable(), 1);

    struct Case
    {
        int current;
        juce::Button* button;
    };
    // Slot 2 is the last that next can reach, as both user slots are empty here; slot 0 is the
    // first.
    for (const auto& c : { Case { 0, &editor.previousPresetButton }, Case { 2, &editor.nextPresetButton } })
    {
        rig.pm().currentIndex = c.current;
        rig.host.clear();
        const int undoable = rig.sm().history.getNumUndoable();

        // Calls the handler itself, since a disabled button would swallow the click and the test
        // would pass without trying anything.
        rig.editor.buttonClicked (c.button);
        EXPECT_EQ (rig.pm().currentIndex.load(), c.current);
        EXPECT_EQ (rig.sm().history.getNumUndoable(), undoable) << c.current;
        // A new history entry would have dropped the redo side, so the remaining 1 shows that none
        // was made.
        EXPECT_EQ (rig.sm().history.getNumRedoable(), 1) << c.current;
        EXPECT_EQ (rig.host.changes, 0) << c.current;
        EXPECT_TRUE (rig.host.values.empty()) << c.current;
    }
}

TEST_F (EditorToolbar, PresetSteppingAppliesTheNearestSelectableSlotAsOneUndoStep)
{
    ToolbarRig rig;
    auto& editor = rig.editor;
    rig.pm().presets[4].defined = true; // User 2; User 1 stays empty
    rig.pm().presets[4].values[gainIndex] = 33.0;

    struct Step
    {
        juce::Button* button;
        int expectedIndex;
        double expectedGain;
    };
    const Step steps[] = {
        { &editor.nextPresetButton, 1, 20.0 },
        { &editor.nextPresetButton, 2, 80.0 },
        { &editor.nextPresetButton, 4, 33.0 }, // past the empty User 1
        { &editor.previousPresetButton, 2, 80.0 },
    };

    int undoable = rig.sm().history.getNumUndoable();
    for (const auto& s : steps)
    {
        // Refreshes the buttons for the slot reached by the step before, so the click is judged by
        // the current state.
        runFrames (editor);
        ASSERT_TRUE (s.button->isEnabled()) << s.expectedIndex;
        rig.host.clear();
        click (*s.button);
        EXPECT_EQ (rig.pm().currentIndex.load(), s.expectedIndex);
        EXPECT_DOUBLE_EQ (rig.gain(), s.expectedGain) << s.expectedIndex;
        EXPECT_EQ (rig.sm().history.getNumUndoable(), ++undoable) << s.expectedIndex;
        EXPECT_EQ (rig.host.changes, 1) << s.expectedIndex;

        runFrames (editor);
        // Item ids are the slot index plus one, because JUCE keeps id 0 for no selection: slot 4
        // has id 5.
        EXPECT_EQ (editor.presetComboBox.getSelectedId(), s.expectedIndex + 1);
    }

    click (editor.undoButton);
    EXPECT_EQ (rig.pm().currentIndex.load(), 4);
    EXPECT_DOUBLE_EQ (rig.gain(), 33.0);
}

TEST_F (EditorToolbar, ABSwitchingAndCopyingThroughTheButtons)
{
    ToolbarRig rig;
    auto& editor = rig.editor;

    // Coupled after construction: the A/B button waits for a first copy.
    EXPECT_FALSE (editor.stateAButton.isEnabled());
    EXPECT_TRUE (editor.copyAToBButton.isEnabled());

    // Copy A>B while A is active: the values stay, A and B are equal and no longer coupled.
    rig.host.clear();
    click (editor.copyAToBButton);
    EXPECT_DOUBLE_EQ (rig.gain(), 50.0);
    EXPECT_FALSE (rig.pm().abCoupled.load());
    EXPECT_TRUE (rig.sm().abEqual.load());
    runFrames (editor);
    EXPECT_FALSE (editor.copyAToBButton.isEnabled());
    EXPECT_TRUE (editor.stateAButton.isEnabled());

    // A changes; switching to B brings B's values back and swaps the buttons.
    rig.processor.setParameterWithHistory (gainIndex, 0.9f);
    runFrames (editor);
    EXPECT_TRUE (editor.copyAToBButton.isEnabled());
    rig.host.clear();
    // The A button shows the state that is active, so clicking it leaves A for B.
    click (editor.stateAButton);
    EXPECT_TRUE (rig.pm().bActive.load());
    EXPECT_DOUBLE_EQ (rig.gain(), 50.0);
    EXPECT_FALSE (rig.host.values.empty()); // the host hears the restored values

    runFrames (editor);
    EXPECT_FALSE (editor.stateAButton.isVisible());
    EXPECT_FALSE (editor.copyAToBButton.isVisible());
    EXPECT_TRUE (editor.stateBButton.isVisible());
    EXPECT_TRUE (editor.copyBToAButton.isVisible());
    EXPECT_EQ (editor.undoButton.getTooltip(), "Restore A/B back to A");

    // Copy B>A while B is active, then back to A: A now holds B's values.
    click (editor.copyBToAButton);
    // No frame is needed in between: the last one enabled this button, as the states are no longer
    // coupled.
    click (editor.stateBButton);
    EXPECT_FALSE (rig.pm().bActive.load());
    EXPECT_DOUBLE_EQ (rig.gain(), 50.0);
}

TEST_F (EditorToolbar, ChoosingAPresetInTheBoxSelectsIt)
{
    ToolbarRig rig;
    auto& box = rig.editor.presetComboBox;

    rig.host.clear();
    // Id 3 is slot 2. The synchronous notification runs the editor's handler inside this call, so
    // the result can be read without pumping messages.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.pm().currentIndex.load(), 2);
    EXPECT_DOUBLE_EQ (rig.gain(), 80.0);
    EXPECT_EQ (rig.host.changes, 1);

    // Nothing selected: ignored.
    const int undoable = rig.sm().history.getNumUndoable();
    box.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (rig.pm().currentIndex.load(), 2);
    EXPECT_EQ (rig.sm().history.getNumUndoable(), undoable);
}

TEST_F (EditorToolbar, SlidersThatAreNotBoundToAParameterAreIgnored)
{
    ToolbarRig rig;
    juce::Slider plain;
    BetterSlider unbound;
    plain.addListener (&rig.editor);
    unbound.addListener (&rig.editor);
    rig.host.clear();

    for (juce::Slider* s : { &plain, static_cast<juce::Slider*> (&unbound) })
    {
        // Start, change and end reach the editor through separate callbacks, and each of them has
        // to ignore the slider.
        rig.editor.sliderDragStarted (s);
        s->setValue (0.3, juce::sendNotificationSync);
        rig.editor.sliderDragEnded (s);
    }
    EXPECT_TRUE (rig.host.values.empty());
    EXPECT_TRUE (rig.host.gestures.isEmpty());
    EXPECT_EQ (rig.sm().history.getNumUndoable(), 0);

    plain.removeListener (&rig.editor);
    unbound.removeListener (&rig.editor);
}

TEST_F (EditorToolbar, RefreshSlidersMakesEditableTextBoxesReadOnly)
{
    ToolbarRig rig;
    auto& knob = rig.editor.gainKnob;
    ASSERT_TRUE (knob.isTextBoxEditable());
    // JUCE's setTextBoxStyle takes the read-only flag together with position and size, so changing
    // one could disturb the others; they are noted here to compare afterwards.
    const auto position = knob.getTextBoxPosition();
    const int width = knob.getTextBoxWidth(), height = knob.getTextBoxHeight();

    rig.editor.refreshSliders();
    EXPECT_FALSE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxPosition(), position);
    EXPECT_EQ (knob.getTextBoxWidth(), width);
    EXPECT_EQ (knob.getTextBoxHeight(), height);
}
