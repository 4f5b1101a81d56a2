#include "framework/MorveltLabsAudioProcessor.h"

#include "framework/OutsideFile.h"
#include "framework/OutsideXml.h"

// The host's programs and its state chunks, with the host's bypass switch.

namespace
{
/** The state element's attribute that keeps the host's bypass switch, written only while the
    switch is on: a state without it (every state written before the switch was kept) restores with
    the switch off. Preset readers take only parameter ids and the list's extra attributes, so they
    pass over it, and the host's switch never becomes a preset value. */
constexpr const char* hostBypassKey = "_HostBypass_";

/** The element of a host state chunk in the framework's binary form (magic number, 32-bit length,
    UTF-8 text), as AudioProcessor::getXmlFromBinary reads it; the text is outside input (a session
    from someone else), so it passes the XML check before it is parsed. Null when it is not such
    a chunk or is refused. A length beyond the bytes handed over is a chunk cut short or lying
    about itself: refused as a whole, nothing read past what the host handed over; so is a chunk
    beyond the host state's cap (this system's state is kilobytes). */
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > OutsideFile::maximumHostStateBytes
        || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0 || length > (juce::int64) sizeInBytes - 8)
        return nullptr;
    return OutsideXml::parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) length));
}
} // namespace

// Both answer without the state manager's lock: some hosts ask from their audio thread, the slot
// list never changes its length and currentIndex is an atomic.
int MorveltLabsAudioProcessor::getNumPrograms()
{
    return (int) stateManager.getParamManager().presets.size();
}

int MorveltLabsAudioProcessor::getCurrentProgram()
{
    return stateManager.getParamManager().currentIndex.load();
}

void MorveltLabsAudioProcessor::setCurrentProgram (int index)
{
    {
        const juce::ScopedLock sl (stateManager.mutex);
        auto& pm = stateManager.getParamManager();
        if (juce::isPositiveAndBelow (index, (int) pm.presets.size())
            && (index < pm.factoryCount || pm.presets[(size_t) index].defined))
            stateManager.selectPreset (index);
    }

    if (getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }
}

const juce::String MorveltLabsAudioProcessor::getProgramName (int index)
{
    return stateManager.getPresetName (index); // empty for an index outside the slots
}

void MorveltLabsAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    stateManager.renamePreset (index, newName); // nothing for an index outside the slots
}

//==============================================================================
void MorveltLabsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    updateInstanceNameFromHost();
    juce::XmlElement state (stateTag);
    stateManager.writeCurrentStateXml (state);
    if (stateCarriesHostBypass() && hostBypass.load())
        state.setAttribute (hostBypassKey, 1);
    copyXmlToBinary (state, destData);
}

void MorveltLabsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    updateInstanceNameFromHost();
    const auto state = readStateChunk (data, sizeInBytes);
    stateManager.restoreHostState (state.get(), stateTag);

    // A refused state leaves the host's switch as it was. JUCE's VST3 client hears no parameter
    // notices while it restores a state; its controller then takes every parameter's value, the
    // bypass adapter's with the switch, in setComponentState.
    if (stateCarriesHostBypass() && state != nullptr && state->getTagName().equalsIgnoreCase (stateTag))
        hostBypass = state->getBoolAttribute (hostBypassKey, false);

    announceValuesToLv2Host();
}

bool MorveltLabsAudioProcessor::stateCarriesHostBypass() const noexcept
{
    // An LV2 host keeps its switch itself (the lv2:enabled port, which it saves with its session and
    // sets before every block): a second copy in the state could only disagree with it. Without a
    // bypass adapter the host has no switch that could turn a restored one off.
    return wrapperType != wrapperType_LV2 && bypassAdapter != nullptr;
}
