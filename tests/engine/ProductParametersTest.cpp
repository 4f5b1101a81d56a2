/*
 * Pins down the parameter list that KzrHighmereParameters builds: the ranges, texts and flags of
 * its fifteen parameters, its 39 preset slots, and how preset XML is read into them. The tests
 * that want the built-in presets start from makeList, while two others hand createParamManager
 * their own XML to exercise broken and unusual input. Each test owns a fresh list, so recalling a
 * preset in one cannot change what another sees. No processor or audio engine takes part.
 */
#include "engine/KzrHighmereParameters.h"
#include "engine/SlopeParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <cmath>

#include "GravlowBinaryData.h"

namespace
{
using P = KzrHighmereParameters;

std::unique_ptr<ParamManager> makeList()
{
    // The factory returns a raw pointer and the caller owns it; wrapping it here frees the list
    // even when an ASSERT leaves the test early.
    return std::unique_ptr<ParamManager> (P::createParamManager());
}

// One parameter's expected state straight after construction, with the first preset already
// applied.
struct Row
{
    // Position in the list, as getParameter takes it, so rows are looked up by this and not by
    // their order in the table.
    int index;
    const char* id;
    const char* name;
    const char* type;
    const char* unit;
    // The two defaults can differ: defaultValue follows the loaded preset, while rangeDefault
    // stays what the constructor gave. Slope shows it with 50 against 100.
    double minimum, maximum, value, defaultValue, rangeDefault;
    // Compared as a whole, so an extra flag fails the test just as a missing one does.
    int flags;
    // Texts at the two ends of the range, compared only for rows that give a minText.
    const char* minText;
    const char* maxText;
    const char* valueText;
};

// For the discrete rows the numbers are step indices, not the displayed quantity:
// filterEnergyFactor has value 3, which is the fourth of its texts, "100". A new parameter needs a
// row here and a new count in the tests that spell out 15.
const Row table[] = {
    // clang-format off
    { P::freq, "freq", "Frequency", "FrequencyParameter", "Hz", 5, 50, 20, 20, 20, Parameter::refreshOnSampleRateChange, "", "", "20.0" },
    { P::bypass, "bypass", "Bypass", "BooleanParameter", "", 0, 1, 0, 0, 0, Parameter::bypass, "Off", "On", "Off" },
    { P::bypassAll, "bypassAll", "Bypass All", "BooleanParameter", "", 0, 1, 0, 0, 0, 0, "Off", "On", "Off" },
    { P::analyserIn, "analyserIn", "Analyser In", "BooleanParameter", "", 0, 1, 1, 1, 1, Parameter::notAutomatable | Parameter::notInHistory, "Off", "On", "On" },
    { P::analyserOut, "analyserOut", "Analyser Out", "BooleanParameter", "", 0, 1, 1, 1, 1, Parameter::notAutomatable | Parameter::notInHistory, "Off", "On", "On" },
    { P::slope, "slope", "Slope", "Parameter", "%", 0, 100, 50, 50, 100, 0, "", "", "50.0" },
    { P::mix, "mix", "Mix", "Parameter", "%", 0, 100, 100, 100, 100, 0, "", "", "100.0" },
    { P::dynamic, "dynamic", "Dynamic", "BooleanParameter", "", 0, 1, 0, 0, 0, 0, "Off", "On", "Off" },
    { P::sub, "sub", "Sub", "BooleanParameter", "", 0, 1, 0, 0, 0, 0, "Off", "On", "Off" },
    { P::even, "even", "Even", "BooleanParameter", "", 0, 1, 0, 0, 0, 0, "Off", "On", "Off" },
    { P::odd, "odd", "Odd", "BooleanParameter", "", 0, 1, 0, 0, 0, 0, "Off", "On", "Off" },
    { P::phase, "phase", "Phase", "BooleanParameter", "", 0, 1, 0, 0, 0, Parameter::notInHistory, "Min. Phase", "Mix. Phase", "Min. Phase" },
    { P::fixedLatency, "fixedLatency", "Fixed Latency", "BooleanParameter", "", 0, 1, 0, 0, 0, Parameter::notInHistory, "Off", "On", "Off" },
    { P::filterEnergyFactor, "filterEnergyFactor", "Filtered Energy Factor", "DiscreteParameter", "%", 0, 6, 3, 3, 3, 0, "", "", "100" },
    { P::analyzerSmoothing, "analyzerSmoothing", "Analyzer Smoothing", "DiscreteParameter", "", 0, 2, 1, 1, 1, 0, "", "", "1/12 oct" },
    // clang-format on
};
} // namespace

TEST (ProductParameters, TableAfterConstruction)
{
    auto list = makeList();
    ASSERT_EQ (list->getNumParameters(), 15);
    for (const auto& row : table)
    {
        // Names the parameter in every failure below, as the expectations themselves don't say
        // which row they belong to.
        SCOPED_TRACE (row.id);
        auto& p = list->getParameter (row.index);
        EXPECT_EQ (p.getID(), row.id);
        EXPECT_FALSE (p.hasAlternateID());
        EXPECT_EQ (p.getName(), row.name);
        EXPECT_EQ (p.getTypeName(), row.type);
        EXPECT_EQ (p.getUnit(), row.unit);
        EXPECT_DOUBLE_EQ (p.getMinimum(), row.minimum);
        EXPECT_DOUBLE_EQ (p.getMaximum(), row.maximum);
        EXPECT_DOUBLE_EQ (p.getValue(), row.value);
        EXPECT_DOUBLE_EQ (p.getDefaultValue(), row.defaultValue);
        EXPECT_DOUBLE_EQ (p.rangeDefault, row.rangeDefault);
        EXPECT_EQ (p.getFlags(), row.flags);
        EXPECT_EQ (p.getValueText(), row.valueText);
        if (juce::String (row.minText).isNotEmpty())
        {
            EXPECT_EQ (p.getTextForValue (row.minimum), row.minText);
            EXPECT_EQ (p.getTextForValue (row.maximum), row.maxText);
        }
    }

    // The type name can't tell this one apart, since slope reports plain "Parameter" in the table;
    // only the cast proves that the list holds the subclass.
    EXPECT_NE (dynamic_cast<SlopeParameter*> (&list->getParameter (P::slope)), nullptr);
    EXPECT_EQ (list->getParameter (P::freq).getValueTextWithUnit(), "20.0 Hz");
    EXPECT_EQ (list->getParameter (P::mix).getValueTextWithUnit(), "100.0 %");
    EXPECT_EQ (list->getParameter (P::filterEnergyFactor).getValueTexts().joinIntoString ("|"),
               "25|50|75|100|125|150|200");
    EXPECT_EQ (list->getParameter (P::analyzerSmoothing).getValueTexts().joinIntoString ("|"), "Raw|1/12 oct|1/3 oct");
    // Steps count both ends of the range: 0 to 6 makes 7, matching the seven texts above.
    EXPECT_EQ (list->getParameter (P::filterEnergyFactor).getNumSteps(), 7);
    EXPECT_EQ (list->getParameter (P::analyzerSmoothing).getNumSteps(), 3);

    // Only the continuous parameters carry snap points.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (list->getParameter (i).getSnapPoints().isEmpty(), i != P::freq && i != P::slope && i != P::mix) << i;
}

TEST (ProductParameters, SlotsAndComparisonStates)
{
    auto list = makeList();
    // 9 factory slots followed by 30 user slots. This has to be an ASSERT because the code below
    // indexes up to 38.
    ASSERT_EQ (list->presets.size(), 39u);
    ASSERT_EQ (list->storedCopies.size(), 39u);
    EXPECT_EQ (list->factoryCount, 9);
    EXPECT_EQ (list->userSlotCount, 30);
    EXPECT_EQ (list->currentIndex.load(), 0);
    EXPECT_FALSE (list->presetChosen.load());
    EXPECT_FALSE (list->bActive.load());
    EXPECT_TRUE (list->abCoupled.load());
    EXPECT_TRUE (list->presetIndexChanged.load());

    EXPECT_EQ (list->presets[0].name, "Default");
    EXPECT_EQ (list->presets[1].name, "Witness the Fitness");
    EXPECT_EQ (list->presets[8].name, "Clear Cut (Mixed Phase)");
    // User slots start at index 9, right after the factory ones, but are named from 001, so index
    // 38 is USER030 (38 - 9 + 1).
    EXPECT_EQ (list->presets[9].name, "USER001");
    EXPECT_EQ (list->presets[38].name, "USER030");

    for (size_t s = 0; s < 39; ++s)
    {
        // The stored copies must start out equal to the live slots, in name and in values.
        EXPECT_EQ (list->storedCopies[s].name, list->presets[s].name) << s;
        EXPECT_EQ (list->storedCopies[s].values, list->presets[s].values) << s;
        EXPECT_EQ (list->presets[s].defaults, list->presets[s].values) << s;
        EXPECT_FALSE (list->presets[s].modified) << s;
        // Only the factory slots count as defined; a user slot has a name and values but stays
        // undefined at this point.
        EXPECT_EQ (list->presets[s].defined, s < 9) << s;
    }
    // Both comparison states begin as slot 0, so switching between them before any edit changes no
    // value.
    EXPECT_EQ (list->stateA.values, list->presets[0].values);
    EXPECT_EQ (list->stateB.values, list->presets[0].values);
    EXPECT_TRUE (list->extraAttributeKeys.empty());
    EXPECT_FALSE (list->isPresetModified());
}

TEST (ProductParameters, FactoryPresetsHoldTheirValues)
{
    // One list serves all nine recalls in turn, so a value left over from the preceding preset
    // would show up as a mismatch.
    auto list = makeList();
    //                       freq slope mix  dyn sub even odd
    const double expected[9][7] = {
        { 20, 50, 100, 0, 0, 0, 0 }, { 30, 80, 80, 1, 0, 0, 1 },  { 40, 100, 100, 0, 0, 1, 0 },
        { 50, 10, 100, 0, 0, 0, 0 }, { 30, 100, 80, 0, 1, 1, 0 }, { 10, 80, 50, 0, 0, 1, 0 },
        { 50, 60, 100, 1, 0, 1, 1 }, { 10, 10, 100, 0, 0, 0, 0 }, { 20, 100, 100, 0, 0, 0, 0 },
    };
    // Maps the table's columns to list positions, which are not contiguous: the bypass and
    // analyser switches sit between freq and slope.
    const int columns[7] = { P::freq, P::slope, P::mix, P::dynamic, P::sub, P::even, P::odd };

    for (int s = 0; s < 9; ++s)
    {
        SCOPED_TRACE (list->presets[(size_t) s].name);
        // Recall it as the preset buttons do.
        list->applyPreset (list->presets[(size_t) s]);
        for (int c = 0; c < 7; ++c)
            EXPECT_DOUBLE_EQ (list->getParameter (columns[c]).getValue(), expected[s][c]) << columns[c];

        // The eight parameters outside the table must read the same after every recall.
        EXPECT_EQ (list->getParameter (P::bypass).getValue(), 0.0);
        EXPECT_EQ (list->getParameter (P::bypassAll).getValue(), 0.0);
        EXPECT_EQ (list->getParameter (P::analyserIn).getValue(), 1.0);
        EXPECT_EQ (list->getParameter (P::analyserOut).getValue(), 1.0);
        EXPECT_EQ (list->getParameter (P::fixedLatency).getValue(), 0.0);
        // Every factory preset is minimum phase, "(Mixed Phase)" ones and "Lin. Phase" included.
        EXPECT_EQ (list->getParameter (P::phase).getValueText(), "Min. Phase");
        EXPECT_EQ (list->getParameter (P::filterEnergyFactor).getValueText(), "100");
        EXPECT_EQ (list->getParameter (P::analyzerSmoothing).getValueText(), "1/12 oct");
    }
}

TEST (ProductParameters, EmbeddedPresetsNameOnlyTheThirteenSavedIds)
{
    const auto document =
        juce::parseXML (juce::String::fromUTF8 (BinaryData::presets_xml, BinaryData::presets_xmlSize));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "presets");
    EXPECT_EQ (document->getNumChildElements(), 9);
    for (auto* preset : document->getChildIterator())
    {
        // Without numbers the presets are placed by their order in the document, so reordering
        // them would move them to other slots.
        EXPECT_FALSE (preset->hasAttribute ("_No_"));
        auto* values = preset->getChildByName ("MorveltLabs");
        ASSERT_NE (values, nullptr);
        // The fifteen parameters less the two checked next. Those two get no value from a preset,
        // which is why every recall above finds them at "100" and "1/12 oct".
        EXPECT_EQ (values->getNumAttributes(), 13);
        EXPECT_FALSE (values->hasAttribute ("filterEnergyFactor"));
        EXPECT_FALSE (values->hasAttribute ("analyzerSmoothing"));
    }
    // This text is neither of the two the phase switch knows, "Min. Phase" and "Mix. Phase", so
    // recalling the last preset still gives minimum phase.
    EXPECT_EQ (document->getChildElement (8)->getChildByName ("MorveltLabs")->getStringAttribute ("phase"),
               "Lin. Phase");
}

TEST (ProductParameters, PresetResourceThatDoesNotParseLeavesConstructorDefaults)
{
    // The XML breaks off inside a tag, so nothing of it can be used; the list must still come out
    // complete, with placeholder names.
    std::unique_ptr<ParamManager> list (P::createParamManager ("<presets><preset"));
    EXPECT_EQ (list->presets[0].name, "Default");
    EXPECT_EQ (list->presets[1].name, "PRST001");
    EXPECT_EQ (list->presets[8].name, "PRST008");
    // No preset: slope keeps its constructor default 100.
    EXPECT_DOUBLE_EQ (list->getParameter (P::slope).getValue(), 100.0);
    EXPECT_DOUBLE_EQ (list->presets[1].valueAt (P::slope), 100.0);
}

TEST (ProductParameters, PresetNumbersPlaceAndSkip)
{
    // Values may sit in a child element or directly on the preset element, and both forms appear
    // here.
    std::unique_ptr<ParamManager> list (
        P::createParamManager ("<presets>"
                               "<preset _Name_=\"Second\" _No_=\"2\"><MorveltLabs freq=\"33.0\"/></preset>"
                               "<preset _Name_=\"User\" _No_=\"1001\" freq=\"44.0\"/>"
                               "<preset _Name_=\"Gone\" _No_=\"3\" _Deleted_=\"1\" freq=\"12.0\"/>"
                               "<preset _Name_=\"Nowhere\" _No_=\"40\" freq=\"12.0\"/>"
                               "<preset _Name_=\"Bad\"><MorveltLabs freq=\"nan\" mix=\"inf\" slope=\"abc\"/></preset>"
                               "<other _Name_=\"x\"/>"
                               "</presets>"));
    // Factory numbers count from one: number 2 is index 1.
    EXPECT_EQ (list->presets[1].name, "Second");
    EXPECT_DOUBLE_EQ (list->presets[1].valueAt (P::freq), 33.0);
    // User numbers start at 1000 for index 9, so 1001 lands at index 10.
    EXPECT_EQ (list->presets[10].name, "User");
    EXPECT_DOUBLE_EQ (list->presets[10].valueAt (P::freq), 44.0);
    EXPECT_EQ (list->presets[0].name, "Default");
    // The counter counts read presets only: "Bad", the next preset without a number, is the third.
    EXPECT_EQ (list->presets[2].name, "Bad");
    // "Nowhere" would need index 39, one past the last slot, and is dropped. "Gone" is marked
    // deleted, so it neither fills a slot nor advances the counter.
    EXPECT_EQ (list->presets[3].name, "PRST003");
    // Text that does not read, or reads as no finite number, keeps the value the parameter had.
    EXPECT_DOUBLE_EQ (list->presets[2].valueAt (P::freq), 20.0);
    // "inf" does parse as a number in many readers, so it is checked apart from the plain text
    // "abc" given for slope.
    EXPECT_DOUBLE_EQ (list->presets[2].valueAt (P::mix), 100.0);
    EXPECT_DOUBLE_EQ (list->presets[2].valueAt (P::slope), 100.0);
}
