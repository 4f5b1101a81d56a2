#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The part of a plot layer that maps values to pixels: value range, frequency range (drawn on a
    logarithmic axis), offset, inversion and centring, plus the DC level and the flags that the
    OpenGL plot reads.

    Every call comes from the message thread. For a layer attached to an OpenGL plot, the owner
    writes the plain fields while holding the plot's lock, because the render thread reads them.
*/
class PlotLayerBase : public juce::Component
{
public:
    PlotLayerBase() = default;
    ~PlotLayerBase() override = default;

    /** Empty: the owner sets the bounds and regenerates explicitly. */
    void resized() override {}

    /** Stores the value range (dB) and the frequency range (Hz) with its logarithms, then
        regenerates. A non-finite or empty range, or a frequency range not above 0 Hz, is
        rejected and changes nothing. Returns false when rejected. */
    virtual bool setRange (float newYMin, float newYMax, float newXMin, float newXMax);

    /** Turns the curve into per-column pixel values; nothing here. */
    virtual void generatePixelValues() {}

    /** Regenerates the values, then repaints the whole component when asked. */
    virtual void resetValues (bool repaintAll);

    /** These store the setting only; call resetValues afterwards to regenerate. */
    virtual void setCentred (bool shouldBeCentred) { centred = shouldBeCentred; }
    virtual void setValueOffset (float newOffset) { valueOffset = newOffset; }
    virtual void setUserValue (float newValue) { userValue = newValue; }
    virtual float getUserValue() const { return userValue; }
    virtual void setInverted (bool shouldBeInverted) { inverted = shouldBeInverted; }
    virtual void setDimmed (bool shouldBeDimmed) { dimmed = shouldBeDimmed; }

    /** The alpha the OpenGL plot animates this layer's line towards: 0 when not shown, 0.4 when
        dimmed, else 1. */
    virtual float getLineAlpha() const { return shown ? (dimmed ? 0.4f : 1.0f) : 0.0f; }

    /** Pixel row (downward from the top) of a value in dB under the layer's mapping and its
        current height. */
    float mapValueToPixel (float value) const noexcept;

    float dcLevel = -1000.0f;            ///< DC level in dB, drawn as a marker by the plot
    float yMin = -12.0f, yMax = 12.0f;   ///< value range, dB
    float xMin = 9.0f, xMax = 44000.0f;  ///< frequency range, Hz
    float logXMin = std::log (9.0f);     ///< ln xMin, kept by setRange
    float logXMax = std::log (44000.0f); ///< ln xMax, kept by setRange
    bool inverted = true;
    float valueOffset = 0.0f;
    float userValue = 0.0f;
    bool centred = true;
    bool dimmed = false;
    bool shown = false; ///< takes part in the OpenGL plot

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayerBase)
};
