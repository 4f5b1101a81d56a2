#pragma once

#include "engine/AlignedBlock.h"
#include "engine/ConvolverKernels.h"
#include "engine/ConvolverLayout.h"
#include "engine/Fft.h"

#include <array>
#include <cstdint>
#include <vector>

/**
    One channel of a long FIR filter, run sample by sample with no latency.

    The impulse response is split into three parts that together give the exact convolution
    (non-uniform partitioning after W. G. Gardner, "Efficient convolution without input-output
    delay", JAES 1995, with a uniformly partitioned frequency-domain delay line for the tail):
      - taps 0 .. 255: a direct-form FIR, computed every sample (Head, direct part);
      - taps 256 .. 8191: five FFT segments of K = 4096, 2048, 1024, 512 and 256 taps (FFT size 2K),
        each covering taps K .. 2K - 1 with the latency its place in the response allows (Head);
      - taps 8192 on: partitions of 8192 taps with a frequency-domain delay line (Tail).
    ConvolverLayout.h states these numbers once. A segment and the tail each own one staged block
    (StagedBlock): the input block, the outputs it overlaps with and the staged transforms.

    Loading a response. Two ways, with the same result:
      - setImpulseResponse (response, length, crossfade): one call that transforms and installs.
      - in two steps, so that the transforms can run outside the owner's process lock:
            KernelSet set;                                        // keep it; it is reused
            convolver.buildKernelSet (set, response, length);     // design thread, no process lock
            { lock process lock; convolver.installKernelSet (set, crossfade); }
        installKernelSet swaps buffers (no allocation, no copying of spectra) and applies the
        side effects on the running state (clearing segments that become active, resetting a tail
        that goes from no active partitions to some, loading the direct part). Afterwards `set`
        holds the convolver's previous buffers and can be built again. buildKernelSet only reads the
        convolver's configuration (sizes and FFT setups), so it must not run at the same time as
        Head::configure or Tail::configure (the owner's design lock serialises them); it may run
        while another thread processes samples. installKernelSet returns false and changes nothing
        when the set was built for another configuration (e.g. Tail::configure ran in between).

    With crossfade the direct part fades linearly over 256 samples from its next processed sample,
    and each segment and the tail blend old and new result over one block at their next block
    boundary. Without it the new response takes over at once (used for the all-pass).

    Start phases. A block-convolved part gives the exact convolution wherever its blocks begin: a
    block's result is read during the next block and the one after. Each segment and the tail
    therefore has a start phase, its write position right after a reset: its block boundaries fall
    at the frames n (counted from the reset, processed and primed alike) where
    n + 1 + startPhase is a multiple of its block size. An owner with several convolvers gives
    them phases that put their transforms in different frames (setStartPhases), so that no single
    sample carries them all. The schedule depends only on the frames since the reset, never on how
    the caller splits them into blocks; a part that becomes active later joins it.

    The tail spreads its own work too. Its boundary needs the newest block's transform, that
    block's product with partition 0 and the inverse transform of the sum; everything else runs
    during the blocks: the sum's older terms in steps (precomputedSteps) at the frames the owner
    names quiet (setQuietSlots: where its other convolvers have no transforms), the first passes of the
    block's transform while its second half fills, and the later passes of the inverse just
    ahead of the reads over the next block's first frames (FftStagedForward, FftStagedBackward).
    The numbers are those of the one-go transforms; only the order of the sum's terms differs.

    Blocks. process and prime take a block of any length; processSample and primeSample are blocks
    of one. A block runs through the direct part, then each segment, then the tail, each part over
    the whole block: between its own block boundaries (and, in the tail, the points where a part of
    its work runs) a part copies the input and sums the outputs over runs of frames, and the direct
    part computes all outputs of a run as one small matrix product (ConvolverKernels.h). Every output
    sample is summed in the same order whatever the block length, so the output does not depend on
    how the caller cuts its blocks, to the last bit; a part's transforms run at the same frames.

    Threads: the convolver has no locks of its own. Processing, priming, reset and installing run
    under the owner's process lock; setImpulseResponse too. process, prime, processSample,
    primeSample, reset and installKernelSet never allocate.
*/
class PartitionedConvolver
{
public:
    /** Taps of the direct part. */
    static constexpr uint32_t directTapCount = ConvolverLayout::directTapCount;
    /** Partition size B of the tail. */
    static constexpr uint32_t tailBlockSize = ConvolverLayout::tailBlockSize;

    //==============================================================================
    /** One direct-form FIR: its taps and an input history, newest sample first. During a crossfade
        the incoming kernel's taps run on the current kernel's history. */
    struct DirectKernel
    {
        /** Coefficients, zero-padded to a multiple of 8 (16-byte aligned). */
        AlignedBlock taps;
        /** 32 spare doubles (never written; the kernels may read a few of them and drop the
            result), then the ring of slackFrames + historyLength input samples (16-byte aligned). */
        AlignedBlock history;
        uint32_t historyLength = 0;
        uint32_t writeIndex = 0;
        uint32_t tapCount = 0;

        /** Sizes the buffers for `tapCapacity` taps and a history of that length; zero-filled. */
        void allocate (uint32_t tapCapacity);

        /** Pushes one input sample (the newest sits at ring[writeIndex]). */
        void push (double x) noexcept;

        /** Pushes up to `count` samples, as many as fit before the ring next wraps (at least one),
            and returns how many it pushed. The window of the i-th of them (historyLength samples,
            newest first) then starts at ring() + writeIndex + (pushed - 1 - i). */
        uint32_t pushRun (const double* x, uint32_t count) noexcept;

        double* ring() noexcept { return history.data() + spareHistory; }
        const double* ring() const noexcept { return history.data() + spareHistory; }

        static constexpr uint32_t spareHistory = 32;
        /** Samples pushed between two wraps of the ring, which copy the newest historyLength
            samples from its start to its end: a run of outputs never spans more than that. */
        static constexpr uint32_t slackFrames = 1024;
    };

    //==============================================================================
    /** What a segment and the tail each own: a block of K input frames, convolved at its boundary
        into FFT size 2K, the two outputs it overlaps with, and the transforms staged around the
        boundary. */
    struct StagedBlock
    {
        /** Replaces the FFT setup by one with the given passes (nothing happens when they are the
            ones in use). Allocates. */
        void setKernels (FftKernels newKernels);

        /** Asks the caches for the block's run of `count` frames in the input and, when processing,
            in both outputs; returns how many of the frames come before the boundary. */
        uint32_t prefetchRuns (uint32_t count, bool processing) const noexcept;

        /** The FFT setup's passes (FftKernels::automatic unless a test asks for others). */
        FftKernels fftKernels = FftKernels::automatic;

        AlignedBlock input;
        AlignedBlock output[2];
        uint32_t currentOutput = 0;
        int32_t position = 0;
        /** Write position right after a reset, 0 ... K - 1 (see the class comment). */
        uint32_t startPhase = 0;
        uint32_t size = 0;
        uint32_t fftSize = 0;
        /** The inverse transforms' work array; the sum of the products, which the newest output
            is the inverse transform of; the new response's result during a crossfade; and a work
            array of the staged forward transform that plays no other part. */
        AlignedBlock scratch, accumulator, blend, spare;
        FftSharedSetup fft;

        /** The transforms of a block of stagedMinimumSize frames and more (every tail's) are
            staged (FftStagedForward, FftStagedBackward): the first passes of the input block's
            transform run while the block's second half fills, into the spectrum it goes to and
            four other arrays (scratch, spare, blend and one the owner names); the later passes of
            the newest output's run over the next block's first frames, each part just ahead of
            the reads. The boundary is left with the rest: about half of each. */
        bool staged = false;
        FftStagedForward stagedInput;
        FftStagedBackward stagedOutput;
        /** The newest output's transform starts with its first part, at the first read after the
            boundary: a boundary on the last frame of a host's block leaves it to the next block. */
        bool outputTransformPending = false;
        /** Write positions of the next parts (noPart: none, and always for a block that is not
            staged). */
        int32_t nextInputPart = noPart, nextOutputPart = noPart;

        static constexpr uint32_t stagedMinimumSize = 1024;
        static constexpr uint32_t inputPartFrames = 32, outputPartFrames = 32, lastInputPartBefore = 8;
        static constexpr int32_t noPart = 0x7fffffff;

    protected:
        /** Sizes the block's buffers and FFT setup for K frames (returns false and changes nothing
            when K is unchanged). Allocates. */
        bool resizeBlock (uint32_t newSize);
        /** Frees every buffer and the FFT setup (K = 0); the start phase stays. */
        void releaseBlock() noexcept;
        /** The block's share of a clearing: both outputs and the filled part of the input block
            zeroed, no transform staged, the write position on the schedule for `framesSinceReset`
            frames after the reset: (startPhase + framesSinceReset) mod K. */
        void clearBlock (uint32_t framesSinceReset) noexcept;

        int32_t firstInputPart() const noexcept;
        /** The parts of the input block's transform that the frames so far fix, into spectrumOut;
            `spare3` is the fifth array (the owner's). */
        void stageInputPart (double* spectrumOut, double* spare1, double* spare2, double* spare3) noexcept;
        /** The rest of the input block's transform, once the block is complete. */
        void finishStagedInput (double* spectrumOut, double* spare1, double* spare2, double* spare3) noexcept;
        /** The inverse transform of the accumulator into the newest output, from the next frame on. */
        void startOutputTransform() noexcept;
        void advanceOutput() noexcept;
        void completeOutput() noexcept;
        void makeOutputFinal (int32_t samples) noexcept;
        void discardStagedTransforms() noexcept;
    };

    //==============================================================================
    /** One FFT partition of K taps (FFT size 2K), covering taps K .. 2K - 1 of its response. */
    struct Segment : StagedBlock
    {
        /** Sizes every buffer for K taps; nothing happens when K is unchanged. Allocates. */
        void resize (uint32_t newSize);

        /** Frees every buffer (K = 0); the start phase stays. */
        void release() noexcept;

        /** Clears the running state as if every input so far had been silence (clearBlock), with
            a pending staged spectrum installed. */
        void clearRunningState (uint32_t framesSinceReset = 0) noexcept;

        /** Adds this segment's share of the output for the block x to y (y[i] += its share for
            x[i], in one addition); used by Head::process. */
        void processBlock (const double* x, double* y, uint32_t count) noexcept;

        /** Takes the block into the input without transforming (used by Head::prime). */
        void primeBlock (const double* x, uint32_t count) noexcept;

        /** Asks the caches for what processBlock of `count` frames reads and writes between its
            transforms (the input block's run and the two outputs'), for primeBlock (processing
            false) the input block's run only. Changes nothing. */
        void prefetchBlock (uint32_t count, bool processing) const noexcept;

        /** The input block's spectrum (a staged block's only: the others transform their input
            block in place), the response's and the one a crossfade brings in. */
        AlignedBlock spectrum, kernelSpectrum, stagedSpectrum;
        bool crossfadePending = false;

    private:
        /** The block is complete: convolve it; its result is read over the next two blocks. */
        void completeBlock() noexcept;
    };

    //==============================================================================
    /** The direct part and the FFT segments: taps 0 .. span - 1. */
    class Head
    {
    public:
        Head() = default;

        /** The span, the segments (ConvolverLayout.h) and the direct kernels' buffers, with the
            given passes (FFT setups and the direct part's kernel). Allocates; calling it again with
            the same passes changes nothing. */
        void configure (FftKernels kernels = FftKernels::automatic);

        /** Frees every buffer (span 0, no active segment); the segments keep their start phases. */
        void release() noexcept;

        /** Output for the block x into y (y[i] = direct part, then plus each active segment in
            index order); x and y must not overlap. */
        void process (const double* x, double* y, uint32_t count) noexcept;

        /** Takes the block into the input history without convolving. */
        void prime (const double* x, uint32_t count) noexcept;

        /** Output for input x (a block of one). */
        double processSample (double x) noexcept
        {
            double y;
            process (&x, &y, 1);
            return y;
        }

        /** Takes x into the input history without convolving. */
        void primeSample (double x) noexcept { prime (&x, 1); }

        /** Asks the caches for what process (processing true) or prime of `count` frames reads:
            the direct part's taps and window and each segment's runs. Changes nothing. */
        void prefetchBlock (uint32_t count, bool processing) const noexcept;

        /** Clears the running state; pending kernels are installed at once; every segment goes
            back to its start phase. */
        void reset() noexcept;

        uint32_t span = 0;
        AlignedBlock headImpulse;
        DirectKernel current, staged, incoming;
        std::vector<Segment> segments;
        uint32_t firstActiveSegment = 0;
        bool crossfadePending = false;
        int32_t crossfadeRemaining = 0;
        /** Frames processed or primed since the reset, modulo span: where a segment that becomes
            active joins the schedule. */
        uint32_t cycleFrame = 0;
        /** The direct part's kernel (ConvolverKernels.h), chosen by configure. */
        convolverkernels::DirectFunction direct = nullptr;

    private:
        /** The direct part's output for the block x into y. */
        void processDirect (const double* x, double* y, uint32_t count) noexcept;
    };

    //==============================================================================
    /** The frames of a tail's block where the steps of its sum may run: offset, offset + period,
        ... (counted from the block's start), the last period left to the boundary. An owner with
        several convolvers names those its schedule leaves free of other transforms. */
    struct QuietSlots
    {
        uint32_t period = 128;
        uint32_t offset = 64; ///< 1 ... period - 1
    };

    //==============================================================================
    /** Uniform 8192-tap partitions from tap tailOffset on, with a frequency-domain delay line. */
    class Tail : public StagedBlock
    {
    public:
        Tail();

        /** Allocates length / 8192 partitions (kept contents for existing ones); delay line position
            back to 0; activePartitions limited to the new count. Nothing happens when the count is
            already right. Called by the owner's preparation. */
        void configure (uint32_t length);

        /** The block's buffers and FFT setup (8192 frames); nothing happens when they are there.
            Allocates. */
        void allocateBlock();

        /** Frees every buffer and partition; the start phase and the quiet slots stay. */
        void release() noexcept;

        /** Output for the block x into y (y[i] = the tail's output for x[i]; 0 while no partition is
            active); x and y must not overlap. */
        void process (const double* x, double* y, uint32_t count) noexcept;

        /** Takes the block into the input history without convolving; each completed block is still
            transformed into the delay line, so a later switch back to processing finds it current. */
        void prime (const double* x, uint32_t count) noexcept;

        /** Output for input x (a block of one); 0 while no partition is active. */
        double processSample (double x) noexcept
        {
            double y;
            process (&x, &y, 1);
            return y;
        }

        /** Takes x into the input history without convolving. */
        void primeSample (double x) noexcept { prime (&x, 1); }

        /** Asks the caches for what process (processing true) or prime of `count` frames reads:
            the runs and a step of the sum due in them. Changes nothing. */
        void prefetchBlock (uint32_t count, bool processing) const noexcept;

        /** Clears the running state and the delay line; pending kernels are installed at once;
            the write position goes back to the start phase. */
        void reset() noexcept;

        /** As reset, but the write position stays on the schedule of the frames counted since the
            reset (used when the tail becomes active). */
        void restartOnSchedule() noexcept;

        /** Drops the part of the next boundary's sum made so far; the boundary makes it whole.
            Called whenever the kernels or the number of active partitions change. */
        void discardPrecomputedSum() noexcept;

        uint32_t partitionCount = 0;
        /** The partitions' spectra, those a crossfade brings in, and the input blocks' spectra. */
        std::vector<AlignedBlock> kernels, stagedKernels, delayLine;
        uint32_t activePartitions = 0;
        int32_t delayLinePosition = 0;
        bool crossfadePending = false;
        /** The staged forward transform's fifth array (it writes the delay line). */
        AlignedBlock secondSpare;
        /** Frames processed or primed since the reset, modulo the block size, also while no
            partition is active. */
        uint32_t cycleFrame = 0;

        /** The sum of the next boundary is made in steps during the block, since all but its
            newest term are known from the block's start. The spectrum is cut into stepCount()
            slices (fftSpectrumPart), one per step, so that no step carries a whole pass over the
            spectra: step c clears slice c of the accumulator and adds to it, for each partition
            i = 1 ... activePartitions - 1 in turn, slice c of partition i's product with its older
            spectrum. A slice of the accumulator is thus read and written once per block rather
            than once per partition. The boundary runs the steps still missing and adds the newest
            block's product. Every bin's sum is formed in the same order however the steps fall. */
        uint32_t precomputedSteps = 0;
        /** Write position at which the next step runs (-1: none before the boundary). */
        int32_t nextStepPosition = -1;
        /** Slices per partition: up to maxStepParts, as many as the block's quiet slots allow (set
            with the active partitions, by discardPrecomputedSum); each step's work is that of one
            partition's product over 1 / stepParts of the spectrum, at most. */
        uint32_t stepParts = 1;
        static constexpr uint32_t maxStepParts = 4;
        /** Where the steps run (setQuietSlots). */
        QuietSlots quietSlots;

        /** Steps (slices) of one block: activePartitions * stepParts. */
        uint32_t stepCount() const noexcept;

    private:
        void boundary() noexcept;
        void primeBoundary() noexcept;
        void runStep() noexcept;
        int32_t stepPosition (uint32_t step) const noexcept;
        int32_t finishInputTransform() noexcept;
        void stepToNextBlock() noexcept;
        void advanceInput() noexcept;
        void clearOnSchedule (uint32_t framesSinceReset) noexcept;
        void accumulateKernels (const std::vector<AlignedBlock>& set, int32_t newest) noexcept;
    };

    //==============================================================================
    /** The transformed form of one impulse response, built off the process lock by
        buildKernelSet and swapped in by installKernelSet. Allocates only in buildKernelSet. */
    class KernelSet
    {
    public:
        /** True between a successful buildKernelSet and the installKernelSet that consumes it. */
        bool isReady() const noexcept { return ready; }

    private:
        friend class PartitionedConvolver;

        bool ready = false;
        uint32_t span = 0;
        uint32_t partitionCount = 0;
        uint32_t firstActiveSegment = 0;
        uint32_t filledPartitions = 0;
        AlignedBlock headImpulse;
        AlignedBlock directTaps;
        std::vector<AlignedBlock> segmentSpectra;
        std::vector<AlignedBlock> tailKernels;
        AlignedBlock kernelTime, scratch;
    };

    //==============================================================================
    /** Configures the head (five segments, direct buffers); the tail has no partitions until
        Tail::configure. `kernels` chooses the passes of every FFT setup and the direct part's
        kernel (ConvolverKernels.h); tests compare the sets, everything else takes the default. */
    explicit PartitionedConvolver (FftKernels kernels = FftKernels::automatic);

    /** Tag of the constructor that allocates nothing. */
    struct Unconfigured
    {
        FftKernels kernels = FftKernels::automatic;
    };

    /** A convolver that holds no buffers until configure (an owner that may never use it). Start
        phases and quiet slots may be set at once; nothing else may run before configure. */
    explicit PartitionedConvolver (Unconfigured unconfigured);

    /** What the first constructor does: the head configured, the tail's block allocated (no
        partitions until Tail::configure), the running state cleared on the start phases. Nothing
        happens when configured. Allocates. */
    void configure();

    /** Back to the state of the Unconfigured constructor: every buffer, kernel and FFT setup
        freed; the start phases and the quiet slots stay. Call it under the owner's locks, never
        on the audio thread. */
    void release() noexcept;

    /** True between configure (or the first constructor) and release. */
    bool isConfigured() const noexcept { return tail.size != 0; }

    /** Transforms a response of `length` taps into `set` (sized here when needed). Reads only the
        convolver's configuration; see the class comment for the threads it may run on. */
    void buildKernelSet (KernelSet& set, const double* response, int32_t length) const;

    /** Installs a set made by buildKernelSet, with or without crossfade, by swapping buffers.
        Returns false (and changes nothing) when the set is not ready or does not fit the current
        configuration. Never allocates; call it under the owner's process lock. */
    bool installKernelSet (KernelSet& set, bool crossfade) noexcept;

    /** buildKernelSet into an internal set, then installKernelSet. Allocates on the first call and
        whenever the configuration changed. */
    void setImpulseResponse (const double* response, int32_t length, bool crossfade);

    /** Convolves a block of any length: output[i] = head output plus tail output for input[i].
        input and output may be the same array (not otherwise overlapping). Never allocates. */
    void process (const double* input, double* output, uint32_t count) noexcept;

    /** Takes a block into the input history of head and tail without convolving. */
    void prime (const double* input, uint32_t count) noexcept;

    /** Head output plus tail output for input x (a block of one). */
    double processSample (double x) noexcept
    {
        double y;
        process (&x, &y, 1);
        return y;
    }

    /** Takes x into the input history of head and tail without convolving. */
    void primeSample (double x) noexcept { prime (&x, 1); }

    /** Clears the running state of head and tail. */
    void reset() noexcept
    {
        head.reset();
        tail.reset();
    }

    /** Start phases of the segments (index order, 4096 ... 256) and of the tail. */
    struct StartPhases
    {
        std::array<uint32_t, ConvolverLayout::segmentCount> segments {};
        uint32_t tail = 0;
    };

    /** Gives every segment and the tail its start phase (each taken modulo its block size) and
        clears the running state as reset() does, so that the schedule starts here. Never
        allocates; call it under the owner's process lock, or before the convolver is in use. */
    void setStartPhases (const StartPhases& phases) noexcept;

    /** The start phases in use. */
    StartPhases getStartPhases() const noexcept;

    /** Where the tail's steps run from now on. Returns false and changes nothing unless
        1 <= offset < period and the period divides the tail's block at least twice. Never
        allocates; call it under the owner's process lock, or before the convolver is in use. */
    bool setQuietSlots (const QuietSlots& slots) noexcept;

    Head head;
    Tail tail;
    /** First tap covered by the tail (the head's span). */
    uint32_t tailOffset = tailBlockSize;

private:
    KernelSet ownKernels;
    FftKernels kernelChoice = FftKernels::automatic;
};
