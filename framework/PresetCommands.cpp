#include "framework/PresetCommands.h"

#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

namespace
{
/** Everything a preset command may change in memory, taken before it starts so that a command
    whose file write fails can put it all back. Taken and restored under the state manager's mutex. */
struct Snapshot
{
    explicit Snapshot (StateManager& sm)
    {
        auto& pm = sm.getParamManager();
        presets = pm.presets;
        stateA = pm.stateA;
        stateB = pm.stateB;
        currentExtraAttributes = pm.currentExtraAttributes;
        currentIndex = pm.currentIndex;
        presetChosen = pm.presetChosen;
        bActive = pm.bActive;
        abCoupled = pm.abCoupled;
        presetListChanged = pm.presetListChanged;
        presetIndexChanged = pm.presetIndexChanged;
        for (int i = 0; i < pm.getNumParameters(); ++i)
        {
            values.push_back (pm.getParameter (i).getValue());
            defaults.push_back (pm.getParameter (i).getDefaultValue());
        }
        abEqual = sm.abEqual;
        modified = sm.modified;
        historyPushed = sm.historyPushed;
        history = sm.history;
    }

    void restore (StateManager& sm) const
    {
        auto& pm = sm.getParamManager();
        for (size_t i = 0; i < presets.size() && i < pm.presets.size(); ++i)
            restoreRecord (pm.presets[i], presets[i]);
        restoreRecord (pm.stateA, stateA);
        restoreRecord (pm.stateB, stateB);
        pm.currentExtraAttributes = currentExtraAttributes;
        pm.currentIndex = currentIndex;
        pm.presetChosen = presetChosen;
        pm.bActive = bActive;
        pm.abCoupled = abCoupled;
        pm.presetListChanged = presetListChanged;
        pm.presetIndexChanged = presetIndexChanged;
        for (int i = 0; i < pm.getNumParameters() && i < (int) values.size(); ++i)
        {
            auto& p = pm.getParameter (i);
            p.setValue (false, values[(size_t) i]); // marks the parameter changed only where it differs
            p.setDefaultValue (defaults[(size_t) i]);
        }
        sm.abEqual = abEqual;
        sm.modified = modified;
        sm.historyPushed = historyPushed;
        sm.history = history;
    }

    /** Assignment keeps the target's count and partial; a restore needs every field. */
    static void restoreRecord (PresetState& target, const PresetState& source)
    {
        target = source;
        target.count = source.count;
        target.partial = source.partial;
    }

    std::vector<PresetState> presets;
    PresetState stateA, stateB;
    std::map<juce::String, juce::String> currentExtraAttributes;
    int currentIndex = 0;
    bool presetChosen = false, bActive = false, abCoupled = true, presetListChanged = false, presetIndexChanged = false;
    std::vector<double> values, defaults;
    bool abEqual = false, modified = false, historyPushed = false;
    HistoryRing history;
};

/** The live values into slot k (marking changed values and every value present), then the live
    extra attributes. */
void captureIntoSlot (ParamManager& pm, int k)
{
    auto& slot = pm.presets[(size_t) k];
    for (int i = 0; i < pm.getNumParameters(); ++i)
    {
        if (! slot.holds (i))
            continue;
        const double v = pm.getParameter (i).getValue();
        if (v != slot.values[(size_t) i])
        {
            slot.values[(size_t) i] = v;
            slot.modified = true;
        }
        slot.present[(size_t) i] = true;
    }
    slot.extraAttributes = pm.currentExtraAttributes;
}

/** Makes slot k current: the live values are stored first, then every parameter (whatever its
    flags) takes the slot's value and default. */
void activateSlot (ParamManager& pm, int k)
{
    if (! pm.isValidSlot (k))
        return;

    pm.storeCurrentValues();
    pm.makeLive (pm.presets[(size_t) k]);
    if (pm.currentIndex != k)
    {
        pm.currentIndex = k;
        pm.presetIndexChanged = true;
    }
    pm.presetChosen = true;
}

/** Marks slot index deleted in the settings file. True when that worked or there is no file (so
    nothing stored to delete); false when the file cannot be read or written, with fileFull set
    when it could not hold the mark. */
bool markDeletedInFile (ParamManager& pm, const juce::String& fileName, int index, bool& fileFull)
{
    fileFull = false;
    if (! juce::File (getMakerFolderPath (fileName)).existsAsFile())
        return true;
    return pm.deleteUserPreset (fileName, index, &fileFull);
}

/** The outcome of a command whose settings-file write failed. */
PresetCommands::Outcome writeFailure (bool fileFull)
{
    return fileFull ? PresetCommands::Outcome::fileFull : PresetCommands::Outcome::fileError;
}

void recomputeFlags (StateManager& sm)
{
    auto& pm = sm.getParamManager();
    sm.abEqual = pm.equalsInactiveABState();
    sm.modified = pm.isPresetModified();
}
} // namespace

//==============================================================================
PresetCommands::PresetCommands (MorveltLabsAudioProcessor& processorToUse) : processor (processorToUse)
{}

PresetCommands::Outcome PresetCommands::addUserPreset (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return Outcome::refused;

    auto& sm = processor.stateManager;
    auto& pm = sm.getParamManager();

    {
        const juce::ScopedLock fl (settingsFileLock);
        if (pm.findFreeUserPresetSlot (sm.settingsFileName) < 0)
            return Outcome::noFreeSlot;
    }

    {
        const juce::ScopedLock sl (sm.mutex);
        const juce::ScopedLock fl (settingsFileLock);

        // Again under both locks: another instance may have saved into that slot meanwhile.
        const int k = pm.findFreeUserPresetSlot (sm.settingsFileName);
        if (k < pm.factoryCount || ! pm.isValidSlot (k))
            return Outcome::noFreeSlot;

        const Snapshot before (sm);

        captureIntoSlot (pm, k);
        auto& slot = pm.presets[(size_t) k];
        if (slot.name != trimmed)
        {
            slot.name = trimmed;
            slot.modified = true;
        }

        pm.restoreCurrentSlot (sm.settingsFileName);
        activateSlot (pm, k);

        bool fileFull = false;
        if (! pm.saveUserPreset (sm.settingsFileName, &fileFull))
        {
            before.restore (sm);
            return writeFailure (fileFull);
        }

        slot.defined = true;
        pm.presetListChanged = true;
        sm.abEqual = pm.equalsInactiveABState();
        sm.modified = false;
    }

    tellHost();
    return Outcome::done;
}

PresetCommands::Outcome PresetCommands::overwriteUserPreset (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return Outcome::refused;

    auto& sm = processor.stateManager;
    auto& pm = sm.getParamManager();

    {
        const juce::ScopedLock sl (sm.mutex);
        const int current = pm.currentIndex;
        if (current < pm.factoryCount || ! pm.isValidSlot (current))
            return Outcome::refused;

        const Snapshot before (sm);

        if (pm.presets[(size_t) current].name != trimmed)
            sm.renamePreset (current, trimmed);

        const juce::ScopedLock fl (settingsFileLock);
        bool fileFull = false;
        if (! pm.saveUserPreset (sm.settingsFileName, &fileFull))
        {
            before.restore (sm);
            return writeFailure (fileFull);
        }
        sm.modified = false;
    }

    tellHost();
    return Outcome::done;
}

PresetCommands::Outcome PresetCommands::deleteCurrentUserPreset()
{
    auto& sm = processor.stateManager;
    auto& pm = sm.getParamManager();
    Outcome outcome = Outcome::refused;

    {
        const juce::ScopedLock sl (sm.mutex);
        const juce::ScopedLock fl (settingsFileLock);

        const int deleted = pm.currentIndex;
        if (deleted >= pm.factoryCount && pm.isValidSlot (deleted))
        {
            const Snapshot before (sm);

            bool fileFull = false;
            if (! markDeletedInFile (pm, sm.settingsFileName, deleted, fileFull))
            {
                before.restore (sm);
                outcome = writeFailure (fileFull);
            }
            else
            {
                // Back to the preset as saved, which the file no longer holds: the slot ends up
                // reverted and not defined.
                sm.restorePresetValues();
                pm.presets[(size_t) deleted].defined = false;
                pm.presetListChanged = true;

                const int previous = removeFromHistory (sm, deleted);

                // Never land on a slot that holds no preset (one deleted in another instance).
                int k = previous >= 0 ? previous : 0;
                if (! pm.isValidSlot (k) || (k >= pm.factoryCount && ! pm.presets[(size_t) k].defined))
                    k = 0;

                if (pm.isValidSlot (k))
                {
                    pm.storeCurrentValues();
                    pm.applyPreset (pm.presets[(size_t) k]);
                    if (pm.currentIndex != k)
                    {
                        pm.currentIndex = k;
                        pm.presetIndexChanged = true;
                    }
                    pm.presetChosen = true;
                }

                recomputeFlags (sm);
                sm.historyPushed = true;
                outcome = Outcome::done;
            }
        }
    }

    if (outcome == Outcome::fileError || outcome == Outcome::fileFull)
        return outcome;

    tellHost();
    return outcome;
}

PresetCommands::Outcome PresetCommands::revertDefaultPreset()
{
    auto& sm = processor.stateManager;
    auto& pm = sm.getParamManager();

    {
        const juce::ScopedLock sl (sm.mutex);
        if (! pm.isValidSlot (0))
            return Outcome::refused;

        const Snapshot before (sm);

        if (sm.historyEnabled)
        {
            const auto values = pm.getLiveValues();
            // Undoing the step puts these values back into slot 0, the slot then current, and gives
            // it the entry's name: slot 0's own, so that an undo never renames the default preset.
            sm.history.pushPresetRestore (pm.presets[0].name, values.data(), pm.currentExtraAttributes);
            sm.historyPushed = true;
        }

        const juce::ScopedLock fl (settingsFileLock);
        activateSlot (pm, 0);

        bool fileFull = false;
        if (! markDeletedInFile (pm, sm.settingsFileName, 0, fileFull))
        {
            before.restore (sm);
            return writeFailure (fileFull);
        }

        pm.revertCurrentPreset();
        pm.presetListChanged = true;
        recomputeFlags (sm);
    }

    tellHost();
    return Outcome::done;
}

PresetCommands::Outcome PresetCommands::overwriteDefaultPreset()
{
    auto& sm = processor.stateManager;
    auto& pm = sm.getParamManager();

    {
        const juce::ScopedLock sl (sm.mutex);
        const juce::ScopedLock fl (settingsFileLock);
        if (! pm.isValidSlot (0))
            return Outcome::refused;

        const Snapshot before (sm);

        captureIntoSlot (pm, 0);
        activateSlot (pm, 0);

        bool fileFull = false;
        if (! pm.saveUserPreset (sm.settingsFileName, &fileFull))
        {
            before.restore (sm);
            return writeFailure (fileFull);
        }

        pm.presets[0].defined = true;
        sm.abEqual = pm.equalsInactiveABState();
        sm.modified = false;
    }

    tellHost();
    return Outcome::done;
}

void PresetCommands::tellHost()
{
    processor.refreshHostParameters();
    processor.notifyHostOfChanges();
}

//==============================================================================
int PresetCommands::removeFromHistory (StateManager& sm, int deletedSlot)
{
    auto& ring = sm.history;
    const int current = sm.getParamManager().currentIndex;

    // The redo side goes.
    ring.redoEnd = ring.top;
    if (ring.capacity <= 0)
        return -1;

    const auto isEmptyRing = [&ring] { return ring.top == ring.bottom; };
    const auto forEachNewestFirst = [&ring] (auto&& visit) {
        for (int i = ring.previousSlot (ring.top);; i = ring.previousSlot (i))
        {
            visit (ring.entries[(size_t) i]);
            if (i == ring.bottom)
                break;
        }
    };

    int previous = -1;
    if (! isEmptyRing())
    {
        // 1. Steps taken while the deleted preset was current, and selections that led into it.
        //    Walking back, a selection tells which preset was current before it.
        int t = current;
        forEachNewestFirst ([&] (HistoryEntry& e) {
            switch (e.kind)
            {
                case HistoryEntry::parameterChange:
                case HistoryEntry::presetRestore:
                case HistoryEntry::presetRename:
                case HistoryEntry::multiParameterChange:
                    if (t == deletedSlot)
                        e = HistoryEntry {};
                    break;

                case HistoryEntry::presetSelection:
                {
                    const int index = e.presetIndex;
                    t = index;
                    if (previous == -1 && index != deletedSlot)
                        previous = index;
                    if (index == deletedSlot)
                        e = HistoryEntry {};
                    break;
                }

                default: break;
            }
        });

        // 2. Selections that changed nothing once those are gone.
        int r = current;
        forEachNewestFirst ([&] (HistoryEntry& e) {
            if (e.kind != HistoryEntry::presetSelection)
                return;
            if (e.presetIndex == r)
                e = HistoryEntry {};
            else
                r = e.presetIndex;
        });
    }

    // 3. Compact what is left into a fresh ring from slot 0.
    std::vector<HistoryEntry> kept;
    for (int i = ring.bottom; i != ring.redoEnd; i = ring.nextSlot (i))
        if (ring.entries[(size_t) i].kind != HistoryEntry::none)
            kept.push_back (ring.entries[(size_t) i]);
    if (previous >= 0 && ! kept.empty() && kept.back().kind == HistoryEntry::presetSelection
        && kept.back().presetIndex == previous)
        kept.pop_back();

    const int capacity = ring.capacity;
    ring.allocate (capacity);
    const int count = juce::jmin ((int) kept.size(), capacity - 1);
    for (int i = 0; i < count; ++i)
        ring.entries[(size_t) i] = kept[(size_t) i];
    ring.bottom = 0;
    ring.top = ring.redoEnd = count;
    return previous;
}

juce::String PresetCommands::getFailureText (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::noFreeSlot:
            // One line in a banner: shorter than the cannot-create dialog's caption.
            return "All user preset slots are in use: delete one to make room.";
        case Outcome::fileError: return "The settings file could not be written, so nothing was changed.";
        case Outcome::fileFull: return "The preset list is full: the settings file can hold no more.";
        case Outcome::refused: return "This preset cannot be changed by this command.";
        case Outcome::done:
        default: return {};
    }
}
