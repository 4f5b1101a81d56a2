#pragma once

#include "engine/FrameBlock.h"
#include "engine/Gravlow.h"

/** What the processor decides once per host block and the chain reads for each sub-block. */
struct SubBlockFlags
{
    /** Bypass from outside the engine: the "Bypass All" flag or the host's bypass. */
    bool outerBypass = false;

    /** The analysers are fed: an analyser switch is on, an editor is open and the host is not
        rendering offline.
    */
    bool feedAnalysers = false;
};

/** The fixed chain of stages one sub-block of at most 32 frames runs through.

    Input check, analyser feed, dry delay, exciter, minimum-phase FIR, phase stage with the latency
    alignment, dynamic stage and bypass crossfade, on an engine of either sample type (S_Sample
    stereo, double mono). Stages work on FrameBlocks on the stack; the convolver passes and the
    copy of the biquad coefficients run under the engine's processLock.

    Every delay line is either swapped or pushed on every path, so a line whose output is not needed
    still holds the right history when it is used again (after a switch of the phase mode or of
    fixed latency, or when bypass ends).

    Call from the audio thread, with flush-to-zero and denormals-are-zero set, never beside
    parameter changes of the same engine (the processor's callback lock serialises them). Never
    allocates; noexcept.
*/
template <typename T>
class SubBlockChain
{
public:
    /** Longest sub-block the chain takes. */
    static constexpr int maxFrames = 32;

    /** Inputs whose magnitude reaches this (or that are not numbers) silence their sub-block. */
    static constexpr double inputLimit = 1.0e5;

    /** Runs the sub-block in `block` (count 0 ... 32) through the chain, in place: on entry the
        input frames, on return the output frames.
    */
    static void process (Gravlow<T>& engine, FrameBlock<T>& block, const SubBlockFlags& flags) noexcept;

    /** Reads frames startFrame ... startFrame + numFrames - 1 (numFrames 0 ... 32) from the input
        channels, runs them through process() and writes the output channels. Stereo engine:
        lanes from channels 0 and 1 (both from channel 0 when there is one), written to channels 0
        and 1 (channel 0 = left when there is one). Mono engine: channel 0 in and out. Input and
        output channels may be the same memory (the sub-block is read completely before anything is
        written).
    */
    static void process (Gravlow<T>& engine, const double* const* inputChannels, int numInputChannels,
                         double* const* outputChannels, int numOutputChannels, int startFrame, int numFrames,
                         const SubBlockFlags& flags) noexcept;

    /** Replaces the whole block by zeros when any frame holds a non-finite sample or one of
        magnitude >= inputLimit. Returns true when it did.
    */
    static bool checkInput (FrameBlock<T>& block) noexcept;
};

extern template class SubBlockChain<double>;
extern template class SubBlockChain<S_Sample>;
