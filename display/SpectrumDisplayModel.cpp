/*
 * Turns analyser frames into a dB curve on a fixed grid of 249 whole-hertz points. addFrame
 * reduces the bins to power, resampleToGrid maps them onto the bands in gridPower, and the result
 * goes either to the accumulators (sum, maxHold) or to the per-point smoothers, which
 * advanceSmoothing moves once per display frame. getCurve reads whichever store the mode selects,
 * smooths over frequency in power, converts to dB and adds the weighting. A held stored spectrum
 * fills the same accumulators. rebuild has to run first, because it sizes the per-point vectors
 * and band edges the other methods work on.
 */
#include "display/SpectrumDisplayModel.h"

#include "display/WeightingCurves.h"
#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double floorDb = -210.0;
constexpr int gridLowHz = 2;
constexpr int gridHighHz = 250;

// The attack cut-off relative to the analyser's frame rate.
constexpr double attackCutoffPerFrame = 0.732936;
constexpr double maxFrameInterval = 100.0;

// Running sums of tiny weighted powers are snapped to 0 so that subtracting the oldest point
// cannot leave a residue that reads as signal.
constexpr double windowResidue = 1.0e-19;

// clang-format off
double amplitudeFloor() noexcept { return dspConstants[6]; } // 10^-10.5, -210 dB as an amplitude
double powerFloor() noexcept { return dspConstants[7]; }     // 10^-21, -210 dB as a power
// clang-format on

double powerToDb (double power) noexcept
{
    return power < powerFloor() ? floorDb : 10.0 * std::log10 (power);
}

/** The straight line through (x0, y0) and (x1, y1), evaluated at t. */
double lineAt (double x0, double y0, double x1, double y1, double t) noexcept
{
    const double dx = x1 - x0;
    // Repeated abscissae carry no slope; the left value stands in rather than a division by zero.
    return dx != 0.0 ? y0 + (y1 - y0) * (t - x0) / dx : y0;
}

const std::vector<double>& channelVector (const std::array<std::vector<double>, 5>& vectors, int mode)
{
    // The fallback is static because a reference to it is returned. An out-of-range mode gives
    // this empty vector, on which resampleToGrid returns early.
    static const std::vector<double> empty;
    return mode >= 0 && mode < (int) vectors.size() ? vectors[(size_t) mode] : empty;
}
} // namespace

//==============================================================================
SpectrumDisplayModel::SpectrumDisplayModel()
{
    frameIntervals.resize (10);
    frameIntervals.fillWith (1.0);
    attackSmoother.reset (floorDb);
}

SpectrumDisplayModel::~SpectrumDisplayModel() = default;

//==============================================================================
void SpectrumDisplayModel::rebuild()
{
    // Grid and bands.
    frequencies.clear();
    frequencies.reserve (gridHighHz - gridLowHz + 1);
    for (int hz = gridLowHz; hz <= gridHighHz; ++hz)
        frequencies.push_back ((double) hz);

    const size_t n = frequencies.size();
    bandEdges.resize (n);
    logBandWidths.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        const double f = frequencies[i];
        // Missing neighbours at the ends are mirrored geometrically.
        const double below = i > 0 ? frequencies[i - 1] : frequencies[0] * frequencies[0] / frequencies[1];
        const double above =
            i + 1 < n ? frequencies[i + 1] : frequencies[n - 1] * frequencies[n - 1] / frequencies[n - 2];
        // Edges are geometric means with the neighbours, so the upper edge of one band is exactly
        // the lower edge of the next. At 10 Hz, with neighbours 9 and 11, the band runs from sqrt
        // (90) = 9.487 to sqrt (110) = 10.488.
        bandEdges[i] = { std::sqrt (below * f), std::sqrt (f * above) };
        // Equals ln (hi / lo) of the band, since hi / lo = sqrt (above / below); at 10 Hz it is
        // 0.5 x ln (11 / 9) = 0.100.
        logBandWidths[i] = 0.5 * std::log (above / below);
    }

    // Per-point state.
    gridPower.resize (n);
    gridDb.assign (n, floorDb);
    powerSmoothers.resize (n);
    dbSmoothers.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        powerSmoothers[i].setCoefficients (smootherTemplate);
        dbSmoothers[i].setCoefficients (smootherTemplate);
        dbSmoothers[i].reset (floorDb);
    }
    sum.resize (n);
    maxHold.resize (n);

    computeWeightingCurve (weighting, frequencies, weightingMode, tiltSlope, tiltPivot);

    erbWidthsDirty = true;
    if (smoothingMode == Erb)
        buildErbWidths();

    // Seeding has to follow the band edges and the resized accumulators, because it resamples
    // through the former and replaces the latter.
    if (storedSpectrumHeld)
        seedFromStoredSpectrum();

    dcWindow.resize (2);

    if (! storedSpectrumHeld)
    {
        std::fill (maxHold.begin(), maxHold.end(), 0.0);
        std::fill (sum.begin(), sum.end(), 0.0);
        frameCount = 0;

        for (auto& smoother : powerSmoothers)
            smoother.x1 = smoother.y1 = 0.0;
        for (auto& smoother : dbSmoothers)
            smoother.reset (floorDb);

        dcWindow.fillWith (0.0);
        dcTotal = 0.0;
        dcTotalCount = 0;
        dcSmoother.reset (floorDb);
    }
}

void SpectrumDisplayModel::seedFromStoredSpectrum()
{
    resampleToGrid (storedSpectrum.frequencies, channelVector (storedSpectrum.average, channelMode), true);
    sum = gridPower;
    // Counting the stored average as one frame makes sum / frameCount return it unchanged; live
    // frames accumulated on top are averaged with it as a single frame.
    frameCount = 1;

    resampleToGrid (storedSpectrum.frequencies, channelVector (storedSpectrum.peak, channelMode), false);
    maxHold = gridPower;
}

//==============================================================================
void SpectrumDisplayModel::resampleToGrid (const std::vector<double>& x, const std::vector<double>& y, bool average)
{
    // Never read past the abscissae, whatever the caller passed.
    const size_t m = std::min (x.size(), y.size());
    const size_t n = frequencies.size();

    // A line segment needs two points; with fewer, gridPower keeps what it held before the call.
    if (x.empty() || m < 2)
        return;

    gridPower.resize (n);

    // Data that sits exactly on the grid is taken as it is.
    if (m <= n && x[0] == frequencies[0] && x[m - 1] == frequencies[m - 1])
    {
        std::copy (y.begin(), y.begin() + (ptrdiff_t) m, gridPower.begin());
        std::fill (gridPower.begin() + (ptrdiff_t) m, gridPower.end(), 0.0);
        return;
    }

    // The search index only moves forward, so one pass over the data serves the whole grid.
    size_t index = 0;

    for (size_t i = 0; i < n; ++i)
    {
        const double lo = bandEdges[i][0];
        const double hi = bandEdges[i][1];

        if (hi <= x[index])
        {
            gridPower[i] = 0.0; // the band lies below the data
            continue;
        }

        // j stops where x[j + 1] is no longer below lo, and k at the last point not above hi, so
        // points j + 1 to k lie in the band. For the band 9.487 to 10.488 and data at 8, 9, 10 and
        // 11 Hz, x[j] is 9 and x[k] is 10.
        size_t j = index;
        while (j < m - 1 && x[j + 1] < lo)
            ++j;

        size_t k = j;
        while (k < m - 1 && x[k + 1] <= hi)
            ++k;

        index = k;

        double value = 0.0;

        if (average)
        {
            if (k == j)
            {
                if (j + 1 < m)
                    value =
                        0.5
                        * (lineAt (x[j], y[j], x[j + 1], y[j + 1], lo) + lineAt (x[j], y[j], x[j + 1], y[j + 1], hi));
            }
            else
            {
                double integral = 0.0;

                // Whole segments inside the band are summed by the trapezoid rule; the partial
                // ones at the edges follow, cut off at lo and hi by interpolation.
                for (size_t s = j + 1; s < k; ++s)
                    integral += 0.5 * (y[s] + y[s + 1]) * (x[s + 1] - x[s]);

                const double atLo = lineAt (x[j], y[j], x[j + 1], y[j + 1], lo);
                integral += 0.5 * (atLo + y[j + 1]) * (x[j + 1] - lo);

                // Without a point after x[k] there is nothing to interpolate toward, so the rest
                // of the band counts as zero power in the average.
                if (k + 1 < m)
                {
                    const double atHi = lineAt (x[k], y[k], x[k + 1], y[k + 1], hi);
                    integral += 0.5 * (y[k] + atHi) * (hi - x[k]);
                }

                value = integral / (hi - lo);
            }
        }
        else
        {
            // The maximum rule takes the highest point in the band, so a narrow peak keeps its
            // full height. Without points inside, the line between the neighbours is read at the
            // grid frequency.
            if (k == j)
            {
                if (j + 1 < m)
                    value = lineAt (x[j], y[j], x[j + 1], y[j + 1], frequencies[i]);
            }
            else
            {
                for (size_t s = j + 1; s <= k; ++s)
                    value = std::max (value, y[s]);
            }
        }

        gridPower[i] = value;
    }
}

//==============================================================================
void SpectrumDisplayModel::resetSmoothing()
{
    if (! storedSpectrumHeld)
    {
        // Clearing comes before the peak conversion below, so leaving accumulating peak mode
        // starts the power smoothers at -210 dB instead of at old levels.
        if (accumulate)
        {
            for (auto& smoother : powerSmoothers)
                smoother.x1 = smoother.y1 = 0.0;
            for (auto& smoother : dbSmoothers)
                smoother.reset (floorDb);
        }

        if (peakMode)
        {
            const size_t count = std::min (powerSmoothers.size(), dbSmoothers.size());
            // Carries the smoothed level over into power, so the curve does not jump: -30 dB
            // becomes 10^-3 = 0.001.
            for (size_t i = 0; i < count; ++i)
                powerSmoothers[i].reset (std::pow (10.0, dbSmoothers[i].y1 / 10.0));
        }
    }

    peakMode = false;
    accumulate = false;
}

//==============================================================================
void SpectrumDisplayModel::addFrame (const std::vector<double>& frame)
{
    if (frame.empty())
        return;

    // Layout: bin frequencies, then one {re0, im0, re1, im1} record per bin.
    const size_t n = frame.size() / 5;
    size_t binCount = 0;
    bool hasDc = false;
    size_t dcRecord = 0;

    if (n > 0)
    {
        // A DC record at the end is left out of the spectrum, because 0 Hz after the other bins
        // would break the ascending order resampleToGrid needs.
        if (frame[n - 1] == 0.0)
        {
            hasDc = true;
            dcRecord = n - 1;
            binCount = n - 1;
        }
        else
        {
            hasDc = frame[0] == 0.0; // a leading DC record also stays in the spectrum as the 0 Hz bin
            binCount = n;
        }
    }

    // Records start after the n bin frequencies and are four values apart: with n = 100, record 2
    // starts at 100 + 4 x 2 = 108.
    auto record = [&frame, n] (size_t r) { return frame.data() + n + 4 * r; };

    framePower.resize (binCount);

    if (channelMode >= Stereo && channelMode <= Side)
    {
        for (size_t r = 0; r < binCount; ++r)
        {
            const double* v = record (r);
            const double re0 = v[0], im0 = v[1], re1 = v[2], im1 = v[3];
            const double a = re0 * re0 + im0 * im0;
            const double b = re1 * re1 + im1 * im1;
            double power = 0.0;

            // Mid and Side are the power of half the sum and half the difference, hence the factor
            // 0.25: two equal channels of 1 + 0i give Mid = 0.25 x 4 = 1 and Side = 0. Stereo
            // shows the louder channel in peak mode, otherwise the mean.
            switch (channelMode)
            {
                // clang-format off
                case Stereo: power = peakMode ? std::max (a, b) : 0.5 * (a + b); break;
                case Left:   power = a; break;
                case Right:  power = b; break;
                case Mid:    power = 0.25 * ((re0 + re1) * (re0 + re1) + (im0 + im1) * (im0 + im1)); break;
                case Side:   power = 0.25 * ((re0 - re1) * (re0 - re1) + (im0 - im1) * (im0 - im1)); break;
                default: break;
            }
            // clang-format on

            framePower[r] = power;
        }
    }

    double dcValue = 0.0;
    if (hasDc)
    {
        const double d0 = record (dcRecord)[0];
        const double d1 = record (dcRecord)[2];

        switch (channelMode)
        {
            // clang-format off
            case Stereo:
            case Mid:   dcValue = 0.5 * (d0 + d1); break;
            case Left:  dcValue = d0; break;
            case Right: dcValue = d1; break;
            case Side:  dcValue = 0.5 * (d0 - d1); break;
            default: break;
        }
        // clang-format on
    }

    // Only the max hold uses the band maximum; plain peak mode averages over the band like the
    // others. The whole frame can serve as abscissae because the size of framePower limits how
    // many are read.
    resampleToGrid (frame, framePower, ! (peakMode && accumulate));

    const size_t points = std::min (gridPower.size(), frequencies.size());

    if (accumulate)
    {
        if (peakMode)
        {
            for (size_t i = 0; i < points && i < maxHold.size(); ++i)
                maxHold[i] = std::max (maxHold[i], gridPower[i]);
        }
        else
        {
            for (size_t i = 0; i < points && i < sum.size(); ++i)
                sum[i] += gridPower[i];
            ++frameCount;
        }
    }
    else if (peakMode)
    {
        for (size_t i = 0; i < points && i < gridDb.size(); ++i)
            gridDb[i] = powerToDb (gridPower[i]);
    }

    if (hasDc)
    {
        if (! accumulate)
            dcWindow.push (dcValue);

        dcTotal += dcValue;
        ++dcTotalCount;
    }

    storedSpectrumHeld = false;

    // The attack follows the analyser's frame rate, measured in display frames.
    if (displayFrameCounter > lastFrameCounter)
    {
        const double interval = std::min ((double) (displayFrameCounter - lastFrameCounter), maxFrameInterval);
        frameIntervals.push (interval);
        const double meanInterval = frameIntervals.mean();
        // The rarer the analyser frames, the slower the attack: a mean interval of 4 display
        // frames gives a cut-off of 0.732936 / 4 = 0.183234.
        const double fc = meanInterval < 1.0 ? attackCutoffPerFrame
                                             : attackCutoffPerFrame / std::min (meanInterval, maxFrameInterval);
        attackSmoother.setCoefficients (designOnePoleLowpass (fc));
    }

    lastFrameCounter = displayFrameCounter;
}

//==============================================================================
void SpectrumDisplayModel::advanceSmoothing()
{
    // Accumulated and stored curves do not move with time, but the counter still has to run, since
    // addFrame measures its interval from it.
    if (accumulate || storedSpectrumHeld)
    {
        ++displayFrameCounter;
        return;
    }

    const size_t n = gridPower.size();

    if (peakMode)
    {
        for (size_t i = 0; i < n && i < dbSmoothers.size() && i < gridDb.size(); ++i)
        {
            auto& smoother = dbSmoothers[i];
            const double input = gridDb[i];

            if (smoothingBypassed)
            {
                smoother.x1 = smoother.y1 = input;
            }
            else
            {
                // Rising levels follow the attack coefficients, falling ones the point's own.
                const OnePole& coefficients = input > smoother.y1 ? attackSmoother : smoother;
                // The history comes from the point's own smoother whichever coefficients are
                // chosen, so switching between rising and falling keeps the curve continuous.
                const double y =
                    coefficients.b0 * input + coefficients.b1 * smoother.x1 + coefficients.a1 * smoother.y1;
                smoother.x1 = input;
                smoother.y1 = y;
            }
        }
    }
    else
    {
        for (size_t i = 0; i < n && i < powerSmoothers.size(); ++i)
        {
            if (smoothingBypassed)
                powerSmoothers[i].x1 = powerSmoothers[i].y1 = gridPower[i];
            else
                powerSmoothers[i].process (gridPower[i]);
        }
    }

    // The DC level waits for a full window so the first value is not read at half its size.
    if (dcTotalCount > dcWindow.size() / 2)
    {
        // The mean is taken before the magnitude, so DC values of opposite sign cancel. A
        // magnitude of 0.1 gives 20 x log10 (0.1) = -20 dB; the floor test keeps log10 away from
        // 0.
        const double meanDc = std::abs (dcWindow.mean());
        const double level = meanDc < amplitudeFloor() ? floorDb : 20.0 * std::log10 (meanDc);
        dcSmoother.process (level);
    }

    ++displayFrameCounter;
}

//==============================================================================
void SpectrumDisplayModel::getCurve (std::vector<double>& out)
{
    const size_t n = frequencies.size();
    // Only the peak-mode smoothers hold dB; the other three sources hold power. The flag keeps
    // track, so no value is converted twice.
    bool valuesAreDb = false;

    if (! accumulate && ! storedSpectrumHeld)
    {
        out.resize (n);
        const auto& smoothers = peakMode ? dbSmoothers : powerSmoothers;
        for (size_t i = 0; i < n; ++i)
            out[i] = i < smoothers.size() ? smoothers[i].y1 : 0.0;
        valuesAreDb = peakMode;
    }
    else if (peakMode)
    {
        out = maxHold;
    }
    else
    {
        out.resize (n);
        for (size_t i = 0; i < n; ++i)
            out[i] = frameCount > 0 && i < sum.size() ? sum[i] / (double) frameCount : 0.0;
    }

    if (smoothingMode != None)
    {
        // Smoothing over frequency averages power, not dB. The floor goes back to exactly 0, so
        // silent points add no power to their neighbours.
        if (valuesAreDb)
        {
            for (auto& v : out)
                v = v <= floorDb ? 0.0 : std::pow (10.0, v / 10.0);
            valuesAreDb = false;
        }

        smoothOverFrequency (out);
    }

    if (! valuesAreDb)
        for (auto& v : out)
            v = powerToDb (v);

    if (weightingEnabled)
    {
        // Points at the floor stay there, so a positive weighting does not lift silence into the
        // curve.
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (out[i] <= floorDb)
                out[i] = floorDb;
            else if (i < weighting.size())
                out[i] += weighting[i];
        }
    }
}

double SpectrumDisplayModel::smoothingWidth (size_t point) const noexcept
{
    if (smoothingMode == Erb)
        return point < erbWidths.size() ? erbWidths[point] : 0.0;

    // Modes 1 to 4 index dspConstants directly, so the enum values must match the order of that
    // table, whose widths are in ln units like logBandWidths. Other modes give 0, which leaves
    // every point unchanged.
    return smoothingMode > None && smoothingMode < Erb ? dspConstants[smoothingMode] : 0.0;
}

void SpectrumDisplayModel::smoothOverFrequency (std::vector<double>& power)
{
    // A sliding window in log frequency, each point weighted by its own log band width: once
    // forward and once backward over the forward result, so the smoothing is symmetric. Points
    // whose band is already wider than the window are kept as they are.
    const size_t n = std::min (power.size(), logBandWidths.size());
    const auto& w = logBandWidths;

    auto pass = [&] (const std::vector<double>& in, std::vector<double>& out, bool forward) {
        size_t count = 0;
        double widthSum = 0.0;
        double weightedSum = 0.0;

        for (size_t step = 0; step < n; ++step)
        {
            const size_t j = forward ? step : n - 1 - step;
            const double width = smoothingWidth (j);

            // Band widths shrink as frequency rises, so the points skipped here sit at the low end
            // and the window covers an unbroken run. With Erb, 2 Hz (0.405) and 3 Hz (0.347)
            // exceed the width of 0.304 and are kept; averaging starts at 4 Hz (0.255).
            if (w[j] >= width)
            {
                out[j] = in[j];
                continue;
            }

            ++count;
            widthSum += w[j];
            weightedSum += w[j] * in[j];

            while (widthSum > width && count > 1)
            {
                // The window holds count consecutive points ending at j, so the oldest lies count
                // - 1 behind in the direction of travel.
                const size_t oldest = forward ? j - (count - 1) : j + (count - 1);
                widthSum -= w[oldest];
                weightedSum -= w[oldest] * in[oldest];
                if (weightedSum <= windowResidue)
                    weightedSum = 0.0;
                --count;
            }

            out[j] = widthSum > 0.0 ? weightedSum / widthSum : in[j];
        }
    };

    smoothingBuffer.resize (power.size());
    std::copy (power.begin(), power.end(), smoothingBuffer.begin());
    // Input and output must be different vectors, because a pass still subtracts in[oldest] after
    // it has written out[oldest].
    pass (power, smoothingBuffer, true);
    pass (smoothingBuffer, power, false);
}

//==============================================================================
void SpectrumDisplayModel::setSmoothingMode (int mode)
{
    smoothingMode = mode;

    if (smoothingMode == Erb && erbWidthsDirty)
        buildErbWidths();
}

void SpectrumDisplayModel::buildErbWidths()
{
    erbWidths.resize (frequencies.size());

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        // The lower clamp makes the width constant up to 100 Hz: ln (1 + 35.5 / 100) = 0.304. At
        // 250 Hz it is ln (1 + 51.7 / 250) = 0.188.
        const double fc = juce::jlimit (100.0, 10000.0, frequencies[i]);
        erbWidths[i] = std::log (1.0 + (24.7 + 0.108 * fc) / fc);
    }

    erbWidthsDirty = false;
}

void SpectrumDisplayModel::setChannelMode (int mode)
{
    channelMode = mode;

    // Stored curves are kept per channel mode, so the accumulators have to be loaded again; live
    // data takes up the mode with the next frame.
    if (storedSpectrumHeld)
        seedFromStoredSpectrum();
}
