/*
 * Moves preset state between the live parameters, the preset slots, the stored copies behind
 * revert, the comparison states and the XML settings file. Live values reach a record through
 * storeInto and return through applyPreset or makeLive; writePresetXml and readPresetXml carry a
 * record to and from its element. selectSlot stores the live values before it replaces them, while
 * a save works on a scratch record and touches the slots once the file is written. Atomic flags
 * such as presetListChanged tell a polling reader what moved.
 */
#include "framework/ParamManager.h"

#include "framework/MakerFolderLock.h"
#include "framework/OutsideXml.h"
#include "framework/SettingsXml.h"

namespace
{
const char* const presetsName = "presets";
const char* const presetName = "preset";
const char* const logicalName = "logical";
const char* const numberKey = "_No_";
const char* const nameKey = "_Name_";
const char* const deletedKey = "_Deleted_";
const char* const partialKey = "_Partial_";

/** The settings file in the maker folder, read as outside input: missing, read, or refused (also
    when its root is another program's). */
OutsideXml::FileResult readSettingsFile (const juce::String& fileName)
{
    return readSettingsDocument (juce::File (getMakerFolderPath (fileName)));
}

/** The settings file's document; null when it is missing or cannot be read. */
std::unique_ptr<juce::XmlElement> parseExistingFile (const juce::String& fileName)
{
    // A refused file and a missing one look alike here, which is why saveUserPreset calls
    // readSettingsFile itself: it may start a new document for the one but must not overwrite the
    // other.
    return readSettingsFile (fileName).root;
}

bool extrasEqual (const std::map<juce::String, juce::String>& a, const std::map<juce::String, juce::String>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || ia->second != ib->second)
            return false;
    return true;
}
} // namespace

// The sizes come from the arguments, not from factoryCount and userSlotCount: presets and
// storedCopies are declared ahead of those members and so are initialised before them.
ParamManager::ParamManager (int parameterCount, int factoryCountToUse, int userSlotCountToUse)
    : ParamList (parameterCount),
      presets (makePresetStates (factoryCountToUse + userSlotCountToUse, parameterCount)),
      storedCopies (makePresetStates (factoryCountToUse + userSlotCountToUse, parameterCount)),
      factoryCount (factoryCountToUse),
      userSlotCount (userSlotCountToUse),
      stateA (parameterCount),
      stateB (parameterCount)
{}

int ParamManager::slotNumber (int slot) const noexcept
{
    // With factoryCount 8, slot 7 has number 8, slot 8 number 1000 and slot 10 number 1002, so
    // adding factory presets does not renumber stored user presets.
    return slot < factoryCount ? slot + 1 : slot - factoryCount + 1000;
}

int ParamManager::slotForNumber (int number) const noexcept
{
    // With factoryCount 8, number 1002 gives slot 10 and number 3 slot 2. An element without a
    // number is read as 0 and gives -1, which isValidSlot rejects.
    return number >= 1000 ? number - 1000 + factoryCount : number - 1;
}

//==============================================================================
void ParamManager::writePresetXml (const PresetState& preset, juce::XmlElement& element, bool withLogical) const
{
    for (int i = 0; i < getNumParameters(); ++i)
    {
        const auto& p = getParameter (i);
        if ((p.getFlags() & Parameter::notSaved) == 0)
            element.setAttribute (p.getID(), p.getTextForValue (preset.valueAt (i)));
    }

    for (const auto& [key, text] : preset.extraAttributes)
        element.setAttribute (key, text);

    if (! withLogical)
        return;

    // An element that is being rewritten keeps its one logical child; without the look-up every
    // save would append another.
    auto* logical = findChildIgnoringCase (element, logicalName);
    if (logical == nullptr)
        logical = element.createNewChildElement (logicalName);
    for (int i = 0; i < getNumParameters(); ++i)
    {
        const auto& p = getParameter (i);
        // The display text above may be a word or a rounded number. The raw value is what
        // readPresetXml falls back on when that text is absent or does not parse.
        if ((p.getFlags() & Parameter::notSaved) == 0)
            logical->setAttribute (p.getID(), preset.valueAt (i));
    }
}

void ParamManager::readPresetXml (PresetState& preset, const juce::XmlElement& element) const
{
    const auto* logical = findChildIgnoringCase (element, logicalName);
    preset.partial = element.getBoolAttribute (partialKey, false);

    for (int i = 0; i < getNumParameters(); ++i)
    {
        const auto& p = getParameter (i);
        double v = preset.valueAt (i);

        auto readUnder = [&] (const juce::String& key) {
            bool ok = false;
            if (element.hasAttribute (key))
                ok = p.parseText (element.getStringAttribute (key), v); // failure: v = the live value
            if (! ok && logical != nullptr && logical->hasAttribute (key))
                ok = readRawDouble (logical->getStringAttribute (key), v);
            return ok;
        };

        bool ok = readUnder (p.getID());
        // The alternate id is tried only when neither the attribute nor the raw value under the
        // main id could be read; presets stored under the other id thus still load.
        if (! ok && p.hasAlternateID())
            ok = readUnder (p.getAlternateID());

        if (! preset.holds (i))
            continue;
        if (v != preset.values[(size_t) i])
        {
            preset.values[(size_t) i] = v;
            preset.modified = true;
        }
        // A full preset counts every parameter as present, named or not. In a partial one a
        // parameter that could not be read stays absent, and applyPreset then leaves the live
        // value alone.
        preset.present[(size_t) i] = ok || ! preset.partial;
    }

    // applyPreset merges a partial preset's extras into the live ones, so defaults added here
    // would overwrite live texts the preset never named. A full preset replaces them all and
    // therefore starts from the defaults.
    if (preset.partial)
        preset.extraAttributes.clear();
    else
        preset.extraAttributes = defaultExtraAttributes;
    for (const auto& key : extraAttributeKeys)
        if (element.hasAttribute (key))
            preset.extraAttributes[key] = element.getStringAttribute (key);

    preset.defined = true;
}

// Works on the record it is given and leaves the slots alone, so saveUserPreset can run it on a
// copy before the file is written.
void ParamManager::storeInto (PresetState& record) const
{
    for (int i = 0; i < getNumParameters(); ++i)
    {
        if (! record.holds (i))
            continue;
        const double v = getParameter (i).getValue();
        if (v != record.values[(size_t) i])
        {
            record.values[(size_t) i] = v;
            record.modified = true;
        }
        // After a store even a record marked partial carries every parameter it holds, so
        // applyPreset no longer skips any of them as absent.
        record.present[(size_t) i] = true;
    }
    record.extraAttributes = currentExtraAttributes;
}

void ParamManager::storeCurrentValues()
{
    if (isValidSlot (currentIndex))
        storeInto (presets[(size_t) currentIndex.load()]);

    if (abCoupled)
    {
        storeInto (stateA);
        storeInto (stateB);
    }
    else
    {
        storeInto (bActive ? stateB : stateA);
    }
}

void ParamManager::applyPreset (const PresetState& preset)
{
    for (int i = 0; i < getNumParameters(); ++i)
    {
        auto& p = getParameter (i);
        if ((p.getFlags() & Parameter::notRecalledByPresets) != 0)
            continue;
        if (preset.partial && ! (preset.holds (i) && preset.present[(size_t) i]))
            continue;
        p.setValue (true, preset.valueAt (i));
        p.setDefaultValue (preset.defaultAt (i));
    }

    if (preset.partial)
        for (const auto& [key, text] : preset.extraAttributes)
            currentExtraAttributes[key] = text;
    else
        currentExtraAttributes = preset.extraAttributes;
}

void ParamManager::makeLive (const PresetState& record, bool force)
{
    // No parameter is skipped here: unlike applyPreset, neither notRecalledByPresets nor the
    // present marks of a partial record are looked at.
    for (int i = 0; i < getNumParameters(); ++i)
    {
        auto& p = getParameter (i);
        p.setValue (force, record.valueAt (i));
        p.setDefaultValue (record.defaultAt (i));
    }
    currentExtraAttributes = record.extraAttributes;
}

void ParamManager::selectSlot (int index)
{
    if (! isValidSlot (index))
        return;

    // Must come before applyPreset, which overwrites the live values: edits to the slot being left
    // would be lost. Selecting the current slot again stores into the very record that is then
    // applied, so its edits stay.
    storeCurrentValues();
    applyPreset (presets[(size_t) index]);
    if (index != currentIndex)
    {
        currentIndex = index;
        presetIndexChanged = true;
    }
    presetChosen = true;
}

void ParamManager::revertCurrentPreset()
{
    const int i = currentIndex;
    if (! isValidSlot (i))
        return;

    auto& slot = presets[(size_t) i];
    // slot refers into presets, so the assignment below replaces the whole record there, name
    // included; the old name is kept to tell whether presetListChanged is due.
    const auto oldName = slot.name;
    slot = storedCopies[(size_t) i];
    if (slot.name != oldName)
        presetListChanged = true;

    makeLive (slot);

    // Runs after makeLive and alters only the slot's marks. restoreCurrentSlot looks at
    // presets[0].defined, so once slot 0 is reverted it stays with the stored copy until its
    // element is read or a save defines it again.
    if (i == 0 || i >= factoryCount)
    {
        slot.modified = false;
        slot.defined = false;
    }
}

juce::XmlElement* ParamManager::findPresetElement (const juce::XmlElement& presetsElement, int number, bool skipDeleted)
{
    for (auto* element = presetsElement.getFirstChildElement(); element != nullptr; element = element->getNextElement())
    {
        if (! element->getTagName().equalsIgnoreCase (presetName))
            continue;
        // A missing number reads as 0, which slotNumber gives to no valid slot: factory numbers
        // start at 1, user numbers at 1000.
        if (element->getIntAttribute (numberKey, 0) != number)
            continue;
        if (skipDeleted && element->getBoolAttribute (deletedKey, false))
            continue;
        return element;
    }
    return nullptr;
}

bool ParamManager::saveUserPreset (const juce::String& fileName, bool* fileFull)
{
    if (fileFull != nullptr)
        *fileFull = false;
    const int i = currentIndex;
    if (! isValidSlot (i) || ! ensureMakerFolderExists())
        return false;

    // The file as it is now, read and replaced under the lock: what another process wrote since
    // is kept.
    const MakerFolderLock lock;
    if (! lock.isHeld())
        return false;

    const juce::File file (getMakerFolderPath (fileName));
    auto read = readSettingsFile (fileName);
    if (read.wasRefused())
        return false; // never overwrite a file that cannot be read: it holds the user's presets
    auto document = read.isMissing() ? std::make_unique<juce::XmlElement> (settingsRootName) : std::move (read.root);

    // The record as it will be after storing the live values; the slot itself changes only once
    // the file is written.
    PresetState record (presets[(size_t) i]);
    storeInto (record);

    auto* presetsElement = findChildIgnoringCase (*document, presetsName);
    if (presetsElement == nullptr)
        presetsElement = document->createNewChildElement (presetsName);

    const int number = slotNumber (i);
    // Deleted elements are searched too: saving into a slot whose preset was deleted clears the
    // mark and reuses the element, so the number does not appear twice.
    if (auto* element = findPresetElement (*presetsElement, number, false))
    {
        if (element->getBoolAttribute (deletedKey, false))
            element->setAttribute (deletedKey, 0);
        element->setAttribute (nameKey, record.name);
        writePresetXml (record, *element, true);
    }
    else
    {
        auto* created = presetsElement->createNewChildElement (presetName);
        created->setAttribute (numberKey, number);
        created->setAttribute (nameKey, record.name);
        writePresetXml (record, *created, true);
    }

    if (! writeXmlFile (*document, file, nullptr, nullptr, fileFull))
        return false;

    // From here on the file holds the preset, so the slot may follow. Doing this earlier would
    // leave memory and file apart when the write fails.
    if (! presets[(size_t) i].defined)
    {
        presets[(size_t) i].defined = true;
        presetListChanged = true;
    }
    storeCurrentValues();
    return true;
}

void ParamManager::reloadUserPreset (const juce::String& fileName)
{
    // The stored copy is the base for the read below: a parameter the element lacks keeps the
    // copy's value, and text that does not parse yields the live value, which the revert has just
    // set from that copy.
    revertCurrentPreset();

    const int i = currentIndex;
    if (! isValidSlot (i))
        return;

    const auto document = parseExistingFile (fileName);
    if (document == nullptr)
        return;

    auto& slot = presets[(size_t) i];
    if (const auto* presetsElement = findChildIgnoringCase (*document, presetsName))
    {
        if (const auto* element = findPresetElement (*presetsElement, slotNumber (i), true))
        {
            const auto name = element->getStringAttribute (nameKey);
            if (name != slot.name)
            {
                slot.name = name;
                slot.modified = true;
                presetListChanged = true;
            }
            readPresetXml (slot, *element);
            slot.modified = false;
        }
    }
    makeLive (slot);
}

void ParamManager::restoreCurrentSlot (const juce::String& fileName)
{
    if (currentIndex >= factoryCount || (currentIndex == 0 && presets[0].defined))
        reloadUserPreset (fileName);
    else
        revertCurrentPreset();
}

bool ParamManager::deleteUserPreset (const juce::String& fileName, int index, bool* fileFull)
{
    if (fileFull != nullptr)
        *fileFull = false;
    if (! ensureMakerFolderExists())
        return false;
    const MakerFolderLock lock;
    if (! lock.isHeld())
        return false;

    const juce::File file (getMakerFolderPath (fileName));
    // Read after the lock is taken, so that presets another process has just written are in the
    // document that replaces the file.
    const auto document = parseExistingFile (fileName);
    if (document == nullptr)
        return false;

    if (auto* presetsElement = findChildIgnoringCase (*document, presetsName))
        if (auto* element = findPresetElement (*presetsElement, slotNumber (index), false))
            element->setAttribute (deletedKey, 1);

    return writeXmlFile (*document, file, nullptr, nullptr, fileFull);
}

int ParamManager::findFreeUserPresetSlot (const juce::String& fileName) const
{
    const auto document = parseExistingFile (fileName);
    if (document == nullptr || document->getNumChildElements() == 0)
        return factoryCount;
    const auto* presetsElement = findChildIgnoringCase (*document, presetsName);
    if (presetsElement == nullptr)
        return factoryCount;

    std::vector<bool> taken (presets.size(), false);
    for (auto* element = presetsElement->getFirstChildElement(); element != nullptr;
         element = element->getNextElement())
    {
        // A deleted preset leaves its slot free; saveUserPreset then takes over the marked
        // element.
        if (! element->getTagName().equalsIgnoreCase (presetName) || element->getBoolAttribute (deletedKey, false))
            continue;
        const int slot = slotForNumber (element->getIntAttribute (numberKey, 0));
        if (isValidSlot (slot))
            taken[(size_t) slot] = true;
    }

    // With factoryCount 8 and live numbers 1000 and 1002, slots 8 and 10 are taken and the result
    // is 9.
    for (int slot = factoryCount; slot < (int) presets.size(); ++slot)
        if (! taken[(size_t) slot])
            return slot;
    return -1;
}

int ParamManager::loadUserPresets (const juce::String& fileName)
{
    const auto document = parseExistingFile (fileName);
    if (document == nullptr)
        return 0;
    const auto* presetsElement = findChildIgnoringCase (*document, presetsName);
    if (presetsElement == nullptr)
        return 0;

    std::vector<bool> done (presets.size(), false);
    int loaded = 0;
    for (auto* element = presetsElement->getFirstChildElement(); element != nullptr;
         element = element->getNextElement())
    {
        if (! element->getTagName().equalsIgnoreCase (presetName) || element->getBoolAttribute (deletedKey, false))
            continue;
        const int slot = slotForNumber (element->getIntAttribute (numberKey, 0));
        // Only user slots: an overwritten default preset (number 1) is read when it is restored.
        if (slot < factoryCount || ! isValidSlot (slot) || done[(size_t) slot])
            continue;

        auto& record = presets[(size_t) slot];
        record.name = element->getStringAttribute (nameKey);
        readPresetXml (record, *element);
        record.modified = false;
        // Copied last, once the name, the values, defined and a cleared modified are in place; an
        // earlier copy would let revert bring back a half-filled record.
        storedCopies[(size_t) slot] = record;
        done[(size_t) slot] = true;
        ++loaded;
    }

    if (loaded > 0)
        presetListChanged = true;
    return loaded;
}

bool ParamManager::equalsInactiveABState() const
{
    const auto& inactive = bActive ? stateA : stateB;
    // Exact comparison works because storeInto copies getValue without arithmetic. Defaults are
    // not part of the comparison.
    for (int i = 0; i < getNumParameters(); ++i)
        if (getParameter (i).getValue() != inactive.valueAt (i))
            return false;
    return extrasEqual (currentExtraAttributes, inactive.extraAttributes);
}

bool ParamManager::isPresetModified() const
{
    const int i = currentIndex;
    if (! isValidSlot (i))
        return false;
    const auto& stored = storedCopies[(size_t) i];
    if (presets[(size_t) i].name != stored.name)
        return true;
    // The live values are compared, not those of the slot, which lags behind until the next
    // storeCurrentValues.
    for (int k = 0; k < getNumParameters(); ++k)
        if (getParameter (k).getValue() != stored.valueAt (k))
            return true;
    return ! extrasEqual (currentExtraAttributes, stored.extraAttributes);
}

PresetState ParamManager::makeLiveState() const
{
    PresetState state (getNumParameters());
    state.values = getLiveValues();
    for (int i = 0; i < getNumParameters(); ++i)
    {
        state.defaults[(size_t) i] = getParameter (i).getDefaultValue();
        state.present[(size_t) i] = true;
    }
    state.extraAttributes = currentExtraAttributes;
    return state;
}

std::vector<double> ParamManager::getLiveValues() const
{
    std::vector<double> values ((size_t) getNumParameters());
    for (int i = 0; i < getNumParameters(); ++i)
        values[(size_t) i] = getParameter (i).getValue();
    return values;
}
