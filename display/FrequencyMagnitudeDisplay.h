#pragma once

#include "display/HorizontalRuler.h"
#include "display/Logo.h"
#include "display/MagnitudePlot.h"
#include "display/VerticalRuler.h"

#include <memory>

/**
    The analyser panel of the editor: the three curves (filter curve, input spectrum, output
    spectrum) drawn by the OpenGL magnitude plot, the frequency ruler along the bottom, the level
    ruler along the left edge and the logo, laid out for the UI scale with their ranges kept in
    step.

    The curve layer is the plot's texture row 0, the input spectrum row 1 and the output spectrum
    row 2. The rulers and the logo are children of the plot, so the plot's context paints them
    over its GL drawing.

    Message thread only. Every write of a plot or layer field that the render thread reads is
    made under the plot's (recursive) lock; the editor does the same when it writes them.
*/
class FrequencyMagnitudeDisplay : public ScalableComponent, public juce::ChangeBroadcaster
{
public:
    FrequencyMagnitudeDisplay();
    ~FrequencyMagnitudeDisplay() override;

    /** Lays the plot, the rulers and the logo out for the current size and scale, then sets the
        dividers, grid, styles and masks. The editor also calls it after a scale change and when
        the Nyquist frequency changed. */
    void resized() override;

    /** Pushes line, fill, dimming and visibility into the layers. A layer is regenerated only
        when its line or fill actually changed. */
    void updateChildStyles();

    /** Sets the range of the whole display (levels in dB, lowest frequency in Hz); the top
        frequency is fixed at 250 Hz. Does nothing when the range is unchanged, or when it is not
        a usable range (non-finite, dBMin not below dBMax, newFMin not inside 0 .. 250 Hz). */
    void setDisplayRange (float newDBMin, float newDBMax, float newFMin);

    /** The highest frequency the display shows, Hz. */
    static constexpr float topFrequencyHz = 250.0f;
    static constexpr float maxLevelSpanDecibels = 1000.0f; ///< widest level range the rulers label

    std::unique_ptr<PlotLayer> curveLayer, inputLayer, outputLayer;
    MagnitudePlot plot;

    float layoutNyquist = 0.0f;      ///< Nyquist frequency at the last layout (written by the editor), Hz
    juce::Array<double> outputCurve; ///< the output-spectrum curve, filled by the editor each frame

    bool inputShown = true;  ///< the input spectrum takes part in the plot
    bool outputShown = true; ///< the output spectrum takes part in the plot

    float fMin = 2.0f, fMax = 1000.0f;   ///< display frequency range, Hz
    float dBMin = -200.0f, dBMax = 0.0f; ///< display level range, dB

    bool dimmed = false; ///< draw the layers dimmed (while the plug-in is bypassed)

    juce::Colour spectrumLineColour; ///< line of both spectra
    juce::Colour curveFillColour;    ///< fill colour of the curve layer (its fill below stays off)
    juce::Colour spectrumFillColour; ///< fill below both spectra

    HorizontalRuler horizontalRuler;
    VerticalRuler verticalRuler;
    Logo logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyMagnitudeDisplay)
};
