/*
 * Lays out the toolbar and turns clicks, preset choices and slider drags into changes of the
 * shared state. Commands go to the state manager, and notifyHost then tells the host. The handlers
 * leave most of the display alone: they set flags which the frame upkeep picks up to refresh
 * buttons, tooltips and the preset box. Slider drags pass through a start, value changes and an
 * end, each ignored for sliders without a parameter index.
 */
#include "editor/MorveltLabsEditor.h"

#include "overlays/DynamicHelpOverlay.h"

// The toolbar: layout, commands, the preset box and the bound sliders' gestures.

namespace
{
// Design sizes of the toolbar, in pixels at scale 1.0.
constexpr float marginSize = 3.0f;
constexpr float buttonHeight = 22.0f;
constexpr float halfHeight = 11.0f;
constexpr float buttonWidth = 24.0f;
constexpr float abWidth = 36.0f;
constexpr float gapSize = 1.0f;
constexpr float spacingSize = 14.0f;
constexpr float presetBoxCap = 214.0f;
} // namespace

void MorveltLabsEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int m = scaled (marginSize), h = scaled (buttonHeight), hh = scaled (halfHeight), w = scaled (buttonWidth);
    const int wAB = scaled (abWidth), g = scaled (gapSize), s = scaled (spacingSize);

    curtain.setBounds (0, 0, W, H);

    // The slot right of the settings button stays free.
    const int R = W - g - m - w;
    settingsButton.setBounds (R - w - g, m, w, h);
    helpButton.setBounds (settingsButton.getX() - w - g, m, w, h);

    undoButton.setBounds (m, m, w, h);
    redoButton.setBounds (undoButton.getRight() + g, m, w, h);

    // The width left for the preset box once the arrows, the two A/B buttons and the spacing have
    // their share. At scale 1.0 and a width of 600, the help button ends at 546 and the redo
    // button at 52, so 546 - 52 + 1 - 24 - 72 - 70 = 329 is left and the cap makes it 214. At a
    // width of 400 only 129 is left, and the box takes that.
    const int available = helpButton.getRight() - redoButton.getRight() + g - w - 2 * wAB - 5 * s;
    const int boxWidth = juce::jmin (available, scaled (presetBoxCap));
    presetComboBox.setScale (uiScale);
    presetComboBox.setBounds (redoButton.getRight() + s, m, boxWidth, h);

    previousPresetButton.setBounds (presetComboBox.getRight() + g, m, w, hh);
    nextPresetButton.setBounds (presetComboBox.getRight() + g, previousPresetButton.getBottom(), w, hh);

    stateAButton.setBounds (previousPresetButton.getRight() + s, m, wAB, h);
    // A and B share one place, as do the two copy buttons; the frame upkeep shows one of each
    // pair, depending on which state is active.
    stateBButton.setBounds (stateAButton.getBounds());
    copyAToBButton.setBounds (stateAButton.getRight() + g, m, wAB, h);
    copyBToAButton.setBounds (copyAToBButton.getBounds());

    // Only the overlay's size is set here. Its help areas are registered anew by the next frame.
    if (helpOverlay != nullptr)
    {
        helpOverlay->setBounds (0, 0, W, H);
        helpOverlay->repaint();
    }
    if (infoBanner != nullptr)
        infoBanner->setBounds (0, 0, W, toolbarHeight);
}

//==============================================================================
void MorveltLabsEditor::notifyHost()
{
    audioProcessor.refreshHostParameters();
    audioProcessor.notifyHostOfChanges();
}

void MorveltLabsEditor::buttonClicked (juce::Button* button)
{
    auto& sm = *stateManager;

    // The state manager's commands hold its mutex while they change the state; the host hears of
    // it only afterwards, with no lock held.
    if (button == &undoButton)
    {
        if (sm.undo())
            notifyHost();
    }
    else if (button == &redoButton)
    {
        if (sm.redo())
            notifyHost();
    }
    else if (button == &previousPresetButton || button == &nextPresetButton)
    {
        stepPreset (button == &nextPresetButton);
    }
    else if (button == &stateAButton || button == &stateBButton)
    {
        sm.switchABState (button == &stateAButton); // the A button is shown while A is active
        notifyHost();
    }
    else if (button == &copyAToBButton || button == &copyBToAButton)
    {
        sm.copyABState (button == &copyAToBButton);
        notifyHost();
    }
    else if (button == &settingsButton)
    {
        openSettingsWindow();
    }
    else if (button == &helpButton)
    {
        setHelpMode (helpButton.getToggleState());
    }
}

// Moves to the nearest selectable slot in one direction, without wrapping round at the ends.
// Search, history entry and change happen under one lock, so the slot found cannot change before
// it is applied.
void MorveltLabsEditor::stepPreset (bool forward)
{
    auto& sm = *stateManager;
    bool applied = false;
    {
        const juce::ScopedLock sl (sm.mutex);
        auto& pm = sm.getParamManager();
        const int current = pm.currentIndex;
        const int slots = (int) pm.presets.size();
        // Factory slots count as selectable even when not defined, user slots only when defined.
        // takeSnapshot uses the same rule to enable the arrow buttons, so the two must stay alike.
        const auto selectable = [&pm] (int j) { return j < pm.factoryCount || pm.presets[(size_t) j].defined; };

        int target = -1;
        if (forward)
        {
            // With 3 factory slots, 6 slots in all and only slot 5 defined among the user slots, a
            // step from 2 skips 3 and 4 and lands on 5. From 5 the loop finds nothing and target
            // stays -1.
            for (int j = current + 1; j < slots && target < 0; ++j)
                if (selectable (j))
                    target = j;
        }
        else
        {
            // The jmin keeps the first index inside the list when the current one lies past its
            // end: with current 9 and 6 slots, the search starts at 5.
            for (int j = juce::jmin (current, slots) - 1; j >= 0 && target < 0; --j)
                if (selectable (j))
                    target = j;
        }

        // The target is found before the history entry is made: pushing an entry drops the redo
        // steps (and, on a full ring, the oldest undo step), which a step that goes nowhere must
        // not cost.
        if (target >= 0)
        {
            if (sm.historyEnabled)
            {
                // The entry records the slot being left, so it is pushed before currentIndex
                // changes. historyPushed makes the next frame renew the undo and redo tooltips.
                sm.history.pushPresetSelection (current);
                sm.historyPushed = true;
            }
            pm.storeCurrentValues();
            pm.applyPreset (pm.presets[(size_t) target]);
            if (target != current)
            {
                pm.currentIndex = target;
                pm.presetIndexChanged = true;
            }
            pm.presetChosen = true;
            applied = true;
        }

        // Worked out again under the same lock, so that a snapshot cannot pair the new preset with
        // the old flags. This happens even when no target was found.
        sm.abEqual = pm.equalsInactiveABState();
        sm.modified = pm.isPresetModified();
        sm.changeFlags |= StateManager::presetSelected;
    }

    if (applied)
        notifyHost();
}

void MorveltLabsEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetComboBox)
        return;

    // Item ids are slot numbers plus one, because a combo box uses 0 for "nothing selected": id 4
    // selects slot 3.
    const int id = presetComboBox.getSelectedId();
    if (id == 0)
        return;

    stateManager->selectPreset (id - 1);
    notifyHost();
}

//==============================================================================
namespace
{
/** The parameter index of a slider bound to a parameter, else -1. */
int boundIndex (juce::Slider* slider)
{
    auto* bound = dynamic_cast<BetterSlider*> (slider);
    return bound != nullptr ? bound->parameterIndex : -1;
}
} // namespace

void MorveltLabsEditor::sliderDragStarted (juce::Slider* slider)
{
    // Set before the index check, so it covers unbound sliders too; sliderDragEnded clears it in
    // the same way.
    sliderDragging = true;
    const int index = boundIndex (slider);
    if (index < 0)
        return;

    audioProcessor.beginParameterGesture (index);
    stateManager->beginGesture (index);
}

void MorveltLabsEditor::sliderValueChanged (juce::Slider* slider)
{
    const int index = boundIndex (slider);
    if (index < 0)
        return;

    audioProcessor.setParameterWithHistory (index, (float) slider->getValue());
}

void MorveltLabsEditor::sliderDragEnded (juce::Slider* slider)
{
    sliderDragging = false;
    const int index = boundIndex (slider);
    if (index < 0)
        return;

    // Ended in the reverse order of sliderDragStarted, so the state manager's gesture lies inside
    // the processor's.
    stateManager->endGesture (index);
    audioProcessor.endParameterGesture (index);
}

void MorveltLabsEditor::setSliderMode (int mode, int sensitivity, int incrementMode)
{
    // In single precision, as the drag lengths are specified: 550 px at 100, 946 at 1, 150 at 200.
    const float share = (float) sensitivity / 200.0f;
    const int dragLength = (int) ((1.0f - share) * 800.0f) + 150;

    for (auto* slider : boundSliders)
    {
        // Velocity dragging needs mode 0, and increment mode 1 switches it off whatever the mode
        // is.
        slider->setVelocityBasedMode (mode == 0 && incrementMode != 1);
        slider->setMouseDragSensitivity (dragLength);
        // Sensitivity runs from about 0.6 up to 2.1; a setting of 100 gives 0.6 + 1.5 * 0.5 =
        // 1.35. The false keeps modifier keys from swapping the drag mode, so the keys named after
        // it have no effect.
        slider->setVelocityModeParameters (0.6 + 1.5 * (double) share, 1, 0.02, false,
                                           juce::ModifierKeys::ctrlAltCommandModifiers);
        slider->incrementMode = incrementMode == 1;
    }
}

void MorveltLabsEditor::refreshSliders()
{
    // Makes editable text boxes read-only and keeps their place and size. Boxes that are read-only
    // already are skipped, so a second call changes nothing.
    for (auto* slider : boundSliders)
        if (slider->isTextBoxEditable())
            slider->setTextBoxStyle (slider->getTextBoxPosition(), true, slider->getTextBoxWidth(),
                                     slider->getTextBoxHeight());
}
