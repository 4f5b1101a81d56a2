#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MorveltLabsAudioProcessor;
class Parameter;

/**
    The host's view of one product parameter. The bound Parameter is looked up by index on every
    call (an index outside the list gives the sentinel invalidParameter); the framework's parameter
    list owns the adapters.

    Host automation (setValue) arrives on the host's thread, often the audio thread: it writes the
    parameter's atomics and change bits only, which carry the value to the DSP and the editor.
    The bypass adapter instead stores the processor's host bypass switch, which the audio path
    takes as the block's outer bypass.

    The adapter carries the bound parameter's id as its parameter id: plug-in formats that name
    parameters by id (LV2 writes them into the manifest as IRIs, VST3 hashes them) then see
    fifteen distinct, stable ids instead of ids made from host slots.
*/
class MorveltLabsAudioProcessorParameter : public juce::AudioProcessorParameterWithID
{
public:
    MorveltLabsAudioProcessorParameter (MorveltLabsAudioProcessor& owner, int parameterIndex);

    /** The bound parameter's index in the product's parameter list. */
    int getParameterIndex() const noexcept { return parameterIndex; }

    /** The bound parameter (the sentinel for an index outside the list). */
    Parameter& getBoundParameter() const;

    /** True for the adapter of the parameter flagged bypass that the processor reports. */
    bool isBypassAdapter() const noexcept;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    /** The normalised value of a text; the parameter's current normalised value when the text does
        not read (hosts take the answer as a value in 0..1). */
    float getValueForText (const juce::String& text) const override;

    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    juce::String getCurrentValueAsText() const override;
    juce::StringArray getAllValueStrings() const override;

private:
    MorveltLabsAudioProcessor& owner;
    const int parameterIndex;

    JUCE_DECLARE_NON_COPYABLE (MorveltLabsAudioProcessorParameter)
};
