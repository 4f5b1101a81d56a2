// The software drawing of a plot layer that is not attached to an OpenGL plot: paths built from
// the pixel values, gradient masks at the plot edges and repaints limited to changed strips.

#include "display/PlotLayer.h"

namespace
{
// Must not exceed the size of strokePaths and fillPaths, which paint indexes by segment.
constexpr int pathSegmentCount = 5;
constexpr float stripMovementThresholdPixels = 0.05f;

juce::uint8 alphaByte (double proportion)
{
    // Scaling by just under 256 gives the alpha levels nearly equal shares after truncation: 0.5
    // becomes 127 and 1.0 becomes 255.
    return (juce::uint8) juce::jlimit (0.0, 255.0, proportion * 255.996);
}
} // namespace

void PlotLayer::buildPath (juce::Path& path, int from, int to, bool stroke)
{
    // Clearing before the early returns matters, because paint tells from an empty path that there
    // is nothing to draw.
    path.clear();

    if (noDataYet)
        return;

    from = std::max (0, from);
    to = std::min (to, (int) values.size());

    if (from >= to)
        return;

    // A column becomes a point only where the curve bends, so a straight run costs nothing.
    for (int i = from; i < to; ++i)
    {
        const auto v = values[(size_t) i];
        const auto y = v - 1.0f;

        if (i == from)
        {
            path.startNewSubPath ((float) i, y);
            path.lineTo ((float) i, y);
            continue;
        }

        const auto p = values[(size_t) i - 1];
        const auto q = i + 1 < to ? values[(size_t) i + 1] : pathOutsideValue;

        if (std::abs ((p - v) - (v - q)) > curvatureThreshold)
            path.lineTo ((float) i, y);
    }

    if (! stroke)
    {
        const auto bottom = (float) (getY() + getHeight());
        path.lineTo ((float) (to - 1), bottom);
        path.lineTo ((float) from, bottom);
        path.closeSubPath();
    }
}

// The fill is drawn first so that the line lies on top of it. Both rebuild their paths from the
// current values at each paint.
void PlotLayer::paint (juce::Graphics& g)
{
    const auto width = getWidth();

    // One value stands for one pixel column, so values generated for another width are not drawn.
    if (! isVisible() || width <= 0 || (int) values.size() != width || g.getClipBounds().isEmpty())
        return;

    const auto w = (double) width;
    // Neighbouring segments share one column so that their pieces join, and the last takes the
    // remainder. A width of 103 gives the half-open ranges 0-21, 20-41, 40-61, 60-81 and 80-103.
    const auto segment = width / pathSegmentCount;
    const auto segmentRange = [&] (int k) -> juce::Range<int> {
        return { segment * k, k == pathSegmentCount - 1 ? width : segment * (k + 1) + 1 };
    };

    if (fillBelow)
    {
        juce::ColourGradient gradient (fillColour.withAlpha ((juce::uint8) 0), (float) marginLeft, 0.0f,
                                       fillColour.withAlpha ((juce::uint8) 0), (float) (width - marginRight), 0.0f,
                                       false);
        gradient.addColour ((marginLeft + fadeLeft) / w, fillColour.withAlpha ((juce::uint8) 255));
        gradient.addColour ((width - marginRight - fadeRight) / w, fillColour.withAlpha ((juce::uint8) 255));

        for (int k = 0; k < pathSegmentCount; ++k)
        {
            auto& path = fillPaths[(size_t) k];
            const auto range = segmentRange (k);
            buildPath (path, range.getStart(), range.getEnd(), false);

            if (! path.isEmpty())
            {
                g.setGradientFill (gradient);
                g.fillPath (path);
            }
        }
    }

    if (! strokeEnabled)
        return;

    // The gradient spans the whole width, so a stop's proportion is simply its x position divided
    // by the width. The highlight and mask stops below rely on this.
    juce::ColourGradient gradient (lineColour, 0.0f, 0.0f, lineColour, (float) width, 0.0f, false);

    const auto addInside = [&gradient] (double proportion, juce::Colour colour) {
        if (proportion > 0.0 && proportion < 1.0)
            gradient.addColour (proportion, colour);
    };

    // A band lying wholly off either side, or margins that leave no room between them, adds no
    // tint.
    if (highlightActive && (width - highlightEndInset) / w >= 0.0 && highlightStart / w <= 1.0
        && marginLeft < width - marginRight)
    {
        // With width 400, start 100, end inset 100 and both fades 20, the four stops fall at 0.25,
        // 0.30, 0.70 and 0.75. The first is sampled before the tint is added, so it pins the plain
        // line colour where the band begins.
        const auto startProportion = highlightStart / w;
        const auto fadeInEnd = (highlightStart + highlightFadeIn) / w;
        const auto fadeOutStart = (width - highlightEndInset - highlightFadeOut) / w;
        const auto endProportion = (width - highlightEndInset) / w;
        const auto tinted = highlightColour.withAlpha (lineColour.getAlpha());

        addInside (startProportion, gradient.getColourAtPosition (startProportion));
        addInside (fadeInEnd, tinted);
        addInside (fadeOutStart, tinted);
        addInside (endProportion, gradient.getColourAtPosition (endProportion));
    }

    // The mask fades the line in from the margins over the fade widths.
    const auto a = marginLeft / w;
    // With width 400, margins of 20 and fades of 40, a to d are 0.05, 0.15, 0.85 and 0.95.
    const auto b = (marginLeft + fadeLeft) / w;
    const auto c = (width - marginRight - fadeRight) / w;
    const auto d = (width - marginRight) / w;

    // All four colours are sampled before any stop is changed, since the transparent ends set
    // below would alter the interpolated results.
    const auto colourAtA = gradient.getColourAtPosition (a).withAlpha ((juce::uint8) 0);
    const auto colourAtB = gradient.getColourAtPosition (b);
    const auto colourAtC = gradient.getColourAtPosition (c);
    const auto colourAtD = gradient.getColourAtPosition (d).withAlpha ((juce::uint8) 0);
    gradient.setColour (0, colourAtA);
    gradient.setColour (gradient.getNumColours() - 1, colourAtA);
    // Margins or fades wider than the component would put stops outside the gradient, hence the
    // clamping.
    gradient.addColour (juce::jlimit (0.0, 1.0, b), colourAtB);
    gradient.addColour (juce::jlimit (0.0, 1.0, c), colourAtC);
    gradient.addColour (juce::jlimit (0.0, 1.0, a), colourAtA);
    gradient.addColour (juce::jlimit (0.0, 1.0, d), colourAtD);

    // Highlight stops inside a fade still carry full line alpha and would break the ramp, so each
    // gets the alpha for its position: with a = 0.05 and b = 0.15, a stop at 0.10 gets about half.
    // The strict comparisons also rule out a zero divisor.
    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        const auto position = gradient.getColourPosition (i);
        const auto colour = gradient.getColour (i);

        if (position < a || position > d)
            gradient.setColour (i, colour.withAlpha ((juce::uint8) 0));
        else if (position > a && position < b)
            gradient.setColour (i, colour.withAlpha (alphaByte ((position - a) / (b - a))));
        else if (position > c && position < d)
            gradient.setColour (i, colour.withAlpha (alphaByte ((position - d) / (c - d))));
    }

    const juce::PathStrokeType strokeType (lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int k = 0; k < pathSegmentCount; ++k)
    {
        auto& path = strokePaths[(size_t) k];
        const auto range = segmentRange (k);
        buildPath (path, range.getStart(), range.getEnd(), true);

        if (path.isEmpty())
            continue;

        juce::Path outline;
        strokeType.createStrokedPath (outline, path);
        g.setGradientFill (gradient);
        g.fillPath (outline);
    }
}

// Compares the new values with the previous ones, so it has to run while previousValues still
// holds the old curve and before the two change flags are cleared.
void PlotLayer::repaintChangedStrips()
{
    const auto columns = (int) values.size();

    if (columns == 0 || previousValues.size() != values.size())
        return;

    // Strips share their boundary column: 100 columns give 0-12, 12-24 and so on, ending with
    // 84-99. Below eight columns the strip width is 0 and the last strip covers everything.
    const auto stripWidth = columns / repaintStripCount;
    const auto bottom = (float) getHeight() + 1.0f;

    for (int k = 0; k < repaintStripCount; ++k)
    {
        const auto first = std::min (stripWidth * k, columns - 1);
        // The last strip runs to the last column, so no column is left out when the width is not
        // a multiple of the strip count.
        const auto last = k == repaintStripCount - 1 ? columns - 1 : std::min (stripWidth * (k + 1), columns - 1);

        // A new mask or highlight recolours the line without moving it, so the value comparison
        // alone would miss it.
        bool changed = maskChanged || highlightChanged || fillBelow;
        auto top = std::numeric_limits<float>::max();
        auto lowest = std::numeric_limits<float>::lowest();

        for (int i = first; i <= last; ++i)
        {
            const auto v = values[(size_t) i];
            changed = changed || std::abs (v - previousValues[(size_t) i]) > stripMovementThresholdPixels;
            top = std::min (top, v - lineThickness);
            lowest = std::max (lowest, v + lineThickness);

            // The filled area reaches down to the bottom edge, so the strip must cover it for the
            // old and new curve. lowerValues needs an entry for each column here.
            if (fillBelow)
            {
                top = std::min (top, previousValues[(size_t) i] - lineThickness);
                lowest =
                    std::max ({ lowest, previousValues[(size_t) i] + lineThickness, lowerValues[(size_t) i], bottom });
            }
        }

        if (! changed)
            continue;

        // Far-off or non-finite values must not reach the int casts.
        const auto toRow = [] (float y) { return std::isfinite (y) ? juce::jlimit (-1.0e6f, 1.0e6f, y) : 0.0f; };
        // Rounding outwards after a 3 pixel margin leaves room for the stroke's edges: a flat line
        // at 50.2 with thickness 2 gives rows 45 to 56.
        const auto y1 = (int) std::floor (toRow (top - 3.0f));
        const auto y2 = (int) std::ceil (toRow (lowest + 3.0f));
        const auto fresh = juce::Rectangle<int>::leftTopRightBottom (first - 1, y1, last + 2, y2);
        auto& remembered = repaintStrips[(size_t) k];

        if (fresh.isEmpty() && remembered.isEmpty())
            continue;

        repaint (fresh);

        // The area remembered from the last change is repainted too, which erases the line from
        // where it was.
        if (remembered != fresh && ! remembered.isEmpty())
            repaint (remembered);

        remembered = fresh.expanded (0, 1);
    }
}

//==============================================================================
void PlotLayer::setHighlightedArea (bool active, juce::Colour colour, int start, int endInset, int fadeIn, int fadeOut,
                                    bool, bool)
{
    highlightActive = active;
    highlightColour = colour;
    // Fitting comes before the notification so that listeners see the final fades. It uses the
    // component's width at the time of this call.
    fitHighlight (start, endInset, fadeIn, fadeOut);
    notifyHighlightChanged();
}

void PlotLayer::fitHighlight (int start, int endInset, int fadeIn, int fadeOut)
{
    highlightStart = start;
    highlightEndInset = endInset;

    // When the band and its fades do not fit, both fades give up half the shortfall.
    const auto spare = getWidth() - (start + endInset + fadeIn + fadeOut);
    // With width 100, start and end inset 40 and fades of 20, the shortfall is 20, so each fade
    // drops to 10 and the scale below becomes 0.5. Start and inset are kept as given.
    const auto shrink = spare < 0 ? spare / 2 : 0;
    highlightFadeIn = std::max (0, fadeIn + shrink);
    highlightFadeOut = std::max (0, fadeOut + shrink);

    const auto givenSum = fadeIn + fadeOut;
    const auto storedSum = highlightFadeIn + highlightFadeOut;
    highlightFadeScale = (storedSum == givenSum || givenSum == 0) ? 1.0f : (float) storedSum / (float) givenSum;
    highlightChanged = true;
}
