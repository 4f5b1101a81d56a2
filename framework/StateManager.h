#pragma once

#include "framework/HistoryKinds.h"
#include "framework/HistoryRing.h"
#include "framework/ParamManager.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The processor's lock-protected owner of the product's ParamManager, the undo history, the A/B
    states' commands and the product settings store.

    Every operation takes `mutex` for its whole run (it is recursive, so one operation may call
    another); those that touch the settings file take settingsFileLock after it, and the settings
    document's own lock comes last. The editor calls these on the message thread; the host's
    program and state calls may come on any other thread. The audio thread never takes `mutex`:
    it reads parameter values and change bits only.

    The undo history records, for every undoable action, the state before it: the present state
    captured in the form of the action's entry kind. Undo applies the newest entry after replacing
    it with the entry that re-does it (its inverse, captured first), so undo and redo walk the same
    ring back and forth. What each kind captures, applies and says lives in HistoryKinds.

    The flags the editor polls (abEqual, modified, historyPushed) and changeFlags are atomics, so
    the editor's frame and the DSP's parameterChanged may read them without the lock.
*/
class StateManager
{
public:
    /** Where a change came from; bits of changeFlags. */
    enum ChangeFlags : int32_t
    {
        presetSelected = 0x2,
        stateRestored = 0x8,
        editorParameterSet = 0x10,
        presetRestored = 0x20,
        abSwitched = 0x40,
        undone = 0x200,
        redone = 0x400,
        initial = 0x800
    };

    /** Slots of the undo history. */
    static constexpr int historyCapacity = 256;

    /** Takes ownership of the product's parameter manager. */
    explicit StateManager (ParamManager* paramManagerToOwn);
    ~StateManager();

    /** The product parameters and presets (lock `mutex` around any use but single value reads). */
    ParamManager& getParamManager() noexcept { return *paramManager; }

    //==============================================================================
    /** Opens a control gesture: records the parameter's value as one undo step for the whole drag. */
    void beginGesture (int index);

    /** Closes a gesture; a gesture that changed nothing leaves no entry. */
    void endGesture (int index);

    /** True while a gesture is open on the parameter. Call with `mutex` held. */
    bool isGestureActive (int index) const;

    /** Makes a preset slot current (history entry, live values stored first). An invalid index
        records the entry but selects nothing. */
    void selectPreset (int index);

    /** Goes back to the current preset as saved. */
    void restorePresetValues();

    /** Writes the current preset into the settings file; true when it was written. The modified
        mark is cleared only then: a save that failed leaves the preset marked as changed. */
    bool saveUserPreset();

    /** Renames a slot; renaming the current slot is undoable, renaming slot 0 needs an explicit
        preset choice first. An index outside the slots does nothing. */
    void renamePreset (int index, const juce::String& name);

    /** The slot's name, "N/A" when it is empty; the empty text for an index outside the slots. */
    juce::String getPresetName (int index) const;

    /** True when any slot's name equals name, both converted to lower case. */
    bool hasPresetNamed (const juce::String& name) const;

    /** The A and B buttons: makes A (toB false) or B the active state. */
    void switchABState (bool toB);

    /** Copy A>B (aToB) or B>A; ends the coupling of A and B. */
    void copyABState (bool aToB);

    /** One step back / forward; false when there was nothing to step. */
    bool undo();
    bool redo();

    /** Fills out with the current state in the form of entry's kind. Call with `mutex` held. */
    void captureInverse (HistoryEntry& out, const HistoryEntry& entry);

    /** Makes the state that entry records live. Call with `mutex` held. */
    void applyHistoryEntry (const HistoryEntry& entry);

    /** The undo/redo text of an entry. Call with `mutex` held. */
    juce::String describeHistoryEntry (const HistoryEntry& entry) const;

    /** The undo text (entry top - 1) and redo text (entry top), empty when there is none or the
        history is off. Takes `mutex`. */
    juce::String getUndoDescription();
    juce::String getRedoDescription();

    //==============================================================================
    /** Fills element with the current state (the state text's attributes). */
    void writeCurrentStateXml (juce::XmlElement& element);

    /** Makes a state element live through the preset reader, starting from the live values and
        the parameters' current defaults. */
    void applyStateXml (const juce::XmlElement& element);

    /** Restores a host project state: every slot back to its stored copy and the user slots as
        saved in the settings file; slot 0 and the live state from the element when its tag is the
        state tag (ignoring case), else the Default preset; A and B become copies of slot 0 and are
        coupled; the editor's preset flags are raised. Takes `mutex`, then settingsFileLock. */
    void restoreHostState (const juce::XmlElement* element, const juce::String& stateTag);

    //==============================================================================
    /** Loads the product settings document when it is missing or the file changed. */
    void refreshSettingsDocument();

    /** Reads a setting by section and key (fallbackKey when key is missing). */
    bool getSetting (const juce::String& section, const juce::String& key, const juce::String& fallbackKey,
                     juce::String& out);

    /** Writes a setting (and the file) unless it already holds that value; true when the file
        holds the value afterwards, false when it could not be written (problem, when given,
        then says why). */
    bool setSetting (const juce::String& section, const juce::String& key, const juce::String& value,
                     juce::String* problem = nullptr);

    /** Gives parameter index its snap points from the "snap" section, or defaultSpec. */
    void loadSnapPoints (int index, const juce::String& defaultSpec);

    //==============================================================================
    // Members in the order of the model. `paramManager` comes first so that it is deleted last.

private:
    std::unique_ptr<ParamManager> paramManager;

public:
    juce::CriticalSection mutex; ///< recursive; guards everything below
    juce::String settingsFileName { "KZR Gravlow.conf" };
    juce::String settingsFilePath;
    std::atomic<int32_t> seenSettingsGeneration { 0 }; ///< the settings generation the editor last acted on
    std::atomic<bool> abEqual { false };               ///< live state equals the inactive A/B state
    std::atomic<bool> modified { false };              ///< live state differs from the current preset's copy
    std::vector<bool> gestureActive;                   ///< per parameter: a gesture is open
    std::atomic<bool> historyPushed { false };         ///< the history changed (the editor clears it)
    double lastSampleRate = 0.0;                       ///< rate of the last preparation
    HistoryRing history;                               ///< the undo history
    bool historyEnabled = true;                        ///< history recorded and undo/redo working
    std::atomic<int32_t> changeFlags { initial };      ///< ChangeFlags
    bool hostOrderUsed = false;                        ///< a host parameter order was given
    std::vector<int> hostToParameter;                  ///< host slot to parameter index
    std::vector<int> parameterToHost;                  ///< parameter index to host slot

private:
    HistoryKinds kinds; ///< per entry kind: capture, apply, describe

    int numParameters() const;
    void recomputeFlags();

    /** When the history is on: pushes the present state in the form of an entry of that kind
        (parameterIndex for a parameterChange) and sets historyPushed. */
    void recordUndoStep (int32_t kind, int parameterIndex = 0);

    /** Undo and redo: applies the entry in slot, leaves its inverse there, updates the flags. */
    void stepThroughSlot (int slot, ChangeFlags flag);

    JUCE_DECLARE_NON_COPYABLE (StateManager)
};
