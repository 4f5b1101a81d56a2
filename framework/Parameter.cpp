/*
 * Keeps one number in two forms, the real value as a double and its position from 0 to 1 as a
 * float, and converts between them through range, inversion and breakpoints. The value setters
 * store both forms and then set bits in changedBits, which a reader collects with
 * checkAndClearChanged. The stored value may lie outside the display range; getValue and
 * getNormalisedValue limit it on each read. Texts pass through getTextForValue and parseText,
 * which the snap point functions use as well.
 */
#include "framework/Parameter.h"

#include "framework/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

Parameter invalidParameter ("invalid", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0);

namespace
{
/** floor (x + 0.5) as an int, saturated at the int range (NaN gives 0). */
int roundHalfUpToInt (double x)
{
    // 2.5 gives 3 and -2.5 gives -2. The limits are tested before the cast because converting a
    // double outside the int range is undefined.
    const double r = std::floor (x + 0.5);
    if (! (r == r))
        return 0;
    if (r >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) r;
}

/** x limited to [lo, hi]; NaN gives lo. */
double limitTo (double lo, double hi, double x)
{
    // The argument order matters: std::max (lo, x) returns its first argument when the comparison
    // with NaN fails, while std::max (x, lo) would pass NaN on.
    return std::min (hi, std::max (lo, x));
}

/** The upper bound of a float loop "x <= end" with a little room for the rounding of the step,
    so that an end point the steps meet exactly is not lost. */
double loopEnd (double end, double step)
{
    // For example 0.1 * 3 is 0.30000000000000004 in doubles and would miss an end of 0.3. The
    // callers cut the overshoot back with std::min.
    return end + std::abs (step) * 1.0e-6;
}
} // namespace

//==============================================================================
Parameter::Parameter (const juce::String& idSpec, const juce::String& nameToUse, const juce::String& unitToUse,
                      int decimalsToUse, const juce::String& texts, double min, double max, double defaultToUse,
                      int flagsToUse)
{
    Parameter::setRange (min, max);
    centre = (min + max) * 0.5;
    typeName = "Parameter";

    id = idSpec;
    if (idSpec.containsChar ('|'))
    {
        // "gain|volume" gives the id gain and the alternate id volume, under which readPresetXml
        // also looks.
        alternateId = idSpec.fromFirstOccurrenceOf ("|", false, false);
        id = idSpec.upToFirstOccurrenceOf ("|", false, false);
    }

    name = nameToUse.isEmpty() ? idSpec : nameToUse;
    unit = unitToUse;

    defaultValue = defaultToUse;
    rangeDefault = defaultToUse;
    decimals = decimalsToUse;
    flags = (uint32_t) flagsToUse;
    // Only the value is limited: a default outside the range stays as given.
    value = limitTo (min, max, defaultToUse);

    if (texts.isNotEmpty())
    {
        valueTexts.addTokens (texts, "|", "\"");
        switch (valueTexts.size())
        {
            case 1: minText = valueTexts[0]; break;
            case 2:
                minText = valueTexts[0];
                maxText = valueTexts[1];
                break;
            case 3:
                minText = valueTexts[0];
                centreText = valueTexts[1];
                maxText = valueTexts[2];
                break;
            default: break;
        }
    }

    changedBits = 0;
    // Virtual dispatch reaches this class's mapping here; subclasses redo it with their own.
    normalisedValue = convertToNormalised (getValue());
}

//==============================================================================
float Parameter::getNormalisedValue() const
{
    // With range 0 to 10, display range 2 to 8 and inversion, the ends map to 0.8 and 0.2 and are
    // swapped; a stored position of 0.9 then reads as 0.8.
    float lo = convertToNormalised (displayLow);
    float hi = convertToNormalised (displayHigh);
    if (lo > hi)
        std::swap (lo, hi); // an inverted mapping puts the display range backwards
    return std::min (hi, std::max (lo, normalisedValue.load()));
}

void Parameter::setNormalisedValue (bool force, int bits, float x)
{
    // A host or a broken state may hand over NaN or infinity; no value may come from that.
    if (! std::isfinite (x))
        return;

    const double v = convertFromNormalised (x);

    if (! force)
    {
        if (x == normalisedValue.load() && v == value.load())
            return;
        // On a stepped parameter from 0 to 4 at value 2, position 0.55 gives 2.2, which still
        // rounds to 2: the exact position is kept but no change is reported.
        if (getNumSteps() != 0 && getIntValue() == roundHalfUpToInt (v))
            bits = 0; // the step is the same: store quietly
    }

    normalisedValue = x;
    value = v;
    markChanged (bits);
}

// Rounds span / n to the nearest of 1, 2, 5 or 10 times a power of ten. Span 10 with n 62.5 gives
// 0.16, scaled to 1.6 with p = -1; 2 is nearer than 1, so the step is 0.2.
double Parameter::chooseNiceStep (double span, double n)
{
    const double m0 = std::abs (span) / n;
    // Zero or infinity would keep the scaling loops below running forever; 0 tells the caller
    // there is no step.
    if (! (std::isfinite (m0) && m0 > 0.0))
        return 0.0;

    double m = m0;
    int p = 0;
    while (m >= 10.0)
    {
        m /= 10.0;
        ++p;
    }
    while (m < 1.0)
    {
        m *= 10.0;
        --p;
    }

    double mantissa = 1.0;
    double distance = std::abs (m - 1.0);
    // 10 is a candidate so that 8 rounds up rather than down to 5. On a tie the smaller one stays,
    // as 1.5 becomes 1.
    for (const double candidate : { 2.0, 5.0, 10.0 })
    {
        const double d = std::abs (m - candidate);
        if (d < distance)
        {
            mantissa = candidate;
            distance = d;
        }
    }
    return mantissa * std::pow (10.0, (double) p);
}

float Parameter::getTickInterval (bool inDisplayRange) const
{
    const double lo = inDisplayRange ? displayLow : minimum;
    const double hi = inDisplayRange ? displayHigh : maximum;
    const double span = hi - lo;

    // n starts as the number of smallest displayable steps and is halved to at most 90. Range 0 to
    // 10 with 2 decimals: 1000 falls to 62.5, the step is 0.2 and the interval 0.02 of the span.
    double n = std::pow (10.0, (double) decimals) * span;
    if (! std::isfinite (n))
        return 0.0f;
    while (n > 90.0)
        n *= 0.5;

    const double step = chooseNiceStep (span, n);
    double result = step / span;
    if (inDisplayRange)
        result *= (displayHigh - displayLow) / (maximum - minimum);
    return std::isfinite (result) ? (float) result : 0.0f;
}

double Parameter::roundValue (double x) const
{
    return Parameter::roundToDecimals (decimals, x);
}

double Parameter::roundToDecimals (int decimalsToUse, double x) const
{
    if ((flags & noRounding) != 0)
        return x;
    const double scale = std::pow (10.0, (double) decimalsToUse);
    // 1.236 at 2 decimals becomes 123.6, then 124.1, floored to 124 and returned as 1.24. Halves
    // go up, so -0.5 at 0 decimals gives 0.
    return std::floor (x * scale + 0.5) / scale;
}

void Parameter::setRangeAndDefault (int decimalsToUse, bool keepValue, double min, double max, double defaultToUse)
{
    if (min == minimum && max == maximum && defaultToUse == rangeDefault && decimalsToUse == decimals)
        return;

    // Value 5 in 0 to 10, range widened to 0 to 20: with keepValue it stays 5 and the position
    // moves from 0.5 to 0.25; without, the position stays 0.5 and the value becomes 10.
    if (keepValue)
    {
        setRange (min, max);
        decimals = decimalsToUse;
        normalisedValue = convertToNormalised (getValue());
        markChanged (allLowBits);
    }
    else
    {
        // Read before setRange, because the position is limited by the old display range converted
        // with the old range.
        const float position = getNormalisedValue();
        setRange (min, max);
        decimals = decimalsToUse;
        setNormalisedValue (true, allLowBits, position);
    }

    rangeDefault = defaultToUse;
    defaultValue = defaultToUse;
    markChanged (rangeChanged);
}

void Parameter::setDisplayRange (int decimalsToUse, double low, double high, double rangeDefaultToUse)
{
    // Narrowing the display range can change what getValue returns although the stored value
    // stays: 9 reads as 8 once the display ends at 8, and as 9 again when it is widened. Comparing
    // before and after finds this and marks it as a value change.
    const double valueBefore = getValue();
    const float positionBefore = getNormalisedValue();

    displayLow = std::max (minimum, low);
    displayHigh = std::min (maximum, high);
    rangeDefault = rangeDefaultToUse;
    decimals = decimalsToUse;
    markChanged (displayRangeChanged);

    if (getValue() != valueBefore || getNormalisedValue() != positionBefore)
        markChanged (allLowBits);
}

void Parameter::setRange (double min, double max)
{
    minimum = min;
    maximum = max;
    displayLow = min;
    displayHigh = max;
}

void Parameter::setValue (bool force, double x)
{
    if (! std::isfinite (x))
        return;

    const float n = convertToNormalised (x);
    if (! force && x == value.load() && n == normalisedValue.load())
        return;

    // Stored as given, even outside the range; the position is limited by convertToNormalised, and
    // getValue limits on reading.
    value = x;
    normalisedValue = n;
    markChanged (allLowBits);
}

int Parameter::getIntValue() const
{
    return roundHalfUpToInt (getValue());
}

double Parameter::getValue() const
{
    return std::min (displayHigh, std::max (displayLow, value.load()));
}

void Parameter::setDefaultNormalisedValue (float x)
{
    setDefaultValue (convertFromNormalised (x));
}

void Parameter::setDefaultValue (double x)
{
    if (x == defaultValue || ! std::isfinite (x))
        return;
    defaultValue = x;
    markChanged (defaultChanged);
}

// clang-format off
int Parameter::getIntMinimum() const { return roundHalfUpToInt (minimum); }
int Parameter::getIntMaximum() const { return roundHalfUpToInt (maximum); }
int Parameter::getIntDefaultValue() const { return roundHalfUpToInt (defaultValue); }
// clang-format on

bool Parameter::setValueFromText (const juce::String& text)
{
    double parsed = 0.0;
    if (! parseText (text, parsed))
        return false;

    // Limited and set by value in double precision: a detour through the float position would
    // change whole numbers above about 2^24 (a maker-wide id, for one).
    setValue (true, limitTo (minimum, maximum, parsed));
    return true;
}

//==============================================================================
float Parameter::fractionToPosition (float fraction) const
{
    if (breakpoints.empty())
        return fraction;

    // Breakpoints are pairs of position and fraction, with (0, 0) and (1, 1) implied as ends. A
    // point (0.5, 0.1) sends fraction 0.55 to 0.5 + 0.45 / 0.9 * 0.5 = 0.75. The points must
    // ascend, as the first matching segment is used.
    float lowPosition = 0.0f, lowFraction = 0.0f;
    for (size_t i = 0; i <= breakpoints.size(); ++i)
    {
        const auto [highPosition, highFraction] = i < breakpoints.size() ? breakpoints[i] : std::pair (1.0f, 1.0f);
        if (fraction >= lowFraction && fraction <= highFraction)
        {
            if (highFraction == lowFraction)
                return lowPosition;
            return lowPosition + (fraction - lowFraction) / (highFraction - lowFraction) * (highPosition - lowPosition);
        }
        lowPosition = highPosition;
        lowFraction = highFraction;
    }
    return fraction;
}

float Parameter::positionToFraction (float position) const
{
    if (breakpoints.empty())
        return position;

    // The inverse walk over the same segments: with the point (0.5, 0.1), position 0.75 gives 0.1
    // + 0.25 / 0.5 * 0.9 = 0.55.
    float lowPosition = 0.0f, lowFraction = 0.0f;
    for (size_t i = 0; i <= breakpoints.size(); ++i)
    {
        const auto [highPosition, highFraction] = i < breakpoints.size() ? breakpoints[i] : std::pair (1.0f, 1.0f);
        if (position >= lowPosition && position <= highPosition)
        {
            if (highPosition == lowPosition)
                return lowFraction;
            return lowFraction + (position - lowPosition) / (highPosition - lowPosition) * (highFraction - lowFraction);
        }
        lowPosition = highPosition;
        lowFraction = highFraction;
    }
    return position;
}

void Parameter::setBreakpoints (std::vector<std::pair<float, float>> points)
{
    breakpoints = std::move (points);
    // The value stays and its position is recomputed for the new curve; no change bits are set.
    normalisedValue = convertToNormalised (getValue());
}

double Parameter::convertFromNormalised (float x) const
{
    // Undoes the breakpoints first and the inversion second, the reverse of convertToNormalised;
    // swapping them would break the round trip.
    x = positionToFraction (x);
    if ((flags & inverted) != 0)
        x = 1.0f - x;
    if (x <= 0.0f)
        return minimum;
    if (x >= 1.0f)
        return maximum;
    return minimum + (double) x * (maximum - minimum);
}

float Parameter::convertToNormalised (double x) const
{
    x = limitTo (minimum, maximum, x);
    const double span = maximum - minimum;
    double f = span != 0.0 ? (x - minimum) / span : 0.0;
    if ((flags & inverted) != 0)
        f = 1.0 - f;
    return fractionToPosition ((float) f);
}

juce::String Parameter::getTextForNormalisedValue (float x) const
{
    return getTextForValue (convertFromNormalised (x));
}

juce::String Parameter::getTextWithUnitForNormalisedValue (float x) const
{
    return getTextWithUnitForValue (convertFromNormalised (x));
}

juce::String Parameter::getTextForValue (double x) const
{
    // The end texts win over the number, also beyond the ends; the centre text needs exact
    // equality, so a value that merely rounds to the centre shows as a number.
    if (x <= minimum && minText.isNotEmpty())
        return minText;
    if (x >= maximum && maxText.isNotEmpty())
        return maxText;
    if (x == centre && centreText.isNotEmpty())
        return centreText;
    if (decimals != 0)
        return NumberText::formatFixed (roundValue (x), decimals);
    return NumberText::formatRoundedInteger (x);
}

juce::String Parameter::getTextWithUnitForValue (double x) const
{
    if (unit.isEmpty() || (x <= minimum && minText.isNotEmpty()) || (x >= maximum && maxText.isNotEmpty()))
        return getTextForValue (x);
    return getTextForValue (x) + " " + getUnit();
}

bool Parameter::parseText (const juce::String& text, double& out) const
{
    // Set first so that a failed parse hands back the live value, on which readPresetXml relies. A
    // number that does parse is not limited to the range; setValueFromText does that itself.
    out = getValue();

    double number = 0.0;
    if (NumberText::readLeadingNumberWithComma (text, number))
    {
        out = number;
        return true;
    }

    const std::pair<const juce::String*, double> specials[] = { { &minText, minimum },
                                                                { &maxText, maximum },
                                                                { &centreText, centre } };
    for (const auto& [special, specialValue] : specials)
    {
        // Without the first test an empty input would match any special text that was not set.
        if (special->isNotEmpty() && text.equalsIgnoreCase (*special))
        {
            out = specialValue;
            return true;
        }
    }
    return false;
}

bool Parameter::parseTextNormalised (const juce::String& text, float& out) const
{
    double parsed = 0.0;
    const bool ok = parseText (text, parsed);
    out = convertToNormalised (parsed);
    return ok;
}

bool Parameter::parseTypedTextNormalised (const juce::String& text, float& out) const
{
    double parsed = 0.0;
    const bool ok = parseTypedText (text, parsed);
    out = convertToNormalised (parsed);
    return ok;
}

//==============================================================================
bool Parameter::hasChanged (int bits) const
{
    return (changedBits.load() & (uint32_t) bits) != 0;
}

bool Parameter::checkAndClearChanged (int bits)
{
    const uint32_t mask = (uint32_t) bits;
    // Reads and clears in one atomic step, so a bit another thread sets meanwhile is either
    // returned now or left for the next call.
    const uint32_t before = changedBits.fetch_and (~mask);
    return (before & mask) != 0;
}

void Parameter::markChanged (int bits)
{
    if (bits != 0)
        changedBits.fetch_or ((uint32_t) bits);
}

//==============================================================================
void Parameter::setSnapPoints (const juce::String& snapText)
{
    snapPoints.clearQuick();

    if (snapText.startsWithChar (':'))
    {
        addRangeSnapPoints (snapText.substring (1));
        return;
    }

    juce::StringArray tokens;
    tokens.addTokens (snapText, ",", "\"");
    for (const auto& token : tokens)
    {
        double point = 0.0;
        if (! parseText (token, point))
            continue;
        // Range 0 to 10 with "2,5" ends as 0, 2, 5, 10.
        if (snapPoints.isEmpty() && point != getMinimum())
            snapPoints.add (getMinimum());
        snapPoints.add (point);
    }

    const double last = snapPoints.isEmpty() ? 0.0 : snapPoints.getLast();
    if (last != getMaximum())
        snapPoints.add (getMaximum());
}

void Parameter::addRangeSnapPoints (const juce::String& rangeText)
{
    juce::StringArray parts;
    parts.addTokens (rangeText, ":", "");
    const juce::String fromToken = parts[0], toToken = parts[1], stepToken = parts[2];

    double from = displayLow, to = displayHigh;
    // A failed parseText leaves the live value in from, so the display end is put back explicitly.
    if (fromToken.isEmpty() || ! parseText (fromToken, from))
        from = displayLow;
    if (toToken.isEmpty() || ! parseText (toToken, to))
        to = displayHigh;

    // clang-format off
    enum class StepKind { equalSteps, naturalUnits, plain };
    // clang-format on
    StepKind kind = StepKind::plain;
    int stepCount = 0;
    double step = 0.0;

    if (stepToken.endsWithChar ('S'))
    {
        kind = StepKind::equalSteps;
        stepCount = stepToken.getIntValue();
        if (stepCount == 0)
            stepCount = 10;
    }
    else
    {
        kind = stepToken.endsWithChar ('L') ? StepKind::naturalUnits : StepKind::plain;
        if (! NumberText::readLeadingNumber (stepToken, step))
            step = 0.0;
        if (step == 0.0)
            step = 1.0;
    }

    if (kind == StepKind::equalSteps)
    {
        const float a = convertToNormalised (from);
        const float b = convertToNormalised (to);
        if (b < a)
            return;
        if (stepCount < 0 || a == b)
        {
            snapPoints.add (convertFromNormalised (a)); // a count that cannot advance
            return;
        }
        stepCount = std::min (stepCount, maxSnapPoints - 1);
        // Positions by index, not by accumulating a float step, so that the last one is exactly b.
        for (int i = 0; i <= stepCount; ++i)
        {
            const float x = i == stepCount ? b : (float) (a + (double) (b - a) * i / stepCount);
            snapPoints.add (convertFromNormalised (x));
        }
        return;
    }

    if (kind == StepKind::naturalUnits || hasLinearScale())
    {
        if (from > to)
            return;
        // A negative step, or one so small that adding it changes nothing, would retreat or repeat
        // up to maxSnapPoints times; then only the first point is added.
        const bool advances = std::isfinite (step) && step > 0.0 && from + step > from;
        const double end = loopEnd (to, step);
        for (int i = 0; i < maxSnapPoints; ++i)
        {
            const double x = from + step * i;
            // Negated so that NaN, for which the comparison is false, ends the loop too.
            if (! (x <= end))
                break;
            snapPoints.add (std::min (x, to));
            if (! advances)
                break;
        }
        return;
    }

    // A logarithmic parameter with a plain step: equal normalised distances, a geometric series.
    const float a = convertToNormalised (from);
    const float b = convertToNormalised (to);
    // The first step sets the ratio: on a logarithmic scale, 100 with step 100 gives 100, 200,
    // 400, 800.
    const double d = (double) convertToNormalised (from + step) - a;
    if (a > b)
        return;
    const bool advances = std::isfinite (d) && d > 0.0;
    const double end = loopEnd (b, d);
    for (int i = 0; i < maxSnapPoints; ++i)
    {
        const double x = a + d * i;
        if (! (x <= end))
            break;
        snapPoints.add (convertFromNormalised ((float) std::min (x, (double) b)));
        if (! advances)
            break;
    }
}

juce::String Parameter::getSnapPointsText() const
{
    juce::StringArray texts;
    for (const double point : snapPoints)
        texts.add (getTextForValue (point));
    return texts.joinIntoString (",");
}

void Parameter::setDefaultSnapPoints()
{
    const double span = maximum - minimum;
    // Range 0 to 10 with 1 decimal: n falls from 100 to 12.5, 0.8 rounds up to a step of 1 and d
    // is 0.1, giving eleven points.
    double n = std::pow (10.0, (double) decimals) * span;
    if (std::isfinite (n))
        while (n > 15.0)
            n *= 0.5;

    const double d = chooseNiceStep (span, n) / span;
    juce::StringArray texts;
    if (std::isfinite (d) && d > 0.0)
    {
        const double end = loopEnd (1.0, d);
        for (int i = 0; i < maxSnapPoints; ++i)
        {
            // d is used as a position, so a subclass with a curved mapping gets points evenly
            // spaced in position, not in value.
            const double x = d * i;
            if (! (x <= end))
                break;
            texts.add (getTextForNormalisedValue ((float) std::min (x, 1.0)));
        }
    }
    // The list form reads the texts back and always adds the minimum and maximum.
    setSnapPoints (texts.joinIntoString (","));
}
