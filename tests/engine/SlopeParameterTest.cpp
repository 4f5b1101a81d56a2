/*
 * Exercises a parameter that stores a percent but can show and read it as a slope in dB per
 * octave. The display mode changes the shown text, the reading of typed text, the rounding and the
 * active snap points, while the stored value and its unit stay percents. The helpers build a fresh
 * parameter for a test and switch its mode, which takes two steps: the flag and the snap list.
 */
#include "engine/SlopeParameter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<SlopeParameter> makeSlope()
{
    auto p = std::make_unique<SlopeParameter> ("slope", "Slope", "%", 1, juce::String(), 0.0, 100.0, 100.0, 0);
    // The text before the bar is the percent list, here 0 to 100 in steps of 10, and the text
    // after it the dB list.
    p->setSnapPoints (":0:100:10|3,3.7,4.5,6,9,12,15,18,24,30,36,48");
    return p;
}

void setMode (SlopeParameter& p, bool decibels)
{
    // What the editor does when it switches the display.
    p.decibelMode = decibels;
    // The qualified call reaches the base class and replaces just the active list. Both halves of
    // the snap text survive, so the mode can be switched again.
    p.Parameter::setSnapPoints (decibels ? p.decibelSnapPercents : p.percentSnapPoints);
}

juce::String joined (const juce::Array<double>& points, int decimals)
{
    juce::StringArray texts;
    for (double x : points)
        texts.add (juce::String (x, decimals));
    return texts.joinIntoString (",");
}
} // namespace

TEST (SlopeParameter, PercentMapsToDecibelsPerOctaveExponentially)
{
    auto p = makeSlope();
    // Each 25 % doubles the slope: 3, 6, 12, 24, 48. The way back is 25 * log2 (dB / 3).
    const struct
    {
        double percent, decibels;
    } cases[] = { { 0, 3 }, { 25, 6 }, { 50, 12 }, { 75, 24 }, { 100, 48 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (p->percentToDecibelsPerOctave (c.percent), c.decibels, 1e-9) << c.percent;
        EXPECT_NEAR (p->decibelsPerOctaveToPercent (c.decibels), c.percent, 1e-9) << c.decibels;
    }
    // The design's order follows the same curve: 3 * 16^(p / 100).
    for (double percent = 0; percent <= 100; percent += 12.5)
        EXPECT_NEAR (p->percentToDecibelsPerOctave (percent), 3.0 * std::pow (16.0, percent / 100.0), 1e-9);

    p->logarithmic = false;
    // The linear curve gives 3 + 0.5 * (48 - 3) = 25.5.
    EXPECT_NEAR (p->percentToDecibelsPerOctave (50), 25.5, 1e-12);
    EXPECT_NEAR (p->decibelsPerOctaveToPercent (25.5), 50, 1e-12);
}

TEST (SlopeParameter, TextsInBothModes)
{
    auto p = makeSlope();
    const float half = p->convertToNormalised (50.0);

    EXPECT_EQ (p->getTextWithUnitForNormalisedValue (half), "50.0 %");
    EXPECT_EQ (p->getTextForValue (50.0), "50.0");

    setMode (*p, true);
    EXPECT_EQ (p->getTextWithUnitForNormalisedValue (half), "12.0 dB");
    EXPECT_EQ (p->getTextWithUnitForNormalisedValue (0.0f), "3.0 dB");
    EXPECT_EQ (p->getTextWithUnitForNormalisedValue (1.0f), "48.0 dB");
    // Stored and host texts stay percents, and so does their unit.
    EXPECT_EQ (p->getTextForValue (50.0), "50.000");
    EXPECT_EQ (p->getUnit(), "%");
    EXPECT_EQ (p->getTextForNormalisedValue (half) + " " + p->getUnit(), "50.000 %");
}

TEST (SlopeParameter, TypedTextInDecibelModeBecomesAPercent)
{
    auto p = makeSlope();
    setMode (*p, true);
    // 24 is three doublings of 3, so 75 %. 2 and 60 lie outside 3 to 48 and end at the nearest
    // limit, and a trailing unit is ignored.
    const struct
    {
        const char* text;
        double percent;
    } cases[] = { { "24", 75 }, { "2", 0 }, { "60", 100 }, { "12 dB", 50 } };
    for (const auto& c : cases)
    {
        float out = -1.0f;
        ASSERT_TRUE (p->parseTypedTextNormalised (c.text, out)) << c.text;
        EXPECT_NEAR (p->convertFromNormalised (out), c.percent, 1e-4) << c.text;
    }

    setMode (*p, false);
    float out = -1.0f;
    ASSERT_TRUE (p->parseTypedTextNormalised ("24", out));
    EXPECT_NEAR (p->convertFromNormalised (out), 24.0, 1e-4);
}

TEST (SlopeParameter, TextThatDoesNotReadKeepsTheValue)
{
    auto p = makeSlope();
    p->setValue (true, 30.0);
    for (bool decibels : { false, true })
    {
        setMode (*p, decibels);
        // Some of these, such as nan, inf and the overflowing 1e999, can be read as numbers but
        // are not finite, and so are refused like plain words.
        for (const char* text : { "", "abc", "nan", "inf", "-inf", "1e999" })
        {
            // On failure the output has to receive the current value; the -1 put in here would
            // show if it were left unwritten.
            float out = -1.0f;
            EXPECT_FALSE (p->parseTypedTextNormalised (text, out)) << text;
            EXPECT_FLOAT_EQ (out, p->getNormalisedValue()) << text;
            EXPECT_FALSE (p->setValueFromText (text)) << text;
            EXPECT_DOUBLE_EQ (p->getValue(), 30.0) << text;
        }
    }
}

TEST (SlopeParameter, RoundingOnlyInPercentMode)
{
    auto p = makeSlope();
    EXPECT_DOUBLE_EQ (p->roundValue (7.5642), 7.6);
    setMode (*p, true);
    // Percents are rounded to one decimal, but a dB step seldom falls on a tenth: 3.7 dB lies at
    // 7.564 %, so dB mode keeps the value as given.
    EXPECT_DOUBLE_EQ (p->roundValue (7.5642), 7.5642);
}

TEST (SlopeParameter, SnapPointsOfBothModes)
{
    auto p = makeSlope();
    EXPECT_EQ (p->percentSnapPoints, "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0");
    EXPECT_EQ (p->decibelSnapPoints, "3,3.7,4.5,6,9,12,15,18,24,30,36,48");
    EXPECT_EQ (p->decibelSnapPercents,
               "0.000,7.564,14.624,25.000,39.624,50.000,58.048,64.624,75.000,83.048,89.624,100.000");
    EXPECT_EQ (p->getSnapPointsText(),
               "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0|3,3.7,4.5,6,9,12,15,18,24,30,36,48");
    EXPECT_EQ (joined (p->getSnapPoints(), 0), "0,10,20,30,40,50,60,70,80,90,100");

    setMode (*p, true);
    EXPECT_EQ (joined (p->getSnapPoints(), 3), p->decibelSnapPercents);

    // Each dB snap percent shows as its dB value.
    const double decibels[] = { 3, 3.7, 4.5, 6, 9, 12, 15, 18, 24, 30, 36, 48 };
    // Percents kept to three decimals are off by up to 0.0005, under 0.001 dB even at the steep
    // end, so 0.01 leaves room.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR (p->percentToDecibelsPerOctave (p->getSnapPoints()[i]), decibels[i], 0.01);
}

TEST (SlopeParameter, SnapTextWithoutDecibelPartSnapsAlikeInBothModes)
{
    auto p = makeSlope();
    p->setSnapPoints ("0,25,50,75,100");
    // Without a bar the dB list is empty and both modes share the percent list, which in dB shows
    // as 3, 6, 12, 24 and 48.
    EXPECT_EQ (p->decibelSnapPoints, "");
    EXPECT_EQ (p->decibelSnapPercents, p->percentSnapPoints);
    const auto percentPoints = p->getSnapPoints();
    setMode (*p, true);
    // In dB mode the percent list was rendered with "%.3f" texts but reads back to the same points.
    EXPECT_EQ (p->getSnapPoints(), percentPoints);
    EXPECT_EQ (p->getSnapPointsText(), "0.0,25.0,50.0,75.0,100.0|");
}
