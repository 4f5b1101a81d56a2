/*
 * A two-state parameter whose range is pinned to 0..1, at construction and on each setRange call,
 * so that the 0.5 threshold for its texts stays the midpoint.
 */
#include "framework/BooleanParameter.h"

BooleanParameter::BooleanParameter (const juce::String& idSpec, const juce::String& nameToUse,
                                    const juce::String& texts, double defaultToUse, int flagsToUse)
    : Parameter (idSpec, nameToUse, {}, 0, texts, 0.0, 1.0, defaultToUse, flagsToUse)
{
    typeName = "BooleanParameter";
}

void BooleanParameter::setRange (double, double)
{
    Parameter::setRange (0.0, 1.0);
}

juce::String BooleanParameter::getTextForValue (double x) const
{
    return x < 0.5 ? minText : maxText;
}
