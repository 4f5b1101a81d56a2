/*
 * Brings the editor's components into line with state that changes elsewhere. Each frame
 * timerThreadCallback runs its numbered steps in order; for the toolbar and preset box it calls
 * takeSnapshot, which copies what is needed under the state manager's mutex, and then sets the
 * components from that copy with the mutex released. Button states are set on every frame, while
 * tooltips, preset names, the scale and the slider mode wait for a change flag or counter. Such
 * flags are cleared as they are read, so whoever reads one has to act on it.
 */
#include "editor/MorveltLabsEditor.h"

#include "framework/OutsideText.h"
#include "framework/ProductSettingsDocument.h"

#include <cmath>
#include <vector>

// One frame of the editor base's upkeep: everything that changes outside the editor is polled here.

namespace
{
// The frame counter stops here instead of running on, so the tests for one exact early frame are
// met once and not again.
constexpr int framesCounted = 50;
constexpr int curtainFadeFrame = 3;
constexpr int curtainRemovalFrame = 4;
// The phase runs from 0 to 199 and the notice is considered at 100, so once in every 200 frames.
constexpr int updateBannerCycle = 200;
constexpr int updateBannerFrame = 100;

/** What the toolbar and the preset box show, read under the state manager's mutex. */
struct StateSnapshot
{
    bool canUndo = false, canRedo = false;
    bool historyChanged = false;
    juce::String undoText, redoText;
    bool abEqual = false, abCoupled = false, bActive = false, modified = false;
    int currentIndex = 0, factoryCount = 0, slotCount = 0;
    bool currentDefined = false, defaultDefined = false;
    bool hasPrevious = false, hasNext = false;
    bool listChanged = false;
    std::vector<std::pair<juce::String, bool>> items; // name, enabled, per slot
    bool indexChanged = false;
};

// Besides copying, this clears historyPushed, presetListChanged and presetIndexChanged. Each
// change is thus reported in one snapshot only, and a snapshot thrown away would lose it. The
// exchange reads and clears in one step, so a change flagged in between is not missed.
StateSnapshot takeSnapshot (StateManager& sm)
{
    StateSnapshot s;
    const juce::ScopedLock sl (sm.mutex);
    auto& pm = sm.getParamManager();
    auto& history = sm.history;

    s.canUndo = sm.historyEnabled && history.canUndo();
    s.canRedo = sm.historyEnabled && history.canRedo();
    s.historyChanged = sm.historyPushed.exchange (false);
    if (s.historyChanged)
    {
        // The history's top is the boundary: the entry before it is the next to undo, the entry at
        // it the next to redo. A text stays empty when its step is not possible, which also
        // empties the old tooltip.
        if (s.canUndo)
            s.undoText = sm.describeHistoryEntry (history.entries[(size_t) history.previousSlot (history.top)]);
        if (s.canRedo)
            s.redoText = sm.describeHistoryEntry (history.entries[(size_t) history.top]);
    }

    s.abEqual = sm.abEqual;
    s.abCoupled = pm.abCoupled;
    s.bActive = pm.bActive;
    s.modified = sm.modified;

    s.currentIndex = pm.currentIndex;
    s.factoryCount = pm.factoryCount;
    s.slotCount = (int) pm.presets.size();
    const auto selectable = [&pm] (int j) { return j < pm.factoryCount || pm.presets[(size_t) j].defined; };
    // The index is checked before it is used on the preset list. When it is out of range, both
    // neighbour flags stay false and the arrow buttons are disabled.
    const bool currentValid = juce::isPositiveAndBelow (s.currentIndex, s.slotCount);
    s.currentDefined = currentValid && pm.presets[(size_t) s.currentIndex].defined;
    s.defaultDefined = s.slotCount > 0 && pm.presets[0].defined;

    if (currentValid)
    {
        for (int j = s.currentIndex - 1; j >= 0 && ! s.hasPrevious; --j)
            s.hasPrevious = selectable (j);
        for (int j = s.currentIndex + 1; j < s.slotCount && ! s.hasNext; ++j)
            s.hasNext = selectable (j);
    }

    s.listChanged = pm.presetListChanged.exchange (false);
    // The names are built only when the list has changed, which spares the strings on ordinary
    // frames.
    if (s.listChanged)
    {
        for (int j = 0; j < s.slotCount; ++j)
            s.items.emplace_back (OutsideText::shownName (sm.getPresetName (j)), selectable (j));
    }

    s.indexChanged = pm.presetIndexChanged.exchange (false);
    return s;
}
} // namespace

void MorveltLabsEditor::timerThreadCallback()
{
    auto& sm = *stateManager;
    auto& pm = sm.getParamManager();
    auto& globals = audioProcessor.globalSettings;

    // 1, 2: frame counter and the start-up cover.
    if (frameCount < framesCounted)
        ++frameCount;
    if (frameCount == curtainRemovalFrame)
        removeChildComponent (&curtain);
    if (frameCount == curtainFadeFrame && curtain.getAlpha() != 0.5f)
        curtain.setAlpha (0.5f);

    // 3: the update check, once, when automatic look-ups are on.
    updateChecker.startAutomaticCheck (frameCount, globals);

    // 4: a UI scale written by another instance.
    const auto generation = settingsGeneration.load();
    // The value loaded above is the one remembered, and it is stored before the setting is read. A
    // write that comes in meanwhile raises the counter again, so the next frame reads once more.
    if (generation != sm.seenSettingsGeneration.load())
    {
        sm.seenSettingsGeneration = generation;
        juce::String text;
        if (sm.getSetting ("ui_scale", "scale", {}, text))
        {
            // A decimal comma is accepted: "1,25" would otherwise be read as 1. The next line
            // keeps the scale between 1 and 2, so 3 becomes 2, text without a number gives 0 and
            // so 1, and a value that is not finite gives 1.
            const float stored = text.replace (",", ".").getFloatValue();
            setScale (std::isfinite (stored) ? juce::jlimit (1.0f, 2.0f, stored) : 1.0f);
        }
        else
        {
            setScale (1.0f);
        }
    }

    // 5: pending parameter changes to the signal path while the audio callback is idle.
    for (int i = 0; i < audioProcessor.getNumProductParameters(); ++i)
    {
        // One changed parameter is enough to call the dispatch, which takes no index, so the loop
        // ends at the first.
        if (audioProcessor.getProductParameter (i).hasChanged (Parameter::dsp))
        {
            auto& callbackLock = audioProcessor.getCallbackLock();
            // Only tried, never waited for, so the editor does not stall behind a running audio
            // callback. If the lock is taken, nothing is dispatched here and a later frame looks
            // again.
            if (callbackLock.tryEnter())
            {
                audioProcessor.dispatchParameterChanges();
                callbackLock.exit();
            }
            break;
        }
    }

    // 6: "global.conf" written by another instance or product, checked once a second.
    globals.reloadIfModified (juce::Time::currentTimeMillis());

    // 7: slider mode.
    auto& sliderMode = globals.getParameter (0);
    auto& mouseSensitivity = globals.getParameter (1);
    // The test stops at the first true part. If mode and sensitivity change together, the
    // sensitivity's bit stays set until the next frame, which applies the same values again.
    if (sliderMode.checkAndClearChanged (Parameter::editor) || mouseSensitivity.checkAndClearChanged (Parameter::editor)
        || sliderSettingsDirty)
    {
        juce::String increment;
        sm.getSetting ("sliderIncrement", "mode", {}, increment);
        setSliderMode (sliderMode.getIntValue(), mouseSensitivity.getIntValue(), increment.getIntValue());
        sliderSettingsDirty = false;
    }

    // 8 - 13: toolbar and preset box, from one consistent reading of the state.
    int userSlots = 0;
    {
        // This lock is released before takeSnapshot takes the state manager's mutex, so the two
        // are not held together here.
        const juce::ScopedLock fl (settingsFileLock);
        userSlots = pm.userSlotCount;
    }
    const auto state = takeSnapshot (sm);

    undoButton.setEnabled (state.canUndo);
    redoButton.setEnabled (state.canRedo);
    // Copying is off only when A and B are equal and not coupled. While they are coupled it stays
    // on, even if they are equal, though the A and B buttons themselves are disabled.
    const bool copyEnabled = ! (state.abEqual && ! state.abCoupled);
    copyAToBButton.setEnabled (copyEnabled);
    copyBToAButton.setEnabled (copyEnabled);
    stateAButton.setEnabled (! state.abCoupled);
    stateBButton.setEnabled (! state.abCoupled);
    stateAButton.setVisible (! state.bActive);
    copyAToBButton.setVisible (! state.bActive);
    stateBButton.setVisible (state.bActive);
    copyBToAButton.setVisible (state.bActive);

    auto& flags = presetComboBox.presetMenuFlags;
    flags.canReset = state.modified;
    // User slots follow the factory ones: with 3 factory slots, index 3 is the first user slot.
    flags.currentIsUserPreset = state.currentIndex >= state.factoryCount;
    flags.currentUserPresetStored = flags.currentIsUserPreset && state.currentDefined;
    flags.hasUserPresetSlots = userSlots > 0;
    flags.defaultPresetStored = state.defaultDefined;

    previousPresetButton.setEnabled (state.hasPrevious);
    nextPresetButton.setEnabled (state.hasNext);

    // Tested by the flag, not by the texts, since an empty text is also a valid result.
    if (state.historyChanged)
    {
        undoButton.setTooltip (state.undoText);
        redoButton.setTooltip (state.redoText);
    }

    if (state.listChanged)
    {
        for (int j = 0; j < (int) state.items.size(); ++j)
        {
            const int id = j + 1;
            // Slots without an item in the box are passed over; this loop renames and enables
            // items but adds none.
            if (presetComboBox.indexOfItemId (id) < 0)
                continue;
            presetComboBox.changeItemText (id, state.items[(size_t) j].first);
            presetComboBox.setItemEnabled (id, state.items[(size_t) j].second);
        }
        // The current slot's (new) name, selected by id: a name that another slot shares too
        // must not select that other slot.
        presetComboBox.setSelectedId (state.currentIndex + 1, juce::dontSendNotification);
    }

    // Without dontSendNotification, comboBoxChanged would take this for a choice by the user and
    // select the preset again.
    if (state.indexChanged)
        presetComboBox.setSelectedId (state.currentIndex + 1, juce::dontSendNotification);

    // 14
    updateControlEnablement();

    // 15: latency notice.
    if (audioProcessor.latencyNotice.exchange (false))
        showInfoBanner (
            juce::Colour (0xffcdff80),
            juce::String::formatted ("Plugin latency changed to %d samples.", audioProcessor.wantedLatency.load()), {},
            1000);

    // 16: update notice, at most once a day across all instances, and once per check here.
    updateBannerPhase = (updateBannerPhase + 1) % updateBannerCycle;
    // takeDueNotice comes last, so it is asked only when neither the help overlay nor another
    // banner is in the way.
    if (updateBannerPhase == updateBannerFrame && helpOverlay == nullptr && infoBanner == nullptr
        && updateChecker.takeDueNotice (UpdateCheck::areUpdateNotificationsOn (globals), UpdateCheck::getNowMs()))
        showInfoBanner (juce::Colour (UpdateCheck::noticeColourArgb),
                        UpdateCheck::makeNoticeText (updateChecker.getLatestVersion()), UpdateCheck::noticeActionKey,
                        0);

    // 17: help areas follow the layout.
    if (helpOverlay != nullptr)
        registerHelpAreas (*helpOverlay);

    // 18: display data: new-data bits cleared, pending requests sent over a remote link.
    audioProcessor.sendPendingRequests();
}
