/*
 * Runs the commands that change the live state, and ties each to the undo history and the flags
 * the editor polls. An undoable command takes the mutex, records the present state as a history
 * entry, lets the parameter manager make the change, then updates flags and change bits. Undo and
 * redo swap an entry with its inverse in the same ring slot. Host state and settings calls go
 * through the same lock but record no undo step, and work that reads or writes presets in the
 * settings file takes the file lock second.
 */
#include "framework/StateManager.h"

#include "framework/OutsideXml.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

// The initialiser of kinds uses both the manager and the history, so kinds has to stay declared
// after them in the class: members are built in declaration order, whatever order this list has.
StateManager::StateManager (ParamManager* paramManagerToOwn)
    : paramManager (paramManagerToOwn),
      kinds (*paramManager, history)
{
    jassert (paramManager != nullptr);
    gestureActive.assign ((size_t) numParameters(), false);
    history.allocate (historyCapacity);
    history.valueCount = numParameters();
}

StateManager::~StateManager() = default;

int StateManager::numParameters() const
{
    return paramManager->getNumParameters();
}

// Compares the live values with the inactive A/B side and with the current preset, so it belongs
// after the last change of a command, with the mutex held.
void StateManager::recomputeFlags()
{
    abEqual = paramManager->equalsInactiveABState();
    modified = paramManager->isPresetModified();
}

// Has to run before the change it stands for, because capture reads the state as it is now. The
// form entry carries no values; it only tells capture which kind, and for a parameter change which
// parameter, to record.
void StateManager::recordUndoStep (int32_t kind, int parameterIndex)
{
    if (! historyEnabled)
        return;

    HistoryEntry form;
    form.kind = kind;
    form.parameterIndex = parameterIndex;
    HistoryEntry before;
    kinds.capture (before, form);
    history.push (before);
    historyPushed = true;
}

// Capture comes before apply: the other way round the slot would receive the state just applied,
// and stepping back through it would change nothing.
void StateManager::stepThroughSlot (int slot, ChangeFlags flag)
{
    const HistoryEntry e = history.entries[(size_t) slot];
    HistoryEntry inverse;
    kinds.capture (inverse, e);
    kinds.apply (e);
    history.entries[(size_t) slot] = inverse;

    recomputeFlags();
    historyPushed = true;
    changeFlags |= flag;
}

//==============================================================================
void StateManager::beginGesture (int index)
{
    const juce::ScopedLock sl (mutex);
    if (! juce::isPositiveAndBelow (index, numParameters()))
        return;

    // A parameter kept out of the history gets no entry, yet its gesture is still marked open
    // below.
    if ((paramManager->getParameter (index).getFlags() & Parameter::notInHistory) == 0)
        recordUndoStep (HistoryEntry::parameterChange, index);
    gestureActive[(size_t) index] = true;
}

void StateManager::endGesture (int index)
{
    const juce::ScopedLock sl (mutex);
    if (! juce::isPositiveAndBelow (index, numParameters()))
        return;

    auto& p = paramManager->getParameter (index);
    // The newest entry holds the value from before the gesture, so an equal value now means
    // nothing changed. A drag from 0.5 to 0.8 and back to 0.5 drops its entry; one that ends at
    // 0.8 keeps it. The kind and index tests protect an entry that another action pushed during
    // the gesture.
    if (historyEnabled && history.canUndo())
    {
        const auto& e = history.newest();
        if (e.kind == HistoryEntry::parameterChange && e.parameterIndex == index
            && e.normalisedValue == p.getNormalisedValue() && (p.getFlags() & Parameter::notInHistory) == 0)
        {
            history.removeNewest();
            abEqual = paramManager->equalsInactiveABState();
            historyPushed = true;
        }
    }
    gestureActive[(size_t) index] = false;
}

bool StateManager::isGestureActive (int index) const
{
    return juce::isPositiveAndBelow (index, (int) gestureActive.size()) && gestureActive[(size_t) index];
}

void StateManager::selectPreset (int index)
{
    const juce::ScopedLock sl (mutex);
    recordUndoStep (HistoryEntry::presetSelection); // also for an invalid index
    paramManager->selectSlot (index);
    recomputeFlags();
    changeFlags |= presetSelected;
}

void StateManager::restorePresetValues()
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    recordUndoStep (HistoryEntry::presetRestore);

    {
        const juce::ScopedLock fl (settingsFileLock);
        pm.restoreCurrentSlot (settingsFileName);
    }

    abEqual = pm.equalsInactiveABState();
    modified = false;
    changeFlags |= presetRestored;
}

bool StateManager::saveUserPreset()
{
    const juce::ScopedLock sl (mutex);
    const juce::ScopedLock fl (settingsFileLock);
    if (! paramManager->saveUserPreset (settingsFileName))
        return false;
    modified = false;
    return true;
}

void StateManager::renamePreset (int index, const juce::String& name)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    if (! pm.isValidSlot (index))
        return;

    auto& slot = pm.presets[(size_t) index];
    // Slot 0 can be renamed only once a preset has been chosen, and giving a slot the name it
    // already has counts as no change.
    const bool renamable = (index != 0 || pm.presetChosen) && name != slot.name;
    const bool isCurrent = index == pm.currentIndex;

    // Only renaming the current slot is undoable; a rename that changes nothing takes its entry back.
    if (isCurrent)
    {
        recordUndoStep (HistoryEntry::presetRename);
        // The history test is needed here: with the history off nothing was pushed above, and
        // removing the newest entry would take an older step.
        if (! renamable && historyEnabled)
            history.removeNewest();
    }

    if (renamable)
    {
        slot.name = name;
        slot.modified = true;
        pm.presetListChanged = true;
        modified = true;
    }
}

juce::String StateManager::getPresetName (int index) const
{
    const juce::ScopedLock sl (mutex);
    if (! paramManager->isValidSlot (index))
        return {};

    const auto& name = paramManager->presets[(size_t) index].name;
    return name.isEmpty() ? juce::String ("N/A") : name;
}

bool StateManager::hasPresetNamed (const juce::String& name) const
{
    const juce::ScopedLock sl (mutex);
    const auto wanted = name.toLowerCase();
    for (const auto& slot : paramManager->presets)
        if (slot.name.toLowerCase() == wanted)
            return true;
    return false;
}

void StateManager::switchABState (bool toB)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    recordUndoStep (HistoryEntry::abSwitch);

    // Saves the edits of the side being left. This must happen while bActive still names that side
    // and before makeLive replaces the live values.
    pm.storeCurrentValues();
    pm.makeLive (toB ? pm.stateB : pm.stateA, false);
    pm.bActive = toB;

    modified = pm.isPresetModified();
    changeFlags |= abSwitched;
}

void StateManager::copyABState (bool aToB)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    auto& destination = aToB ? pm.stateB : pm.stateA;
    const auto& source = aToB ? pm.stateA : pm.stateB;

    // First, so that an active destination is recorded with its live values, not older stored ones.
    pm.storeCurrentValues();
    recordUndoStep (aToB ? HistoryEntry::copyAToB : HistoryEntry::copyBToA);

    destination = source;
    // With aToB true the destination is B, which is live when bActive is true; with aToB false it
    // is A, live when bActive is false. A copy into the inactive side leaves the live values
    // alone.
    if (pm.bActive == aToB) // the destination is the active state
        pm.makeLive (destination, true);

    pm.abCoupled = false;
    abEqual = true;
}

bool StateManager::undo()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canUndo())
        return false;

    // The entry at top - 1 is applied and replaced by its inverse, which redo applies.
    history.top = history.previousSlot (history.top);
    // With top at 5, undo moves top to 4 and swaps slot 4 for its inverse. Redo then applies slot
    // 4 and moves top back to 5, which is why undo moves first and redo moves last.
    stepThroughSlot (history.top, undone);
    return true;
}

bool StateManager::redo()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canRedo())
        return false;

    stepThroughSlot (history.top, redone);
    history.top = history.nextSlot (history.top);
    return true;
}

void StateManager::captureInverse (HistoryEntry& out, const HistoryEntry& entry)
{
    kinds.capture (out, entry);
}

void StateManager::applyHistoryEntry (const HistoryEntry& entry)
{
    kinds.apply (entry);
}

juce::String StateManager::describeHistoryEntry (const HistoryEntry& entry) const
{
    return kinds.describe (entry);
}

juce::String StateManager::getUndoDescription()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canUndo())
        return {};
    return describeHistoryEntry (history.newest());
}

juce::String StateManager::getRedoDescription()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canRedo())
        return {};
    // Undo leaves top on the slot it has just swapped, so the next step to redo is at top itself,
    // not before it.
    return describeHistoryEntry (history.entries[(size_t) history.top]);
}

//==============================================================================
void StateManager::writeCurrentStateXml (juce::XmlElement& element)
{
    const juce::ScopedLock sl (mutex);
    paramManager->writePresetXml (paramManager->makeLiveState(), element, false);
}

void StateManager::applyStateXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (mutex);
    // The element is read into a local state first; the live values change only when applyPreset
    // takes the finished result.
    auto state = paramManager->makeLiveState();
    paramManager->readPresetXml (state, element);
    paramManager->applyPreset (state);
}

void StateManager::restoreHostState (const juce::XmlElement* element, const juce::String& stateTag)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;

    // Every slot back to its stored copy, then the user presets as saved in the settings file:
    // the stored copies know only what was on disk at load, and a preset saved since then (or in
    // another instance) must stay in the list.
    for (size_t i = 0; i < pm.presets.size() && i < pm.storedCopies.size(); ++i)
        pm.presets[i] = pm.storedCopies[i];
    {
        const juce::ScopedLock fl (settingsFileLock);

        // A user slot holds a preset only when the file still has it (one deleted since the load
        // stays deleted); a file that exists but cannot be read leaves the slots as they were.
        const auto file = OutsideXml::readFile (juce::File (getMakerFolderPath (settingsFileName)));
        // Clears the user slots, which start after the factory ones, so that loadUserPresets
        // brings back just those the file holds. A missing file is not a refused one, so it clears
        // them too. The jmax keeps a negative count from turning into a huge unsigned index.
        if (! file.wasRefused())
            for (size_t i = (size_t) juce::jmax (0, (int) pm.factoryCount); i < pm.presets.size(); ++i)
                pm.presets[i].defined = false;

        pm.loadUserPresets (settingsFileName);
    }
    pm.currentIndex = 0;
    pm.bActive = false;

    auto& slot0 = pm.presets[0];
    // Slot 0 goes live before the element is looked at, so a null element or one with another tag
    // leaves the Default preset in place.
    pm.makeLive (slot0, true);

    if (element != nullptr && element->getTagName().equalsIgnoreCase (stateTag))
    {
        // Reads into the slot itself, not a copy, so the A and B assignments below pick up the
        // host's values.
        pm.readPresetXml (slot0, *element);
        pm.applyPreset (slot0);
    }

    pm.stateA = slot0;
    pm.stateB = slot0;
    pm.abCoupled = true;
    changeFlags |= stateRestored;

    // The editor reloads its preset menu and selection and shows the new marks.
    pm.presetListChanged = true;
    pm.presetIndexChanged = true;
    // Last, since both flags depend on the live values, the slots and the A/B states set above.
    recomputeFlags();
}

//==============================================================================
void StateManager::refreshSettingsDocument()
{
    const juce::ScopedLock sl (mutex);
    ProductSettings::refreshSettingsDocument (settingsFileName, settingsFilePath);
}

bool StateManager::getSetting (const juce::String& section, const juce::String& key, const juce::String& fallbackKey,
                               juce::String& out)
{
    const juce::ScopedLock sl (mutex);
    return ProductSettings::getSetting (settingsFileName, settingsFilePath, section, key, fallbackKey, out);
}

bool StateManager::setSetting (const juce::String& section, const juce::String& key, const juce::String& value,
                               juce::String* problem)
{
    const juce::ScopedLock sl (mutex);
    return ProductSettings::setSetting (settingsFileName, settingsFilePath, section, key, value, problem);
}

void StateManager::loadSnapPoints (int index, const juce::String& defaultSpec)
{
    const juce::ScopedLock sl (mutex);
    // Unlike the gesture calls, this makes no range test of its own, so index must name an
    // existing parameter.
    ProductSettings::loadSnapPoints (settingsFileName, settingsFilePath, paramManager->getParameter (index),
                                     defaultSpec);
}
