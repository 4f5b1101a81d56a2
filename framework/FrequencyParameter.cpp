/*
 * Places frequencies on a logarithmic 0..1 scale and turns them into display text and back.
 * setRange caches the logarithms of both ends, and the two conversions rely on them, so range and
 * logarithms have to change together. Rounding, display and unit labels share one switch from
 * hertz to kilohertz at 2500. Both parse entry points lead to one parser that differs only in how
 * it reads small numbers.
 */
#include "framework/FrequencyParameter.h"

#include "framework/NumberText.h"

#include <algorithm>
#include <cmath>

FrequencyParameter::FrequencyParameter (const juce::String& idSpec, const juce::String& nameToUse,
                                        const juce::String& unitToUse, int decimalsToUse, const juce::String& texts,
                                        double min, double max, double defaultToUse, int flagsToUse)
    : Parameter (idSpec, nameToUse, unitToUse, decimalsToUse, texts, min, max, defaultToUse, flagsToUse)
{
    typeName = "FrequencyParameter";
    // Virtual calls made while the base constructor runs cannot reach this class's overrides, so
    // the logarithms are still 0 until this call. The position on the next line depends on them.
    FrequencyParameter::setRange (min, max);
    normalisedValue = FrequencyParameter::convertToNormalised (getValue());
}

void FrequencyParameter::setRange (double min, double max)
{
    logMinimum = std::log (min);
    logMaximum = std::log (max);
    Parameter::setRange (min, max);
}

double FrequencyParameter::getRoundedValue() const
{
    const double v = getValue();
    // 2500 itself still counts as whole hertz; 12345 becomes 12.3 kHz, thus 12300.
    if (v <= 2500.0)
        return roundToDecimals (0, v);
    return roundToDecimals (1, v / 1000.0) * 1000.0;
}

double FrequencyParameter::convertFromNormalised (float x) const
{
    x = positionToFraction (x);
    // The ends are returned directly, because exp (log (x)) can miss x by a rounding error.
    if (x <= 0.0f)
        return minimum;
    if (x >= 1.0f)
        return maximum;
    // For 20..20000 Hz a fraction of 0.5 gives the geometric mean, about 632 Hz.
    return std::exp (logMinimum + (double) x * (logMaximum - logMinimum));
}

float FrequencyParameter::convertToNormalised (double x) const
{
    // Clamping comes before the logarithm, so zero and negative input never reach it. With this
    // argument order a NaN becomes the minimum.
    x = std::min (maximum, std::max (minimum, x));
    const double logSpan = logMaximum - logMinimum;
    // A range with equal ends has no span, and the fraction is then 0 instead of a division by
    // zero.
    const double f = logSpan != 0.0 ? (std::log (x) - logMinimum) / logSpan : 0.0;
    return fractionToPosition ((float) f);
}

juce::String FrequencyParameter::getSpecialText (double x) const
{
    if (x <= minimum && minText.isNotEmpty())
        return minText;
    if (x >= maximum && maxText.isNotEmpty())
        return maxText;
    return {};
}

juce::String FrequencyParameter::getFrequencyText (bool withUnit, double x) const
{
    if (auto special = getSpecialText (x); special.isNotEmpty())
        return special;
    if (x <= 2500.0)
        return NumberText::formatRoundedInteger (x);
    // 3456 gives 3.5 here, shown as "3.5" with a unit and as 3500 without.
    const double kiloHertz = roundToDecimals (1, x / 1000.0);
    if (withUnit)
        return NumberText::formatFixed (kiloHertz, 1);
    return NumberText::formatRoundedInteger (kiloHertz * 1000.0);
}

juce::String FrequencyParameter::getTextWithUnitForValue (double x) const
{
    const auto text = getFrequencyText (true, x);
    // A min or max text stands alone, so no unit is appended to it.
    if (unit.isEmpty() || getSpecialText (x).isNotEmpty())
        return text;
    return text + (x <= 2500.0 ? " Hz" : " kHz");
}

bool FrequencyParameter::parseFrequency (const juce::String& text, double& out, bool typed) const
{
    // A failed parse leaves the current value in out.
    out = getValue();

    double n = 0.0;
    if (NumberText::readLeadingNumberWithComma (text, n))
    {
        // The result is not clamped to the range here. A "k" takes precedence over the typed rule;
        // with a 20..20000 range, typed "2.5" becomes 2500, while "0.01" stays as it is because 10
        // is still below the minimum.
        double result = n;
        if (text.containsAnyOf ("kK"))
            result = n * 1000.0;
        else if (typed && n < minimum && minimum <= n * 1000.0)
            result = n * 1000.0 <= maximum ? n * 1000.0 : n;

        // A huge number times 1000 overflows: that is no number either.
        if (std::isfinite (result))
        {
            out = result;
            return true;
        }
    }

    if (minText.isNotEmpty() && text.equalsIgnoreCase (minText))
    {
        out = minimum;
        return true;
    }
    if (maxText.isNotEmpty() && text.equalsIgnoreCase (maxText))
    {
        out = maximum;
        return true;
    }
    return false;
}

bool FrequencyParameter::parseText (const juce::String& text, double& out) const
{
    return parseFrequency (text, out, false);
}

bool FrequencyParameter::parseTypedText (const juce::String& text, double& out) const
{
    return parseFrequency (text, out, true);
}
