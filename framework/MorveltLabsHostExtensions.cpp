#include "framework/MorveltLabsAudioProcessor.h"

#include <cstdio>

// REAPER's extensions, reached through the VST3 host interface or the VST host callback, and the
// answers to the VST manufacturer queries.

namespace
{
constexpr int manufacturerStepQuery = 8;
constexpr int manufacturerTextQuery = 27;
constexpr juce::pointer_sized_int manufacturerAnswer = 0xbeef;
constexpr int textAnswerBytes = 256;
} // namespace

//==============================================================================
void MorveltLabsAudioProcessor::setVst3HostContext (juce::ReaperExtensions::HostInterface* hostContext)
{
    if (hostContext == nullptr)
        return;

    void* reaperInterface = nullptr;
    if (hostContext->queryInterface (juce::ReaperExtensions::reaperHostApplicationId, &reaperInterface) != 0
        || reaperInterface == nullptr)
        return;

    setUpReaperAccess (std::make_unique<juce::ReaperExtensions> (
        static_cast<juce::ReaperExtensions::ReaperHostApplication*> (reaperInterface)));
}

void MorveltLabsAudioProcessor::setVstHostCallback (juce::ReaperExtensions::HostCallback hostCallback)
{
    const auto hostFile = juce::File (juce::PluginHostType::getHostPath()).getFileName();
    if (! hostCallback || ! hostFile.containsIgnoreCase ("reaper"))
        return;

    setUpReaperAccess (std::make_unique<juce::ReaperExtensions> (std::move (hostCallback)));
}

void MorveltLabsAudioProcessor::setIHostApplication (Steinberg::FUnknown* host)
{
    // Every VST3 host interface starts with the three basic operations that HostInterface lays out.
    setVst3HostContext (reinterpret_cast<juce::ReaperExtensions::HostInterface*> (host));
}

void MorveltLabsAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    setVstHostCallback (std::move (callback));
}

void MorveltLabsAudioProcessor::setUpReaperAccess (std::unique_ptr<juce::ReaperExtensions> extensions)
{
    if (juce::ReaperExtensions::Native::performInit (*extensions))
        reaperExtensions = std::move (extensions);
    else
        reaperExtensions.reset(); // not REAPER after all; the extensions release the interface
}

juce::pointer_sized_int MorveltLabsAudioProcessor::handleVstManufacturerSpecific (juce::int32 index,
                                                                                  juce::pointer_sized_int value,
                                                                                  void* ptr, float)
{
    // A host value beyond int must not wrap onto a real parameter: it reads the invalid one.
    const bool inRange = juce::isPositiveAndBelow (value, (juce::pointer_sized_int) getNumProductParameters());
    auto& p = getProductParameter (inRange ? (int) value : -1);

    if (index == manufacturerStepQuery)
        return p.getNumSteps() > 0 ? manufacturerAnswer : 0;

    if (index == manufacturerTextQuery)
    {
        auto* text = static_cast<char*> (ptr);
        float normalised = 0.0f;
        if (p.parseTextNormalised (text != nullptr ? juce::String::fromUTF8 (text) : juce::String(), normalised))
        {
            if (text != nullptr)
                std::snprintf (text, (size_t) textAnswerBytes, "%f", (double) normalised);
        }
        else if (text != nullptr)
        {
            text[0] = 0;
        }
        return manufacturerAnswer;
    }

    return 0;
}
