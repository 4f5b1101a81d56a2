#pragma once

#include "framework/Parameter.h"

/** A frequency in hertz on a logarithmic scale, shown in Hz up to 2500 Hz and in kHz (0.1 kHz
    resolution) above; a "k" anywhere in a text multiplies the number by 1000.

    The range must be positive (not checked). The inverted flag has no effect on its mapping. */
class FrequencyParameter : public Parameter
{
public:
    FrequencyParameter (const juce::String& idSpec, const juce::String& name, const juce::String& unit, int decimals,
                        const juce::String& texts, double minimum, double maximum, double defaultValue, int flags);

    /** Also keeps the natural logarithms of the ends. */
    void setRange (double min, double max) override;

    /** Whole hertz up to 2500 Hz, else 0.1 kHz. */
    double getRoundedValue() const override;

    double convertFromNormalised (float x) const override;
    float convertToNormalised (double x) const override;

    juce::String getTextForValue (double x) const override { return getFrequencyText (false, x); }

    /** The frequency text followed by " Hz" up to 2500 Hz and " kHz" above, when the parameter has a
        unit (its own unit text only decides whether one is shown). */
    juce::String getTextWithUnitForValue (double x) const override;

    /** A number ("," reads as "."), multiplied by 1000 when the text holds a "k"; or the min or max text. */
    bool parseText (const juce::String& text, double& out) const override;

    /** As parseText, and a number below the minimum whose thousandfold lies in the range is kilohertz
        ("2.5" typed into a 20 Hz..20 kHz control means 2500 Hz). */
    bool parseTypedText (const juce::String& text, double& out) const override;

    bool hasLinearScale() const override { return false; }

    /** The text of frequency x; withUnit selects the kHz number form above 2500 Hz (without a
        unit label), else whole hertz to the nearest 100 above 2500 Hz. */
    virtual juce::String getFrequencyText (bool withUnit, double x) const;

protected:
    /** The shared parser; typed enables the kilohertz reading of small numbers. */
    bool parseFrequency (const juce::String& text, double& out, bool typed) const;

    /** The min or max text, when x lies at or beyond its end and the text is set; else empty. */
    juce::String getSpecialText (double x) const;

    double logMinimum = 0.0;
    double logMaximum = 0.0;
};
