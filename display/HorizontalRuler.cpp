/*
 * Works out where the frequency labels and the mouse marker go on a logarithmic axis and paints
 * them. getLabels() and getMarker() both place their frequency with xOf() and return plain
 * geometry and text; paint() only draws what they return. Both check the range first, because
 * xOf() takes logarithms and divides by their difference.
 */
#include "display/HorizontalRuler.h"

#include "ui/ThemeColours.h"

#include <cmath>

namespace
{
constexpr float fontHeightDesign = 15.0f;
constexpr float dcLimitHz = 2.0f;

/** The grid's frequencies: steps of 5 Hz up to 10 Hz, of 10 Hz up to 50 Hz, then of 50 Hz, while
    the top of the range lies above the next one. */
template <typename Visit>
void forEachGridFrequency (float maxHz, Visit&& visit)
{
    // 5 Hz is visited without a test, so callers must ensure that maxHz lies above it. For 250 Hz
    // the last visit is 200, since 250 is not above 200 + 50. MagnitudePlot::buildGrid() steps the
    // same way, so change both together or labels and grid lines part.
    for (float f = 5.0f;;)
    {
        visit (f);
        const auto step = f >= 50.0f ? 50.0f : f >= 10.0f ? 10.0f : 5.0f;

        if (! (maxHz > f + step))
            break;

        f += step;
    }
}
} // namespace

float HorizontalRuler::xOf (float frequencyHz) const noexcept
{
    // With a range of 2 to 200 Hz and a width of 1000, 20 Hz lies at ln 10 / ln 100, half way, at
    // about 500.
    return (float) getWidth() * (std::log (frequencyHz) - std::log (fMin)) / (std::log (fMax) - std::log (fMin));
}

std::vector<Ruler::Label> HorizontalRuler::getLabels() const
{
    std::vector<Label> labels;

    // A frequency axis needs two distinct positive ends.
    if (! (fMax > 5.0f && fMin > 0.0f && fMax > fMin))
        return labels;

    const auto m = scaled (0.5f);
    // A label box reaches about 20 design units right of its frequency, so stopping 30 units
    // before the edge keeps the last one whole.
    const auto rightLimit = (float) (getWidth() - scaled (30.5f));

    forEachGridFrequency (fMax, [&] (float f) {
        const auto x = (float) (int) xOf (f) - 0.5f;

        if (x < rightLimit)
            labels.push_back ({ juce::String ((int) std::lround (f)),
                                { m + (int) x - scaled (20.5f), m + scaled (4.5f), scaled (40.5f), scaled (20.5f) } });
    });

    return labels;
}

juce::String HorizontalRuler::getMarkerText (float frequencyHz)
{
    if (frequencyHz <= dcLimitHz)
        return "DC";

    if (frequencyHz < 1000.0f)
        return juce::String ((int) std::lround (frequencyHz));

    return juce::String (frequencyHz / 1000.0f, 1) + "k";
}

juce::Colour HorizontalRuler::getDimmedTextColour()
{
    const auto& t = ThemeColours::text;
    constexpr float factor = 0.45454544f;
    return juce::Colour ((juce::uint8) ((float) t.getRed() * factor), (juce::uint8) ((float) t.getGreen() * factor),
                         (juce::uint8) ((float) t.getBlue() * factor), t.getAlpha());
}

juce::Colour HorizontalRuler::getMarkerTextColour (float frequencyHz) const
{
    return frequencyHz > dcLimitHz && frequencyHz > nyquistFrequency ? getDimmedTextColour() : ThemeColours::text;
}

std::optional<Ruler::Marker> HorizontalRuler::getMarker() const
{
    // The finite test also protects the conversion to whole hertz in getMarkerText().
    if (! markerVisible || ! (fMin > 0.0f && fMax > fMin) || ! std::isfinite (markerValue))
        return std::nullopt;

    const auto s = scale;
    const auto m = (float) scaled (0.5f);
    const auto F = markerValue;

    // Frequencies at or below the left edge (DC among them) keep the box fully on the ruler.
    const auto c = std::max (xOf (F), 34.0f * s) + m;

    Marker marker;
    marker.box = { c - 20.0f * s, 4.0f * s + m, 40.0f * s, 20.0f * s };

    if (F <= dcLimitHz)
    {
        // For DC the triangle points left from the side of the box instead of up from its top, as
        // the frequency lies at or beyond what the axis can show.
        const auto a = c - 20.0f * s;
        marker.triangle.addTriangle (a, 9.0f * s + m, a - 5.0f * s, 14.0f * s + m, a, 19.0f * s + m);
    }
    else
    {
        marker.triangle.addTriangle (c, m, c - 5.0f * s, 5.0f * s, c + 5.0f * s, 5.0f * s);
    }

    const auto mi = (int) m;
    marker.label = { getMarkerText (F),
                     { mi + (int) (c - m) - scaled (20.5f), mi + scaled (3.5f), scaled (40.5f), scaled (22.5f) } };
    marker.textColour = getMarkerTextColour (F);
    return marker;
}

void HorizontalRuler::paint (juce::Graphics& g)
{
    const auto fontHeight = fontHeightDesign * scale;

    for (const auto& label : getLabels())
        drawRulerText (g, label.text, label.area.getX(), label.area.getY(), label.area.getWidth(),
                       label.area.getHeight(), fontHeight, juce::Justification::centred, ThemeColours::dimText);

    // Painted last, so the marker covers the labels it overlaps.
    if (const auto marker = getMarker())
        paintMarker (g, *marker, fontHeight, juce::Justification::centred);
}
