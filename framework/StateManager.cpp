#include "framework/StateManager.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

#include <cmath>

namespace
{
juce::String quoted (const juce::String& s)
{
    return "\"" + s + "\"";
}

// The text of a normalised value, with its unit when the parameter has one.
juce::String valueTextWithUnit (const Parameter& p, float normalised)
{
    auto text = p.getTextForNormalisedValue (normalised);
    if (p.getUnit().isNotEmpty())
        text << " " << p.getUnit();
    return text;
}

double valueAt (const PresetState& state, int i)
{
    return i < state.count && i < (int) state.values.size() ? state.values[(size_t) i] : 0.0;
}

// Applies a recorded normalised position, through the exact value recorded with it when that still
// maps to the same position, so that undo and redo return to the very value that was live.
void restoreNormalised (Parameter& p, int index, float normalised, const HistoryEntry& entry)
{
    const auto exact = entry.exactValues.find (index);
    if (exact != entry.exactValues.end() && std::isfinite (exact->second)
        && p.convertToNormalised (exact->second) == normalised)
        p.setValue (true, exact->second);
    else
        p.setNormalisedValue (true, Parameter::allLowBits, normalised);
}

double defaultAt (const PresetState& state, int i)
{
    return i < state.count && i < (int) state.defaults.size() ? state.defaults[(size_t) i] : 0.0;
}
} // namespace

StateManager::StateManager (ParamManager* paramManagerToOwn) : paramManager (paramManagerToOwn)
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

bool StateManager::isValidSlot (int index) const
{
    return juce::isPositiveAndBelow (index, (int) paramManager->presets.size());
}

PresetState& StateManager::currentSlot()
{
    return paramManager->presets[(size_t) paramManager->currentIndex];
}

void StateManager::recomputeFlags()
{
    abEqual = paramManager->equalsInactiveABState();
    modified = paramManager->isPresetModified();
}

void StateManager::setAllFromState (const PresetState& state, bool force)
{
    auto& pm = *paramManager;
    for (int i = 0; i < numParameters(); ++i)
    {
        auto& p = pm.getParameter (i);
        p.setValue (force, valueAt (state, i));
        p.setDefaultValue (defaultAt (state, i));
    }
    pm.currentExtraAttributes = state.extraAttributes;
}

//==============================================================================
void StateManager::beginGesture (int index)
{
    const juce::ScopedLock sl (mutex);
    if (! juce::isPositiveAndBelow (index, numParameters()))
        return;

    auto& p = paramManager->getParameter (index);
    if (historyEnabled && (p.getFlags() & Parameter::notInHistory) == 0)
    {
        history.pushParameterChange (index, p.getNormalisedValue(), p.getValue());
        historyPushed = true;
    }
    gestureActive[(size_t) index] = true;
}

void StateManager::endGesture (int index)
{
    const juce::ScopedLock sl (mutex);
    if (! juce::isPositiveAndBelow (index, numParameters()))
        return;

    auto& p = paramManager->getParameter (index);
    if (historyEnabled && history.canUndo())
    {
        const auto& e = history.newest();
        if (e.kind == HistoryEntry::parameterChange && e.parameterIndex == index
            && e.normalisedValue == p.getNormalisedValue()
            && (p.getFlags() & Parameter::notInHistory) == 0)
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
    auto& pm = *paramManager;

    if (historyEnabled)
    {
        history.pushPresetSelection (pm.currentIndex);
        historyPushed = true;
    }

    if (isValidSlot (index))
    {
        pm.storeCurrentValues();
        pm.applyPreset (pm.presets[(size_t) index]);
        if (index != pm.currentIndex)
        {
            pm.currentIndex = index;
            pm.presetIndexChanged = true;
        }
        pm.presetChosen = true;
    }

    recomputeFlags();
    changeFlags |= presetSelected;
}

void StateManager::restorePresetValues()
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;

    if (historyEnabled)
    {
        std::vector<double> values ((size_t) numParameters());
        for (int i = 0; i < numParameters(); ++i)
            values[(size_t) i] = pm.getParameter (i).getValue();
        history.pushPresetRestore (currentSlot().name, values.data(), pm.currentExtraAttributes);
        historyPushed = true;
    }

    const int i = pm.currentIndex;
    if (i >= pm.factoryCount || (i == 0 && pm.presets[0].defined))
    {
        const juce::ScopedLock fl (settingsFileLock);
        pm.reloadUserPreset (settingsFileName);
    }
    else
    {
        pm.revertCurrentPreset();
    }

    abEqual = pm.equalsInactiveABState();
    modified = false;
    changeFlags |= presetRestored;
}

void StateManager::saveUserPreset()
{
    const juce::ScopedLock sl (mutex);
    const juce::ScopedLock fl (settingsFileLock);
    paramManager->saveUserPreset (settingsFileName);
    modified = false;
}

void StateManager::renamePreset (int index, const juce::String& name)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    if (! isValidSlot (index))
        return;

    auto& slot = pm.presets[(size_t) index];
    const bool renamable = (index != 0 || pm.presetChosen) && name != slot.name;
    bool changed = false;

    if (index == pm.currentIndex)
    {
        if (historyEnabled)
        {
            HistoryEntry e;
            e.kind = HistoryEntry::presetRename;
            e.name = slot.name;
            e.timeStamp = HistoryRing::now();
            history.push (e);
            historyPushed = true;
        }

        if (renamable)
        {
            slot.name = name;
            slot.modified = true;
            pm.presetListChanged = true;
            changed = true;
        }
        else if (historyEnabled)
        {
            history.removeNewest();
        }
    }
    else if (renamable)
    {
        slot.name = name;
        slot.modified = true;
        pm.presetListChanged = true;
        changed = true;
    }

    if (changed)
        modified = true;
}

juce::String StateManager::getPresetName (int index) const
{
    const juce::ScopedLock sl (mutex);
    if (! isValidSlot (index))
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

    if (historyEnabled)
    {
        history.pushABSwitch (pm.bActive);
        historyPushed = true;
    }

    pm.storeCurrentValues();
    setAllFromState (toB ? pm.stateB : pm.stateA, false);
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

    if (historyEnabled)
    {
        HistoryEntry e;
        e.kind = aToB ? HistoryEntry::copyAToB : HistoryEntry::copyBToA;
        e.coupled = pm.abCoupled;
        if (! pm.abCoupled)
        {
            e.values.resize ((size_t) history.valueCount);
            for (int i = 0; i < history.valueCount; ++i)
                e.values[(size_t) i] = valueAt (destination, i);
            e.extraAttributes = destination.extraAttributes;
        }
        e.timeStamp = HistoryRing::now();
        history.push (e);
        historyPushed = true;
    }

    destination = source;

    if (pm.bActive == aToB)  // the destination is the active state
        setAllFromState (destination, true);

    pm.abCoupled = false;
    abEqual = true;
}

bool StateManager::undo()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canUndo())
        return false;

    const int slot = history.previousSlot (history.top);
    const HistoryEntry e = history.entries[(size_t) slot];
    HistoryEntry inverse;
    captureInverse (inverse, e);
    applyHistoryEntry (e);

    history.top = slot;
    history.entries[(size_t) slot] = inverse;

    recomputeFlags();
    historyPushed = true;
    changeFlags |= undone;
    return true;
}

bool StateManager::redo()
{
    const juce::ScopedLock sl (mutex);
    if (! historyEnabled || ! history.canRedo())
        return false;

    const int slot = history.top;
    const HistoryEntry e = history.entries[(size_t) slot];
    HistoryEntry inverse;
    captureInverse (inverse, e);
    applyHistoryEntry (e);

    history.entries[(size_t) slot] = inverse;
    history.top = history.nextSlot (slot);

    recomputeFlags();
    historyPushed = true;
    changeFlags |= redone;
    return true;
}

void StateManager::captureInverse (HistoryEntry& out, const HistoryEntry& entry)
{
    auto& pm = *paramManager;
    out = HistoryEntry {};
    out.timeStamp = HistoryRing::now();
    out.kind = entry.kind;

    const auto liveValues = [this, &pm] {
        std::vector<double> values ((size_t) history.valueCount);
        for (int i = 0; i < history.valueCount; ++i)
            values[(size_t) i] = pm.getParameter (i).getValue();
        return values;
    };
    const auto stateValues = [this] (const PresetState& state) {
        std::vector<double> values ((size_t) history.valueCount);
        for (int i = 0; i < history.valueCount; ++i)
            values[(size_t) i] = valueAt (state, i);
        return values;
    };

    switch (entry.kind)
    {
        case HistoryEntry::parameterChange:
            out.parameterIndex = entry.parameterIndex;
            out.normalisedValue = pm.getParameter (entry.parameterIndex).getNormalisedValue();
            out.exactValues[entry.parameterIndex] = pm.getParameter (entry.parameterIndex).getValue();
            break;

        case HistoryEntry::presetSelection:
            out.presetIndex = pm.currentIndex;
            break;

        case HistoryEntry::presetRestore:
            out.values = liveValues();
            out.name = currentSlot().name;
            out.extraAttributes = pm.currentExtraAttributes;
            break;

        case HistoryEntry::abSwitch:
            out.bActive = pm.bActive;
            break;

        case HistoryEntry::copyAToB:
        case HistoryEntry::copyBToA:
            out.coupled = pm.abCoupled;
            if (! pm.abCoupled)
            {
                pm.storeCurrentValues(); // an active destination holds live values
                const auto& state = entry.kind == HistoryEntry::copyAToB ? pm.stateB : pm.stateA;
                out.values = stateValues (state);
                out.extraAttributes = state.extraAttributes;
            }
            break;

        case HistoryEntry::presetRename:
            out.name = currentSlot().name;
            break;

        case HistoryEntry::multiParameterChange:
            for (const auto& [index, value] : entry.parameterValues)
            {
                out.parameterValues[index] = pm.getParameter (index).getNormalisedValue();
                out.exactValues[index] = pm.getParameter (index).getValue();
            }
            break;

        case HistoryEntry::attributeChange:
            for (const auto& [key, value] : entry.extraAttributes)
            {
                const auto found = pm.currentExtraAttributes.find (key);
                out.extraAttributes[key] = found != pm.currentExtraAttributes.end() ? found->second : juce::String();
            }
            break;

        default:
            break;
    }
}

void StateManager::setSlotNameFromHistory (const juce::String& name)
{
    auto& pm = *paramManager;
    if (pm.currentIndex == 0 && ! pm.presetChosen)
        return;

    auto& slot = currentSlot();
    if (slot.name != name)
    {
        slot.name = name;
        slot.modified = true;
        pm.presetListChanged = true;
    }
}

void StateManager::applyHistoryEntry (const HistoryEntry& entry)
{
    auto& pm = *paramManager;

    // Kinds 5 and 6: the copied-into state, or the live state when that one is active.
    const auto restoreCopiedState = [this, &pm, &entry] (PresetState& state, bool stateIsActive) {
        pm.abCoupled = entry.coupled;
        if (entry.coupled)
            return;

        if (stateIsActive)
        {
            for (int i = 0; i < numParameters(); ++i)
                pm.getParameter (i).setValue (true, i < (int) entry.values.size() ? entry.values[(size_t) i] : 0.0);
            for (const auto& [key, value] : entry.extraAttributes)
                pm.currentExtraAttributes[key] = value;
        }
        else
        {
            const int n = juce::jmin (state.count, (int) entry.values.size(), (int) state.values.size());
            for (int i = 0; i < n; ++i)
            {
                if (state.values[(size_t) i] != entry.values[(size_t) i])
                {
                    state.values[(size_t) i] = entry.values[(size_t) i];
                    state.modified = true;
                }
                if (i < (int) state.present.size())
                    state.present[(size_t) i] = true;
            }
            for (const auto& [key, value] : entry.extraAttributes)
                state.extraAttributes[key] = value;
        }
    };

    switch (entry.kind)
    {
        case HistoryEntry::parameterChange:
            restoreNormalised (pm.getParameter (entry.parameterIndex), entry.parameterIndex, entry.normalisedValue, entry);
            break;

        case HistoryEntry::presetSelection:
            if (isValidSlot (entry.presetIndex))
            {
                pm.storeCurrentValues();
                pm.applyPreset (pm.presets[(size_t) entry.presetIndex]);
                if (entry.presetIndex != pm.currentIndex)
                {
                    pm.currentIndex = entry.presetIndex;
                    pm.presetIndexChanged = true;
                }
                pm.presetChosen = true;
            }
            break;

        case HistoryEntry::presetRestore:
            for (int i = 0; i < numParameters(); ++i)
                pm.getParameter (i).setValue (true, i < (int) entry.values.size() ? entry.values[(size_t) i] : 0.0);
            setSlotNameFromHistory (entry.name);
            for (const auto& [key, value] : entry.extraAttributes)
                pm.currentExtraAttributes[key] = value;
            break;

        case HistoryEntry::abSwitch:
            pm.storeCurrentValues();
            setAllFromState (entry.bActive ? pm.stateB : pm.stateA, false);
            pm.bActive = entry.bActive;
            break;

        case HistoryEntry::copyAToB:
            restoreCopiedState (pm.stateB, pm.bActive);
            break;

        case HistoryEntry::copyBToA:
            restoreCopiedState (pm.stateA, ! pm.bActive);
            break;

        case HistoryEntry::presetRename:
            setSlotNameFromHistory (entry.name);
            break;

        case HistoryEntry::multiParameterChange:
            for (const auto& [index, value] : entry.parameterValues)
                restoreNormalised (pm.getParameter (index), index, value, entry);
            break;

        case HistoryEntry::attributeChange:
            for (const auto& [key, value] : entry.extraAttributes)
                pm.currentExtraAttributes[key] = value;
            break;

        default:
            break;
    }
}

juce::String StateManager::describeHistoryEntry (const HistoryEntry& entry) const
{
    auto& pm = *paramManager;

    switch (entry.kind)
    {
        case HistoryEntry::parameterChange:
        {
            const auto& p = pm.getParameter (entry.parameterIndex);
            return "Change " + quoted (p.getName()) + " parameter value back to "
                   + valueTextWithUnit (p, entry.normalisedValue);
        }

        case HistoryEntry::presetSelection:
            return "Change the current preset back to "
                   + quoted (isValidSlot (entry.presetIndex) ? pm.presets[(size_t) entry.presetIndex].name : juce::String());

        case HistoryEntry::presetRestore:
            return "Restore " + quoted (entry.name) + " preset values";

        case HistoryEntry::abSwitch:
            return juce::String ("Restore A/B back to ") + (entry.bActive ? "B" : "A");

        case HistoryEntry::copyAToB:
            return entry.coupled ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";

        case HistoryEntry::copyBToA:
            return entry.coupled ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";

        case HistoryEntry::presetRename:
            return "Restore the preset name back to " + quoted (entry.name);

        case HistoryEntry::multiParameterChange:
        {
            juce::String text;
            int parts = 0;
            for (const auto& [index, value] : entry.parameterValues)
            {
                const auto& p = pm.getParameter (index);
                text << (parts == 0 ? "Change " : " and ") << quoted (p.getName()) << " to " << valueTextWithUnit (p, value);
                if (++parts == 6)
                {
                    text << " <...>";
                    break;
                }
            }
            return text;
        }

        case HistoryEntry::attributeChange:
        {
            juce::String text;
            int parts = 0;
            for (const auto& [key, value] : entry.extraAttributes)
            {
                if (value.isNotEmpty())
                {
                    const auto shown = value.length() >= 32 ? value.substring (0, 32) + "..." : value;
                    text << (parts == 0 ? "Set " : " and set ") << quoted (key) << " parameter value back to " << quoted (shown);
                }
                else
                {
                    text << (parts == 0 ? "Remove " : " and remove ") << quoted (key) << " parameter value";
                }

                if (++parts == 7)
                {
                    text << " <...>";
                    break;
                }
            }
            return text;
        }

        default:
            return {};
    }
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
    return describeHistoryEntry (history.entries[(size_t) history.top]);
}

//==============================================================================
void StateManager::writeCurrentStateXml (juce::XmlElement& element)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    PresetState state (numParameters());
    for (int i = 0; i < numParameters(); ++i)
    {
        state.values[(size_t) i] = pm.getParameter (i).getValue();
        state.defaults[(size_t) i] = pm.getParameter (i).getDefaultValue();
        state.present[(size_t) i] = true;
    }
    state.extraAttributes = pm.currentExtraAttributes;
    pm.writePresetXml (state, element, false);
}

void StateManager::applyStateXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (mutex);
    auto& pm = *paramManager;
    PresetState state (numParameters());
    for (int i = 0; i < numParameters(); ++i)
    {
        state.values[(size_t) i] = pm.getParameter (i).getValue();
        state.defaults[(size_t) i] = pm.getParameter (i).getDefaultValue();
    }
    state.extraAttributes = pm.currentExtraAttributes;
    pm.readPresetXml (state, element);
    pm.applyPreset (state);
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
        const juce::File file (getMakerFolderPath (settingsFileName));
        if (! file.existsAsFile() || juce::parseXML (file) != nullptr)
            for (size_t i = (size_t) juce::jmax (0, (int) pm.factoryCount); i < pm.presets.size(); ++i)
                pm.presets[i].defined = false;

        pm.loadUserPresets (settingsFileName);
    }
    pm.currentIndex = 0;
    pm.bActive = false;

    auto& slot0 = pm.presets[0];
    setAllFromState (slot0, true);

    if (element != nullptr && element->getTagName().equalsIgnoreCase (stateTag))
    {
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

bool StateManager::setSetting (const juce::String& section, const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock sl (mutex);
    return ProductSettings::setSetting (settingsFileName, settingsFilePath, section, key, value);
}

void StateManager::loadSnapPoints (int index, const juce::String& defaultSpec)
{
    const juce::ScopedLock sl (mutex);
    ProductSettings::loadSnapPoints (settingsFileName, settingsFilePath, paramManager->getParameter (index), defaultSpec);
}
