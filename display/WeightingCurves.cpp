/*
 * Turns a list of frequencies in Hz into levels in dB, one per frequency, along the curve that a
 * mode number selects. computeWeightingCurve sizes the output and picks the mode; the helpers
 * above it work out one frequency at a time, from analog transfer functions, from pole formulas or
 * from tables interpolated in ln f. Nothing is kept between calls: the tables are constants and
 * the loudness spline is rebuilt when its mode is asked for. cWeightingDb also supplies the top of
 * the equal-loudness curve, so a change to it moves that curve above 10 kHz too. Frequencies must
 * be above 0, because the logarithm of 0 is minus infinity.
 */
#include "display/WeightingCurves.h"

#include <array>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
// 20·log10(x) = dbPerNeper · ln(x)
constexpr double dbPerNeper = 8.685889638065035;
// Slope per unit of ln f: about 4.328, so one octave (ln 2 = 0.693) gives 3 dB.
constexpr double threeDbPerOctave = 3.0 / 0.6931471805599453;

using Complex = std::complex<double>;

/** Analog second-order section N(s)/D(s), coefficients of s², s and 1. */
struct AnalogBiquad
{
    // Both biquads are filled by position, so this order, highest power first and numerator before
    // denominator, must stay.
    double n2, n1, n0, d2, d1, d0;

    Complex response (double frequencyHz) const
    {
        // On the imaginary axis s = j·2πf, so the coefficients must be in seconds and radians, not
        // in Hz.
        const Complex s (0.0, 2.0 * M_PI * frequencyHz);
        return (n2 * s * s + n1 * s + n0) / (d2 * s * s + d1 * s + d0);
    }
};

// Dividing the log distance by ln 2 counts octaves from the pivot. With 4.5 dB per octave and a
// pivot of 1000 Hz, 4000 Hz is two octaves up and gives +9 dB.
double tiltDb (double f, double slopeDbPerOctave, double pivotHz)
{
    return slopeDbPerOctave * (std::log (f) - std::log (pivotHz)) / 0.6931471805599453;
}

//==============================================================================
// Equal loudness at 80 phon: a cubic Hermite spline through the inverted contour in ln f.
constexpr int loudnessPoints = 29;

constexpr std::array<double, loudnessPoints> loudnessHz { 20,   25,   31.5, 40,   50,   63,   80,   100,   125,  160,
                                                          200,  250,  315,  400,  500,  630,  800,  1000,  1250, 1600,
                                                          2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500 };

constexpr std::array<double, loudnessPoints> loudnessDb { -38.99, -34.23, -29.65,  -25.34,  -21.72, -18.36,
                                                          -15.17, -12.48, -10.09,  -7.817,  -5.918, -4.309,
                                                          -2.895, -1.68,  -0.8651, -0.1753, 0.3292, -0.01381,
                                                          -2.485, -3.743, -0.5885, 2.114,   2.923,  1.686,
                                                          -1.62,  -6.81,  -11.41,  -11.74,  -5.408 };

constexpr double loudnessFirstSlope = 21.331559760368883; // dB per unit ln f, the first interval's slope

// Cubic through (x0, y0) and (x1, y1) with slopes m0 and m1 there. t is the plain offset from x0,
// not scaled to 0..1, so the slopes are in dB per unit of x. x0 and x1 must differ.
double hermite (double x0, double x1, double y0, double y1, double m0, double m1, double x)
{
    const double h = x1 - x0;
    const double delta = y1 - y0;
    const double t = x - x0;
    return y0 + m0 * t + (3.0 * delta / (h * h) - (2.0 * m0 + m1) / h) * t * t
           + ((m0 + m1) / (h * h) - 2.0 * delta / (h * h * h)) * t * t * t;
}

struct EqualLoudnessSpline
{
    std::array<double, loudnessPoints> x {};
    std::array<double, loudnessPoints> tangent {};

    EqualLoudnessSpline()
    {
        for (int k = 0; k < loudnessPoints; ++k)
            x[(size_t) k] = std::log (loudnessHz[(size_t) k]);

        tangent.front() = loudnessFirstSlope;
        // An inner tangent is the slope of the line between the two neighbours, which keeps the
        // curve smooth across the points. The 12.5 kHz entry matters only here: it sets the
        // tangent at 10 kHz, (-5.408 + 11.41) / ln(12500 / 8000), about 13.4.
        for (size_t k = 1; k + 1 < loudnessPoints; ++k)
            tangent[k] = (loudnessDb[k + 1] - loudnessDb[k - 1]) / (x[k + 1] - x[k - 1]);
        tangent.back() = 0.0;
    }

    double evaluate (double f) const
    {
        const double lnF = std::log (f);

        // Continues as a straight line in ln f with the spline's own starting slope, so there is
        // no kink at 20 Hz. 10 Hz gives -38.99 - 21.33 · 0.693, about -53.8 dB.
        if (f < 20.0)
            return loudnessDb[0] + loudnessFirstSlope * (lnF - x[0]);

        if (f < 10000.0)
        {
            size_t k = 0;
            // Index 26 is the interval from 8 to 10 kHz, the last one this branch may use. A
            // frequency equal to a table point stops in the lower interval, which gives the same
            // value: 25 Hz stops at k = 0 and returns -34.23.
            while (k < 26 && ! (loudnessHz[k] <= f && f <= loudnessHz[k + 1]))
                ++k;

            return hermite (x[k], x[k + 1], loudnessDb[k], loudnessDb[k + 1], tangent[k], tangent[k + 1], lnF);
        }

        if (f < 20000.0)
        {
            // Bridge from the 10 kHz table point onto the C-weighting curve at 20 kHz, matching its slope there.
            const double step = 1.0e-6;
            const double endDb = cWeightingDb (20000.0);
            // Forward difference in ln f, the unit of the table tangents; a slope per Hz would
            // bend the bridge wrongly. The end value is about -11.3 dB.
            const double endSlope = (cWeightingDb (20000.0 * std::exp (step)) - endDb) / step;
            return hermite (std::log (10000.0), std::log (20000.0), loudnessDb[27], endDb, tangent[27], endSlope, lnF);
        }

        return cWeightingDb (f);
    }
};

//==============================================================================
double riaaDb (double f, bool integrated)
{
    const double tA = 75.0e-6, tB = 318.0e-6, tC = 3180.0e-6;

    // The numerator is (1 + tA·s)(1 + tC·s) multiplied out. The integrated form only adds a factor
    // s below the line.
    auto transfer = [&] (double hz) {
        const Complex s (0.0, 2.0 * M_PI * hz);
        const Complex numerator = (tA * tC) * s * s + (tA + tC) * s + 1.0;
        const Complex denominator = integrated ? s * (1.0 + tB * s) : 1.0 + tB * s;
        return numerator / denominator;
    };

    const Complex h = transfer (f) / std::abs (transfer (1000.0));
    // An infinite component can come with a NaN in the other one, which the squared magnitude
    // could pass on, so either being infinite counts as infinite power.
    const double p =
        std::isinf (h.real()) || std::isinf (h.imag()) ? std::numeric_limits<double>::infinity() : std::norm (h);

    // p is already a squared magnitude, hence 10 and not 20. The floor meets the formula at its
    // threshold: 1e-21 is -210 dB.
    return p < 1.0e-21 ? -210.0 : 10.0 * std::log10 (p);
}

// The bends add up: 3 dB per octave from 63 Hz, 6 from 2 kHz and 9 from 10 kHz. 4 kHz gives 6 + 3
// = 9 dB.
double segmentedSlopeDb (double f)
{
    const double lnF = std::log (f);
    double w = threeDbPerOctave * (lnF - std::log (1000.0));

    if (lnF > std::log (2000.0))
        w += threeDbPerOctave * (lnF - std::log (2000.0));
    if (lnF > std::log (10000.0))
        w += threeDbPerOctave * (lnF - std::log (10000.0));
    // Takes back the base slope below 63 Hz, which holds the level at about -12 dB.
    if (lnF < std::log (63.0))
        w -= threeDbPerOctave * (lnF - std::log (63.0));

    return w;
}

constexpr int bandLimitPoints = 26;

constexpr std::array<double, bandLimitPoints> bandLimitHz { 40,   50,   63,   80,   100,  125,  160,   200,  250,
                                                            315,  400,  500,  630,  800,  1000, 1250,  1600, 2000,
                                                            2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500 };

constexpr std::array<double, bandLimitPoints> bandLimitDb { -8, -6, -3, -1, 0, 0,  0,  0,  0,  0,  0,   0,   0,
                                                            0,  0,  0,  0,  0, -1, -2, -3, -5, -8, -11, -14, -18 };

double bandLimitedSlopeDb (double f)
{
    const double lnF = std::log (f);

    // Highest interval whose start lies at or below f; both ends extrapolate along their interval.
    size_t k = 0;
    // Stops one short of the last point so that k + 1 stays inside the table.
    for (size_t i = 1; i < bandLimitPoints - 1; ++i)
        if (lnF >= std::log (bandLimitHz[i]))
            k = i;

    const double x0 = std::log (bandLimitHz[k]), x1 = std::log (bandLimitHz[k + 1]);
    const double limit = bandLimitDb[k] + (bandLimitDb[k + 1] - bandLimitDb[k]) * (lnF - x0) / (x1 - x0);

    // The limits are zero or negative, so subtracting them raises the ends: 10 kHz gives 9.97 +
    // 14, about 24 dB.
    return threeDbPerOctave * (lnF - std::log (1000.0)) - limit;
}

//==============================================================================
constexpr double pole12194Squared = 148693636.0;
// Stored squared because the formulas work on q = f².
constexpr double pole20_6Squared = 424.36000000000007;

double aWeightingDb (double f)
{
    const double q = f * f;
    const double r =
        pole12194Squared * q * q
        / ((q + pole20_6Squared) * std::sqrt ((q + 107.7 * 107.7) * (q + 737.9 * 737.9)) * (q + pole12194Squared));
    // The second term is the level of r at 1 kHz, about -2 dB; removing it puts 0 dB there. It
    // must be worked out anew if a pole changes.
    return dbPerNeper * std::log (r) - dbPerNeper * -0.2302422153213808;
}

double bWeightingDb (double f)
{
    const double q = f * f;
    const double r =
        pole12194Squared * f * q / ((q + pole20_6Squared) * std::sqrt (q + 158.5 * 158.5) * (q + pole12194Squared));
    return dbPerNeper * std::log (r) - dbPerNeper * -0.019532930730978483;
}

double dWeightingDb (double f)
{
    const double q = f * f;
    const double h =
        ((1037918.48 - q) * (1037918.48 - q) + 1080768.16 * q) / ((9837328.0 - q) * (9837328.0 - q) + 11723776.0 * q);
    // The divisor already makes r equal 1 at 1 kHz, so no offset is subtracted, unlike in A, B and
    // C.
    const double r = f / 6.8966888496476e-5 * std::sqrt (h / ((q + 79919.29) * (q + 1345600.0)));
    return dbPerNeper * std::log (r);
}

double itu468Db (double f)
{
    const double f2 = f * f, f3 = f2 * f, f4 = f2 * f2, f5 = f4 * f, f6 = f3 * f3;
    // h1 holds the even powers and h2 the odd ones, the two perpendicular parts of the
    // denominator, so their root sum of squares is its magnitude.
    const double h1 = -4.737338981378384e-24 * f6 + 2.043828333606125e-15 * f4 - 1.363894795463638e-07 * f2 + 1.0;
    const double h2 = 1.306612257412824e-19 * f5 - 2.118150887518656e-11 * f3 + 5.559488023498642e-04 * f;
    const double r = 1.246332637532143e-04 * f / std::sqrt (h1 * h1 + h2 * h2);
    return 18.2 + dbPerNeper * std::log (r);
}
} // namespace

double cWeightingDb (double frequencyHz) noexcept
{
    const double q = frequencyHz * frequencyHz;
    const double r = pole12194Squared * q / ((q + pole12194Squared) * (q + pole20_6Squared));
    return dbPerNeper * std::log (r) - dbPerNeper * -0.007126993845399979;
}

void computeWeightingCurve (std::vector<double>& out, const std::vector<double>& frequenciesHz, int mode,
                            double tiltSlopeDbPerOctave, double tiltPivotHz)
{
    out.resize (frequenciesHz.size());

    // The enum has int as its fixed underlying type, so casting any int is well defined; unknown
    // values match no case and reach the zero fill.
    switch (static_cast<WeightingCurve> (mode))
    {
        case WeightingCurve::Tilt:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = tiltDb (frequenciesHz[i], tiltSlopeDbPerOctave, tiltPivotHz);
            return;

        case WeightingCurve::KWeighting:
        {
            // High-pass at 38.03 Hz (Q 0.5), then a +4 dB high shelf at 1503.92 Hz (Q 1/sqrt 2).
            const double t2 = 1.7512833316301753e-05;
            const AnalogBiquad highPass { t2, 0.0, 0.0, t2, 0.00836966745248621, 1.0 };

            // The square root of the shelf's gain: a² = 1.585 is +4 dB at high frequencies, while
            // at low ones the terms a / a give 0 dB.
            const double a = std::pow (10.0, 4.0 / 40.0);
            const double w0 = 9449.433619737723;
            const double q = 1.0 / std::sqrt (2.0);
            const AnalogBiquad highShelf { a * a / (w0 * w0), a * std::sqrt (a) / (q * w0), a,
                                           1.0 / (w0 * w0),   std::sqrt (a) / (q * w0),     a };

            for (size_t i = 0; i < out.size(); ++i)
            {
                const Complex h = highPass.response (frequenciesHz[i]) * highShelf.response (frequenciesHz[i]);
                // The norm is the squared magnitude, so the factor is halved.
                out[i] = 0.5 * dbPerNeper * std::log (std::norm (h));
            }
            return;
        }

        case WeightingCurve::EqualLoudness80:
        {
            const EqualLoudnessSpline spline;
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = spline.evaluate (frequenciesHz[i]);
            return;
        }

        case WeightingCurve::Riaa:
        case WeightingCurve::RiaaIntegrated:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = riaaDb (frequenciesHz[i], mode == (int) WeightingCurve::RiaaIntegrated);
            return;

        case WeightingCurve::SegmentedSlope:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = segmentedSlopeDb (frequenciesHz[i]);
            return;

        case WeightingCurve::BandLimitedSlope:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = bandLimitedSlopeDb (frequenciesHz[i]);
            return;

        case WeightingCurve::AWeighting:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = aWeightingDb (frequenciesHz[i]);
            return;

        case WeightingCurve::BWeighting:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = bWeightingDb (frequenciesHz[i]);
            return;

        case WeightingCurve::CWeighting:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = cWeightingDb (frequenciesHz[i]);
            return;

        case WeightingCurve::DWeighting:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = dWeightingDb (frequenciesHz[i]);
            return;

        case WeightingCurve::Itu468:
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = itu468Db (frequenciesHz[i]);
            return;
    }

    // Resizing keeps the elements already there, so without this an earlier curve would survive an
    // unknown mode.
    for (auto& value : out)
        value = 0.0;
}
