#pragma once

#include "skins/LookAndFeelToolbar.h"

/** The toolbar skin of the "State A" toggle: "A" bright left of centre, "B" dim right of centre,
    over the toolbar body (darkened while pressed). The button's own text and toggle state are
    not drawn. Message thread only. */
class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
public:
    /** The toolbar colours; no table of its own. */
    LookAndFeelToolbarAB() = default;
    ~LookAndFeelToolbarAB() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarAB)
};

/** The toolbar skin of the "State B" toggle: as LookAndFeelToolbarAB with "A" dim and "B"
    bright. Message thread only. */
class LookAndFeelToolbarBA : public LookAndFeelToolbar
{
public:
    /** The toolbar colours; no table of its own. */
    LookAndFeelToolbarBA() = default;
    ~LookAndFeelToolbarBA() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarBA)
};
