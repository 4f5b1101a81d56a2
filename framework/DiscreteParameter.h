#pragma once

#include "framework/Parameter.h"

/** Whole numbers, optionally shown by value names (index 0 names the minimum).

    Value names never act as special texts. Parsing reads a leading number (no "," to "."
    replacement) and then compares every value name ignoring case; a name match wins over a
    number the text began with ("1/3 oct" is the third name, not 1), and a later equal name wins. */
class DiscreteParameter : public Parameter
{
public:
    /** @param valueNames  "|"-separated names, such as "Raw|1/12 oct|1/3 oct", or empty */
    DiscreteParameter (const juce::String& idSpec, const juce::String& name, const juce::String& unit, int minimum,
                       int maximum, int defaultValue, const juce::String& valueNames);

    /** floor (maximum - minimum + 1). */
    int getNumSteps() const override;

    /** The value itself, not rounded. */
    double getRoundedValue() const override { return getValue(); }

    /** The value name at floor (x - minimum + 0.5), the empty text outside the names; without
        names the whole number. */
    juce::String getTextForValue (double x) const override;

    bool parseText (const juce::String& text, double& out) const override;
};
