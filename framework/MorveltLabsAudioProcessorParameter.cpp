/*
 * Answers the host's questions about one parameter from the live Parameter, looked up on each
 * call, and carries the host's writes back into it. Values cross this border in normalised form,
 * while defaults and value texts start from the parameter's own units. The adapter that the
 * processor holds as bypassAdapter splits the two directions: writes reach only the host switch,
 * reads combine the switch with the parameter.
 */
#include "framework/MorveltLabsAudioProcessorParameter.h"
#include "framework/MorveltLabsAudioProcessor.h"

#include <cmath>

// The base is initialised before owner and parameterIndex, so its arguments must use the
// constructor's own. The processor's parameter list has to exist by then, because id and name are
// read from it here.
MorveltLabsAudioProcessorParameter::MorveltLabsAudioProcessorParameter (MorveltLabsAudioProcessor& ownerToUse,
                                                                        int index)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (ownerToUse.getProductParameter (index).getID()),
                                           ownerToUse.getProductParameter (index).getName()),
      owner (ownerToUse),
      parameterIndex (index)
{}

Parameter& MorveltLabsAudioProcessorParameter::getBoundParameter() const
{
    return owner.getProductParameter (parameterIndex);
}

bool MorveltLabsAudioProcessorParameter::isBypassAdapter() const noexcept
{
    return owner.bypassAdapter == this;
}

float MorveltLabsAudioProcessorParameter::getValue() const
{
    const auto& p = getBoundParameter();
    // Either source turns the answer on: with the switch off and the parameter at 1, the host
    // still reads 1.
    if (isBypassAdapter())
        return owner.hostBypass.load() || p.getNormalisedValue() != 0.0f ? 1.0f : 0.0f;
    return p.getNormalisedValue();
}

void MorveltLabsAudioProcessorParameter::setValue (float newValue)
{
    // NaN would pass through jlimit unchanged, and as it compares unequal to 0 it would also turn
    // the bypass on.
    if (std::isnan (newValue))
        return;

    if (isBypassAdapter())
    {
        owner.hostBypass.store (newValue != 0.0f);
        return;
    }

    auto& p = getBoundParameter();
    p.setNormalisedValue (true, Parameter::allLowBits, juce::jlimit (0.0f, 1.0f, newValue));
    // The host already knows the value it sent, so its own change bit is cleared after the write,
    // leaving the other listeners' bits set.
    p.checkAndClearChanged (Parameter::host);
}

float MorveltLabsAudioProcessorParameter::getDefaultValue() const
{
    const auto& p = getBoundParameter();
    return p.convertToNormalised (p.getDefaultValue());
}

juce::String MorveltLabsAudioProcessorParameter::getName (int) const
{
    return getBoundParameter().getName();
}

juce::String MorveltLabsAudioProcessorParameter::getLabel() const
{
    return getBoundParameter().getUnit();
}

int MorveltLabsAudioProcessorParameter::getNumSteps() const
{
    // Zero steps marks a continuous parameter, for which JUCE's default step count is given.
    return isDiscrete() ? getBoundParameter().getNumSteps() : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool MorveltLabsAudioProcessorParameter::isDiscrete() const
{
    return getBoundParameter().getNumSteps() != 0;
}

bool MorveltLabsAudioProcessorParameter::isBoolean() const
{
    return getBoundParameter().getNumSteps() == 2;
}

juce::String MorveltLabsAudioProcessorParameter::getText (float normalisedValue, int) const
{
    return getBoundParameter().getTextForNormalisedValue (normalisedValue);
}

float MorveltLabsAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    // parseTextNormalised leaves the current value's position in `result` when the text does not read.
    float result = 0.0f;
    getBoundParameter().parseTextNormalised (text, result);
    return result;
}

bool MorveltLabsAudioProcessorParameter::isOrientationInverted() const
{
    return (getBoundParameter().getFlags() & Parameter::inverted) != 0;
}

bool MorveltLabsAudioProcessorParameter::isAutomatable() const
{
    return (getBoundParameter().getFlags() & Parameter::notAutomatable) == 0;
}

bool MorveltLabsAudioProcessorParameter::isMetaParameter() const
{
    return (getBoundParameter().getFlags() & Parameter::alwaysDispatched) != 0;
}

juce::String MorveltLabsAudioProcessorParameter::getCurrentValueAsText() const
{
    return getBoundParameter().getValueText();
}

juce::StringArray MorveltLabsAudioProcessorParameter::getAllValueStrings() const
{
    const auto& p = getBoundParameter();
    juce::StringArray texts;
    // Both ends are included: a range of 0 to 3 gives four texts, and a continuous parameter gives
    // an empty list.
    if (p.getNumSteps() != 0)
        for (int k = p.getIntMinimum(); k <= p.getIntMaximum(); ++k)
            texts.add (p.getTextForValue ((double) k));
    return texts;
}
