#pragma once

#include "framework/ParamList.h"
#include "framework/PresetState.h"

#include <atomic>
#include <map>
#include <set>
#include <vector>

/**
    The product's parameters with their preset slots, the stored copy of every slot that "revert"
    returns to, the comparison states A and B and the extra attributes (named texts that travel
    with presets).

    Slots: 0 is the default preset, 1 .. factoryCount - 1 the factory presets, then userSlotCount
    user slots. In files a slot i has the number i + 1 below factoryCount and i - factoryCount + 1000
    above (slotNumber, slotForNumber).

    Preset element: one attribute per saved parameter (id = getTextForValue of the value), the
    extra attributes, optionally a "logical" child with the raw values; the settings file adds
    "_No_", "_Name_" and "_Deleted_", and "_Partial_" marks a preset that sets only what it names.
    User presets stand as "preset" children of "presets" under the root "MorveltLabs" of the product
    settings file; deleted ones stay in the file with "_Deleted_" set.

    Threads: none of these operations locks. The state manager holds its mutex around every call,
    and settingsFileLock around the ones that read or write the file. The flags the editor polls
    (and currentIndex, bActive, abCoupled) are atomics so that its frame may read them unlocked.
*/
class ParamManager : public ParamList
{
public:
    /** parameterCount empty parameter slots; factoryCount + userSlotCount preset slots and stored
        copies of parameterCount values each; A and B of parameterCount values. */
    ParamManager (int parameterCount, int factoryCount, int userSlotCount);

    //==============================================================================
    /** The preset number of slot i in files. */
    int slotNumber (int slot) const noexcept;

    /** The slot a preset number names (may lie outside the slots; callers check). */
    int slotForNumber (int number) const noexcept;

    /** True when slot is an index of presets. */
    bool isValidSlot (int slot) const noexcept { return slot >= 0 && slot < (int) presets.size(); }

    //==============================================================================
    /** Writes the preset's values (display texts) and extra attributes into element; with
        withLogical also the "logical" child with the raw values. Existing attributes are replaced in
        place. Parameters flagged notSaved are left out. */
    void writePresetXml (const PresetState& preset, juce::XmlElement& element, bool withLogical) const;

    /** Reads element into preset and sets defined. Per parameter: its attribute through parseText
        (text that does not read gives the parameter's current live value), else the raw "logical"
        value, else the same under the alternate id; a missing parameter keeps the record's value.
        A partial preset marks only what it names as present. */
    void readPresetXml (PresetState& preset, const juce::XmlElement& element) const;

    /** Copies the live values and extra attributes into the current slot and into the active
        comparison state (into both while A and B are coupled). */
    void storeCurrentValues();

    /** Makes a preset's values, defaults and extra attributes live (a partial preset only what it
        carries; parameters flagged notRecalledByPresets are left alone). */
    void applyPreset (const PresetState& preset);

    /** Sets every parameter's value (setValue with force) and default from a record, 0 beyond
        its count, and makes its extra attributes the live ones. */
    void makeLive (const PresetState& record, bool force = true);

    /** Makes slot index current: stores the live values first, makes the slot's preset live,
        sets presetIndexChanged when the index changed and marks a preset as chosen. An index
        outside the slots changes nothing. */
    void selectSlot (int index);

    /** The current slot back to its stored copy, made live (the whole record). Slot 0 and user
        slots lose their defined and modified marks until the file is read again. */
    void revertCurrentPreset();

    /** Writes the current slot into the settings file fileName in the maker folder.
        The file is read and replaced under the MakerFolderLock, so that another process's presets
        and settings stay. @returns true when the file was written. On failure (no maker folder,
        a file that exists but does not parse, a link or a read-only file in its place, the lock
        still taken by another process, a write error, or a file that would then hold more than
        its reader takes, which sets fileFull when given) nothing changes: not the file, not the
        slot, not its defined or modified marks, not A or B. */
    bool saveUserPreset (const juce::String& fileName, bool* fileFull = nullptr);

    /** revertCurrentPreset, then reads the current slot back from the settings file (its name and
        values, when the file holds it and it is not deleted) and makes it live. */
    void reloadUserPreset (const juce::String& fileName);

    /** The current slot back as saved: a user slot, or slot 0 while it holds a stored default
        state, is read back from the settings file (reloadUserPreset); any other slot returns to
        its stored copy (revertCurrentPreset). */
    void restoreCurrentSlot (const juce::String& fileName);

    /** Marks the element of slot index as deleted in the settings file (under the
        MakerFolderLock, as saveUserPreset); the slot itself is not changed. @returns true when the
        file was written; false, with fileFull set when given, when the mark would make the file
        more than its reader takes (the file is then left as it was). */
    bool deleteUserPreset (const juce::String& fileName, int index, bool* fileFull = nullptr);

    /** First user slot with no live preset in the file; factoryCount when the file holds none;
        -1 when every user slot is taken. */
    int findFreeUserPresetSlot (const juce::String& fileName) const;

    /** Reads every stored, not deleted user preset of the settings file into its slot (name and
        values; the first live element of a number wins), marks it defined and makes the slot's
        stored copy equal to it, so that revert and a host-state restore keep it. Call once the
        settings path is known, after the factory presets were set up.
        @returns the number of slots read. */
    int loadUserPresets (const juce::String& fileName);

    /** The live values and extra attributes equal the comparison state that is not active. */
    bool equalsInactiveABState() const;

    /** The live state (values, extra attributes) or the current slot's name differs from its stored copy. */
    bool isPresetModified() const;

    /** A record of the live state: every value (all present), the parameters' current defaults and
        the current extra attributes. The state text is written from it, and read into it. */
    PresetState makeLiveState() const;

    /** Every parameter's value (getValue), by index. */
    std::vector<double> getLiveValues() const;

    //==============================================================================
    std::set<juce::String> extraAttributeKeys;                   ///< attributes preset elements may carry
    std::map<juce::String, juce::String> currentExtraAttributes; ///< the live extra attributes
    std::map<juce::String, juce::String> defaultExtraAttributes; ///< a record's extras before an element is read
    std::vector<PresetState> presets;                            ///< the preset slots
    std::vector<PresetState> storedCopies;                       ///< per slot: what "revert" restores
    int32_t factoryCount = 0;
    int32_t userSlotCount = 0;
    std::atomic<int32_t> currentIndex { 0 };
    std::atomic<bool> presetChosen { false }; ///< a preset was chosen explicitly since construction
    PresetState stateA, stateB;
    std::atomic<bool> bActive { false };           ///< B is the active comparison state
    std::atomic<bool> abCoupled { true };          ///< stores go into both A and B
    std::atomic<bool> presetListChanged { false }; ///< names or defined slots changed (the editor clears it)
    std::atomic<bool> presetIndexChanged { true }; ///< currentIndex changed (the editor clears it)

private:
    /** Stores the live values and extra attributes into one record. */
    void storeInto (PresetState& record) const;

    /** The first "preset" child of presetsElement with the given number; with skipDeleted the
        first such that is not deleted. */
    static juce::XmlElement* findPresetElement (const juce::XmlElement& presetsElement, int number, bool skipDeleted);
};
