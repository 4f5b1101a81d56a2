#pragma once

#include "display/PlotLayerBase.h"

#include <array>
#include <vector>

/**
    One curve of a plot, given as knots (frequency in Hz, value in dB), turned into one pixel
    position per column of a logarithmic frequency axis.

    The curve is a cubic Hermite spline over ln f with a choice of tangent rules (mode 4,
    Fritsch-Carlson monotone, is what the product uses; F. N. Fritsch and R. E. Carlson,
    "Monotone Piecewise Cubic Interpolation", SIAM J. Numer. Anal. 17, 1980). Each column takes
    the largest value of the spline over +-0.4 column, so a peak between two column centres still
    shows.

    A layer attached to an OpenGL plot stays hidden, produces at most 1024 values and notifies its
    listeners synchronously; a free-standing layer draws itself (paths with gradient masks) and
    repaints only the strips of its width that changed.

    Every call comes from the message thread; the layer takes no lock of its own.
*/
class PlotLayer : public PlotLayerBase
{
public:
    /** Receives a layer's changes on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void plotLayerValuesChanged (PlotLayer*) = 0;
        virtual void plotLayerHighlightChanged (PlotLayer*) = 0;
        virtual void plotLayerMaskChanged (PlotLayer*) = 0;
    };

    PlotLayer();
    ~PlotLayer() override;

    /** New knots: n frequencies x (Hz) and values y (dB). Rejected, changing nothing at all, when
        n < 2, a pointer is null, any frequency is not positive or not below 10 MHz, or any value
        is not finite or not below 200000 in magnitude. Returns true when accepted. */
    bool setCurveData (const double* x, const double* y, int n);

    /** Recomputes the per-column values from the curve and notifies the listeners. */
    void generatePixelValues() override;

    /** Resets the previous values to the bottom edge, then regenerates. */
    void resetValues (bool repaintAll) override;

    /** Sets the fade widths and the margins in pixels (see the class description). */
    void setMask (int newFadeLeft, int newFadeRight, int newFadeTop, int newFadeBottom, int newMarginLeft,
                  int newMarginRight, int newMarginTop, int newMarginBottom);

    /** Tints the band from start to (width - endInset) in another colour in the software
        drawing; the two trailing flags are accepted and not used. */
    void setHighlightedArea (bool active, juce::Colour colour, int start, int endInset, int fadeIn, int fadeOut, bool,
                             bool);

    /** The largest value of the spline over [lx - halfWidth, lx + halfWidth], lx in ln Hz, for
        the interval the caller found. */
    double curvePeakInRange (int interval, double lx, double halfWidth) const noexcept;

    /** The spline of the given interval evaluated at lx (ln Hz); also used outside the interval. */
    double evaluateInterval (int interval, double lx) const noexcept;

    /** Rebuilds one path from the columns from ... to - 1 (fill or stroke form). */
    void buildPath (juce::Path& path, int from, int to, bool stroke);

    void paint (juce::Graphics&) override;

    // The mask, in pixels.
    int fadeLeft = 0, fadeRight = 0, fadeTop = 0, fadeBottom = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;

    bool maskChanged = false;      ///< cleared at the end of each generation
    bool highlightChanged = false; ///< cleared at the end of each generation

    // The highlighted band of the software drawing.
    bool highlightActive = false;
    juce::Colour highlightColour;
    int highlightStart = 0, highlightEndInset = 0, highlightFadeIn = 0, highlightFadeOut = 0;
    float highlightFadeScale = 0.0f;

    bool attachedToPlot = false; ///< set for good by OpenGLPlot::addLayer

    /** {minY, maxY, minX, maxX}: written and read only by the OpenGL plot. */
    std::array<int, 4> curveBounds { 9999999, -9999999, 9999999, 0 };

    juce::ListenerList<Listener> listeners;

    std::array<juce::Path, 5> strokePaths, fillPaths;

    bool valuesChanged = true;

    std::vector<float> values, lowerValues, previousValues, previousLowerValues;

    bool noDataYet = true; ///< nothing is generated or drawn before the first data

    // Drawing style (the OpenGL plot reads lineColour and lineThickness).
    bool strokeEnabled = true;
    juce::Colour lineColour { juce::Colours::red };
    float lineThickness = 2.0f;
    bool fillBelow = false;
    juce::Colour fillColour { juce::Colours::green };

    const float pathOutsideValue = -200.0f;
    const float curvatureThreshold = 0.0001f;

    std::vector<double> rawX;     ///< knot frequencies as given, Hz
    std::vector<double> knotX;    ///< ln of each knot frequency
    std::vector<double> knotY;    ///< knot values, dB
    std::vector<double> tangents; ///< dB per unit of ln f

    int tangentMode = 0; ///< 0..7, see computeTangents; the product uses 4
    bool interpolate = true;

    const int repaintStripCount = 8;
    std::array<juce::Rectangle<int>, 32> repaintStrips;

    /** Largest number of columns of an attached layer (the OpenGL data texture's width). */
    static constexpr int maxAttachedColumns = 1024;

private:
    void computeTangents();
    void repaintChangedStrips();
    void notifyValuesChanged();
    void notifyHighlightChanged();
    void notifyMaskChanged();
    template <typename Callback>
    void notify (Callback&& callback);
    void fitHighlight (int start, int endInset, int fadeIn, int fadeOut);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayer)
};
