#pragma once

#include "framework/FrequencyParameter.h"

/** A frequency of the lowest octaves: always shown in hertz, with 3 decimals below 0.1 Hz, 2 below
    1 Hz, 1 below 500 Hz and none from 500 Hz on. A parsed text (not a typed one) is limited to the
    range. Its type name stays "FrequencyParameter". */
class LowFrequencyParameter : public FrequencyParameter
{
public:
    using FrequencyParameter::FrequencyParameter;

    /** withUnit is ignored: the number form is the same either way. */
    juce::String getFrequencyText (bool withUnit, double x) const override;

    /** The frequency text followed by " Hz" when the parameter has a unit. */
    juce::String getTextWithUnitForValue (double x) const override;

    /** As the frequency parser, with the result limited to the range. */
    bool parseText (const juce::String& text, double& out) const override;
};
