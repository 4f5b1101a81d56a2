/*
 * Converts between a parameter's value and its text, by position in the list of value names or,
 * without names, as a number; the range, the names and the value itself come from Parameter.
 */
#include "framework/DiscreteParameter.h"

#include "framework/NumberText.h"

#include <cmath>

DiscreteParameter::DiscreteParameter (const juce::String& idSpec, const juce::String& nameToUse,
                                      const juce::String& unitToUse, int min, int max, int defaultToUse,
                                      const juce::String& valueNames)
    : Parameter (idSpec, nameToUse, unitToUse, 0, valueNames, (double) min, (double) max, (double) defaultToUse, 0)
{
    typeName = "DiscreteParameter";
    minText.clear();
    maxText.clear();
    centreText.clear();
}

int DiscreteParameter::getNumSteps() const
{
    // Both ends count: a range of 0 to 10 gives 11 steps.
    return (int) std::floor (maximum - minimum + 1.0);
}

juce::String DiscreteParameter::getTextForValue (double x) const
{
    if (valueTexts.isEmpty())
        return Parameter::getTextForValue (x);

    // Rounds to the nearest name: with a minimum of 2, 3.4 gives index 1 and 3.5 gives index 2.
    const double index = std::floor (x - minimum + 0.5);
    if (index >= 0.0 && index < (double) valueTexts.size())
        return valueTexts[(int) index];
    return {};
}

bool DiscreteParameter::parseText (const juce::String& text, double& out) const
{
    // On failure out still holds the current value.
    out = getValue();
    bool ok = false;

    double number = 0.0;
    if (NumberText::readLeadingNumber (text, number))
    {
        out = number;
        ok = true;
    }

    for (int i = 0; i < valueTexts.size(); ++i)
    {
        if (text.equalsIgnoreCase (valueTexts[i]))
        {
            out = minimum + i;
            ok = true;
        }
    }
    return ok;
}
