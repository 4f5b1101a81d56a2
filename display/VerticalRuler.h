#pragma once

#include "display/Ruler.h"

#include <optional>
#include <vector>

/**
    The level ruler along the left edge of the display: a label at every multiple of 10 dB
    between the top and the bottom multiple (both left out) and, while the editor shows the
    crosshair, a marker box with the level under the mouse. Nothing is drawn over the bottom
    strip of the display, where the controls sit.

    Message thread (painted by the plot's context under the message manager lock).
*/
class VerticalRuler : public Ruler
{
public:
    VerticalRuler() = default;

    void paint (juce::Graphics& g) override;

    /** The level labels at the current size, range and scale, top to bottom. */
    std::vector<Label> getLabels() const;

    /** The marker at the current size, range and scale; empty while it is not visible or when
        it would fall into the bottom strip. */
    std::optional<Marker> getMarker() const;

    /** The marker's text for a level in dB: one decimal, rounded to the nearest tenth. */
    static juce::String getMarkerText (float decibels);

private:
    float yOf (float decibels) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalRuler)
};
