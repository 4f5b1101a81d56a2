#pragma once

#include "framework/Parameter.h"

/** A switch: range 0..1, two steps, shown by its off text below 0.5 and its on text from 0.5 on.
    Parsing is the base's: a number, or the off or on text in any case. */
class BooleanParameter : public Parameter
{
public:
    /** @param texts  the off and on texts separated by "|", such as "Off|On" */
    BooleanParameter (const juce::String& idSpec, const juce::String& name, const juce::String& texts,
                      double defaultValue, int flags);

    int getNumSteps() const override { return 2; }

    /** Ignores its arguments: a switch always spans 0..1. */
    void setRange (double min, double max) override;

    /** The off text when x < 0.5, else the on text (even when that is empty). */
    juce::String getTextForValue (double x) const override;
};
