#pragma once

#include "display/OnePole.h"
#include "display/SpectrumDisplayModel.h"

#include <cmath>
#include <functional>
#include <vector>

/** Frames in the display model's input format, built the simple way for tests. */
namespace spectrumframes
{
struct Record
{
    double re0 = 0.0, im0 = 0.0, re1 = 0.0, im1 = 0.0;
};

/** A frame from bin frequencies and one record per bin. */
inline std::vector<double> makeFrame (const std::vector<double>& hz, const std::vector<Record>& records)
{
    std::vector<double> frame (hz);
    for (const auto& r : records)
        frame.insert (frame.end(), { r.re0, r.im0, r.re1, r.im1 });
    return frame;
}

/** Bins at whole hertz from firstHz to lastHz whose stereo power is powerAt (hz), both channels alike. */
inline std::vector<double> powerFrame (int firstHz, int lastHz, const std::function<double (double)>& powerAt)
{
    std::vector<double> hz;
    std::vector<Record> records;
    for (int f = firstHz; f <= lastHz; ++f)
    {
        const double amplitude = std::sqrt (powerAt ((double) f));
        hz.push_back ((double) f);
        records.push_back ({ amplitude, 0.0, amplitude, 0.0 });
    }
    return makeFrame (hz, records);
}

/** Like the analyser's snapshot: a DC record first (channel values dc0, dc1), then bins 1 ... 251 Hz. */
inline std::vector<double> analyserFrame (double dc0, double dc1, const std::function<double (double)>& powerAt)
{
    std::vector<double> hz { 0.0 };
    std::vector<Record> records { { dc0, 0.0, dc1, 0.0 } };
    for (int f = 1; f <= 251; ++f)
    {
        const double amplitude = std::sqrt (powerAt ((double) f));
        hz.push_back ((double) f);
        records.push_back ({ amplitude, 0.0, amplitude, 0.0 });
    }
    return makeFrame (hz, records);
}

inline double toDb (double power)
{
    return 10.0 * std::log10 (power);
}

/** The set-up the product's editor performs after every rebuild, with its display frame rate. */
inline void configureLikeProduct (SpectrumDisplayModel& model, int analyzerSmoothing,
                                  double displayFramesPerSecond = 100.0)
{
    model.rebuild();
    model.setChannelMode (SpectrumDisplayModel::Stereo);
    model.resetSmoothing();

    model.smootherTemplate.setIdentity();
    model.smoothingBypassed = true;
    for (auto& smoother : model.powerSmoothers)
        smoother.setCoefficients (model.smootherTemplate);
    for (auto& smoother : model.dbSmoothers)
        smoother.setCoefficients (model.smootherTemplate);

    model.dcSmoother.setCoefficients (designOnePoleLowpass (1.0 / (M_PI * displayFramesPerSecond)));
    model.setSmoothingMode (analyzerSmoothingModes[(size_t) analyzerSmoothing]);
}
} // namespace spectrumframes
