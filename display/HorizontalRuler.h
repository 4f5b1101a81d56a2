#pragma once

#include "display/Ruler.h"

#include <optional>
#include <vector>

/**
    The frequency ruler along the bottom of the display: a label at each frequency of the plot's
    grid (5, 10, 20, 30, 40, 50, 100, 150, ... Hz) and, while the editor shows the crosshair, a
    marker box with the frequency under the mouse. Frequencies above the Nyquist frequency are
    written in a dimmed colour, since the analyser cannot see them.

    Message thread (painted by the plot's context under the message manager lock).
*/
class HorizontalRuler : public Ruler
{
public:
    HorizontalRuler() = default;

    void paint (juce::Graphics& g) override;

    /** The frequency labels at the current size, range and scale, left to right. */
    std::vector<Label> getLabels() const;

    /** The marker at the current size, range and scale; empty while it is not visible. */
    std::optional<Marker> getMarker() const;

    /** The marker's text for a frequency in Hz: "DC" at 2 Hz and below, whole hertz below
        1000 Hz, kilohertz with one decimal and "k" from 1000 Hz on. */
    static juce::String getMarkerText (float frequencyHz);

    /** The marker text's colour for a frequency in Hz: the text colour, dimmed above the Nyquist
        frequency (but never for "DC"). */
    juce::Colour getMarkerTextColour (float frequencyHz) const;

    /** The text colour with red, green and blue scaled by 5/11 (alpha kept). */
    static juce::Colour getDimmedTextColour();

private:
    float xOf (float frequencyHz) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalRuler)
};
