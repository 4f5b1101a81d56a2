/*
 * Maps the stored percent to dB per octave and back, and lets decibelMode choose the knob text,
 * the reading of typed text and the active snap points. Typed dB values and dB snap points are
 * turned into percents before they reach the base class's conversion or final snap list, so the
 * base works in percents in both modes.
 */
#include "engine/SlopeParameter.h"

#include "framework/NumberText.h"

#include <cmath>

double SlopeParameter::percentToDecibelsPerOctave (double percent) const noexcept
{
    const double fraction = percent / 100.0;
    if (! logarithmic)
        return minSlope + fraction * (maxSlope - minSlope);
    // Interpolates between logarithms, so equal percent steps multiply the slope equally; both
    // limits must be positive. With 3 and 48, 50 % is halfway between ln 0.5 and ln 8, which is ln
    // 2, giving 12 dB.
    const double low = std::log (minSlope / 6.0), high = std::log (maxSlope / 6.0);
    return 6.0 * std::exp (low + fraction * (high - low));
}

double SlopeParameter::decibelsPerOctaveToPercent (double decibelsPerOctave) const noexcept
{
    // Limiting first keeps the logarithm's argument within the range and the result within 0 to
    // 100.
    const double s = juce::jlimit (minSlope, maxSlope, decibelsPerOctave);
    if (! logarithmic)
        return (s - minSlope) / (maxSlope - minSlope) * 100.0;
    const double low = std::log (minSlope / 6.0), high = std::log (maxSlope / 6.0);
    return (std::log (s / 6.0) - low) / (high - low) * 100.0;
}

juce::String SlopeParameter::getUnit() const
{
    // Not "dB" in dB mode: every caller of getUnit pairs it with getTextForValue's percent text
    // (the host label, the undo texts), and a host's view must not change when an editor opens.
    return unit;
}

double SlopeParameter::roundValue (double x) const
{
    // A snap point of 3.7 dB is about 7.564 %, which coarser rounding would shift.
    if (decibelMode)
        return x;
    return Parameter::roundValue (x);
}

juce::String SlopeParameter::getTextWithUnitForNormalisedValue (float x) const
{
    const double percent = convertFromNormalised (x);
    if (! decibelMode)
        return Parameter::getTextWithUnitForValue (percent);
    const double s = percentToDecibelsPerOctave (percent);
    return NumberText::formatFixed (s, s <= 100.0 ? 1 : 0) + " dB";
}

juce::String SlopeParameter::getTextForValue (double x) const
{
    if (decibelMode)
        return NumberText::formatFixed (x, 3);
    return Parameter::getTextForValue (x);
}

bool SlopeParameter::parseTypedTextNormalised (const juce::String& text, float& out) const
{
    double v = 0.0;
    const bool ok = parseTypedText (text, v);
    if (! ok || ! std::isfinite (v))
    {
        out = getNormalisedValue();
        return false;
    }
    if (decibelMode)
        v = decibelsPerOctaveToPercent (v);
    out = convertToNormalised (v);
    return true;
}

void SlopeParameter::setSnapPoints (const juce::String& spec)
{
    juce::StringArray tokens;
    tokens.addTokens (spec, "|", "");
    percentSnapPoints = tokens.size() > 0 ? tokens[0] : juce::String();
    decibelSnapPoints = tokens.size() > 1 ? tokens[1] : juce::String();

    Parameter::setSnapPoints (percentSnapPoints);
    // Reads back the base's expanded list; the qualified call matters because the override returns
    // both parts joined.
    percentSnapPoints = Parameter::getSnapPointsText();

    if (decibelSnapPoints.isNotEmpty())
    {
        // The list form reads the dB numbers as if they were percents and adds the range ends,
        // which are dropped again.
        Parameter::setSnapPoints (decibelSnapPoints);
        const auto& points = getSnapPoints();
        juce::String percents;
        // Starts at 1 and stops before the last point to skip the added range ends.
        for (int i = 1; i < points.size() - 1; ++i)
            percents << NumberText::formatFixed (decibelsPerOctaveToPercent (points[i]), 3) << ",";
        decibelSnapPercents = percents.dropLastCharacters (1);
    }
    else
    {
        decibelSnapPercents = percentSnapPoints;
    }

    // Must come last, since the earlier calls used the base's list as a parser and left their own
    // points installed.
    Parameter::setSnapPoints (decibelMode ? decibelSnapPercents : percentSnapPoints);
}

juce::String SlopeParameter::getSnapPointsText() const
{
    return percentSnapPoints + "|" + decibelSnapPoints;
}
