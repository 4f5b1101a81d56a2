/*
 * Builds the processor's parameter list and its preset slots, then makes slot 0 live. The
 * parameters come first, because every slot is filled from the values their constructors give
 * them. The factory XML is then read into those slots, which are settled once before and once
 * after it, so that defaults, stored copies and modified flags match the values as read. The live
 * parameters and the A and B states are taken last, from the settled slot.
 */
#include "engine/KzrHighmereParameters.h"

#include "engine/SlopeParameter.h"
#include "framework/BooleanParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/LowFrequencyParameter.h"

#include "GravlowBinaryData.h"

namespace
{
// The positions used here are the ones the processor's parameterChanged switches on, so a new
// parameter needs its enum entry and a higher numParameters as well.
void addParameters (ParamManager& list)
{
    using P = KzrHighmereParameters;
    const int noFlags = 0;
    const int hidden = Parameter::notAutomatable | Parameter::notInHistory;

    list.setParameter (P::freq, new LowFrequencyParameter ("freq", "Frequency", "Hz", 2, {}, 5.0, 50.0, 20.0,
                                                           Parameter::refreshOnSampleRateChange));
    list.setParameter (P::bypass, new BooleanParameter ("bypass", "Bypass", "Off|On", 0.0, Parameter::bypass));
    list.setParameter (P::bypassAll, new BooleanParameter ("bypassAll", "Bypass All", "Off|On", 0.0, noFlags));
    list.setParameter (P::analyserIn, new BooleanParameter ("analyserIn", "Analyser In", "Off|On", 1.0, hidden));
    list.setParameter (P::analyserOut, new BooleanParameter ("analyserOut", "Analyser Out", "Off|On", 1.0, hidden));
    list.setParameter (P::slope, new SlopeParameter ("slope", "Slope", "%", 1, {}, 0.0, 100.0, 100.0, noFlags));
    // At its maximum, the default, handleFilterDesign uses a floor gain of 0. Below that the gain
    // is -80 dB times the normalised value: 0.5 gives -40 dB, a gain of 0.01.
    list.setParameter (P::mix, new Parameter ("mix", "Mix", "%", 1, {}, 0.0, 100.0, 100.0, noFlags));
    list.setParameter (P::dynamic, new BooleanParameter ("dynamic", "Dynamic", "Off|On", 0.0, noFlags));
    list.setParameter (P::sub, new BooleanParameter ("sub", "Sub", "Off|On", 0.0, noFlags));
    list.setParameter (P::even, new BooleanParameter ("even", "Even", "Off|On", 0.0, noFlags));
    list.setParameter (P::odd, new BooleanParameter ("odd", "Odd", "Off|On", 0.0, noFlags));
    list.setParameter (P::phase,
                       new BooleanParameter ("phase", "Phase", "Min. Phase|Mix. Phase", 0.0, Parameter::notInHistory));
    list.setParameter (P::fixedLatency,
                       new BooleanParameter ("fixedLatency", "Fixed Latency", "Off|On", 0.0, Parameter::notInHistory));
    // The value is an index, not a percentage: the default 3 selects "100". The processor clamps
    // it to 0..6 and looks it up in energyFactorTable, so labels, range and table must keep the
    // same length and order.
    list.setParameter (P::filterEnergyFactor, new DiscreteParameter ("filterEnergyFactor", "Filtered Energy Factor",
                                                                     "%", 0, 6, 3, "25|50|75|100|125|150|200"));
    list.setParameter (P::analyzerSmoothing, new DiscreteParameter ("analyzerSmoothing", "Analyzer Smoothing", {}, 0, 2,
                                                                    1, "Raw|1/12 oct|1/3 oct"));
}

/** Every slot: not modified, its defaults = its values; then the stored copies = the slots. */
void settleSlots (ParamManager& list)
{
    for (auto& slot : list.presets)
    {
        slot.modified = false;
        slot.defaults = slot.values;
    }
    // Copied after the loop, so that the copies carry the cleared flags and the new defaults too.
    list.storedCopies = list.presets;
}

void readFactoryPresets (ParamManager& list, const juce::String& xmlText)
{
    const auto document = juce::parseXML (xmlText);
    if (document == nullptr)
        return;

    const int slotCount = (int) list.presets.size();
    int counter = 1;
    for (auto* element = document->getFirstChildElement(); element != nullptr; element = element->getNextElement())
    {
        // Skipped elements leave counter alone, so an unnumbered preset that follows a deleted one
        // takes the number it would have had without it.
        if (! element->getTagName().equalsIgnoreCase ("preset") || element->getBoolAttribute ("_Deleted_", false))
            continue;

        // Numbers up to 999 count factory slots from 1, and numbers from 1000 count user slots.
        // With factoryCount 9, number 1 is slot 0, 1000 is slot 9 and 1029 is slot 38; 0 and 1030
        // fall outside the 39 slots and are skipped. Nothing stops a number below 1000 from
        // reaching a user slot: 10 is slot 9 too.
        const int number = element->hasAttribute ("_No_") ? element->getIntAttribute ("_No_") : counter;
        const int slot = number <= 999 ? number - 1 : number + list.factoryCount - 1000;
        if (slot < 0 || slot >= slotCount)
            continue;

        auto& preset = list.presets[(size_t) slot];
        const auto name = element->getStringAttribute ("_Name_");
        if (name != preset.name)
        {
            // The modified mark lasts only until the slots are settled again, whereas
            // presetListChanged stays set for whoever receives the list.
            preset.name = name;
            preset.modified = true;
            list.presetListChanged = true;
        }

        // The values may sit on the preset element itself or on a wrapper child; the first
        // matching child wins.
        const juce::XmlElement* values = element;
        for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (child->getTagName().equalsIgnoreCase ("MorveltLabs"))
            {
                values = child;
                break;
            }
        }
        list.readPresetXml (preset, *values);
        ++counter;
    }
}
} // namespace

ParamManager* KzrHighmereParameters::createParamManager()
{
    return createParamManager (juce::String::fromUTF8 (BinaryData::presets_xml, BinaryData::presets_xmlSize));
}

ParamManager* KzrHighmereParameters::createParamManager (const juce::String& factoryPresetXml)
{
    // 1. The list with its slots and comparison states.
    auto list = std::make_unique<ParamManager> (numParameters, numFactoryPresets, numUserPresetSlots);
    list->currentIndex = 0;
    list->presetChosen = false;
    list->bActive = false;
    list->abCoupled = true;
    list->presetListChanged = false;
    list->presetIndexChanged = true;

    // 2. and 3. The parameters; the continuous ones get default snap points.
    addParameters (*list);
    for (int i = 0; i < list->getNumParameters(); ++i)
        if (list->getParameter (i).getNumSteps() == 0)
            list->getParameter (i).setDefaultSnapPoints();
    list->extraAttributeKeys.clear();
    for (const auto& entry : list->currentExtraAttributes)
        list->extraAttributeKeys.insert (entry.first);
    list->defaultExtraAttributes = list->currentExtraAttributes;

    // 4. Slot names and the constructor values in every slot.
    const int slotCount = (int) list->presets.size();
    for (int s = 0; s < slotCount; ++s)
    {
        auto& slot = list->presets[(size_t) s];
        // Slots 1 to 8 become PRST001 to PRST008, and slots 9 to 38 become USER001 to USER030. The
        // XML may rename them afterwards.
        if (s == 0)
            slot.name = "Default";
        else if (s < numFactoryPresets)
            slot.name = juce::String::formatted ("PRST%03d", s);
        else
            slot.name = juce::String::formatted ("USER%03d", s - numFactoryPresets + 1);

        // Stops at the first index the slot does not hold, so the writes stay within its arrays.
        for (int i = 0; i < list->getNumParameters() && slot.holds (i); ++i)
        {
            slot.values[(size_t) i] = list->getParameter (i).getValue();
            slot.present[(size_t) i] = true;
        }
        slot.extraAttributes = list->currentExtraAttributes;
    }

    // 5. to 7. Slots settled, the factory presets read, settled again (stored copies after reading).
    settleSlots (*list);
    readFactoryPresets (*list, factoryPresetXml);
    // Without this second pass the defaults would still be the constructor values, and renamed
    // slots would stay marked as modified.
    settleSlots (*list);

    // 8. The current slot (0, "Default") made live; A and B are copies of it.
    const auto& current = list->presets[(size_t) (int) list->currentIndex];
    for (int i = 0; i < list->getNumParameters(); ++i)
    {
        auto& p = list->getParameter (i);
        p.setValue (true, current.valueAt (i));
        p.setDefaultValue (current.defaultAt (i));
    }
    list->currentExtraAttributes = current.extraAttributes;
    // Taken after settling, so both comparison states start unmodified and equal.
    list->stateA = current;
    list->stateB = current;
    for (int i = 0; i < list->getNumParameters(); ++i)
        list->getParameter (i).setDefaultValue (list->presets[0].defaultAt (i));

    // Until here the unique_ptr frees the list if a step throws; from here the caller must.
    return list.release();
}
