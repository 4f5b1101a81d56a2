/*
 * Pins down how the parameter kinds turn values into text, text into values, and values into the
 * normalised 0 to 1 range. Most checks are tables: a value with its expected text, or a text with
 * its expected parse result, the latter run through one helper that works on the Parameter base.
 * Parsing comes in two forms, plain and typed, which differ for frequencies in how a bare number
 * is read. The last test puts one parameter of each kind through the same round trips, so a rule
 * broken in one subclass shows up there as well.
 */
#include <gtest/gtest.h>

#include "framework/BooleanParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LowFrequencyParameter.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The expected number counts for refused texts too: in the tables below a failed parse still
// writes the value the parameter was constructed with.
struct ParseCase
{
    const char* text;
    bool ok;
    double expected;
};

void expectParses (const Parameter& p, const std::vector<ParseCase>& cases, bool typed)
{
    for (const auto& c : cases)
    {
        // No table expects -1, so a parser that leaves the output untouched is caught even when it
        // returns the right flag.
        double out = -1.0;
        const bool ok = typed ? p.parseTypedText (c.text, out) : p.parseText (c.text, out);
        EXPECT_EQ (ok, c.ok) << p.getTypeName() << (typed ? " typed \"" : " \"") << c.text << "\"";
        // The tolerance is relative, which makes it zero for an expected 0: that result has to be
        // exact.
        EXPECT_NEAR (out, c.expected, std::abs (c.expected) * 1.0e-12)
            << p.getTypeName() << (typed ? " typed \"" : " \"") << c.text << "\"";
    }
}
} // namespace

//==============================================================================
TEST (BooleanParameter, TextsRangeAndParsing)
{
    BooleanParameter p ("bypass", "Bypass", "Off|On", 0.0, Parameter::bypass);
    EXPECT_EQ (p.getTypeName(), "BooleanParameter");
    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_EQ (p.getFlags(), (int) Parameter::bypass);
    // The switch lies at one half, and one half itself already counts as on.
    EXPECT_EQ (p.getTextForValue (0.49), "Off");
    EXPECT_EQ (p.getTextForValue (0.5), "On");
    EXPECT_EQ (p.getTextWithUnitForValue (1.0), "On");

    // A boolean keeps its range of 0 to 1 whatever is asked for, and the display range stays with
    // it.
    p.setRange (5.0, 50.0);
    EXPECT_DOUBLE_EQ (p.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (p.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (p.displayHigh, 1.0);

    expectParses (
        p,
        { { "on", true, 1.0 }, { "ON", true, 1.0 }, { "oFF", true, 0.0 }, { "1", true, 1.0 }, { "yes", false, 0.0 } },
        false);

    ASSERT_TRUE (p.setValueFromText ("On"));
    EXPECT_TRUE (p.getBoolValue());
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 1.0f);

    // The two names serve as the parse vocabulary, compared without regard to case; a text that
    // only resembles them is refused.
    BooleanParameter phase ("phase", "Phase", "Min. Phase|Mix. Phase", 0.0, Parameter::notInHistory);
    EXPECT_EQ (phase.getValueText(), "Min. Phase");
    expectParses (phase, { { "mix. phase", true, 1.0 }, { "Lin. Phase", false, 0.0 } }, false);
}

//==============================================================================
TEST (DiscreteParameter, ValueNamesTextsAndParsing)
{
    DiscreteParameter p ("analyzerSmoothing", "Analyzer Smoothing", "", 0, 2, 1, "Raw|1/12 oct|1/3 oct");
    EXPECT_EQ (p.getTypeName(), "DiscreteParameter");
    EXPECT_EQ (p.getNumSteps(), 3);
    // The value names do not double as special texts for the ends of the range, so these stay
    // empty although names are given.
    EXPECT_TRUE (p.getMinText().isEmpty());
    EXPECT_TRUE (p.getMaxText().isEmpty());
    EXPECT_TRUE (p.getCentreText().isEmpty());

    // clang-format off
    struct Case { double x; const char* text; };
    // clang-format on
    for (const auto& c : std::vector<Case> {
             { 0.0, "Raw" }, { 1.4, "1/12 oct" }, { 1.5, "1/3 oct" }, { 2.0, "1/3 oct" }, { 3.0, "" }, { -0.6, "" } })
        EXPECT_EQ (p.getTextForValue (c.x), c.text) << c.x;

    // Names are tried before numbers. "1/12 oct" and "1/3 OCT" both begin with 1, yet give the
    // indices 1 and 2.
    expectParses (p,
                  {
                      { "1/3 OCT", true, 2.0 }, // the name wins over its leading 1
                      { "1/12 oct", true, 1.0 },
                      { "raw", true, 0.0 },
                      { "2", true, 2.0 },
                      { "7", true, 7.0 },   // numbers are not limited by the parser
                      { "1,5", true, 1.0 }, // no comma reading: the number stops at ","
                      { "Lin. Phase", false, 1.0 },
                      { "nan", false, 1.0 },
                  },
                  false);
}

TEST (DiscreteParameter, NumbersWithoutNamesAndSteps)
{
    // The value is an index from 0 to 6, and the name is what gets shown: the default 3 reads
    // "100".
    DiscreteParameter p ("filterEnergyFactor", "Filtered Energy Factor", "%", 0, 6, 3, "25|50|75|100|125|150|200");
    EXPECT_EQ (p.getNumSteps(), 7);
    EXPECT_EQ (p.getValueText(), "100");
    EXPECT_EQ (p.getValueTextWithUnit(), "100 %");
    // Names that read as numbers: the name match gives the index.
    expectParses (p, { { "150", true, 5.0 }, { "3", true, 3.0 } }, false);

    // A value between steps is stored as given; rounding to a step happens only when the text is
    // made.
    p.setValue (true, 1.4);
    EXPECT_DOUBLE_EQ (p.getRoundedValue(), 1.4);

    // With an empty name the ID stands in. The steps count both ends: 200 - 1 + 1 = 200.
    DiscreteParameter plain ("mouseSensitivity", "", "", 1, 200, 100, "");
    EXPECT_EQ (plain.getName(), "mouseSensitivity");
    EXPECT_EQ (plain.getTextForValue (2.5), "3");
    EXPECT_EQ (plain.getNumSteps(), 200);

    DiscreteParameter single ("s", "", "", 0, 1, 0, "only");
    EXPECT_TRUE (single.getMinText().isEmpty()) << "a single name is not a special text";
    // One name covers index 0 only, so the value 1 lies in the range but has no text.
    EXPECT_EQ (single.getTextForValue (0.0), "only");
    EXPECT_EQ (single.getTextForValue (1.0), "");
}

//==============================================================================
TEST (FrequencyParameter, TextsInHertzAndKilohertz)
{
    FrequencyParameter p ("f", "Frequency", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);
    EXPECT_EQ (p.getTypeName(), "FrequencyParameter");
    EXPECT_FALSE (p.hasLinearScale());

    // clang-format off
    struct Case { double x; const char* text; const char* withUnit; };
    // clang-format on
    for (const auto& c : std::vector<Case> {
             { 1000.0, "1000", "1000 Hz" },
             { 12345.0, "12300", "12.3 kHz" },
             { 2500.4, "2500", "2.5 kHz" },
             { 2500.0, "2500", "2500 Hz" },
             { 19960.0, "20000", "20.0 kHz" },
             { 20.4, "20", "20 Hz" },
         })
    {
        // Large values are rounded to hundreds: 12345 becomes 12300, and 19960 becomes 20000. With
        // a unit, the change to kilohertz is decided on the unrounded value, so 2500.0 stays in
        // hertz while 2500.4 turns into 2.5 kHz.
        EXPECT_EQ (p.getTextForValue (c.x), c.text) << c.x;
        EXPECT_EQ (p.getTextWithUnitForValue (c.x), c.withUnit) << c.x;
    }

    FrequencyParameter noUnit ("f", "", "", 0, "", 20.0, 20000.0, 1000.0, 0);
    // Without a unit the number is still scaled to kilohertz, with nothing in the text to say so.
    EXPECT_EQ (noUnit.getTextWithUnitForValue (12345.0), "12.3");

    // The two special texts replace the number at the minimum and the maximum, and parse back to
    // those ends.
    FrequencyParameter withOff ("f", "", "Hz", 0, "Off|Max", 20.0, 20000.0, 1000.0, 0);
    EXPECT_EQ (withOff.getTextWithUnitForValue (20.0), "Off");
    EXPECT_EQ (withOff.getTextForValue (20000.0), "Max");
    expectParses (withOff, { { "off", true, 20.0 }, { "MAX", true, 20000.0 }, { "zero", false, 1000.0 } }, false);

    p.setValue (true, 1234.5);
    // The rounded value follows the text: whole hertz at 1234.5, hundreds at 12345.
    EXPECT_DOUBLE_EQ (p.getRoundedValue(), 1235.0);
    p.setValue (true, 12345.0);
    EXPECT_DOUBLE_EQ (p.getRoundedValue(), 12300.0);
}

TEST (FrequencyParameter, ParsingWithKiloAndTypedKilohertz)
{
    FrequencyParameter p ("f", "Frequency", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);
    // A comma works as a decimal point here, unlike in DiscreteParameter, and a k multiplies by
    // 1000. The result is not limited: 30000 passes although the maximum is 20000.
    const std::vector<ParseCase> parsed {
        { "2,5k", true, 2500.0 },    { "2.5 kHz", true, 2500.0 }, { "2.5K", true, 2500.0 },  { "2.5", true, 2.5 },
        { "0.01", true, 0.01 },      { "30000", true, 30000.0 },  { "440 Hz", true, 440.0 }, { "inf", false, 1000.0 },
        { "1e306k", false, 1000.0 }, // overflows once multiplied
        { "k", false, 1000.0 },
    };
    expectParses (p, parsed, false);

    // A typed bare number is read as kilohertz if that lands in the range, otherwise as hertz. 2.5
    // gives 2500, but 25 would give 25000, above the maximum, and stays 25. An explicit k is
    // applied once, not twice.
    const std::vector<ParseCase> typed {
        { "2.5", true, 2500.0 },   { "0.01", true, 0.01 }, // 10 Hz is still below the minimum
        { "19.9", true, 19900.0 }, { "25", true, 25.0 },   { "2,5k", true, 2500.0 },
    };
    expectParses (p, typed, true);

    FrequencyParameter narrow ("f", "", "Hz", 0, "", 20.0, 1000.0, 100.0, 0);
    expectParses (narrow, { { "5", true, 5.0 } }, true); // 5000 lies above the maximum
}

TEST (FrequencyParameter, LogarithmicMappingRoundTrips)
{
    FrequencyParameter p ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, Parameter::inverted);
    // On a logarithmic scale the middle is the geometric mean of the ends, about 632.5 Hz here,
    // not the arithmetic 10010.
    EXPECT_NEAR (p.convertToNormalised (std::sqrt (20.0 * 20000.0)), 0.5f, 1.0e-6);
    EXPECT_NEAR (p.convertFromNormalised (0.5f), std::sqrt (20.0 * 20000.0), 1.0e-3);
    EXPECT_FLOAT_EQ (p.convertToNormalised (20.0), 0.0f) << "inverted does not apply";
    EXPECT_NEAR (p.getNormalisedValue(), p.convertToNormalised (1000.0), 1.0e-7);

    for (int i = 0; i <= 1000; ++i)
    {
        // The factor 1000 is 20000 / 20, so the points run from one end to the other in equal
        // ratios.
        const double x = 20.0 * std::pow (1000.0, i / 1000.0);
        EXPECT_NEAR (p.convertFromNormalised (p.convertToNormalised (x)), x, x * 1.0e-6) << x;
    }
    // The ends must be hit exactly, not merely within the tolerance used above; a value below the
    // range maps to 0.
    EXPECT_DOUBLE_EQ (p.convertFromNormalised (0.0f), 20.0);
    EXPECT_DOUBLE_EQ (p.convertFromNormalised (1.0f), 20000.0);
    EXPECT_FLOAT_EQ (p.convertToNormalised (1.0), 0.0f);

    // sqrt (10 * 1000) is 100, so 100 Hz moves to the middle. Logarithms kept from the old range
    // would put it elsewhere.
    p.setRange (10.0, 1000.0);
    EXPECT_NEAR (p.convertToNormalised (100.0), 0.5f, 1.0e-6) << "the logarithms follow the range";
}

TEST (FrequencyParameter, PlainSnapStepIsAGeometricSeries)
{
    FrequencyParameter p ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);
    p.setSnapPoints (":20:20000:20"); // ln (40/20): each point doubles
    const auto& points = p.getSnapPoints();
    // The last point is 20 * 2^9 = 10240; the next, 20480, would pass the end.
    ASSERT_EQ (points.size(), 10);
    for (int i = 0; i < points.size(); ++i)
        EXPECT_NEAR (points[i], 20.0 * std::pow (2.0, i), 20.0 * std::pow (2.0, i) * 1.0e-4) << i;

    p.setSnapPoints (":100:1000:100L"); // natural units
    // The L makes the step an addition of 100 Hz: 100, 200 and so on up to 1000, the end included.
    ASSERT_EQ (p.getSnapPoints().size(), 10);
    EXPECT_DOUBLE_EQ (p.getSnapPoints().getLast(), 1000.0);

    p.setSnapPoints (":20000:20000:5"); // cannot advance: one point
    EXPECT_EQ (p.getSnapPoints().size(), 1);
}

//==============================================================================
TEST (LowFrequencyParameter, TextsAlwaysInHertzWithFallingDecimals)
{
    LowFrequencyParameter p ("freq", "Frequency", "Hz", 2, "", 0.01, 1000.0, 20.0,
                             Parameter::refreshOnSampleRateChange);
    // The reported type name is that of FrequencyParameter, so it cannot be used to tell the two
    // kinds apart.
    EXPECT_EQ (p.getTypeName(), "FrequencyParameter");

    // clang-format off
    struct Case { double x; const char* text; const char* withUnit; };
    // clang-format on
    for (const auto& c : std::vector<Case> {
             { 0.05, "0.050", "0.050 Hz" },
             { 0.5, "0.50", "0.50 Hz" },
             { 5.25, "5.3", "5.3 Hz" },
             { 20.0, "20.0", "20.0 Hz" },
             { 600.0, "600", "600 Hz" },
         })
    {
        // Decimals fall as the value grows: three at 0.05, two at 0.5, one at 5.25 and 20, none at
        // 600.
        EXPECT_EQ (p.getTextForValue (c.x), c.text) << c.x;
        EXPECT_EQ (p.getTextWithUnitForValue (c.x), c.withUnit) << c.x;
    }

    LowFrequencyParameter high ("f", "", "Hz", 0, "", 5.0, 50000.0, 20.0, 0);
    // The same value reads "12.3 kHz" in a FrequencyParameter.
    EXPECT_EQ (high.getTextWithUnitForValue (12345.0), "12345 Hz");
}

TEST (LowFrequencyParameter, ParseIsLimitedButTypedParseIsNot)
{
    LowFrequencyParameter p ("freq", "Frequency", "Hz", 2, "", 5.0, 50.0, 20.0, 0);
    // Here the plain parse limits its result to the range of 5 to 50, so 100 gives 50 and 1 gives
    // 5.
    expectParses (p,
                  {
                      { "100", true, 50.0 },
                      { "1", true, 5.0 },
                      { "31,5", true, 31.5 },
                      { "0.02k", true, 20.0 },
                      { "abc", false, 20.0 },
                  },
                  false);
    // The typed parse hands the number on unlimited, so a caller has to expect values outside the
    // range.
    expectParses (p,
                  {
                      { "100", true, 100.0 },
                      { "0.02", true, 20.0 }, // kilohertz: 20 Hz lies in the range
                      { "1", true, 1.0 },     // 1000 Hz lies above it
                  },
                  true);

    ASSERT_TRUE (p.setValueFromText ("100"));
    EXPECT_DOUBLE_EQ (p.getValue(), 50.0);
    // A detour through the normalised float could change the last digits, hence the exact
    // comparison.
    ASSERT_TRUE (p.setValueFromText ("31.5"));
    EXPECT_DOUBLE_EQ (p.getValue(), 31.5) << "set by value, exactly";
}

//==============================================================================
TEST (ParameterKinds, NormalisationRoundTripsAndTextRoundTripsForEveryKind)
{
    std::vector<std::unique_ptr<Parameter>> kinds;
    kinds.push_back (std::make_unique<Parameter> ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0));
    kinds.push_back (std::make_unique<BooleanParameter> ("b", "B", "Off|On", 0.0, 0));
    kinds.push_back (std::make_unique<DiscreteParameter> ("d", "D", "", 0, 6, 3, "25|50|75|100|125|150|200"));
    kinds.push_back (std::make_unique<FrequencyParameter> ("f", "F", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0));
    kinds.push_back (std::make_unique<LowFrequencyParameter> ("l", "L", "Hz", 2, "", 5.0, 50.0, 20.0, 0));

    for (auto& p : kinds)
    {
        for (int i = 0; i <= 256; ++i)
        {
            // Multiples of 1/256 are exact in a float, so any difference found comes from the
            // conversions.
            const float n = (float) i / 256.0f;
            const double v = p->convertFromNormalised (n);
            ASSERT_GE (v, p->getMinimum()) << p->getID() << " " << n;
            ASSERT_LE (v, p->getMaximum()) << p->getID() << " " << n;
            // This holds for the stepped kinds too: the conversion must not snap to a step, or an
            // n between two steps would come back changed.
            EXPECT_NEAR (p->convertToNormalised (v), n, 1.0e-6) << p->getID() << " " << n;

            // Text written for a value reads back to the same text.
            p->setNormalisedValue (true, Parameter::allLowBits, n);
            const auto text = p->getValueText();
            double parsed = 0.0;
            ASSERT_TRUE (p->parseText (text, parsed)) << p->getID() << " \"" << text << "\"";
            // Texts are compared, not values, because the text is rounded: 12345 Hz is written as
            // "12300", which parses to 12300 and is written as "12300" again.
            EXPECT_EQ (p->getTextForValue (parsed), text) << p->getID();
        }
    }
}
