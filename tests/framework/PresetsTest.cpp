/*
 * Exercises how ParamManager keeps presets in memory and in the settings XML on disk. Each test
 * starts from a fresh manager and an emptied maker folder, moves the live parameter values, then
 * saves, loads, applies, reverts or deletes, and checks the slots, the A and B states or the
 * parsed file. Which slot a save, revert or reload touches depends on currentIndex, so tests set
 * it before the call. Changing it alone does not load the slot's values. Slots 0 to 8 are factory
 * presets; slots 9 to 38 are user presets with file numbers from 1000.
 */
#include <gtest/gtest.h>

#include "framework/BooleanParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/LowFrequencyParameter.h"
#include "framework/ParamManager.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"

#include <thread>

using gravlow::test::productFile;
using gravlow::test::settingsFile;

namespace
{
// clang-format off
enum Index { freq, bypass, phase, mix, smoothing, gain, meter, hold, parameterCount };
// clang-format on

/** A small product: 9 factory slots and 30 user slots, as the real one has. */
std::unique_ptr<ParamManager> makeManager()
{
    // parameterCount is the last enumerator and so equals the number of parameters, 8. Each new
    // entry has to go before it and needs its own setParameter call below, because the slot loop
    // asks every index for its value.
    auto pm = std::make_unique<ParamManager> (parameterCount, 9, 30);
    pm->setParameter (freq, new LowFrequencyParameter ("freq", "Frequency", "Hz", 2, "", 5.0, 50.0, 20.0, 0));
    pm->setParameter (bypass, new BooleanParameter ("bypass", "Bypass", "Off|On", 0.0, Parameter::bypass));
    pm->setParameter (phase, new BooleanParameter ("phase", "Phase", "Min. Phase|Mix. Phase", 0.0, 0));
    pm->setParameter (mix, new Parameter ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0));
    pm->setParameter (smoothing, new DiscreteParameter ("analyzerSmoothing", "", "", 0, 2, 1, "Raw|1/12 oct|1/3 oct"));
    // The bar separates two ids for one parameter: ReadPresetXmlFallbacks supplies only "level"
    // and still expects gain to change.
    pm->setParameter (gain, new Parameter ("gain|level", "Gain", "dB", 1, "", -10.0, 10.0, 0.0, 0));
    pm->setParameter (meter, new Parameter ("meter", "Meter", "", 0, "", 0.0, 10.0, 0.0, Parameter::notSaved));
    pm->setParameter (hold, new BooleanParameter ("hold", "Hold", "Off|On", 0.0, Parameter::notRecalledByPresets));

    for (int i = 0; i < (int) pm->presets.size(); ++i)
    {
        // Names follow from the index: slot 3 becomes PRST003, slot 9 becomes USER001 and slot 15
        // becomes USER007. Later tests compare against these exact strings.
        auto& slot = pm->presets[(size_t) i];
        slot.name = i == 0  ? juce::String ("Default")
                    : i < 9 ? juce::String::formatted ("PRST%03d", i)
                            : juce::String::formatted ("USER%03d", i - 8);
        // Every slot starts as a full preset of the construction values, for example freq 20 and
        // mix 100, with all entries marked present so that applying it sets more than a partial
        // preset would.
        for (int k = 0; k < parameterCount; ++k)
        {
            slot.values[(size_t) k] = slot.defaults[(size_t) k] = pm->getParameter (k).getValue();
            slot.present[(size_t) k] = true;
        }
    }
    // Copied after the loop so that the stored copies already hold names and values;
    // ModifiedAndRevert expects a revert to bring back both.
    pm->storedCopies = pm->presets;
    pm->stateA = pm->presets[0];
    pm->stateB = pm->presets[0];
    return pm;
}

// Gives each test its own manager and an empty settings folder, with helpers that read and write
// live values by index. The files are shared by all tests, so they must not run at the same time
// against one folder.
class Presets : public ::testing::Test
{
protected:
    // Deleting the folder is not enough: the settings document held by ProductSettings is released
    // too, so content from an earlier test cannot come back from memory.
    void SetUp() override
    {
        juce::File (getMakerFolderPath()).deleteRecursively();
        ProductSettings::releaseSettingsDocument();
        pm = makeManager();
    }
    void TearDown() override
    {
        // Some cases leave an unreadable settings file behind; the next test starts without it.
        ProductSettings::releaseSettingsDocument();
        juce::File (getMakerFolderPath()).deleteRecursively();
    }

    // The value is in the parameter's own unit, not a 0 to 1 fraction: 31.5 for freq means 31.5
    // Hz, and 2.0 for smoothing picks the third choice, "1/3 oct".
    void setLive (Index i, double v) { pm->getParameter (i).setValue (true, v); }
    double live (Index i) const { return pm->getParameter (i).getValue(); }

    // The result points into root's tree, so root has to outlive it.
    juce::XmlElement* presetsElement (juce::XmlElement& root) { return findChildIgnoringCase (root, "presets"); }

    std::unique_ptr<ParamManager> pm;
};
} // namespace

//==============================================================================
TEST_F (Presets, SlotNumbersMapBothWays)
{
    // The pairs are both ends of each range. A factory number is the slot plus 1; a user number is
    // the slot minus 9 plus 1000, so slot 38 gives 1029.
    const std::pair<int, int> cases[] = { { 0, 1 }, { 8, 9 }, { 9, 1000 }, { 38, 1029 } };
    for (auto [slot, number] : cases)
    {
        EXPECT_EQ (pm->slotNumber (slot), number) << slot;
        EXPECT_EQ (pm->slotForNumber (number), slot) << number;
    }
    // Number 1030 would be slot 39, one past the last, and 0 lies below the first factory number.
    // What slotForNumber returns for them is left open; only its rejection by isValidSlot is
    // fixed.
    EXPECT_FALSE (pm->isValidSlot (pm->slotForNumber (1030)));
    EXPECT_FALSE (pm->isValidSlot (pm->slotForNumber (0)));
}

TEST_F (Presets, SavedUserPresetCarriesTextsRawValuesAndBookkeeping)
{
    pm->currentIndex = 9;
    setLive (freq, 31.5);
    setLive (phase, 1.0);
    setLive (mix, 55.5);
    // Moved away from its default so that a value worth writing exists; the checks below then show
    // that the notSaved flag keeps it out of both elements.
    setLive (meter, 7.0);
    ASSERT_TRUE (pm->saveUserPreset (productFile));
    EXPECT_TRUE (pm->presets[9].defined);
    EXPECT_TRUE (pm->presetListChanged);
    EXPECT_DOUBLE_EQ (pm->presets[9].values[freq], 31.5);
    EXPECT_DOUBLE_EQ (pm->stateA.values[freq], 31.5) << "coupled: stored into A and B too";
    EXPECT_DOUBLE_EQ (pm->stateB.values[freq], 31.5);

    const auto root = juce::parseXML (settingsFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "MorveltLabs");
    auto* preset = presetsElement (*root)->getChildByName ("preset");
    ASSERT_NE (preset, nullptr);
    // The position matters here, not just the presence: the number has to be the first attribute
    // written.
    EXPECT_EQ (preset->getAttributeName (0), "_No_");
    EXPECT_EQ (preset->getStringAttribute ("_No_"), "1000");
    EXPECT_EQ (preset->getStringAttribute ("_Name_"), "USER001");
    EXPECT_EQ (preset->getStringAttribute ("freq"), "31.5");
    // Attributes of the preset itself hold the displayed text, while the "logical" child holds raw
    // numbers. Phase at 1.0 therefore reads "Mix. Phase" here, and bypass at 0.0 reads "0.0"
    // there.
    EXPECT_EQ (preset->getStringAttribute ("phase"), "Mix. Phase");
    EXPECT_EQ (preset->getStringAttribute ("mix"), "55.5");
    // Never set in this test, so this is the text of the default, choice 1 in the range 0 to 2.
    EXPECT_EQ (preset->getStringAttribute ("analyzerSmoothing"), "1/12 oct");
    EXPECT_FALSE (preset->hasAttribute ("meter"));
    auto* logical = preset->getChildByName ("logical");
    ASSERT_NE (logical, nullptr);
    EXPECT_EQ (logical->getStringAttribute ("freq"), "31.5");
    EXPECT_EQ (logical->getStringAttribute ("bypass"), "0.0");
    EXPECT_FALSE (logical->hasAttribute ("meter"));
}

TEST_F (Presets, SavingRevivesADeletedElementInPlaceAndKeepsForeignContent)
{
    juce::File (getMakerFolderPath()).createDirectory();
    // The deleted preset stands second, after a live one, and unrelated elements surround the
    // list. A save that appended, reordered or rebuilt the file would show up in the positions
    // checked below.
    settingsFile().replaceWithText (
        "<MorveltLabs><rendering always_highest_quality=\"yes\"/>"
        "<presets><preset _No_=\"1001\" _Name_=\"Other\" freq=\"9.0\"/>"
        "<preset _No_=\"1000\" _Name_=\"Old\" _Deleted_=\"1\" freq=\"7.0\" mix=\"1.0\"/></presets>"
        "<ui_scale value=\"2\"/></MorveltLabs>");

    pm->currentIndex = 9;
    setLive (freq, 12.0);
    ASSERT_TRUE (pm->saveUserPreset (productFile));

    const auto root = juce::parseXML (settingsFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("always_highest_quality"), "yes");
    EXPECT_EQ (root->getChildElement (2)->getTagName(), "ui_scale");
    auto* presets = presetsElement (*root);
    // Still two presets: number 1000 was reused, not added a second time.
    ASSERT_EQ (presets->getNumChildElements(), 2);
    auto* revived = presets->getChildElement (1);
    EXPECT_EQ (revived->getStringAttribute ("_No_"), "1000");
    EXPECT_EQ (revived->getStringAttribute ("_Deleted_"), "0");
    EXPECT_EQ (revived->getStringAttribute ("_Name_"), "USER001");
    EXPECT_EQ (revived->getStringAttribute ("freq"), "12.0");
    // The old file value 1.0 is replaced by the live 100.0. Saving writes the current values over
    // the old ones instead of keeping attributes that were already there.
    EXPECT_EQ (revived->getStringAttribute ("mix"), "100.0");
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("freq"), "9.0");
}

TEST_F (Presets, SavingIntoAFileWithoutPresetsAppendsThem)
{
    juce::File (getMakerFolderPath()).createDirectory();
    settingsFile().replaceWithText ("<MorveltLabs><rendering always_highest_quality=\"no\"/></MorveltLabs>");
    // Slot 10 maps to number 1001, so the new element must carry the number of its slot and not
    // simply the first user number.
    pm->currentIndex = 10;
    ASSERT_TRUE (pm->saveUserPreset (productFile));
    const auto root = juce::parseXML (settingsFile());
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "presets");
    EXPECT_EQ (root->getChildElement (1)->getChildElement (0)->getStringAttribute ("_No_"), "1001");
}

TEST_F (Presets, FindFreeUserPresetSlot)
{
    EXPECT_EQ (pm->findFreeUserPresetSlot (productFile), 9) << "no file";

    juce::File (getMakerFolderPath()).createDirectory();
    // Numbers 1000 and 1001 are taken, 1002 is marked deleted and counts as free, and 5000 belongs
    // to no slot. The first free number is thus 1002, which is slot 11.
    settingsFile().replaceWithText (
        "<MorveltLabs><presets><preset _No_=\"1000\"/><preset _No_=\"1001\"/>"
        "<preset _No_=\"1002\" _Deleted_=\"1\"/><preset _No_=\"5000\"/></presets></MorveltLabs>");
    EXPECT_EQ (pm->findFreeUserPresetSlot (productFile), 11);

    juce::String all = "<MorveltLabs><presets>";
    // Occupies all 30 user numbers, 1000 to 1029, so no slot is left and the search reports -1.
    for (int n = 1000; n < 1030; ++n)
        all << "<preset _No_=\"" << n << "\"/>";
    settingsFile().replaceWithText (all + "</presets></MorveltLabs>");
    EXPECT_EQ (pm->findFreeUserPresetSlot (productFile), -1);

    // For this search a file that cannot be parsed counts like a missing one and yields the first
    // user slot. That does not promise a save will work: FailedSavesReportFailureAndChangeNothing
    // expects it to be refused.
    settingsFile().replaceWithText ("<MorveltLabs><pres");
    EXPECT_EQ (pm->findFreeUserPresetSlot (productFile), 9) << "unreadable file";
}

//==============================================================================
TEST_F (Presets, ReadPresetXmlFallbacks)
{
    // The live values differ from the record's, phase 0 against 1 and mix 42 against 77, so the
    // result reveals which source a fallback used.
    setLive (phase, 0.0);
    setLive (mix, 42.0);
    PresetState record (parameterCount);
    // Listed in the order of Index: freq, bypass, phase, mix, smoothing, gain, meter, hold.
    record.values = { 11.0, 1.0, 1.0, 77.0, 2.0, 3.0, 4.0, 1.0 };

    juce::XmlElement element ("preset");
    element.setAttribute ("freq", "25,5");        // comma reads as point
    element.setAttribute ("phase", "Lin. Phase"); // unreadable: the live value
    element.setAttribute ("mix", "garbage");      // unreadable, but "logical" has it
    element.setAttribute ("level", "-3.5");       // the alternate id of gain
    auto* logical = element.createNewChildElement ("logical");
    // The raw number is used as it is: 12.25 is expected back unrounded, although mix shows one
    // decimal in its text.
    logical->setAttribute ("mix", 12.25);
    logical->setAttribute ("analyzerSmoothing", "nan"); // not finite: ignored, the record's value stays
    // bypass, meter, hold are missing: the record keeps its values.

    pm->readPresetXml (record, element);
    EXPECT_TRUE (record.defined);
    EXPECT_TRUE (record.modified);
    EXPECT_FALSE (record.partial);
    // By source: freq from its text, phase from the live value, mix from "logical", gain from the
    // alternate id, and the other four from the record.
    const std::vector<double> expected { 25.5, 1.0, 0.0, 12.25, 2.0, -3.5, 4.0, 1.0 };
    for (int i = 0; i < parameterCount; ++i)
    {
        EXPECT_DOUBLE_EQ (record.values[(size_t) i], expected[(size_t) i]) << pm->getParameter (i).getID();
        EXPECT_TRUE (record.present[(size_t) i]) << "a full preset marks every value present";
    }
}

TEST_F (Presets, PartialPresetsChangeOnlyWhatTheyName)
{
    juce::XmlElement element ("preset");
    element.setAttribute ("_Partial_", "true");
    element.setAttribute ("freq", "40.0");
    element.setAttribute ("bypass", "On");
    element.setAttribute ("hold", "On");

    // Reading works on top of an existing record, so it is filled from the live state first; the
    // reader then leaves present set for freq but not for mix.
    PresetState record = pm->makeLiveState();
    pm->readPresetXml (record, element);
    EXPECT_TRUE (record.partial);
    EXPECT_TRUE (record.present[freq]);
    EXPECT_FALSE (record.present[mix]);

    // The record was made while mix stood at 100. If applyPreset copied every value, mix would
    // jump back to 100; staying at 33 shows that the present flags decide.
    setLive (mix, 33.0);
    pm->applyPreset (record);
    EXPECT_DOUBLE_EQ (live (freq), 40.0);
    EXPECT_DOUBLE_EQ (live (bypass), 1.0);
    EXPECT_DOUBLE_EQ (live (mix), 33.0);
    EXPECT_DOUBLE_EQ (live (hold), 0.0) << "not recalled by presets";

    // A full preset changes every parameter that presets recall.
    PresetState full = pm->presets[0];
    // Slot 0 has every entry present, so mix goes from 33 back to 100 as well.
    pm->applyPreset (full);
    EXPECT_DOUBLE_EQ (live (freq), 20.0);
    EXPECT_DOUBLE_EQ (live (mix), 100.0);
}

TEST_F (Presets, StoreCurrentValuesFollowsTheCoupling)
{
    // A and B are coupled at the start, so one store reaches the current slot and both states.
    setLive (mix, 10.0);
    pm->storeCurrentValues();
    EXPECT_DOUBLE_EQ (pm->presets[0].values[mix], 10.0);
    EXPECT_DOUBLE_EQ (pm->stateA.values[mix], 10.0);
    EXPECT_DOUBLE_EQ (pm->stateB.values[mix], 10.0);

    // Uncoupled with B active, a store may touch only B. A keeps 10 while B and the live value are
    // 20, which is why the comparison with the inactive state fails.
    pm->abCoupled = false;
    pm->bActive = true;
    setLive (mix, 20.0);
    pm->storeCurrentValues();
    EXPECT_DOUBLE_EQ (pm->stateA.values[mix], 10.0);
    EXPECT_DOUBLE_EQ (pm->stateB.values[mix], 20.0);
    EXPECT_FALSE (pm->equalsInactiveABState());

    pm->stateA = pm->stateB; // copy B>A
    EXPECT_TRUE (pm->equalsInactiveABState());
}

TEST_F (Presets, ModifiedAndRevert)
{
    EXPECT_FALSE (pm->isPresetModified());
    setLive (mix, 50.0);
    EXPECT_TRUE (pm->isPresetModified());

    // Switching the index loads nothing, so mix is still 50 here. The revert has to restore the
    // slot's name and also push its stored values into the live parameters.
    pm->currentIndex = 3;
    pm->presets[3].name = "Renamed";
    pm->revertCurrentPreset();
    EXPECT_EQ (pm->presets[3].name, "PRST003");
    EXPECT_TRUE (pm->presetListChanged);
    EXPECT_DOUBLE_EQ (live (mix), 100.0);
    EXPECT_FALSE (pm->isPresetModified());

    pm->currentIndex = 12;
    pm->presets[12].defined = true;
    pm->revertCurrentPreset();
    EXPECT_FALSE (pm->presets[12].defined) << "user slots are read from the file again";
}

//==============================================================================
TEST_F (Presets, UserPresetsSurviveARestartAndDeletedOnesStayDeleted)
{
    pm->currentIndex = 9;
    setLive (freq, 33.3);
    // The name is set on the slot before saving, because the save takes it from there; only the
    // values come from the live parameters.
    pm->presets[9].name = "Bright";
    ASSERT_TRUE (pm->saveUserPreset (productFile));
    pm->currentIndex = 12;
    setLive (freq, 8.0);
    setLive (smoothing, 2.0);
    pm->presets[12].name = "Dark";
    ASSERT_TRUE (pm->saveUserPreset (productFile));
    pm->currentIndex = 15;
    pm->presets[15].name = "Gone";
    ASSERT_TRUE (pm->saveUserPreset (productFile));
    // Deleting takes the slot as an argument and does not rely on currentIndex, unlike saving.
    ASSERT_TRUE (pm->deleteUserPreset (productFile, 15));

    // A new session.
    auto next = makeManager();
    // Counts presets actually loaded: slots 9 and 12, but not the deleted slot 15.
    EXPECT_EQ (next->loadUserPresets (productFile), 2);
    EXPECT_TRUE (next->presetListChanged);
    EXPECT_TRUE (next->presets[9].defined);
    EXPECT_EQ (next->presets[9].name, "Bright");
    EXPECT_DOUBLE_EQ (next->presets[9].values[freq], 33.3);
    EXPECT_EQ (next->presets[12].name, "Dark");
    EXPECT_DOUBLE_EQ (next->presets[12].values[freq], 8.0);
    EXPECT_DOUBLE_EQ (next->presets[12].values[smoothing], 2.0);
    // readPresetXml marks a record as modified, so loading has to clear that flag afterwards or
    // every loaded preset would appear edited.
    EXPECT_FALSE (next->presets[12].modified);
    EXPECT_FALSE (next->presets[15].defined);
    EXPECT_EQ (next->presets[15].name, "USER007");
    // Slot 9 is taken in the file, so the next one, number 1001, is the first free.
    EXPECT_EQ (next->findFreeUserPresetSlot (productFile), 10);

    // Revert goes back to what was loaded, not to the empty slot.
    EXPECT_EQ (next->storedCopies[12].name, "Dark");
    // Has to come before the reload, which takes no slot and works on the current one. The live
    // values then follow, freq from 20 to 8 and smoothing from 1 to 2.
    next->currentIndex = 12;
    next->reloadUserPreset (productFile);
    EXPECT_TRUE (next->presets[12].defined);
    EXPECT_DOUBLE_EQ (next->getParameter (freq).getValue(), 8.0);
    EXPECT_DOUBLE_EQ (next->getParameter (smoothing).getValue(), 2.0);
}

TEST_F (Presets, FailedSavesReportFailureAndChangeNothing)
{
    juce::File (getMakerFolderPath()).createDirectory();
    // The binary sample is split into two literals because E is a hex digit and would otherwise
    // become part of the \x7f escape. The length 7 counts all its bytes.
    const juce::String unreadable[] = {
        "",
        "<MorveltLabs><presets><preset _No_=\"1000\" _Name_=\"Keep\" freq=\"3",
        juce::String::fromUTF8 ("\x7f"
                                "ELF\x02\x01\x01",
                                7),
    };
    for (const auto& content : unreadable)
    {
        const auto file = settingsFile();
        file.deleteFile();
        // Created explicitly so that content without characters leaves an existing file with
        // nothing in it. A missing file is a different case, in which saving succeeds.
        ASSERT_TRUE (file.create());
        if (content.isNotEmpty())
            file.replaceWithText (content);
        const auto before = file.loadFileAsString();

        pm->currentIndex = 9;
        setLive (freq, 44.0);
        // Copies taken after the live value moved to 44 and before the save. A save that stored
        // into the slot or into A before finding the file unreadable would differ from them.
        const auto slotBefore = pm->presets[9];
        const auto aBefore = pm->stateA;
        EXPECT_FALSE (pm->saveUserPreset (productFile));
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_EQ (pm->presets[9].defined, slotBefore.defined);
        EXPECT_EQ (pm->presets[9].modified, slotBefore.modified);
        EXPECT_EQ (pm->presets[9].values, slotBefore.values);
        EXPECT_EQ (pm->stateA.values, aBefore.values);
        // Loading and deleting must treat the bad file the same way: nothing loaded, nothing
        // deleted and no byte rewritten, so that its content can still be recovered by hand.
        EXPECT_EQ (pm->loadUserPresets (productFile), 0);
        EXPECT_FALSE (pm->deleteUserPreset (productFile, 9));
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    // No maker folder can be made: a plain file stands where it should be.
    juce::File (getMakerFolderPath()).deleteRecursively();
    // With a plain file at that path the directory cannot be created, so the save fails before
    // there is a settings file to write.
    ASSERT_TRUE (juce::File (getMakerFolderPath()).replaceWithText ("in the way"));
    EXPECT_FALSE (pm->saveUserPreset (productFile));
    EXPECT_FALSE (pm->presets[9].defined);
    juce::File (getMakerFolderPath()).deleteFile();
}

TEST_F (Presets, ASettingWrittenRightAfterAnotherInstancesPresetSaveKeepsThePreset)
{
    juce::String path;
    ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "no");

    // Another instance saves a preset into the same file within the same second.
    auto other = makeManager();
    other->currentIndex = 9;
    // Set directly on the other manager, since setLive acts only on the fixture's own.
    other->getParameter (freq).setValue (true, 27.0);
    // File times advance in kernel clock ticks of a few milliseconds.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    ASSERT_TRUE (other->saveUserPreset (productFile));

    // This write must start from the file as it is now. Writing back the content known from the
    // first setSetting would drop the preset saved in between.
    ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "yes");

    const auto root = juce::parseXML (settingsFile());
    ASSERT_NE (root, nullptr);
    auto* presets = presetsElement (*root);
    ASSERT_NE (presets, nullptr) << root->toString();
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("freq"), "27.0");
    juce::String out;
    ASSERT_TRUE (ProductSettings::getSetting (productFile, path, "rendering", "always_highest_quality", {}, out));
    EXPECT_EQ (out, "yes");
}

//==============================================================================
TEST_F (Presets, StateTextRoundTrip)
{
    setLive (freq, 12.34);
    setLive (phase, 1.0);
    setLive (mix, 66.6);
    setLive (smoothing, 0.0);
    setLive (meter, 9.0);
    // Moved from 100 to 25 so that the last check can tell whether reading or applying the state
    // resets defaults.
    pm->getParameter (mix).setDefaultValue (25.0);

    juce::XmlElement state ("KZRGravlow");
    // Passing false leaves out the bookkeeping attributes and the "logical" child, so a restore
    // has only the displayed texts to work from. That is why 12.34 comes back as 12.3.
    pm->writePresetXml (pm->makeLiveState(), state, false);
    const auto text = state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.startsWith ("<?xml"));
    for (const char* absent : { "logical", "_No_", "_Name_", "_Deleted_", "_Partial_", "meter" })
        EXPECT_FALSE (text.contains (absent)) << absent << " in " << text;
    EXPECT_TRUE (text.contains ("freq=\"12.3\"")) << text;

    // Back through the text: the preset reader over a record of the live state.
    for (Index i : { freq, phase, mix, smoothing })
        setLive (i, pm->getParameter (i).getMinimum());
    const auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    // By now the live values sit at their minimum, freq at 5 and mix at 0, and the record starts
    // from them. Getting 12.3 and 66.6 back therefore proves that they came from the text.
    auto record = pm->makeLiveState();
    pm->readPresetXml (record, *parsed);
    pm->applyPreset (record);
    EXPECT_DOUBLE_EQ (live (freq), 12.3) << "texts carry the displayed precision";
    EXPECT_DOUBLE_EQ (live (phase), 1.0);
    EXPECT_DOUBLE_EQ (live (mix), 66.6);
    EXPECT_DOUBLE_EQ (live (smoothing), 0.0);
    EXPECT_DOUBLE_EQ (pm->getParameter (mix).getDefaultValue(), 25.0) << "defaults survive a state restore";
}
