/*
 * Chooses hertz decimals by size and clamps parsed text to the range.
 */
#include "framework/LowFrequencyParameter.h"

#include "framework/NumberText.h"

#include <algorithm>

juce::String LowFrequencyParameter::getFrequencyText (bool, double x) const
{
    if (auto special = getSpecialText (x); special.isNotEmpty())
        return special;
    // The unrounded x picks the decimals, so 499.96 gets one decimal although it rounds to 500.
    const int d = x < 0.1 ? 3 : x < 1.0 ? 2 : x < 500.0 ? 1 : 0;
    return NumberText::formatFixed (roundToDecimals (d, x), d);
}

juce::String LowFrequencyParameter::getTextWithUnitForValue (double x) const
{
    const auto text = getFrequencyText (true, x);
    // Special texts are words of their own and take no unit.
    if (unit.isEmpty() || getSpecialText (x).isNotEmpty())
        return text;
    return text + " Hz";
}

bool LowFrequencyParameter::parseText (const juce::String& text, double& out) const
{
    const bool ok = parseFrequency (text, out, false);
    // A failed parse leaves out unclamped.
    if (ok)
        out = std::min (maximum, std::max (minimum, out));
    return ok;
}
