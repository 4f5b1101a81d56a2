/*
 * Pins down how a Parameter turns numbers into text, normalised positions and snap points and
 * back, and which change bits its setters leave behind. Many tests walk a table of cases and
 * stream the case into the failure message, so a failing row can be told from its neighbours.
 * Change bits stay set until checkAndClearChanged takes them, which is why tests clear them before
 * the step they measure. Two tests run threads against one shared Parameter, and one switches the
 * locale of the whole process and has to put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include "framework/DiscreteParameter.h"
#include "framework/Parameter.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The braces hold two iterators, not two doubles, so they pick the range constructor and copy the
// points. As a std::vector the result can be compared and printed by gtest.
std::vector<double> toVector (const juce::Array<double>& points)
{
    return { points.begin(), points.end() };
}

/** A plain parameter with the usual test range 0..20 and no texts. */
Parameter makeLinear (double min = 0.0, double max = 20.0, int decimals = 0)
{
    // The minimum is passed twice, the second time as the default, so a fresh object starts at its
    // minimum with no change bits pending.
    return Parameter ("p", "P", "", decimals, "", min, max, min, 0);
}

/** Switches the process to a decimal-comma locale for one test and back afterwards. */
struct ScopedDecimalCommaLocale
{
    ScopedDecimalCommaLocale()
    {
        // A null locale only queries the current one. The returned text belongs to the C library
        // and a later setlocale call may overwrite it, so it is copied into a string before the
        // switch.
        const char* old = std::setlocale (LC_ALL, nullptr);
        previous = old != nullptr ? old : "C";
        // setlocale returns null and changes nothing when the locale is not installed. The result
        // is kept so that the test can tell a real switch from a failed one.
        active = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Also runs when an ASSERT leaves the test early, so later tests do not inherit the decimal
    // comma.
    ~ScopedDecimalCommaLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    std::string previous;
    bool active = false;
};
} // namespace

//==============================================================================
TEST (Parameter, ConstructionSplitsIdAndTextsAndLimitsOnlyTheValue)
{
    // The default of 40 lies above the maximum of 30 on purpose: the value is limited to 30 while
    // the default keeps 40. The empty name falls back to the whole ID text, including the bar and
    // the alternate ID.
    Parameter p ("cutoff|freq", "", "Hz", 1, "Low|Mid|High", 10.0, 30.0, 40.0, Parameter::noRounding);
    EXPECT_EQ (p.getTypeName(), "Parameter");
    EXPECT_EQ (p.getID(), "cutoff");
    EXPECT_TRUE (p.hasAlternateID());
    EXPECT_EQ (p.getAlternateID(), "freq");
    EXPECT_EQ (p.getName(), "cutoff|freq");
    EXPECT_EQ (p.getMinText(), "Low");
    EXPECT_EQ (p.getCentreText(), "Mid");
    EXPECT_EQ (p.getMaxText(), "High");
    // Halfway between 10 and 30, independent of the default.
    EXPECT_DOUBLE_EQ (p.getCentre(), 20.0);
    EXPECT_DOUBLE_EQ (p.getValue(), 30.0);
    EXPECT_DOUBLE_EQ (p.getDefaultValue(), 40.0);
    EXPECT_DOUBLE_EQ (p.rangeDefault, 40.0);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 1.0f);
    // Limiting the start value during construction does not count as a change.
    EXPECT_EQ (p.getChangedBits(), 0u);

    // clang-format off
    struct Case { const char* texts; const char* minText; const char* centreText; const char* maxText; };
    // clang-format on
    const Case cases[] = {
        { "Off", "Off", "", "" },
        { "Off|On", "Off", "", "On" },
        { "a|b|c|d", "", "", "" },
        { "\"x|y\"|z", "\"x|y\"", "", "z" },
    };
    // The number of parts decides where they go: one is the minimum text, two are minimum and
    // maximum, three add the centre between them, and four give no texts at all. A bar inside
    // quotes does not split, and the quotes stay in the text.
    for (const auto& c : cases)
    {
        // An ID that begins with the bar has an empty first part, yet the alternate ID after it is
        // still found.
        Parameter q ("|alt", "", "", 0, c.texts, 0.0, 1.0, 0.0, 0);
        EXPECT_EQ (q.getID(), "") << c.texts;
        EXPECT_EQ (q.getAlternateID(), "alt") << c.texts;
        EXPECT_EQ (q.getMinText(), c.minText) << c.texts;
        EXPECT_EQ (q.getCentreText(), c.centreText) << c.texts;
        EXPECT_EQ (q.getMaxText(), c.maxText) << c.texts;
    }
}

// invalidParameter answers the usual queries like a normal parameter with range 0..1 and no flags,
// so code that holds a reference to it can read it without a special case.
TEST (Parameter, InvalidParameterIsAUsableSentinel)
{
    EXPECT_EQ (invalidParameter.getID(), "invalid");
    EXPECT_EQ (invalidParameter.getName(), "invalid");
    EXPECT_DOUBLE_EQ (invalidParameter.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (invalidParameter.getMaximum(), 1.0);
    EXPECT_EQ (invalidParameter.getFlags(), 0);
    EXPECT_EQ (invalidParameter.getValueText(), "0");
}

//==============================================================================
TEST (Parameter, TextsFollowSpecialTextsUnitsAndRounding)
{
    // The three texts belong to -10, 0 and 10, the centre being the midpoint of the range.
    Parameter withTexts ("g", "Gain", "dB", 1, "Off|Unity|Max", -10.0, 10.0, 0.0, 0);
    Parameter whole ("w", "Whole", "", 0, "", -10.0, 10.0, 0.0, 0);
    Parameter twoDecimals ("t", "Two", "ms", 2, "", 0.0, 10.0, 0.0, 0);
    // noRounding affects the value, not the text: 1.234 stays 1.234 but is still shown with two
    // decimals as 1.23.
    Parameter unrounded ("u", "Unrounded", "", 2, "", 0.0, 10.0, 0.0, Parameter::noRounding);

    // clang-format off
    struct Case { const Parameter* p; double x; const char* text; const char* withUnit; };
    // clang-format on
    const Case cases[] = {
        { &withTexts, -10.0, "Off", "Off" }, // the min text carries no unit
        { &withTexts, -12.0, "Off", "Off" },
        { &withTexts, 10.0, "Max", "Max" },
        { &withTexts, 0.0, "Unity", "Unity dB" }, // the centre text does
        { &withTexts, 0.04, "0.0", "0.0 dB" },
        { &withTexts, 2.25, "2.3", "2.3 dB" },
        { &whole, 2.5, "3", "3" },
        { &whole, -2.5, "-2", "-2" },
        { &whole, -0.4, "0", "0" },
        { &twoDecimals, 5.25, "5.25", "5.25 ms" },
        { &twoDecimals, 1.125, "1.13", "1.13 ms" }, // half up, where printf alone would round to even
        { &unrounded, 1.234, "1.23", "1.23" },
    };
    // Halves go up towards plus infinity, so 2.5 becomes 3 but -2.5 becomes -2, and -0.4 gives a
    // zero without a minus sign. The centre text needs the centre value itself: 0.04 is shown as
    // 0.0, not as Unity. A value below the minimum, such as -12, still gets the minimum text.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.p->getTextForValue (c.x), c.text) << c.p->getID() << " " << c.x;
        EXPECT_EQ (c.p->getTextWithUnitForValue (c.x), c.withUnit) << c.p->getID() << " " << c.x;
    }
    EXPECT_DOUBLE_EQ (unrounded.roundValue (1.234), 1.234);
    // The number of decimals comes from the argument, not from the parameter, which has two: 1.25
    // at one decimal becomes 1.3.
    EXPECT_DOUBLE_EQ (twoDecimals.roundToDecimals (1, 1.25), 1.3);
}

TEST (Parameter, ParseTextReadsNumbersCommasAndSpecialTexts)
{
    // The default of 3 differs from the values of the special texts, so a failed parse, which
    // reports the current value, cannot be mistaken for a match.
    Parameter p ("g", "Gain", "dB", 1, "Off|Unity|Max", -10.0, 10.0, 3.0, 0);

    // clang-format off
    struct Case { const char* text; bool ok; double expected; };
    // clang-format on
    const Case cases[] = {
        { "1,5", true, 1.5 },       { "12 dB", true, 12.0 }, // not limited
        { "  -7.25", true, -7.25 }, { "+2", true, 2.0 },         { "1e1", true, 10.0 },   { "off", true, -10.0 },
        { "OFF", true, -10.0 },     { "Off", true, -10.0 },      { "unity", true, 0.0 },  { "MAX", true, 10.0 },
        { "abc", false, 3.0 },                              // failure reports the current value
        { "", false, 3.0 },         { " Off", false, 3.0 }, // special texts compare the whole text
        { "nan", false, 3.0 },                              // not finite: no number
        { "inf", false, 3.0 },      { "-infinity", false, 3.0 }, { "1e999", false, 3.0 },
    };
    for (const auto& c : cases)
    {
        // Starts at a number no row expects, so a failed parse that left the output untouched
        // would show up.
        double out = -123.0;
        EXPECT_EQ (p.parseText (c.text, out), c.ok) << c.text;
        EXPECT_DOUBLE_EQ (out, c.expected) << c.text;
        EXPECT_EQ (p.parseTypedText (c.text, out), c.ok) << c.text;
    }

    float normalised = -1.0f;
    // A failure yields the position of the current value: 3 in the range -10..10 is 13 / 20 =
    // 0.65.
    EXPECT_FALSE (p.parseTextNormalised ("abc", normalised));
    EXPECT_FLOAT_EQ (normalised, p.convertToNormalised (3.0));
    // The plain parse would return 20 as it stands, but a position has to lie in 0..1, so a number
    // above the maximum of 10 ends at 1.
    EXPECT_TRUE (p.parseTypedTextNormalised ("20", normalised));
    EXPECT_FLOAT_EQ (normalised, 1.0f);
}

TEST (Parameter, NonFiniteNumbersFallBackToSpecialTexts)
{
    // These words would be read as numbers by the C library. Since a number that is not finite is
    // rejected, the parse goes on to compare them with the minimum and maximum texts, ignoring
    // case.
    Parameter p ("x", "", "", 0, "nan|inf", 0.0, 1.0, 0.0, 0);
    // Halfway between the two expected results, so both parses have to write the output.
    double out = 0.5;
    EXPECT_TRUE (p.parseText ("inf", out));
    EXPECT_DOUBLE_EQ (out, 1.0);
    EXPECT_TRUE (p.parseText ("NaN", out));
    EXPECT_DOUBLE_EQ (out, 0.0);
}

TEST (Parameter, TextsDoNotDependOnTheProcessLocale)
{
    ScopedDecimalCommaLocale locale;
    // Stops the test here, because in a locale with a decimal point the checks below would pass
    // without proving anything.
    ASSERT_TRUE (locale.active) << "de_DE.UTF-8 is missing (package locales-all)";

    // The locale really is a decimal-comma one for the C library.
    char printed[32];
    std::snprintf (printed, sizeof (printed), "%.2f", 5.25);
    ASSERT_STREQ (printed, "5,25");

    Parameter p ("t", "T", "ms", 2, "", 0.0, 10.0, 0.0, 0);
    double out = 0.0;
    // Input takes both a dot and a comma as the decimal sign, while output uses a dot whatever the
    // locale says.
    EXPECT_TRUE (p.parseText ("2.5", out));
    EXPECT_DOUBLE_EQ (out, 2.5);
    EXPECT_TRUE (p.parseText ("1,5", out));
    EXPECT_DOUBLE_EQ (out, 1.5);
    EXPECT_EQ (p.getTextForValue (5.25), "5.25");
    EXPECT_EQ (p.getTextWithUnitForValue (5.25), "5.25 ms");

    ASSERT_TRUE (p.setValueFromText ("7.75"));
    EXPECT_DOUBLE_EQ (p.getValue(), 7.75);

    // In a snap point list the comma separates entries instead of marking decimals, so this is 2.5
    // and 7.5. The ends of the range, 0 and 10, are added around them.
    p.setSnapPoints ("2.5,7.5");
    EXPECT_EQ (toVector (p.getSnapPoints()), (std::vector<double> { 0.0, 2.5, 7.5, 10.0 }));
    EXPECT_EQ (p.getSnapPointsText(), "0.00,2.50,7.50,10.00");
}

//==============================================================================
TEST (Parameter, NormalisationRoundTripsOverTheWholeRange)
{
    Parameter plain ("a", "", "", 2, "", -50.0, 150.0, 0.0, 0);
    Parameter inverted ("b", "", "", 2, "", 10.0, 20.0, 10.0, Parameter::inverted);

    EXPECT_FLOAT_EQ (inverted.convertToNormalised (10.0), 1.0f);
    EXPECT_FLOAT_EQ (inverted.convertToNormalised (20.0), 0.0f);
    EXPECT_FLOAT_EQ (inverted.getNormalisedValue(), 1.0f);
    // An inverted parameter counts down from its maximum: 20 - 0.25 * 10 = 17.5.
    EXPECT_DOUBLE_EQ (inverted.convertFromNormalised (0.25f), 17.5);

    for (const Parameter* p : { &plain, &inverted })
    {
        const double span = p->getMaximum() - p->getMinimum();
        // Runs through 1001 evenly spaced values, both ends included.
        for (int i = 0; i <= 1000; ++i)
        {
            const double x = p->getMinimum() + span * i / 1000.0;
            const float n = p->convertToNormalised (x);
            ASSERT_GE (n, 0.0f);
            ASSERT_LE (n, 1.0f);
            // The position is a float with about seven significant digits, so the way back cannot
            // be exact. The tolerance grows with the range: 0.0002 for the span of 200 and 0.00001
            // for the span of 10.
            EXPECT_NEAR (p->convertFromNormalised (n), x, span * 1.0e-6) << p->getID() << " " << x;
        }
        // Positions outside 0..1 are limited to the nearer end before they are converted, for
        // inverted parameters too.
        EXPECT_DOUBLE_EQ (p->convertFromNormalised (-0.5f), p->convertFromNormalised (0.0f));
        EXPECT_DOUBLE_EQ (p->convertFromNormalised (1.5f), p->convertFromNormalised (1.0f));
        EXPECT_FLOAT_EQ (p->convertToNormalised (p->getMaximum() + 100.0), p->convertToNormalised (p->getMaximum()));
    }
}

TEST (Parameter, BreakpointTableMapsBothWays)
{
    Parameter p ("a", "", "", 2, "", 0.0, 100.0, 0.0, 0);
    // The first half of the travel covers only the first tenth of the range.
    p.setBreakpoints ({ { 0.5f, 0.1f } });
    // The table point joins two straight lines, from (0, 0) to (0.5, 0.1) and on to (1, 1).
    // Position 0.75 is halfway along the second one: 0.1 + 0.5 * 0.9 = 0.55 of the range, which is
    // 55.
    EXPECT_NEAR (p.convertFromNormalised (0.5f), 10.0, 1.0e-4);
    EXPECT_NEAR (p.convertFromNormalised (0.25f), 5.0, 1.0e-4);
    EXPECT_NEAR (p.convertFromNormalised (0.75f), 55.0, 1.0e-4);
    EXPECT_NEAR (p.convertToNormalised (10.0), 0.5f, 1.0e-6);
    EXPECT_NEAR (p.convertToNormalised (55.0), 0.75f, 1.0e-6);
}

TEST (Parameter, SetValueAndSetNormalisedValueMarkOnlyRealChanges)
{
    auto p = makeLinear();
    // The first argument forces a mark even without a change, and the second names the bits to
    // set. Here 0 moves to 10, a real change, so no force is needed.
    p.setNormalisedValue (false, Parameter::allLowBits, 0.5f);
    EXPECT_DOUBLE_EQ (p.getValue(), 10.0);
    EXPECT_EQ (p.getChangedBits(), 0xffffu);

    // Takes the marks of the first set, otherwise the repeated set below could not be seen to add
    // none.
    ASSERT_TRUE (p.checkAndClearChanged (Parameter::allLowBits));
    p.setNormalisedValue (false, Parameter::allLowBits, 0.5f);
    EXPECT_EQ (p.getChangedBits(), 0u) << "the same position changed nothing";

    p.setValue (false, 10.0);
    EXPECT_EQ (p.getChangedBits(), 0u);
    p.setValue (true, 10.0);
    EXPECT_EQ (p.getChangedBits(), 0xffffu) << "a forced set marks all low bits";

    p.checkAndClearChanged (Parameter::allLowBits);
    p.setValue (false, 25.0); // not limited when stored, limited when read
    EXPECT_DOUBLE_EQ (p.getValue(), 20.0);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 1.0f);

    // Values that cannot be values are ignored.
    p.checkAndClearChanged (Parameter::allLowBits);
    // Forcing does not help a NaN or an infinity: the stored value stays and no bit is set,
    // although a forced set would otherwise mark even an unchanged value.
    p.setValue (true, std::nan (""));
    p.setNormalisedValue (true, Parameter::allLowBits, std::numeric_limits<float>::quiet_NaN());
    p.setNormalisedValue (true, Parameter::allLowBits, std::numeric_limits<float>::infinity());
    EXPECT_DOUBLE_EQ (p.getValue(), 20.0);
    EXPECT_EQ (p.getChangedBits(), 0u);
}

TEST (Parameter, SteppedParameterStoresMovesWithinAStepQuietly)
{
    DiscreteParameter p ("d", "", "", 0, 6, 3, "");
    // 3.3 lies inside the step of whole number 3, at position 3.3 / 6 = 0.55.
    const float withinStep = p.convertToNormalised (3.3);
    p.setNormalisedValue (false, Parameter::allLowBits, withinStep);
    // The exact value is stored, so small moves can add up to a step, but no bit is set while the
    // whole number stays 3.
    EXPECT_NEAR (p.getValue(), 3.3, 1.0e-6);
    EXPECT_EQ (p.getChangedBits(), 0u);

    // Moving on to 4 changes the whole number, and that marks the low bits.
    p.setNormalisedValue (false, Parameter::allLowBits, p.convertToNormalised (4.0));
    EXPECT_EQ (p.getIntValue(), 4);
    EXPECT_EQ (p.getChangedBits(), 0xffffu);
}

TEST (Parameter, DefaultChangesMarkTheirOwnBit)
{
    auto p = makeLinear();
    // The default is already 0, so setting it again marks nothing.
    p.setDefaultValue (0.0);
    EXPECT_EQ (p.getChangedBits(), 0u);
    // A quarter of 0..20 is 5. The value itself is not touched, so the low bits stay clear.
    p.setDefaultNormalisedValue (0.25f);
    EXPECT_DOUBLE_EQ (p.getDefaultValue(), 5.0);
    EXPECT_EQ (p.getChangedBits(), (uint32_t) Parameter::defaultChanged);
    // rangeDefault is kept apart from the current default and moves with the range setters, not
    // with this one.
    EXPECT_DOUBLE_EQ (p.rangeDefault, 0.0);
}

TEST (Parameter, RangeChangesKeepEitherValueOrPosition)
{
    auto keep = makeLinear (0.0, 20.0, 1);
    keep.setValue (true, 10.0);
    // Clears the bits above the low sixteen as well. allLowBits would leave a pending rangeChanged
    // in place and spoil the comparison below.
    keep.checkAndClearChanged (0x7fffffff);
    // With true the value stays and its position moves: 10 was at 0.5 of 0..20 and is at 0.25 of
    // 0..40. The low bits are marked although the value reads the same.
    keep.setRangeAndDefault (1, true, 0.0, 40.0, 5.0);
    EXPECT_DOUBLE_EQ (keep.getValue(), 10.0);
    EXPECT_FLOAT_EQ (keep.getNormalisedValue(), 0.25f);
    EXPECT_DOUBLE_EQ (keep.getDefaultValue(), 5.0);
    EXPECT_DOUBLE_EQ (keep.rangeDefault, 5.0);
    EXPECT_EQ (keep.getChangedBits(), 0xffffu | Parameter::rangeChanged);

    auto move = makeLinear (0.0, 20.0, 1);
    move.setValue (true, 10.0);
    // With false the position stays and the value moves: 0.5 of 0..40 is 20.
    move.setRangeAndDefault (1, false, 0.0, 40.0, 5.0);
    EXPECT_DOUBLE_EQ (move.getValue(), 20.0);
    EXPECT_FLOAT_EQ (move.getNormalisedValue(), 0.5f);

    move.checkAndClearChanged (0x7fffffff);
    move.setRangeAndDefault (1, false, 0.0, 40.0, 5.0);
    EXPECT_EQ (move.getChangedBits(), 0u) << "the same range changes nothing";
}

TEST (Parameter, DisplayRangeLimitsValueAndPosition)
{
    auto p = makeLinear (0.0, 20.0, 1);
    p.setValue (true, 2.0);
    p.checkAndClearChanged (0x7fffffff);

    // The lower end of -5 is limited to the real minimum of 0. The value 2 lies inside 0..15, so
    // it stays and the low bits are not marked.
    p.setDisplayRange (1, -5.0, 15.0, 7.0);
    EXPECT_DOUBLE_EQ (p.displayLow, 0.0);
    EXPECT_DOUBLE_EQ (p.displayHigh, 15.0);
    EXPECT_DOUBLE_EQ (p.rangeDefault, 7.0);
    EXPECT_EQ (p.getChangedBits(), (uint32_t) Parameter::displayRangeChanged) << "the value stayed visible";

    p.checkAndClearChanged (0x7fffffff);
    // Now 2 is below the display range and is lifted to 5, which counts as a value change. Its
    // position is still measured on the full range: 5 / 20 = 0.25.
    p.setDisplayRange (1, 5.0, 15.0, 7.0);
    EXPECT_DOUBLE_EQ (p.getValue(), 5.0);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.25f);
    EXPECT_EQ (p.getChangedBits(), 0xffffu | Parameter::displayRangeChanged);
    // A step of 0.2 over the display span of 10, as a share of the whole range of 20.
    EXPECT_NEAR (p.getTickInterval (true), 0.01f, 1.0e-7);
}

TEST (Parameter, TickIntervalPicksOneTwoFiveOrTen)
{
    // clang-format off
    struct Case { double min, max; int decimals; double step; };
    // clang-format on
    const Case cases[] = {
        { 0.0, 100.0, 1, 2.0 },     { 20.0, 20000.0, 0, 200.0 }, { 5.0, 50.0, 1, 1.0 },
        { 0.0, 1.0, 0, 1.0 / 1.0 }, { 0.0, 1000.0, 0, 20.0 },
    };
    // The interval comes back as a share of the range, not in units: a step of 200 over 20..20000
    // is 200 / 19980, about 0.01.
    for (const auto& c : cases)
    {
        Parameter p ("p", "", "", c.decimals, "", c.min, c.max, c.min, 0);
        EXPECT_NEAR (p.getTickInterval (false), c.step / (c.max - c.min), 1.0e-7) << c.min << ".." << c.max;
        // About 90 ticks at most (the nice step may round down a little).
        EXPECT_LE ((c.max - c.min) / c.step, 100.0);
    }
}

//==============================================================================
TEST (Parameter, SnapPointListsBeginAtMinimumAndEndAtMaximum)
{
    // clang-format off
    struct Case { double max; const char* text; std::vector<double> points; };
    // clang-format on
    const Case cases[] = {
        { 20.0, "5,10", { 0, 5, 10, 20 } },
        { 20.0, "0,20", { 0, 20 } },
        { 20.0, "", { 20 } },
        { 0.0, "", {} },
        { 20.0, "5,junk,15", { 0, 5, 15, 20 } },
        { 20.0, "junk,5", { 0, 5, 20 } },
        { 20.0, "2,5;7", { 0, 2, 5, 20 } },
    };
    // Entries that are not numbers are dropped, and an entry such as 5;7 is read as far as its
    // number goes. Ends that are already listed are not doubled. An empty list gives just the
    // maximum, or no point when the maximum is 0.
    for (const auto& c : cases)
    {
        // The row with maximum 0 gets a minimum of -20, so its range is not empty.
        Parameter p ("p", "", "", 0, "", c.max == 0.0 ? -20.0 : 0.0, c.max, 0.0, 0);
        p.setSnapPoints (c.text);
        auto expected = c.points;
        if (c.max == 0.0)
            expected = {};
        EXPECT_EQ (toVector (p.getSnapPoints()), expected) << "\"" << c.text << "\"";
    }
}

TEST (Parameter, SnapPointRangesOnALinearParameter)
{
    std::vector<double> wholeNumbers;
    for (int i = 0; i <= 20; ++i)
        wholeNumbers.push_back (i);

    // clang-format off
    struct Case { const char* text; std::vector<double> points; };
    // clang-format on
    const Case cases[] = {
        { ":0:20:5", { 0, 5, 10, 15, 20 } },
        { ":0:20:4S", { 0, 5, 10, 15, 20 } },
        { ":0:20:5L", { 0, 5, 10, 15, 20 } },
        { ":0:20", wholeNumbers },
        { ":0:20:0", wholeNumbers }, // a zero step reads as 1
        { "::", wholeNumbers },      // the display range
        { ":5:12:3", { 5, 8, 11 } },
        { ":20:0:5", {} }, // backwards: nothing
        { ":0:1:0.1",
          { 0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001, 0.8, 0.9, 1 } },
    };
    // The parts are start, end and step. With an S the last part is the number of equal steps
    // instead, so 4S over 0..20 gives five points. Unlike a plain list, a range does not add the
    // ends: 5 to 12 in steps of 3 stops at 11.
    for (const auto& c : cases)
    {
        auto p = makeLinear();
        p.setSnapPoints (c.text);
        const auto got = toVector (p.getSnapPoints());
        // Has to stop on a mismatch, because the loop below indexes the expected points by the
        // size of the result.
        ASSERT_EQ (got.size(), c.points.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], c.points[i], 1.0e-9) << c.text << " point " << i;
    }
}

TEST (Parameter, EqualStepSnapPointsKeepTheirEndPoint)
{
    // Step sizes such as 1/3 are not exact in binary, so stepping until the end is passed could
    // lose the last point or add one. Counts from 1 to 40 cover many such fractions, and the last
    // point has to be exactly 1.
    for (int n = 1; n <= 40; ++n)
    {
        Parameter p ("p", "", "", 2, "", 0.0, 1.0, 0.0, 0);
        p.setSnapPoints (":0:1:" + juce::String (n) + "S");
        const auto& points = p.getSnapPoints();
        ASSERT_EQ (points.size(), n + 1) << n << " steps";
        EXPECT_DOUBLE_EQ (points.getFirst(), 0.0) << n;
        EXPECT_DOUBLE_EQ (points.getLast(), 1.0) << n;
        for (int i = 0; i <= n; ++i)
            EXPECT_NEAR (points[i], (double) i / n, 1.0e-6) << n << " steps, point " << i;
    }

    Parameter p ("p", "", "", 2, "", 0.0, 1.0, 0.0, 0);
    p.setSnapPoints (":0:1:S");
    EXPECT_EQ (p.getSnapPoints().size(), 11) << "a missing count is 10";
}

TEST (Parameter, SnapRangesThatDoNotAdvanceEnd)
{
    // Negative steps, a step of 1e-300 that is negligible next to 20, an empty range and a number
    // beyond the range of a double. What matters is that the call returns with at least one point
    // and within the limit.
    const char* texts[] = { ":0:20:-1", ":0:20:-3S", ":0:20:1e-300L", ":0:20:-2L", ":5:5:0S", ":0:20:1e400" };
    for (const char* text : texts)
    {
        auto p = makeLinear();
        p.setSnapPoints (text);
        EXPECT_LE (p.getSnapPoints().size(), Parameter::maxSnapPoints) << text;
        EXPECT_GE (p.getSnapPoints().size(), 1) << text;
    }

    auto p = makeLinear();
    p.setSnapPoints (":0:20:1e-9L"); // advances, but would make 2e10 points
    EXPECT_EQ (p.getSnapPoints().size(), Parameter::maxSnapPoints);

    // A huge step count is cut at the limit too, not refused.
    p.setSnapPoints (":0:20:100000000S");
    EXPECT_EQ (p.getSnapPoints().size(), Parameter::maxSnapPoints);
}

TEST (Parameter, DefaultSnapPointsAreEvenAndIncludeTheEnds)
{
    Parameter percent ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0);
    // The spacing follows the range: 0..100 gets steps of 10, while 0..7 without decimals below
    // gets steps of 1.
    percent.setDefaultSnapPoints();
    std::vector<double> tens;
    for (int i = 0; i <= 10; ++i)
        tens.push_back (i * 10.0);
    EXPECT_EQ (toVector (percent.getSnapPoints()), tens);
    EXPECT_EQ (percent.getSnapPointsText(), "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0");

    Parameter odd ("o", "", "", 0, "", 0.0, 7.0, 0.0, 0);
    odd.setDefaultSnapPoints();
    EXPECT_EQ (toVector (odd.getSnapPoints()), (std::vector<double> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

//==============================================================================
TEST (Parameter, CheckAndClearClearsExactlyTheAskedBits)
{
    auto p = makeLinear();
    // Marks dsp, which is 0x1, and editor, which is 0x2.
    p.markChanged (0x3);
    EXPECT_TRUE (p.hasChanged (Parameter::editor));
    EXPECT_TRUE (p.checkAndClearChanged (Parameter::editor));
    EXPECT_EQ (p.getChangedBits(), 0x1u);
    // A mark is handed out once: the call that clears it returns true, the next one false.
    EXPECT_FALSE (p.checkAndClearChanged (Parameter::editor));
    // One pending bit out of those asked for is enough for true. Only dsp is left here, so host
    // with editor finds nothing and dsp with host does.
    EXPECT_FALSE (p.hasChanged (Parameter::host | Parameter::editor));
    EXPECT_TRUE (p.hasChanged (Parameter::dsp | Parameter::host));

    p.markChanged (Parameter::allLowBits);
    // These three bits lie outside the low sixteen, so marking a value change does not report a
    // range or default change.
    EXPECT_FALSE (p.hasChanged (Parameter::rangeChanged | Parameter::displayRangeChanged | Parameter::defaultChanged));
}

TEST (Parameter, ChangeBitsOfTwoThreadsNeverEraseEachOther)
{
    // Each thread owns one bit: it marks it and must find it still pending when it clears it.
    // A non-atomic read-modify-write in one thread would sometimes wipe the other thread's mark.
    auto p = makeLinear();
    constexpr int rounds = 200000;
    // Atomic because both workers may count a loss.
    std::atomic<int> lost { 0 };

    // Captures locals by reference, so both threads have to be joined before the test returns.
    auto worker = [&] (int bit) {
        for (int i = 0; i < rounds; ++i)
        {
            p.markChanged (bit);
            if (! p.checkAndClearChanged (bit))
                ++lost;
        }
    };
    std::thread dspThread (worker, (int) Parameter::dsp);
    std::thread editorThread (worker, (int) Parameter::editor);
    dspThread.join();
    editorThread.join();

    EXPECT_EQ (lost.load(), 0);
    // The last thing each worker does is clear its own bit, so nothing may be left over.
    EXPECT_EQ (p.getChangedBits(), 0u);
}

TEST (Parameter, ValuesWrittenOnOneThreadAreWholeOnAnother)
{
    // The range is wide enough that 250 and 750 are not limited when read.
    auto p = makeLinear (0.0, 1000.0);
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    std::thread reader ([&] {
        while (! stop.load())
        {
            const double v = p.getValue();
            // 0 is the start value, which the reader may see before the first write. Anything else
            // would be a mix of the halves of two doubles.
            if (v != 250.0 && v != 750.0 && v != 0.0)
                ++torn;
        }
    });
    for (int i = 0; i < 200000; ++i)
        p.setValue (true, (i & 1) != 0 ? 250.0 : 750.0);
    // Set after the last write, and the join must come before torn is read.
    stop = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}

//==============================================================================
TEST (Parameter, SetValueFromTextKeepsLargeWholeNumbersExact)
{
    // A float holds whole numbers exactly only up to 16777216, so taking the text through a
    // normalised position would change many of these eight-digit numbers.
    DiscreteParameter id ("id", "", "", 0, 100000000, 0, "");
    // The fixed seed repeats the same numbers from run to run, so a failure can be reproduced.
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> ids (0, 99999999);
    int changed = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const int expected = ids (random);
        ASSERT_TRUE (id.setValueFromText (juce::String (expected)));
        if (id.getIntValue() != expected || id.getValueText() != juce::String (expected))
            ++changed;
    }
    EXPECT_EQ (changed, 0);
}

TEST (Parameter, SetValueFromTextLimitsAndRejects)
{
    DiscreteParameter sensitivity ("mouseSensitivity", "", "", 1, 200, 100, "");
    // clang-format off
    struct Case { const char* text; bool ok; int expected; };
    // clang-format on
    const Case cases[] = {
        { "150", true, 150 }, { "250", true, 200 }, { "-5", true, 1 },
        { "fast", false, 1 }, { "nan", false, 1 },  { "inf", false, 1 },
    };
    // One parameter goes through all rows, so their order counts: -5 is limited to 1, and the
    // rejected texts after it must leave that 1 in place.
    for (const auto& c : cases)
    {
        // Clears the marks of the row before, so that hasChanged below speaks for this row alone.
        sensitivity.checkAndClearChanged (0x7fffffff);
        EXPECT_EQ (sensitivity.setValueFromText (c.text), c.ok) << c.text;
        EXPECT_EQ (sensitivity.getIntValue(), c.expected) << c.text;
        EXPECT_EQ (sensitivity.hasChanged (Parameter::dsp), c.ok) << c.text;
    }
}
