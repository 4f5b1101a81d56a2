#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/**
    The unit of everything a user or a host can set: a product parameter, a maker-wide setting,
    a host parameter.

    A parameter keeps its value in natural units (hertz, percent, an index) together with its
    normalised position between 0 and 1, a range and a narrower display range, a number of
    decimals, special texts for the minimum, maximum and centre, a flags word (Flags), pending-change
    bits for the DSP, the editor and the host (ChangeBits) and snap points for controls. It turns
    values into text and text back into values; both directions are independent of the process
    locale (numbers always use ".").

    Threads: there is no lock. `value`, `normalisedValue` and the change bits are atomics, because
    host automation writes values on the host's thread while the audio thread reads them and
    several threads consume change bits. Range, texts and snap points are set up on the message
    thread (or under the state manager's mutex) and are not meant to change during playback.

    Text rules in brief:
    - getTextForValue: the min text at or below the minimum, the max text at or above the maximum,
      the centre text exactly at the centre, else the rounded number ("%.*f" with `decimals`, or
      floor (x + 0.5) as an integer when decimals is 0).
    - parseText: "," reads as "."; a leading number is accepted unlimited (trailing text such as a
      unit is ignored); a number that is not finite is no number; otherwise the special texts are
      compared ignoring case. On failure the output is the current value.
*/
class Parameter
{
public:
    /** Bits of the flags word, fixed at construction. */
    enum Flags : uint32_t
    {
        noRounding = 0x1,                ///< roundValue and roundToDecimals return their argument
        notAutomatable = 0x4,            ///< the host adapter reports it as not automatable
        refreshOnSampleRateChange = 0x8, ///< re-sent to the DSP when the sample rate changes
        notInHistory = 0x10,             ///< its changes make no undo entry
        inverted = 0x20,                 ///< the base mapping runs from the maximum (0) to the minimum (1)
        notRecalledByPresets = 0x100,    ///< applying a preset leaves value and default alone
        alwaysDispatched = 0x200,        ///< examined on every dispatch pass; a meta parameter for hosts
        notSaved = 0x400,                ///< left out of presets, state text and settings files
        bypass = 0x1000                  ///< the host's bypass parameter
    };

    /** Bits of the pending-change word. A value change marks its caller's bits (normally allLowBits). */
    enum ChangeBits : uint32_t
    {
        dsp = 0x1,                     ///< cleared by the DSP dispatch after parameterChanged
        editor = 0x2,                  ///< cleared by the editor once it shows the value
        host = 0x4,                    ///< cleared by the host refresh after telling the host
        allLowBits = 0xffff,           ///< what every ordinary value change marks
        rangeChanged = 0x10000,        ///< set by setRangeAndDefault
        displayRangeChanged = 0x20000, ///< set by setDisplayRange
        defaultChanged = 0x40000       ///< set when the default really changes
    };

    /** Most snap points a range-form snap text may produce; a text whose step does not advance
        (zero, negative, NaN, or too small to move) ends after its first point. */
    static constexpr int maxSnapPoints = 10000;

    /** Builds a parameter.
        @param idSpec     the id, optionally followed by "|" and an alternate id that readers accept too
        @param name       display name; the whole idSpec when empty
        @param unit       unit label of texts with unit
        @param decimals   decimals of texts and of rounding
        @param texts      "|"-separated special texts: one gives the min text; two the min and max
                          texts; three the min, centre and max texts (double quotes group a "|")
        @param minimum, maximum  the range
        @param defaultValue      default and range default; the value starts here, limited to the range
        @param flags      Flags bits
    */
    Parameter (const juce::String& idSpec, const juce::String& name, const juce::String& unit, int decimals,
               const juce::String& texts, double minimum, double maximum, double defaultValue, int flags);

    virtual ~Parameter() = default;

    Parameter (const Parameter&) = delete;
    Parameter& operator= (const Parameter&) = delete;

    //==============================================================================
    virtual juce::String getTypeName() const { return typeName; }
    virtual juce::String getID() const { return id; }
    virtual bool hasAlternateID() const { return alternateId.isNotEmpty(); }
    virtual juce::String getAlternateID() const { return alternateId; }
    virtual juce::String getName() const { return name; }
    virtual juce::String getUnit() const { return unit; }
    virtual int getFlags() const { return (int) flags; }

    /** The normalised position, limited to the normalised image of the display range. Any thread. */
    virtual float getNormalisedValue() const;

    /** Sets the value from a normalised position x. Unless force, an unchanged x and value do
        nothing, and on a stepped parameter a move within the same whole number stores the value
        but marks no bits. A non-finite x is ignored. Any thread (host automation). */
    virtual void setNormalisedValue (bool force, int bits, float x);

    /** Normalised spacing of ticks at 1, 2, 5 or 10 times a power of ten, at most about 90 ticks. */
    virtual float getTickInterval (bool inDisplayRange) const;

    /** x rounded to the parameter's decimals (unchanged under noRounding). */
    virtual double roundValue (double x) const;

    /** x rounded to the given decimals (unchanged under noRounding). */
    virtual double roundToDecimals (int decimalsToUse, double x) const;

    /** Number of steps; 0 means continuous. */
    virtual int getNumSteps() const { return 0; }

    /** New range and default. With keepValue the value stays and its position moves; without it the
        position stays and the value moves. Marks rangeChanged (and all low bits). */
    virtual void setRangeAndDefault (int decimals, bool keepValue, double min, double max, double defaultValue);

    /** New display range (limited to the range), range default and decimals; marks displayRangeChanged,
        and all low bits when the visible value or position moved. */
    virtual void setDisplayRange (int decimals, double low, double high, double rangeDefault);

    /** Sets the range and the display range to [min, max]. */
    virtual void setRange (double min, double max);

    /** Sets the value in natural units (not limited). Unless force, an unchanged value does nothing.
        Marks all low bits. A non-finite x is ignored. Any thread. */
    virtual void setValue (bool force, double x);

    virtual double getRoundedValue() const { return roundValue (getValue()); }
    virtual int getIntValue() const;
    virtual bool getBoolValue() const { return getValue() >= 0.5; }

    /** The value, limited to the display range. Any thread. */
    virtual double getValue() const;

    virtual bool isAtMinimum() const { return getValue() <= minimum; }
    virtual bool isAtMaximum() const { return getValue() >= maximum; }
    virtual bool isMinimum (double x) const { return x <= minimum; }
    virtual bool isNotBelowMinimum (double x) const { return x >= minimum; }
    virtual double getMinimum() const { return minimum; }
    virtual double getMaximum() const { return maximum; }
    virtual double getDefaultValue() const { return defaultValue; }
    virtual void setDefaultNormalisedValue (float x);

    /** Stores a new default; marks defaultChanged when it really changed. */
    virtual void setDefaultValue (double x);

    virtual int getIntMinimum() const;
    virtual int getIntMaximum() const;
    virtual int getIntDefaultValue() const;
    virtual juce::String getValueText() const { return getTextForValue (getValue()); }
    virtual juce::String getValueTextWithUnit() const { return getTextWithUnitForValue (getValue()); }

    /** Parses text and, when it reads, sets the value from it with all low bits marked.
        The parsed number is limited to the range in double precision and set by value, so that
        large whole numbers (such as an id up to 100000000) come back exactly.
        @returns whether the text was read; on failure nothing changes. */
    virtual bool setValueFromText (const juce::String& text);

    /** Normalised position to value. */
    virtual double convertFromNormalised (float x) const;

    /** Value to normalised position (x is limited to the range first). */
    virtual float convertToNormalised (double x) const;

    virtual juce::String getTextForNormalisedValue (float x) const;
    virtual juce::String getTextWithUnitForNormalisedValue (float x) const;

    /** The text of x without unit. */
    virtual juce::String getTextForValue (double x) const;

    /** The text of x followed by a blank and the unit (no unit after a min or max text). */
    virtual juce::String getTextWithUnitForValue (double x) const;

    /** Text (a file's, a preset's) to value; see the class comment. out is never left undefined. */
    virtual bool parseText (const juce::String& text, double& out) const;

    /** Text that a user typed into a control; the base reads it as parseText does. */
    virtual bool parseTypedText (const juce::String& text, double& out) const { return parseText (text, out); }

    /** parseText, then out = the normalised form of the parsed (or, on failure, the current) value. */
    virtual bool parseTextNormalised (const juce::String& text, float& out) const;

    /** The same over parseTypedText. */
    virtual bool parseTypedTextNormalised (const juce::String& text, float& out) const;

    /** True when any of bits is pending. Any thread. */
    virtual bool hasChanged (int bits) const;

    /** When any of bits is pending: clears exactly those bits (one atomic step) and returns true. */
    virtual bool checkAndClearChanged (int bits);

    /** Marks bits as pending (atomic). Marking a pending bit again queues nothing further. */
    virtual void markChanged (int bits);

    /** Rebuilds the snap points from a text.
        List form, e.g. "5,10": points read with parseText (unreadable ones skipped), with the minimum
        added in front and the maximum at the end when they are missing.
        Range form ":from:to:step": from and to default to the display range; the step is "nS" for n
        equal normalised steps (10 when n is missing), "xL" for a step x in natural units, or x
        (natural units on a linear parameter, a geometric series on a logarithmic one); an empty or
        zero step is 1. At most maxSnapPoints points; a step that does not advance gives one point. */
    virtual void setSnapPoints (const juce::String& snapText);

    /** The snap points as getTextForValue texts joined by ",". */
    virtual juce::String getSnapPointsText() const;

    /** Evenly spaced snap points at 1, 2, 5 or 10 times a power of ten, about 15 of them. */
    virtual void setDefaultSnapPoints();

    /** True; false for logarithmic parameters. */
    virtual bool hasLinearScale() const { return true; }

    //==============================================================================
    // Plain accessors (not virtual).

    /** The snap points in natural units, in the order built. Message thread. */
    const juce::Array<double>& getSnapPoints() const noexcept { return snapPoints; }

    /** The tokens of the texts given at construction (the value names of a discrete parameter). */
    const juce::StringArray& getValueTexts() const noexcept { return valueTexts; }

    juce::String getMinText() const { return minText; }
    juce::String getMaxText() const { return maxText; }
    juce::String getCentreText() const { return centreText; }
    double getCentre() const noexcept { return centre; }
    int getDecimals() const noexcept { return decimals; }

    /** The pending change bits. Any thread. */
    uint32_t getChangedBits() const noexcept { return changedBits.load(); }

    /** Installs a piecewise-linear mapping between normalised position and linear fraction:
        (position, fraction) points in ascending order, with (0, 0) and (1, 1) implied. An empty
        table (the default) is the identity. Set up before use, never while other threads read. */
    void setBreakpoints (std::vector<std::pair<float, float>> points);

    //==============================================================================
    // Fields that bound controls read directly.

    double rangeDefault = 0.0; ///< the default that comes with the range (a control's double-click target)
    double displayLow = 0.0;   ///< lower end of the display range, inside the range
    double displayHigh = 1.0;  ///< upper end of the display range, inside the range
    uint32_t flags = 0;        ///< Flags bits

protected:
    /** Linear fraction of the range to normalised position through the breakpoint table. */
    float fractionToPosition (float fraction) const;

    /** Normalised position to linear fraction through the breakpoint table. */
    float positionToFraction (float position) const;

    /** One range-form snap text (the part after the ":"). */
    void addRangeSnapPoints (const juce::String& rangeText);

    /** Exponent and mantissa (1, 2, 5 or 10) of a step of about span / n; the shared core of the
        tick interval and the default snap points. */
    static double chooseNiceStep (double span, double n);

    juce::String typeName;
    juce::String id;
    juce::String alternateId;
    juce::String name;
    juce::String unit;
    double minimum = 0.0;
    double maximum = 1.0;
    double centre = 0.5;
    double defaultValue = 0.0;
    int32_t decimals = 0;
    juce::StringArray valueTexts;
    juce::String minText, maxText, centreText;
    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<uint32_t> changedBits { 0 };
    juce::Array<double> snapPoints;
    std::vector<std::pair<float, float>> breakpoints;
    std::atomic<double> value { 0.0 };
};

/** The one process-wide parameter (id "invalid", range 0..1) that every look-up by an index
    outside a list returns, so callers never meet a null parameter. Created before any instance
    exists; its operations work like any parameter's. */
extern Parameter invalidParameter;
