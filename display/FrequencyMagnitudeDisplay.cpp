#include "display/FrequencyMagnitudeDisplay.h"

#include "ui/ThemeColours.h"

#include <cmath>

namespace
{
/** The colour with its alpha byte multiplied by k, rounded and limited to 255. */
juce::Colour withAlphaTimes (juce::Colour colour, double k)
{
    const auto alpha = std::min<long> (255, std::lround (colour.getAlpha() * k));
    return colour.withAlpha ((juce::uint8) alpha);
}

// Style setters: store, and regenerate the layer only when something changed, since a
// regeneration rewrites the plot's texture row and asks for a frame. The caller holds the plot's
// lock.
void applyLine (PlotLayer& layer, float thickness, juce::Colour colour)
{
    const bool changed = ! layer.strokeEnabled || layer.lineThickness != thickness || layer.lineColour != colour;
    layer.strokeEnabled = true;
    layer.lineThickness = thickness;
    layer.lineColour = colour;

    if (changed)
        layer.resetValues (false);
}

void applyFill (PlotLayer& layer, bool fillBelow, juce::Colour colour)
{
    const bool changed = layer.fillBelow != fillBelow || layer.fillColour != colour;
    layer.fillBelow = fillBelow;
    layer.fillColour = colour;

    if (changed)
        layer.resetValues (false);
}

float logPosition (float hz, float minHz, float maxHz)
{
    return (std::log (hz) - std::log (minHz)) / (std::log (maxHz) - std::log (minHz));
}
} // namespace

FrequencyMagnitudeDisplay::FrequencyMagnitudeDisplay()
{
    setInterceptsMouseClicks (false, true);

    spectrumLineColour = ThemeColours::accent.withMultipliedSaturation (0.5f);
    curveFillColour = withAlphaTimes (spectrumLineColour, 0.21);
    spectrumFillColour = curveFillColour;

    curveLayer = std::make_unique<PlotLayer>();
    inputLayer = std::make_unique<PlotLayer>();
    outputLayer = std::make_unique<PlotLayer>();

    const auto setUp = [this] (PlotLayer& layer, bool isSpectrum) {
        {
            const juce::ScopedLock sl (plot.lock);
            layer.setRange (dBMin, dBMax, fMin, fMax);
            layer.setCentred (false);
            layer.setInverted (true);
            layer.setValueOffset (-10.0f);
            layer.tangentMode = 4;
            layer.interpolate = true;
            layer.setBufferedToImage (false);

            if (isSpectrum)
            {
                applyFill (layer, true, spectrumFillColour);
                layer.setVisible (false);
            }
            else
            {
                applyFill (layer, false, curveFillColour);
            }
        }

        plot.addLayer (&layer);

        const juce::ScopedLock sl (plot.lock);
        layer.shown = true;
    };

    // Registration order gives the texture rows: curve 0, input 1, output 2.
    setUp (*curveLayer, false);
    setUp (*inputLayer, true);
    setUp (*outputLayer, true);

    plot.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (plot);
    plot.addAndMakeVisible (horizontalRuler);
    plot.addAndMakeVisible (verticalRuler);
    plot.addAndMakeVisible (logo);
}

FrequencyMagnitudeDisplay::~FrequencyMagnitudeDisplay()
{
    // The members go in reverse order: logo, rulers, outputCurve, the plot (which stops its
    // render thread first), then the layers, which the plot no longer reads by then.
}

//==============================================================================
void FrequencyMagnitudeDisplay::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto Wf = (float) W, Hf = (float) H;

    // 1. Dividers of the plot's tint (20 Hz, 20 kHz, -60 dB).
    {
        const juce::ScopedLock sl (plot.lock);
        plot.highDividerX = Wf * logPosition (20000.0f, fMin, fMax);
        plot.lowDividerX = Wf * logPosition (20.0f, fMin, fMax);
        plot.levelDividerY = Hf - Hf * (-60.0f - dBMin) / (dBMax - dBMin);
    }

    // 2. Children. The plot's area goes first, so that the plot's resized hands it to the layers.
    logo.setBounds (scaled (2.5f), H - scaled (148.5f), scaled (150.5f), scaled (148.5f));
    horizontalRuler.setBounds (scaled (0.5f), H - scaled (156.5f), W, scaled (26.5f));
    verticalRuler.setBounds (scaled (4.5f), 0, scaled (52.5f), H);

    {
        const auto a = scaled (0.5f);
        const juce::ScopedLock sl (plot.lock);
        plot.plotArea = { a, a, W - a, H - a };
    }

    plot.setBounds (0, 0, W, H);

    // 3. Grid and styles.
    plot.updateGridLines();
    updateChildStyles();

    // 4. The plot's fades and margins.
    plot.setMask (scaled (30.5f), scaled (20.5f), scaled (30.5f), scaled (50.5f), scaled (46.5f), scaled (20.5f),
                  scaled (10.5f), scaled (150.5f));

    // 5. The layers' fades and margins.
    const juce::ScopedLock sl (plot.lock);
    curveLayer->setMask (scaled (100.5f), scaled (50.5f), scaled (0.5f), scaled (50.5f), scaled (26.5f), scaled (0.5f),
                         scaled (0.5f), scaled (154.5f));

    for (auto* layer : { inputLayer.get(), outputLayer.get() })
        layer->setMask (scaled (60.5f), scaled (50.5f), scaled (0.5f), scaled (50.5f), scaled (36.5f), scaled (0.5f),
                        scaled (0.5f), scaled (154.5f));
}

void FrequencyMagnitudeDisplay::updateChildStyles()
{
    const auto s = scale;
    const juce::ScopedLock sl (plot.lock);

    applyLine (*curveLayer, 1.25f * s, ThemeColours::accent);
    applyLine (*inputLayer, s, spectrumLineColour);
    applyLine (*outputLayer, s, spectrumLineColour);

    applyFill (*outputLayer, true, spectrumFillColour);
    applyFill (*inputLayer, true, spectrumFillColour);

    for (auto* layer : { curveLayer.get(), inputLayer.get(), outputLayer.get() })
        layer->setDimmed (dimmed);

    inputLayer->shown = inputShown;
    outputLayer->shown = outputShown;
}

void FrequencyMagnitudeDisplay::setDisplayRange (float newDBMin, float newDBMax, float newFMin)
{
    if (dBMin == newDBMin && dBMax == newDBMax && fMin == newFMin && fMax == topFrequencyHz)
        return;

    // The rulers and the plot divide by the spans and take logarithms of the ends; a range that
    // would make them draw garbage is refused before anything is stored.
    // A level span is labelled every 10 dB, so it is bounded; both spans must be invertible.
    const bool usable = std::isfinite (newDBMin) && std::isfinite (newDBMax) && newDBMin < newDBMax
                        && newDBMax - newDBMin <= maxLevelSpanDecibels && std::isfinite (1.0f / (newDBMax - newDBMin))
                        && newFMin > 0.0f && newFMin < topFrequencyHz
                        && std::isfinite (1.0f / (std::log (topFrequencyHz) - std::log (newFMin)));

    if (! usable)
        return;

    dBMin = newDBMin;
    dBMax = newDBMax;
    fMin = newFMin;
    fMax = topFrequencyHz;

    for (Ruler* ruler : { static_cast<Ruler*> (&verticalRuler), static_cast<Ruler*> (&horizontalRuler) })
    {
        if (ruler->hasRange (fMin, fMax, dBMin, dBMax))
            continue;

        ruler->fMin = fMin;
        ruler->fMax = fMax;
        ruler->dBMin = dBMin;
        ruler->dBMax = dBMax;
        ruler->repaint();
    }

    {
        const juce::ScopedLock sl (plot.lock);
        plot.fMax = fMax;
        plot.fMin = fMin;
        plot.dBMax = dBMax;
        plot.dBMin = dBMin;
    }

    plot.updateGridLines();
    plot.repaint();

    const juce::ScopedLock sl (plot.lock);

    for (auto* layer : { inputLayer.get(), outputLayer.get(), curveLayer.get() })
        layer->setRange (dBMin, dBMax, fMin, fMax);
}
