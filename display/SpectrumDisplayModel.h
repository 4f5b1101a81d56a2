#pragma once

#include "display/MovingSum.h"
#include "display/OnePole.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** Turns sliding-DFT analyser frames into a display curve: one level in dB per point of a fixed
    2 ... 250 Hz grid, with band averaging, optional time smoothing (plain, peak or accumulating),
    optional fractional-octave or ERB frequency smoothing and an optional weighting curve. It also
    tracks the DC level of the signal in dB.

    Frame format (addFrame): one flat vector of n bin frequencies in Hz followed by n records
    {re0, im0, re1, im1}, the complex bin values of channel 0 and channel 1; n = size / 5. A bin at
    exactly 0 Hz is the DC record, holding the DC values of the two channels in its first and third
    entries.

    A plain message-thread object: no locking, no virtual calls. The per-point vectors change size
    only in rebuild, so frames and curves do not allocate (except the frequency-smoothing buffer).
*/
class SpectrumDisplayModel
{
public:
    /** How the two analyser channels are combined (values of channelMode). */
    enum ChannelMode : int
    {
        Stereo = 0,
        Left = 1,
        Right = 2,
        Mid = 3,
        Side = 4
    };

    /** Frequency smoothing applied by getCurve (values of smoothingMode). */
    enum SmoothingMode : int
    {
        None = 0,
        Octave = 1,
        ThirdOctave = 2,
        SixthOctave = 3,
        TwelfthOctave = 4,
        Erb = 5
    };

    static constexpr int channelModeCount = 5;

    /** A spectrum shown in place of live data while storedSpectrumHeld is set. */
    struct StoredSpectrum
    {
        std::vector<double> frequencies;                           ///< abscissae in Hz of every value vector
        std::array<std::vector<double>, channelModeCount> peak;    ///< per channel mode, power
        std::array<std::vector<double>, channelModeCount> average; ///< per channel mode, power
        juce::String name;
    };

    SpectrumDisplayModel();
    ~SpectrumDisplayModel();

    /** Builds the grid, band edges, log band widths, per-point state, the weighting curve and, for
        Erb smoothing, the ERB widths; resets the accumulators and the DC tracking unless a stored
        spectrum is held. Call whenever the sample rate or the smoothing setting changes. */
    void rebuild();

    /** Maps a curve given at ascending abscissae x (Hz) onto the grid and writes gridPower.
        Only the first y.size() entries of x are read (x may be longer, as a whole frame is).
        average selects the band-average rule, else the band-maximum rule. */
    void resampleToGrid (const std::vector<double>& x, const std::vector<double>& y, bool average);

    /** Leaves peak and accumulate mode, carrying the smoother states over; call after rebuild. */
    void resetSmoothing();

    /** Takes one analyser frame (format above). An empty frame changes nothing. */
    void addFrame (const std::vector<double>& frame);

    /** Runs the time smoothing and the DC level; once per display frame. */
    void advanceSmoothing();

    /** Resizes out to the grid and fills it with the displayed level in dB. */
    void getCurve (std::vector<double>& out);

    /** Selects the frequency smoothing (a SmoothingMode); the ERB widths are built on first use. */
    void setSmoothingMode (int mode);

    /** Selects the channel combination (a ChannelMode); reseeds a held stored spectrum. */
    void setChannelMode (int mode);

    //==============================================================================
    // The model's state. The owner writes the smoother coefficients, smoothingBypassed and the
    // dcSmoother coefficients, and reads frequencies and dcSmoother.y1 (the DC level in dB).

    std::vector<double> frequencies;              ///< the display grid in Hz
    std::vector<std::array<double, 2>> bandEdges; ///< {lo, hi} in Hz per grid point
    std::vector<double> framePower;               ///< power per analyser bin of the latest frame
    std::vector<double> gridPower;                ///< the latest frame on the grid (power)
    std::vector<double> gridDb;                   ///< the latest frame on the grid in dB (peak mode)
    std::vector<OnePole> powerSmoothers;          ///< per point, on power
    std::vector<OnePole> dbSmoothers;             ///< per point, on dB (peak mode)
    OnePole smootherTemplate;                     ///< coefficients copied into the point smoothers by rebuild
    bool smoothingBypassed = false;               ///< point smoothers pass their input through
    bool peakMode = false;
    bool accumulate = false;
    std::vector<double> maxHold; ///< per point, the largest power seen
    std::vector<double> sum;     ///< per point, the sum of powers
    uint64_t frameCount = 0;     ///< frames in sum
    int channelMode = Stereo;
    MovingSum dcWindow;        ///< the last DC values
    double dcTotal = 0.0;      ///< sum of DC values since the last rebuild
    uint32_t dcTotalCount = 0; ///< number of DC values since the last rebuild
    OnePole dcSmoother;        ///< smooths the DC level in dB; y1 is the level
    bool weightingEnabled = false;
    int weightingMode = 0;         ///< a WeightingCurve
    double tiltSlope = 0.0;        ///< dB per octave
    double tiltPivot = 1000.0;     ///< Hz
    std::vector<double> weighting; ///< dB per grid point
    int smoothingMode = None;
    std::vector<double> logBandWidths; ///< per point, half the ln ratio of its neighbours
    std::vector<double> erbWidths;     ///< per point, the ERB smoothing width in ln units
    bool erbWidthsDirty = true;
    bool storedSpectrumHeld = false;
    StoredSpectrum storedSpectrum;
    int64_t displayFrameCounter = 0;
    int64_t lastFrameCounter = 0;
    MovingSum frameIntervals; ///< display frames between analyser frames
    OnePole attackSmoother;   ///< only its coefficients are used (peak-mode attack)

private:
    void buildErbWidths();
    void seedFromStoredSpectrum();
    void smoothOverFrequency (std::vector<double>& power);
    double smoothingWidth (size_t point) const noexcept;

    std::vector<double> smoothingBuffer;

    JUCE_LEAK_DETECTOR (SpectrumDisplayModel)
};

/** The smoothing mode for each value of the product's "analyzerSmoothing" parameter:
    raw, 1/12 octave, 1/3 octave. */
inline constexpr std::array<int, 3> analyzerSmoothingModes { SpectrumDisplayModel::None,
                                                             SpectrumDisplayModel::TwelfthOctave,
                                                             SpectrumDisplayModel::ThirdOctave };
