/*
 * Turns a curve given as frequency and level knots into one pixel row per column. Accepted knots
 * are stored with logarithmic frequencies, tangents are derived from them, and generatePixelValues
 * samples the resulting cubic pieces across the width. Its result goes to the listeners: at once
 * for a layer attached to a plot, through the message queue for one that paints itself. A change
 * of mask takes the same path, so the arrays, the tangents and the previous values must stay
 * consistent between calls.
 */
#include "display/PlotLayer.h"

#include <cstring>

namespace
{
// Exclusive limits that setCurveData puts on a knot; infinite values fail them too.
constexpr double maxKnotMagnitudeDecibels = 200000.0;
constexpr double maxKnotFrequencyHz = 10000000.0;
} // namespace

// One placeholder knot keeps the three arrays equally long; with fewer than two knots the tangent
// and peak calculations return early.
PlotLayer::PlotLayer() : knotX (1, 0.0), knotY (1, 0.0), tangents (1, 0.0)
{
    for (auto& path : strokePaths)
        path.preallocateSpace (9852);

    for (auto& path : fillPaths)
        path.preallocateSpace (9852);

    // JUCE then paints the component into a cached image and reuses it until a repaint invalidates
    // it.
    setBufferedToImage (true);
}

PlotLayer::~PlotLayer() = default;

//==============================================================================
bool PlotLayer::setCurveData (const double* x, const double* y, int n)
{
    if (x == nullptr || y == nullptr || n < 2)
        return false;

    // Everything is checked before anything is stored, so a rejected call leaves the curve as it
    // was. The comparisons are written so that NaN fails them. Frequencies must rise strictly:
    // their logarithms divide the secants.
    for (int i = 0; i < n; ++i)
    {
        if (! (x[i] > 0.0 && x[i] < maxKnotFrequencyHz) || ! (std::abs (y[i]) < maxKnotMagnitudeDecibels))
            return false;

        if (i > 0 && ! (x[i] > x[i - 1]))
            return false;
    }

    const auto count = (size_t) n;
    // rawX keeps the frequencies as they were passed in, so a repeated grid is recognised exactly
    // and its logarithms need not be taken again.
    const bool xChanged = rawX.size() != count || ! std::equal (rawX.begin(), rawX.end(), x);

    if (xChanged)
    {
        knotX.resize (count);
        knotY.resize (count);
        tangents.resize (count);

        for (size_t i = 0; i < count; ++i)
            knotX[i] = std::log (x[i]);

        rawX.assign (x, x + n);
    }

    // This compares bytes, so 0.0 and -0.0 count as different, which merely costs a recalculation.
    const bool yUnchanged = knotY.size() == count && std::memcmp (knotY.data(), y, count * sizeof (double)) == 0;

    // The tangents depend on the frequencies too, so only knots unchanged in both skip them.
    if (yUnchanged && ! xChanged && ! noDataYet)
    {
        // The pixel rows are still rebuilt, because the size or display range may have changed
        // while the knots did not.
        generatePixelValues();
        return true;
    }

    knotY.assign (y, y + n);
    // Needs the new knotX and knotY both in place, and must finish before the pixel rows are
    // generated from the tangents.
    computeTangents();
    noDataYet = false;

    // An attached layer is drawn by its plot and stays hidden.
    if (getParentComponent() != nullptr && ! attachedToPlot)
        setVisible (true);

    generatePixelValues();
    return true;
}

void PlotLayer::computeTangents()
{
    const auto n = (int) knotX.size();

    if (n < 2)
        return;

    const auto& x = knotX;
    const auto& y = knotY;
    auto& m = tangents;

    // Slope of interval k in level per unit of ln f; the strictly rising frequencies keep the
    // divisor above zero.
    const auto secant = [&] (int k) {
        return (y[(size_t) k + 1] - y[(size_t) k]) / (x[(size_t) k + 1] - x[(size_t) k]);
    };

    const auto setEnds = [&] {
        m.front() = secant (0);
        m.back() = secant (n - 2);
    };

    switch (tangentMode)
    {
        case 0:
        case 1:
            setEnds();
            // Slope of the chord between the two neighbours. For x = 0, 1, 4 and y = 0, 1, 1 the
            // middle tangent is 1 / 4 = 0.25.
            for (int k = 1; k < n - 1; ++k)
                m[(size_t) k] = (y[(size_t) k + 1] - y[(size_t) k - 1]) / (x[(size_t) k + 1] - x[(size_t) k - 1]);
            break;

        case 2:
            setEnds();
            // Plain mean of the adjoining secants, whatever their widths. The same x = 0, 1, 4 and
            // y = 0, 1, 1 give (1 + 0) / 2 = 0.5.
            for (int k = 1; k < n - 1; ++k)
                m[(size_t) k] = (secant (k - 1) + secant (k)) * 0.5;
            break;

        case 3:
        {
            setEnds();

            for (int k = 1; k < n - 1; ++k)
            {
                // With a negative and b positive, this is the slope at knot k of the parabola
                // through the three knots, which takes uneven spacing into account.
                const auto a = x[(size_t) k - 1] - x[(size_t) k];
                const auto b = x[(size_t) k + 1] - x[(size_t) k];
                m[(size_t) k] =
                    (a * a * (y[(size_t) k + 1] - y[(size_t) k]) - b * b * (y[(size_t) k - 1] - y[(size_t) k]))
                    / ((a - b) * a * b);
            }

            const auto x0 = x[0], x1 = x[1], y0 = y[0], y1 = y[1];
            const auto m1 = n > 2 ? m[1] : 0.0;
            const auto first =
                (x0 * x0 * m1 + (2.0 * (y0 - y1) + m1) * x1 + m1 * x1 * x1 + (y0 - y1)) / ((2.0 * x1 + 1.0) * x0);

            // The rule divides by ln f of the first knot (zero at 1 Hz); keep the secant there.
            m[0] = std::isfinite (first) ? first : secant (0);
            break;
        }

        case 4:
        {
            // Monotone cubic: the tangents start as mean secants and are then limited so that no
            // interval overshoots its end knots.
            std::vector<double> s ((size_t) n);

            for (int k = 0; k < n - 1; ++k)
                s[(size_t) k] = secant (k);

            s[(size_t) n - 1] = s[(size_t) n - 2];
            m[0] = s[0];
            m[(size_t) n - 1] = s[(size_t) n - 1];

            // Where the secants change sign the knot is a local peak or dip, and a flat tangent
            // keeps the curve from passing it.
            for (int k = 1; k < n - 1; ++k)
                m[(size_t) k] =
                    s[(size_t) k - 1] * s[(size_t) k] < 0.0 ? 0.0 : (s[(size_t) k - 1] + s[(size_t) k]) * 0.5;

            for (int k = 0; k < n - 1; ++k)
            {
                const auto sk = s[(size_t) k];

                // A level interval needs flat tangents at both ends to stay level, and skipping it
                // also avoids dividing by zero below.
                if (sk == 0.0)
                {
                    m[(size_t) k] = 0.0;
                    m[(size_t) k + 1] = 0.0;
                    continue;
                }

                const auto alpha = m[(size_t) k] / sk;
                const auto beta = m[(size_t) k + 1] / sk;
                const auto radius = alpha * alpha + beta * beta;

                // Scales the pair (alpha, beta) back onto a circle of radius 3. Three knots with
                // secants 1 and 9 start with a middle tangent of 5; the first interval has radius
                // 26, and the tangent falls to about 2.94. The pass runs left to right, so the
                // next interval starts from the reduced value.
                if (radius > 9.0)
                {
                    const auto tau = 3.0 / std::sqrt (radius);
                    m[(size_t) k] = tau * alpha * sk;
                    m[(size_t) k + 1] = tau * beta * sk;
                }
            }
            break;
        }

        // Flat tangents at every knot make each interval an S-shaped step that stays between its
        // two levels.
        case 5: std::fill (m.begin(), m.end(), 0.0); break;

        case 7:
            setEnds();
            for (int k = 1; k < n - 1; ++k)
            {
                const auto dl = y[(size_t) k] - y[(size_t) k - 1];
                const auto dr = y[(size_t) k + 1] - y[(size_t) k];
                // When one step is more than ten times the other, only the smaller one counts, so
                // a steep edge does not tilt its flat neighbour. Steps of 20 and 1 give 1 instead
                // of 21, still divided by the full width of both intervals.
                const auto numerator = std::abs (dl) > 10.0 * std::abs (dr)   ? dr
                                       : std::abs (dr) > 10.0 * std::abs (dl) ? dl
                                                                              : y[(size_t) k + 1] - y[(size_t) k - 1];
                m[(size_t) k] = numerator / (x[(size_t) k + 1] - x[(size_t) k - 1]);
            }
            break;

        default: break; // mode 6 and unknown modes keep the tangents they have
    }
}

//==============================================================================
double PlotLayer::evaluateInterval (int interval, double lx) const noexcept
{
    // The interval must lie in 0 .. knots - 2. The cubic passes through both knots with their
    // tangents; an lx outside the interval extrapolates the same cubic.
    const auto k = (size_t) interval;
    const auto x0 = knotX[k], x1 = knotX[k + 1];
    const auto y0 = knotY[k], y1 = knotY[k + 1];
    const auto m0 = tangents[k], m1 = tangents[k + 1];
    const auto h = x1 - x0;
    const auto delta = y1 - y0;
    const auto t = lx - x0;

    // With a width of 1, levels 0 and 1 and flat tangents this reduces to 3t² - 2t³, which is 0.5
    // halfway.
    return y0 + m0 * t + (3.0 * delta / (h * h) - (2.0 * m0 + m1) / h) * t * t
           + ((m0 + m1) / (h * h) - 2.0 * delta / (h * h * h)) * t * t * t;
}

double PlotLayer::curvePeakInRange (int interval, double lx, double halfWidth) const noexcept
{
    const auto n = (int) knotX.size();

    if (n < 2)
        return 0.0;

    // The interval is only the starting point of the search; the window may begin or end in
    // another one.
    const auto g = juce::jlimit (0, n - 2, interval);
    const auto lo = (double) (float) (lx - halfWidth);
    const auto hi = (double) (float) (lx + halfWidth);

    // d becomes the interval that holds the window's left edge, and stays 0 when the edge lies
    // before the first knot.
    int d = 0;

    if (knotX[(size_t) g] <= lo)
    {
        d = g;
    }
    else
    {
        for (int i = g - 1; i >= 0; --i)
        {
            if (knotX[(size_t) i] <= lo && lo < knotX[(size_t) i + 1])
            {
                d = i;
                break;
            }
        }
    }

    // e becomes the interval that holds the right edge; the last knot's index remains when the
    // edge is at or past that knot. That index starts no interval, hence the limit to n - 2 below.
    int e = n - 1;

    if (knotX[(size_t) g] > hi)
    {
        e = g;
    }
    else
    {
        for (int i = g; i < n - 1; ++i)
        {
            if (hi < knotX[(size_t) i + 1])
            {
                e = i;
                break;
            }
        }
    }

    // Takes the curve at both window edges, then every knot between them, so a narrow peak that
    // falls between two columns still shows at its full height.
    auto peak = std::max (evaluateInterval (std::min (d, n - 2), lo), evaluateInterval (std::min (e, n - 2), hi));

    for (int i = d + 1; i <= e; ++i)
        peak = std::max (peak, knotY[(size_t) i]);

    return peak;
}

//==============================================================================
void PlotLayer::generatePixelValues()
{
    // Until a curve has been accepted, nothing is resized, no listener is told and the change
    // flags keep their state.
    if (noDataYet)
        return;

    const auto columns = attachedToPlot ? std::min (getWidth(), maxAttachedColumns) : getWidth();
    const auto count = (size_t) std::max (0, columns);
    values.resize (count);
    lowerValues.resize (count);
    previousValues.resize (count);
    previousLowerValues.resize (count);

    if (columns > 0)
    {
        const auto n = (int) knotX.size();
        // Columns per unit of ln f: 800 columns over a range of 8 give 100, so the half-width is
        // 0.004, or 0.4 of a column to either side.
        const float perLogUnit = (float) columns / (logXMax - logXMin);
        const float halfWidth = 0.4f / perLogUnit;
        const auto bottom = (float) getHeight() + 1.0f;

        int g = 0;
        bool pastLastKnot = false;

        for (int i = 0; i < columns; ++i)
        {
            const auto lx = (double) (logXMin + (float) i / perLogUnit);
            float value;

            if (interpolate)
            {
                // lx only grows from column to column, so g only moves forward and all columns
                // together walk the knots once. Columns before the first knot keep g at 0 and
                // extrapolate the first interval.
                if (! pastLastKnot && lx >= knotX[(size_t) g])
                {
                    while (g < n - 2 && knotX[(size_t) g + 1] <= lx)
                        ++g;

                    pastLastKnot = lx >= knotX[(size_t) n - 1];
                }

                // From the last knot on, the curve drops to the bottom of the range instead of
                // being extrapolated.
                value = pastLastKnot ? yMin : (float) curvePeakInRange (g, lx, (double) halfWidth);
            }
            else
            {
                // Moves on to the nearest knot; on a tie the higher frequency wins.
                while (g + 1 < n && std::abs (knotX[(size_t) g + 1] - lx) <= std::abs (knotX[(size_t) g] - lx))
                    ++g;

                value = (float) knotY[(size_t) g];
            }

            values[(size_t) i] = mapValueToPixel (value);
            // Without a fill the lower edge equals the curve; with one it lies a pixel below the
            // component, so the fill reaches the bottom edge.
            lowerValues[(size_t) i] = fillBelow ? bottom : values[(size_t) i];
        }
    }

    if (attachedToPlot)
    {
        notifyValuesChanged();
        valuesChanged = true;
    }
    else
    {
        notifyValuesChanged();
        repaintChangedStrips();
    }

    // Overwritten only after the notification and repaint above, so that during them the old and
    // new curves are both available.
    previousValues = values;
    previousLowerValues = lowerValues;
    maskChanged = false;
    highlightChanged = false;
}

void PlotLayer::resetValues (bool repaintAll)
{
    // Uses the same column limit as generatePixelValues, so the previous arrays match the ones it
    // will compare in length.
    const auto columns = (size_t) std::max (0, attachedToPlot ? std::min (getWidth(), maxAttachedColumns) : getWidth());
    previousValues.assign (columns, (float) getHeight());
    previousLowerValues.assign (columns, 0.0f);
    PlotLayerBase::resetValues (repaintAll);
}

//==============================================================================
void PlotLayer::setMask (int newFadeLeft, int newFadeRight, int newFadeTop, int newFadeBottom, int newMarginLeft,
                         int newMarginRight, int newMarginTop, int newMarginBottom)
{
    if (newMarginLeft + newMarginRight > getWidth())
        newMarginLeft = newMarginRight = getWidth() - (newMarginLeft + newMarginRight) / 2;

    newFadeLeft = std::max (0, newFadeLeft);
    newFadeRight = std::max (0, newFadeRight);
    newFadeTop = std::max (0, newFadeTop);
    newFadeBottom = std::max (0, newFadeBottom);

    // Compared after the fades are limited, so a negative fade equals a stored 0.
    if (newFadeLeft == fadeLeft && newFadeRight == fadeRight && newFadeTop == fadeTop && newFadeBottom == fadeBottom
        && newMarginLeft == marginLeft && newMarginRight == marginRight && newMarginTop == marginTop
        && newMarginBottom == marginBottom)
        return;

    fadeLeft = newFadeLeft;
    fadeRight = newFadeRight;
    fadeTop = newFadeTop;
    fadeBottom = newFadeBottom;
    marginLeft = newMarginLeft;
    marginRight = newMarginRight;
    marginTop = newMarginTop;
    marginBottom = newMarginBottom;

    // The highlight is fitted again from its stored settings once the new margins and fades are in
    // place.
    if (highlightActive)
    {
        fitHighlight (highlightStart, highlightEndInset, highlightFadeIn, highlightFadeOut);
        notifyHighlightChanged();
    }

    // Set before the rebuild, which sees the flag and clears it at its end; a layer with no data
    // returns early and keeps it set.
    maskChanged = true;
    generatePixelValues();
    notifyMaskChanged();
}

//==============================================================================
template <typename Callback>
void PlotLayer::notify (Callback&& callback)
{
    // Synchronous, so an attached plot has handled the change before the caller continues, under
    // whatever lock the caller holds.
    if (attachedToPlot)
    {
        listeners.call ([&] (Listener& l) { callback (l, this); });
        return;
    }

    // Posted calls run later; the layer may be gone by then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PlotLayer> (this), callback] {
        if (auto* layer = safeThis.getComponent())
            layer->listeners.call ([&] (Listener& l) { callback (l, layer); });
    });
}

void PlotLayer::notifyValuesChanged()
{
    // The lambda captures nothing, because notify may copy it into a posted call that runs after
    // this method has returned.
    notify ([] (Listener& l, PlotLayer* layer) { l.plotLayerValuesChanged (layer); });
}

void PlotLayer::notifyHighlightChanged()
{
    notify ([] (Listener& l, PlotLayer* layer) { l.plotLayerHighlightChanged (layer); });
}

void PlotLayer::notifyMaskChanged()
{
    notify ([] (Listener& l, PlotLayer* layer) { l.plotLayerMaskChanged (layer); });
}
