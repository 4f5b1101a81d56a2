#pragma once

#include "display/AnimatedValue.h"
#include "display/OpenGLPlot.h"

/**
    The analyser's OpenGL plot: a grid of frequency and level lines with a dashed divider at 20 Hz,
    then, in one pass of the curve program, the filter curve (layer 0), the input spectrum
    (layer 1) and the output spectrum (layer 2), each fading in and out through an animated line
    alpha, and a crosshair that follows the mouse while the editor enables it.

    The render thread reads nothing of the GUI: the mouse position is sampled on the message
    thread (a global mouse listener) and stored under the plot's lock like every other member the
    frame reads. A frame is drawn to the end (glFinish) after the lock is let go, so that neither
    the lock nor the buffer swap after it waits for a software renderer. A frame later than the
    100-per-second interval steps the fades once per interval it stands for.
*/
class MagnitudePlot : public OpenGLPlot
{
public:
    static constexpr double slowLineRate = 219.31568569324492;
    static constexpr double slowHoverRate = 152.87712379549447;
    static constexpr double fastRate = 66.43856189774725;
    static constexpr juce::uint32 baseBackground = 0xff232527;

    MagnitudePlot();
    ~MagnitudePlot() override;

    void paint (juce::Graphics&) override {}
    void render() override;
    void updateLayerData (PlotLayer*) override;
    void updateGridLines() override;
    void plotLayerValuesChanged (PlotLayer* layer) override { updateLayerData (layer); }

    /** Message thread: mirrors the animations setting (four rates), under the lock. */
    void setAnimationsFast (bool fast);
    /** Message thread: mirrors the high-contrast setting (background brightness), under the lock. */
    void setHighContrast (bool on);

    /** Message thread: samples the mouse position into the plot, under the lock, and asks for a
        frame when the crosshair needs one. */
    void updateMousePosition();

    /** The grid of a W x H plot: frequency and level lines, and the dashes of the 20 Hz
        divider. */
    struct GridGeometry
    {
        std::vector<LineSegment> lines, divider;
    };
    static GridGeometry buildGrid (int width, int height, float uiScale, float minHz, float maxHz, float minDecibels,
                                   float maxDecibels);

    /** A colour as the programs take it: red, green and blue as (channel / 255)^2.2, alpha as
        alpha / 255. */
    static std::array<float, 4> linearise (juce::Colour colour) noexcept;

    AnimatedValue lineAlpha0, lineAlpha1, lineAlpha2, hoverAlpha;
    bool animationsFast = false;
    bool highContrast = false;
    float scale = 1.0f;

    /** The mouse in plot coordinates, as last sampled on the message thread. */
    juce::Point<int> mousePosition { -100000, -100000 };

private:
    struct MouseTracker : juce::MouseListener
    {
        explicit MouseTracker (MagnitudePlot& p) : plot (p) {}
        void mouseMove (const juce::MouseEvent&) override { plot.updateMousePosition(); }
        void mouseDrag (const juce::MouseEvent&) override { plot.updateMousePosition(); }
        void mouseDown (const juce::MouseEvent&) override { plot.updateMousePosition(); }
        void mouseUp (const juce::MouseEvent&) override { plot.updateMousePosition(); }
        void mouseExit (const juce::MouseEvent&) override { plot.updateMousePosition(); }
        MagnitudePlot& plot;
    };

    /** The frame's drawing, under the lock. */
    void drawFrame();

    PlotLayer* layerAt (int index) const noexcept { return index < layers.size() ? layers[index] : nullptr; }
    float dcBarPosition (const PlotLayer* layer) const noexcept;

    MouseTracker mouseTracker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MagnitudePlot)
};
