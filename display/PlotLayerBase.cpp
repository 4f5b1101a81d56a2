#include "display/PlotLayerBase.h"

bool PlotLayerBase::setRange (float newYMin, float newYMax, float newXMin, float newXMax)
{
    // An empty value range would divide by zero in the mapping; a frequency range must have two
    // distinct positive ends for its logarithmic axis.
    const bool finite =
        std::isfinite (newYMin) && std::isfinite (newYMax) && std::isfinite (newXMin) && std::isfinite (newXMax);

    if (! finite || newYMin == newYMax || newXMin <= 0.0f || newXMax <= newXMin)
        return false;

    // A span so small that its inverse overflows would map every value to infinity.
    if (! std::isfinite (1.0f / (newYMax - newYMin))
        || ! std::isfinite (1.0f / (std::log (newXMax) - std::log (newXMin))))
        return false;

    yMin = newYMin;
    yMax = newYMax;
    xMin = newXMin;
    xMax = newXMax;
    logXMin = std::log (xMin);
    logXMax = std::log (xMax);
    generatePixelValues();
    return true;
}

void PlotLayerBase::resetValues (bool repaintAll)
{
    generatePixelValues();

    if (repaintAll)
        repaint();
}

float PlotLayerBase::mapValueToPixel (float value) const noexcept
{
    const auto height = (float) getHeight();
    const auto scale = height / (yMax - yMin);
    const auto shifted = value + valueOffset;
    const auto y = centred ? height * 0.5f - shifted * scale : shifted * scale;
    return inverted ? -y : y;
}
