#pragma once

#include "framework/Parameter.h"

/**
    The filter slope: stored in percent (0 ... 100), shown, typed and snapped either in percent or
    in dB per octave.

    p percent means minSlope * (maxSlope / minSlope)^(p / 100) dB/oct when logarithmic (3, 6, 12,
    24, 48 dB/oct at 0, 25, 50, 75, 100 %), else the straight line between minSlope and maxSlope.

    The stored value, the texts that presets, state and settings keep, and everything a host sees
    (its value text and its label) are always percents; decibelMode changes only what the knob
    shows, how typed text is read and which snap points are active.

    The snap-point text has two parts, "percent points|dB points", e.g.
    ":0:100:10|3,3.7,4.5,6,9,12,15,18,24,30,36,48"; both are kept so that the editor can switch
    between them (install decibelSnapPercents or percentSnapPoints with Parameter::setSnapPoints).

    Threads: as Parameter. decibelMode and the snap texts are written by the editor on the message
    thread only.
*/
class SlopeParameter : public Parameter
{
public:
    using Parameter::Parameter;

    /** The unit of getTextForValue's text, which is a percent in both modes ("%"). Hosts show it
        as the label and the undo history as the unit of its texts; only the knob's text
        (getTextWithUnitForNormalisedValue) carries "dB" in dB mode. */
    juce::String getUnit() const override;

    /** Unchanged in dB mode (percents from dB snap points stay exact), else the base rounding. */
    double roundValue (double x) const override;

    /** The knob's text: "50.0 %", or in dB mode the slope in dB/oct, "12.0 dB". */
    juce::String getTextWithUnitForNormalisedValue (float x) const override;

    /** The percent without unit: "50.0", or "50.000" in dB mode. */
    juce::String getTextForValue (double x) const override;

    /** Typed text; in dB mode read as dB/oct and turned into a percent. On failure out is the
        current position and false is returned. */
    bool parseTypedTextNormalised (const juce::String& text, float& out) const override;

    /** Takes "percent points|dB points" and installs the set of the current mode. */
    void setSnapPoints (const juce::String& spec) override;

    /** The snap-point text as stored: percentSnapPoints + "|" + decibelSnapPoints. */
    juce::String getSnapPointsText() const override;

    /** dB/oct of a percent. */
    double percentToDecibelsPerOctave (double percent) const noexcept;

    /** Percent of a slope in dB/oct (limited to minSlope ... maxSlope first). */
    double decibelsPerOctaveToPercent (double decibelsPerOctave) const noexcept;

    //==============================================================================
    bool decibelMode = false;         ///< show, type and snap in dB/oct (written by the editor)
    double minSlope = 3.0;            ///< dB/oct at 0 %
    double maxSlope = 48.0;           ///< dB/oct at 100 %
    bool logarithmic = true;          ///< exponential (true) or linear mapping of percent to dB/oct
    juce::String percentSnapPoints;   ///< expanded percent list ("0.0,10.0,...,100.0")
    juce::String decibelSnapPoints;   ///< the dB/oct list as given ("3,3.7,...,48")
    juce::String decibelSnapPercents; ///< the dB/oct list as percents ("%.3f" joined by ",")
};
