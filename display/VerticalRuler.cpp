/*
 * Draws a vertical dB scale with labels at multiples of ten and, when visible, a marker showing
 * its value in tenths. yOf maps dBMax to the top edge and dBMin to the bottom; getLabels and
 * getMarker both place their items through it, which keeps them aligned. Both leave out items that
 * would fall in a strip at the bottom, and paint works them out anew on each call.
 */
#include "display/VerticalRuler.h"

#include "ui/ThemeColours.h"

#include <cmath>

namespace
{
constexpr float fontHeightDesign = 15.0f;
} // namespace

float VerticalRuler::yOf (float decibels) const noexcept
{
    const auto H = (float) getHeight();
    return H - H * (decibels - dBMin) / (dBMax - dBMin);
}

std::vector<Ruler::Label> VerticalRuler::getLabels() const
{
    std::vector<Label> labels;

    if (! (dBMax > dBMin) || ! std::isfinite (dBMin) || ! std::isfinite (dBMax))
        return labels;

    // For a range of -95 to 5, top is 0 and count is (0 + 90) / 10 = 9, so the loop runs from -10
    // to -80; the outermost multiples, 0 and -90, get no label.
    const auto top = std::floor (dBMax / 10.0f) * 10.0f;
    const auto count = (int) ((top - std::ceil (dBMin / 10.0f) * 10.0f) / 10.0f);
    const auto m = scaled (0.5f);
    const auto bottomLimit = (float) (getHeight() - scaled (150.5f));

    for (int i = 1; i <= count - 1; ++i)
    {
        const auto v = top - 10.0f * (float) i;
        const auto y = yOf (v);

        if (y < bottomLimit)
            labels.push_back ({ juce::String ((int) v),
                                { m + scaled (8.5f), (int) y - scaled (10.5f), scaled (26.5f), scaled (20.5f) } });
    }

    return labels;
}

juce::String VerticalRuler::getMarkerText (float decibels)
{
    // Rounding through an integer avoids the text -0.0: -0.04 gives lround (-0.4) = 0 and so 0.0.
    return juce::String ((double) std::lround ((double) decibels * 10.0) / 10.0, 1);
}

std::optional<Ruler::Marker> VerticalRuler::getMarker() const
{
    if (! markerVisible || ! (dBMax > dBMin) || ! std::isfinite (markerValue))
        return std::nullopt;

    const auto s = scale;
    const auto m = (float) scaled (0.5f);
    const auto y = yOf (markerValue);

    // The negated comparison also rejects a NaN position, which an infinite dBMin produces.
    if (! (y <= (float) (getHeight() - scaled (150.5f))))
        return std::nullopt;

    Marker marker;
    marker.box = { 6.0f * s + m, y + m - (float) scaled (10.5f), 42.0f * s, 20.0f * s };

    const auto tip = (float) scaled (48.5f);
    marker.triangle.addTriangle (tip, y - 5.0f * s, tip + 5.0f * s, y, tip, y + 5.0f * s);

    marker.label = { getMarkerText (markerValue),
                     { (int) m + scaled (16.0f) - scaled (17.5f), (int) (y - (float) scaled (10.5f)), scaled (44.5f),
                       scaled (20.5f) } };
    marker.textColour = ThemeColours::text;
    return marker;
}

void VerticalRuler::paint (juce::Graphics& g)
{
    const auto fontHeight = fontHeightDesign * scale;
    const auto rightCentred = juce::Justification::centredRight;

    for (const auto& label : getLabels())
        drawRulerText (g, label.text, label.area.getX(), label.area.getY(), label.area.getWidth(),
                       label.area.getHeight(), fontHeight, rightCentred, ThemeColours::dimText);

    if (const auto marker = getMarker())
        paintMarker (g, *marker, fontHeight, rightCentred);
}
