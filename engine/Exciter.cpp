#include "engine/Exciter.h"

#include "engine/BlockOps.h"

#include <cmath>

namespace
{
constexpr double shaperMultiplier = 256.0;
constexpr double shaperScale = 1.0 / 256.0;
constexpr double signTable[2] = { -1.0, 1.0 };

/** Even and odd shapers of one lane of the low-passed input. */
inline double shapeLane (double x, bool evenOn, bool oddOn) noexcept
{
    double h = 0.0;
    if (evenOn)
        h += (1.0 - std::cos (shaperMultiplier * x)) * shaperScale;
    if (oddOn)
        h += std::sin (shaperMultiplier * x) * shaperScale;
    return h;
}

inline S_Sample shape (S_Sample x, bool evenOn, bool oddOn) noexcept
{
    return { shapeLane (x.left, evenOn, oddOn), shapeLane (x.right, evenOn, oddOn) };
}

inline double shape (double x, bool evenOn, bool oddOn) noexcept
{
    return shapeLane (x, evenOn, oddOn);
}
} // namespace

template <typename T>
double Exciter<T>::subHarmonicGain() noexcept
{
    static const double gain = std::exp (-6.0 * std::log (10.0) / 20.0);
    return gain;
}

template <typename T>
void Exciter<T>::process (Gravlow<T>& e, FrameBlock<T>& main, SubBlockFilters<T>& filters, bool feedAnalysers) noexcept
{
    // 1. Run decision: sub or even force the fade in; odd alone sets the target.
    if (e.subOn || e.evenOn)
    {
        e.harmonicsRamp.off = false;
    }
    else
    {
        e.harmonicsRamp.off = ! e.oddOn;
        if (! e.oddOn && e.harmonicsRamp.position == 0)
        {
            e.analyserFedByExciter = false;
            return;
        }
    }

    const int n = main.count;

    // 2. Reference and low-passed input.
    FrameBlock<T> reference;
    BlockOps::copy (reference, main);
    FrameBlock<T> lowPassed;
    BlockOps::copy (lowPassed, main);
    filters.exciterLowPass.processBlock (lowPassed);

    // 3. Harmonics, frame by frame.
    const double subGain = subHarmonicGain();
    FrameBlock<T> harmonics;
    harmonics.count = n;
    for (int i = 0; i < n; ++i)
    {
        const T lp = lowPassed.samples[i];
        T h = shape (lp, e.evenOn, e.oddOn);

        if (e.subOn)
        {
            const double m = BlockOps::mid (lp);
            const double s = signTable[m > 0.0 ? 1 : 0]; // 0 and NaN count as negative
            if (s != e.subSign)
            {
                e.subSign = s;
                e.subCounter = e.subCounter > 2 ? 0 : e.subCounter + 1;
            }
            const double v = (e.subCounter < 2 ? -m : m) * subGain;
            h = h + broadcastSample<T> (v);
        }

        harmonics.samples[i] = h;
    }

    // 4. Band-limit and scale the harmonics.
    filters.harmonicsLowPass.processBlock (harmonics);
    if (e.energyFactor != 1.0)
        BlockOps::scale (harmonics, e.energyFactor);

    // 5. Main signal through the all-pass, then the harmonics added.
    filters.mainAllPass.processBlock (main);
    FrameBlock<T> preHarmonics;
    BlockOps::copy (preHarmonics, main);
    BlockOps::add (main, harmonics);

    // 6. Analyser feed: the display shows the signal before and after the harmonics.
    if (feedAnalysers)
    {
        e.analyserFedByExciter = true;
        if constexpr (laneCount<T> == 2)
        {
            FrameBlock<S_Sample> mids;
            mids.count = n;
            for (int i = 0; i < n; ++i)
                mids.samples[i] = { BlockOps::mid (preHarmonics.samples[i]), BlockOps::mid (main.samples[i]) };
            e.analyser.pushBlock (mids);
        }
        else
        {
            if (e.exciterAnalyser != nullptr)
                e.exciterAnalyser->pushBlock (main);
        }
    }

    // 7. Fade between the untouched input and the excited signal.
    e.harmonicsRamp.apply (main, reference);
}

template class Exciter<double>;
template class Exciter<S_Sample>;
