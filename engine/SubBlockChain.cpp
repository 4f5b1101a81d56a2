#include "engine/SubBlockChain.h"

#include "engine/BlockOps.h"
#include "engine/DynamicStage.h"
#include "engine/Exciter.h"
#include "engine/SubBlockFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
inline bool sampleInRange (double x, double limit) noexcept
{
    return std::abs (x) < limit;
} // NaN fails
inline bool sampleInRange (S_Sample x, double limit) noexcept
{
    return std::abs (x.left) < limit && std::abs (x.right) < limit;
}
} // namespace

template <typename T>
bool SubBlockChain<T>::checkInput (FrameBlock<T>& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
    {
        if (! sampleInRange (block.samples[i], inputLimit))
        {
            BlockOps::clear (block);
            return true;
        }
    }
    return false;
}

template <typename T>
void SubBlockChain<T>::process (Gravlow<T>& e, FrameBlock<T>& main, const SubBlockFlags& flags) noexcept
{
    main.count = std::clamp (main.count, 0, maxFrames);
    if (main.count == 0)
        return;

    // Input check: a sub-block with a non-finite or huge sample enters the chain as silence, so
    // no recursive state (filters, smoothers, convolver histories, analyser) ever takes it.
    checkInput (main);

    // Analyser feed of the input; the stereo exciter feeds the analyser itself while it runs.
    if (flags.feedAnalysers && (laneCount<T> == 1 || ! e.analyserFedByExciter))
        e.analyser.pushBlock (main);

    e.bypassRamp.off = e.bypass || flags.outerBypass;

    // Dry path, delayed while the engine has latency. The off flag decides, not the position.
    // While it is not needed the line is still written, so that it holds the last `latency`
    // frames of input when latency is switched on again.
    FrameBlock<T> dry;
    BlockOps::copy (dry, main);
    if (! e.phaseRamp.off || e.fixedLatency)
        e.dryDelay.swapBlock (dry);
    else
        e.dryDelay.pushBlock (dry);

    // Full bypass: the convolvers only take the input into their history, no ramp moves. The
    // all-pass pair is primed in minimum phase too, as on the other paths, so that all four stay
    // on their transform schedule (counted in frames since the reset).
    if (e.bypassRamp.off && e.bypassRamp.position == 0)
    {
        e.analyserFedByExciter = false;
        e.primeBlock (main, e.minPhaseConvolvers);
        e.primeBlock (main, e.allPassConvolvers);

        // The processed path's lines are written too, so none replays audio from before the
        // bypass when it ends (their first `latency` frames then fall in the crossfade's pure-dry
        // part, and the dynamic stage sees equal delayed copies, i.e. no removed energy).
        e.firInputDelay.pushBlock (main);
        e.minPhaseDelay.pushBlock (main);
        e.outputDelay.pushBlock (main);

        BlockOps::copy (main, dry);
        return;
    }

    SubBlockFilters<T> filters;
    filters.load (e);

    Exciter<T>::process (e, main, filters, flags.feedAnalysers);

    FrameBlock<T> firInput;
    BlockOps::copy (firInput, main);

    e.convolveBlock (main, e.minPhaseConvolvers);

    FrameBlock<T> minPhase;
    BlockOps::copy (minPhase, main);

    if (e.phaseRamp.off && e.phaseRamp.position == 0)
    {
        // Minimum phase only; the all-pass history stays current for a later switch.
        e.primeBlock (main, e.allPassConvolvers);
        if (e.fixedLatency)
        {
            e.firInputDelay.swapBlock (firInput);
            e.minPhaseDelay.swapBlock (minPhase);
            e.outputDelay.swapBlock (main);
        }
        else
        {
            e.firInputDelay.pushBlock (firInput);
            e.minPhaseDelay.pushBlock (minPhase);
            e.outputDelay.pushBlock (main); // current for when fixed latency is switched on
        }
    }
    else
    {
        // Phase stage in use. The output line always takes Y, so that it is current whenever the
        // stage fades out into fixed-latency minimum phase.
        e.outputDelay.pushBlock (main);
        e.convolveBlock (main, e.allPassConvolvers);
        e.firInputDelay.swapBlock (firInput);
        e.minPhaseDelay.swapBlock (minPhase);
        e.phaseRamp.apply (main, minPhase);
    }

    DynamicStage<T>::process (e, main, firInput, minPhase, filters);

    e.bypassRamp.apply (main, dry);

    filters.storeState (e);
}

template <typename T>
void SubBlockChain<T>::process (Gravlow<T>& e, const double* const* in, int numIn, double* const* out, int numOut,
                                int startFrame, int numFrames, const SubBlockFlags& flags) noexcept
{
    FrameBlock<T> block;
    block.count = std::clamp (numFrames, 0, maxFrames);
    const int n = block.count;

    if constexpr (laneCount<T> == 2)
    {
        if (numIn >= 2)
            for (int i = 0; i < n; ++i)
                block.samples[i] = { in[0][startFrame + i], in[1][startFrame + i] };
        else if (numIn == 1)
            for (int i = 0; i < n; ++i)
                block.samples[i] = { in[0][startFrame + i], in[0][startFrame + i] };
    }
    else
    {
        if (numIn >= 1)
            for (int i = 0; i < n; ++i)
                block.samples[i] = in[0][startFrame + i];
    }

    process (e, block, flags);

    if constexpr (laneCount<T> == 2)
    {
        if (numOut >= 1)
            for (int i = 0; i < n; ++i)
                out[0][startFrame + i] = block.samples[i].left;
        if (numOut >= 2)
            for (int i = 0; i < n; ++i)
                out[1][startFrame + i] = block.samples[i].right;
    }
    else
    {
        if (numOut >= 1)
            for (int i = 0; i < n; ++i)
                out[0][startFrame + i] = block.samples[i];
    }
}

template class SubBlockChain<double>;
template class SubBlockChain<S_Sample>;
