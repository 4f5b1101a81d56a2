#include "engine/PartitionedConvolver.h"

#include "engine/kernels/CpuFeatures.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::size_t directAlignment = 16;

uint32_t paddedToEight (uint32_t count) noexcept
{
    return (count + 7u) & ~7u;
}

void copyDoubles (double* destination, const double* source, std::size_t count) noexcept
{
    if (count != 0)
        std::memcpy (destination, source, count * sizeof (double));
}

void zeroDoubles (double* destination, std::size_t count) noexcept
{
    if (count != 0)
        std::memset (destination, 0, count * sizeof (double));
}

// The loops below are left to the compiler's vectoriser, compiled for the baseline and for
// x86-64-v3 (GRAVLOW_VECTOR_CLONES).

/** output[j] = (j / n) * blend[j] + (1 - j / n) * output[j], j = 0 .. n - 1: a one-block linear
    fade from the old kernel's result to the new one's. */
GRAVLOW_VECTOR_CLONES void blendIntoOutput (double* __restrict__ output, const double* __restrict__ blend,
                                            std::size_t n) noexcept
{
    const double step = 1.0 / double (n);

    for (std::size_t j = 0; j < n; ++j)
    {
        const double w = double (j) * step;
        output[j] = w * blend[j] + (1.0 - w) * output[j];
    }
}
/** y[i] += a[i] + b[i]: a segment's two overlapping results added to the output in one addition. */
GRAVLOW_VECTOR_CLONES void addSumsInto (double* __restrict__ y, const double* __restrict__ a,
                                        const double* __restrict__ b, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        y[i] += a[i] + b[i];
}

/** y[i] = a[i] + b[i]. */
GRAVLOW_VECTOR_CLONES void storeSums (double* __restrict__ y, const double* __restrict__ a,
                                      const double* __restrict__ b, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        y[i] = a[i] + b[i];
}

/** Asks for the cache lines of n doubles from p on (a hint: nothing waits for them), into every
    level (locality 3) or into the second level and beyond (2). */
template <int locality>
inline void prefetchLines (const double* p, std::size_t n) noexcept
{
    const auto* line = reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (p) & ~std::uintptr_t (63));
    const auto* end = reinterpret_cast<const char*> (p + n);
    for (; line < end; line += 64)
        __builtin_prefetch (line, 0, locality);
}

inline void prefetchDoubles (const double* p, std::size_t n) noexcept
{
    prefetchLines<3> (p, n);
}

inline void prefetchDoublesForLater (const double* p, std::size_t n) noexcept
{
    prefetchLines<2> (p, n);
}

/** Blocks shorter than this are not announced to the caches (prefetchBlock): they read too
    little for the overlap to pay for the requests. */
constexpr uint32_t prefetchMinimumFrames = 16;

/** Frames a part takes at once: the convolver's own buffers on the stack hold this many. */
constexpr uint32_t chunkFrames = 256;

/** Frames of the direct part's fade computed at once (two outputs each, on the stack). */
constexpr uint32_t fadeChunkFrames = 64;
} // namespace

//==============================================================================
// DirectKernel

void PartitionedConvolver::DirectKernel::allocate (uint32_t tapCapacity)
{
    const auto padded = paddedToEight (tapCapacity);
    taps.resize (padded, directAlignment);
    history.resize (slackFrames + padded + spareHistory, directAlignment);
}

void PartitionedConvolver::DirectKernel::push (double x) noexcept
{
    pushRun (&x, 1);
}

uint32_t PartitionedConvolver::DirectKernel::pushRun (const double* x, uint32_t count) noexcept
{
    if (historyLength == 0)
        return count;

    double* r = ring();

    // The newest historyLength samples are copied to the ring's end whenever its start is reached,
    // so that every window (historyLength samples, newest first) is contiguous.
    if (writeIndex == 0)
    {
        copyDoubles (r + slackFrames, r, historyLength);
        writeIndex = slackFrames;
    }

    const uint32_t n = std::min (count, writeIndex);
    double* to = r + writeIndex - 1;
    for (uint32_t i = 0; i < n; ++i)
        to[-int32_t (i)] = x[i];
    writeIndex -= n;
    return n;
}

//==============================================================================
// Segment

void PartitionedConvolver::Segment::resize (uint32_t newSize)
{
    if (! resizeBlock (newSize))
        return;

    // A block that is not staged keeps its spectrum in the input block (completeBlock).
    spectrum.allocate (staged ? fftSize : 0u);
    if (kernelSpectrum.size() != fftSize)
        kernelSpectrum.allocate (fftSize);
    // The spectrum a crossfade brings in arrives with the first set a crossfade installs (its
    // buffer is swapped in, and the set is sized again when it is next built); until then, and
    // for a convolver that never crossfades, none is held.
    if (crossfadePending)
        stagedSpectrum.allocate (fftSize);
    else
        stagedSpectrum.allocate (0);

    clearRunningState();
}

void PartitionedConvolver::Segment::release() noexcept
{
    releaseBlock();
    for (auto* block : { &spectrum, &kernelSpectrum, &stagedSpectrum })
        block->allocate (0);
    crossfadePending = false;
}

void PartitionedConvolver::Segment::clearRunningState (uint32_t framesSinceReset) noexcept
{
    clearBlock (framesSinceReset);

    if (crossfadePending)
    {
        kernelSpectrum.swap (stagedSpectrum);
        crossfadePending = false;
    }
}

void PartitionedConvolver::Segment::processBlock (const double* x, double* y, uint32_t count) noexcept
{
    while (count > 0)
    {
        // A staged segment's newest output is final up to nextOutputPart (as in the tail).
        if (position >= nextOutputPart)
            advanceOutput();

        // A run of frames up to the next point where work is due: the next output part, the next
        // input part or the boundary (noPart for a segment that is not staged).
        const uint32_t p = uint32_t (position), o = currentOutput;
        uint32_t n = std::min (count, size - p);
        n = std::min (n, uint32_t (nextOutputPart - position));
        n = std::min (n, uint32_t (std::max (1, nextInputPart - position)));

        copyDoubles (input.data() + p, x, n);
        addSumsInto (y, output[o].data() + p, output[1u - o].data() + p + size, n);
        x += n;
        y += n;
        count -= n;
        position += int32_t (n);

        if (position < int32_t (size))
        {
            if (position >= nextInputPart)
                stageInputPart (spectrum.data(), spare.data(), blend.data(), accumulator.data());
        }
        else
        {
            completeBlock();
        }
    }
}

void PartitionedConvolver::Segment::completeBlock() noexcept
{
    const uint32_t o = currentOutput;
    const double scale = 1.0 / double (fftSize);

    // A block that is not staged is transformed in place: its spectrum takes the input block's
    // place and the product's the newest output's, so the boundary touches four arrays (input,
    // kernel, output and the work array) rather than six; the input's zero half comes back after.
    double* const blockSpectrum = staged ? spectrum.data() : input.data();
    if (staged)
        finishStagedInput (spectrum.data(), spare.data(), blend.data(), accumulator.data());
    else
        fftForwardZeroPadded (fft.get(), input.data(), blockSpectrum, scratch.data());
    currentOutput = 1u - o;
    position = 0;
    double* const newest = output[currentOutput].data();

    if (crossfadePending)
    {
        accumulator.clear();
        fftZConvolveAccumulate (fft.get(), blockSpectrum, kernelSpectrum.data(), accumulator.data(), scale);
        fftTransform (fft.get(), accumulator.data(), newest, scratch.data(), fftBackward, 0);
        kernelSpectrum.swap (stagedSpectrum);
        crossfadePending = false;
        accumulator.clear();
        fftZConvolveAccumulate (fft.get(), blockSpectrum, kernelSpectrum.data(), accumulator.data(), scale);
        fftTransform (fft.get(), accumulator.data(), blend.data(), scratch.data(), fftBackward, 0);
        blendIntoOutput (newest, blend.data(), fftSize);
    }
    else if (staged)
    {
        accumulator.clear();
        fftZConvolveAccumulate (fft.get(), blockSpectrum, kernelSpectrum.data(), accumulator.data(), scale);
        startOutputTransform();
    }
    else
    {
        // The newest output was the older one, read to its end by now.
        zeroDoubles (newest, fftSize);
        fftZConvolveAccumulate (fft.get(), blockSpectrum, kernelSpectrum.data(), newest, scale);
        fftTransform (fft.get(), newest, newest, scratch.data(), fftBackward, 0);
    }

    if (! staged)
        zeroDoubles (input.data() + size, size);
}

void PartitionedConvolver::Segment::primeBlock (const double* x, uint32_t count) noexcept
{
    while (count > 0)
    {
        const uint32_t p = uint32_t (position);
        const uint32_t n = std::min (count, size - p);
        copyDoubles (input.data() + p, x, n);
        x += n;
        count -= n;
        position += int32_t (n);

        if (position == int32_t (size))
        {
            // The newest output becomes the older one, whose second half the next block reads;
            // the block's own transform is not made.
            discardStagedTransforms();
            currentOutput = 1u - currentOutput;
            position = 0;
            output[currentOutput].clear();
        }
    }
}

uint32_t PartitionedConvolver::StagedBlock::prefetchRuns (uint32_t count, bool processing) const noexcept
{
    const uint32_t p = uint32_t (position), o = currentOutput;
    const uint32_t n = std::min (count, size - p);
    prefetchDoubles (input.data() + p, n);
    if (processing)
    {
        prefetchDoubles (output[o].data() + p, n);
        prefetchDoubles (output[1u - o].data() + p + size, n);
    }
    return n;
}

void PartitionedConvolver::Segment::prefetchBlock (uint32_t count, bool processing) const noexcept
{
    if (size == 0)
        return;

    const uint32_t n = prefetchRuns (count, processing), o = currentOutput;
    if (! processing)
        return;

    // The run after a boundary in the block, in the outputs as they will be swapped (the
    // transforms' whole arrays are left to the hardware's streams: asking for them all at once
    // made the block slower).
    if (n < count)
    {
        prefetchDoubles (output[1u - o].data(), count - n);
        prefetchDoubles (output[o].data() + size, count - n);
    }
}

//==============================================================================
// StagedBlock

bool PartitionedConvolver::StagedBlock::resizeBlock (uint32_t newSize)
{
    if (newSize == size)
        return false;

    size = newSize;
    fftSize = 2u * newSize;
    startPhase = newSize != 0 ? startPhase % newSize : 0u;
    staged = newSize >= stagedMinimumSize;

    for (auto* block : { &input, &output[0], &output[1], &scratch, &accumulator, &spare, &blend })
        if (block->size() != fftSize)
            block->allocate (fftSize);

    fft = fftSharedSetup (int32_t (fftSize), fftKindReal, fftKernels);
    return true;
}

void PartitionedConvolver::StagedBlock::releaseBlock() noexcept
{
    for (auto* block : { &input, &output[0], &output[1], &scratch, &accumulator, &spare, &blend })
        block->allocate (0);
    fft.reset();
    size = 0;
    fftSize = 0;
    staged = false;
    clearBlock (0);
}

void PartitionedConvolver::StagedBlock::setKernels (FftKernels newKernels)
{
    if (newKernels == fftKernels)
        return;

    fftKernels = newKernels;
    if (fftSize != 0)
        fft = fftSharedSetup (int32_t (fftSize), fftKindReal, fftKernels);
}

void PartitionedConvolver::StagedBlock::clearBlock (uint32_t framesSinceReset) noexcept
{
    currentOutput = 0;
    position = size != 0 ? int32_t ((startPhase + framesSinceReset) % size) : 0;
    // The part of the block before the write position holds the silence before this point.
    zeroDoubles (input.data(), uint32_t (position));
    output[0].clear();
    output[1].clear();
    stagedInput = {};
    stagedOutput = {};
    outputTransformPending = false;
    nextInputPart = firstInputPart();
    nextOutputPart = noPart;
}

int32_t PartitionedConvolver::StagedBlock::firstInputPart() const noexcept
{
    // The first pass of a zero-padded transform has nothing to do before the block's second half.
    return staged ? int32_t (size / 2 + inputPartFrames) : noPart;
}

void PartitionedConvolver::StagedBlock::stageInputPart (double* spectrumOut, double* spare1, double* spare2,
                                                        double* spare3) noexcept
{
    // The newest output's transform shares scratch with the input's; it is complete long before
    // (it runs over the first frames of a block).
    completeOutput();
    fftStagedForwardAdvance (fft.get(), stagedInput, input.data(), position, spectrumOut, scratch.data(), spare1,
                             spare2, spare3);
    // One part per 32 frames, the last one just before the boundary, so that only the rows that
    // its last samples fix are left for it.
    nextInputPart = position + int32_t (inputPartFrames);
    if (position < int32_t (size - lastInputPartBefore) && nextInputPart > int32_t (size - lastInputPartBefore))
        nextInputPart = int32_t (size - lastInputPartBefore);
}

void PartitionedConvolver::StagedBlock::finishStagedInput (double* spectrumOut, double* spare1, double* spare2,
                                                           double* spare3) noexcept
{
    completeOutput();
    fftStagedForwardFinish (fft.get(), stagedInput, input.data(), spectrumOut, scratch.data(), spare1, spare2, spare3);
    nextInputPart = firstInputPart();
}

void PartitionedConvolver::StagedBlock::advanceOutput() noexcept
{
    makeOutputFinal (position + int32_t (outputPartFrames));
    nextOutputPart = stagedOutput.complete ? noPart : position + int32_t (outputPartFrames);
}

void PartitionedConvolver::StagedBlock::completeOutput() noexcept
{
    makeOutputFinal (int32_t (fftSize));
    nextOutputPart = noPart;
}

void PartitionedConvolver::StagedBlock::makeOutputFinal (int32_t samples) noexcept
{
    // Until then the accumulator holds the sum: nothing writes it before the output's transform
    // has started (the tail's first step comes later in the block, and every other user of the
    // accumulator completes the output first).
    if (outputTransformPending)
    {
        outputTransformPending = false;
        fftStagedBackwardBegin (fft.get(), stagedOutput, accumulator.data(), output[currentOutput].data(),
                                scratch.data(), samples);
    }
    else if (! stagedOutput.complete)
    {
        fftStagedBackwardAdvance (fft.get(), stagedOutput, output[currentOutput].data(), scratch.data(), samples);
    }
}

void PartitionedConvolver::StagedBlock::discardStagedTransforms() noexcept
{
    completeOutput();
    stagedInput = {};
    nextInputPart = firstInputPart();
}

void PartitionedConvolver::StagedBlock::startOutputTransform() noexcept
{
    // Made final just ahead of the reads, from the next frame on: its first part, before the
    // first read, starts the inverse transform of the sum.
    outputTransformPending = true;
    nextOutputPart = 0;
}

//==============================================================================
// Head

void PartitionedConvolver::Head::configure (FftKernels kernels)
{
    span = ConvolverLayout::span;
    headImpulse.resize (span);
    direct = convolverkernels::directFor (kernels);

    segments.resize (ConvolverLayout::segmentCount);
    for (uint32_t s = 0; s < ConvolverLayout::segmentCount; ++s)
    {
        segments[s].setKernels (kernels);
        segments[s].resize (ConvolverLayout::segmentSize (s));
    }

    // All three direct kernels get their buffers now, so that no crossfade allocates later on the
    // audio thread.
    for (auto* kernel : { &current, &staged, &incoming })
        kernel->allocate (directTapCount);
}

void PartitionedConvolver::Head::release() noexcept
{
    span = 0;
    headImpulse.allocate (0);
    for (auto* kernel : { &current, &staged, &incoming })
    {
        kernel->taps.allocate (0);
        kernel->history.allocate (0);
        kernel->historyLength = 0;
        kernel->writeIndex = 0;
        kernel->tapCount = 0;
    }
    for (auto& segment : segments)
        segment.release();
    firstActiveSegment = 0; // as configured: every segment runs until a response says otherwise
    crossfadePending = false;
    crossfadeRemaining = 0;
    cycleFrame = 0;
}

void PartitionedConvolver::Head::process (const double* x, double* y, uint32_t count) noexcept
{
    cycleFrame = uint32_t ((uint64_t (cycleFrame) + count) % span);
    processDirect (x, y, count);

    for (std::size_t i = firstActiveSegment; i < segments.size(); ++i)
        segments[i].processBlock (x, y, count);
}

void PartitionedConvolver::Head::prefetchBlock (uint32_t count, bool processing) const noexcept
{
    if (current.historyLength != 0)
    {
        if (processing)
            prefetchDoubles (current.taps.data(), current.tapCount);
        const uint32_t from = current.writeIndex > count ? current.writeIndex - count : 0u;
        prefetchDoubles (current.ring() + from, current.writeIndex - from + current.historyLength);
    }
    for (std::size_t i = firstActiveSegment; i < segments.size(); ++i)
        segments[i].prefetchBlock (count, processing);
}

void PartitionedConvolver::Head::processDirect (const double* x, double* y, uint32_t count) noexcept
{
    if (current.historyLength == 0)
    {
        zeroDoubles (y, count);
        return;
    }

    while (count > 0)
    {
        // Crossfade start.
        if (crossfadePending && crossfadeRemaining == 0)
        {
            incoming.taps.swap (staged.taps);
            incoming.tapCount = staged.tapCount;
            crossfadePending = false;
            crossfadeRemaining = int32_t (current.tapCount);
        }

        uint32_t n = count;
        if (crossfadeRemaining > 0)
            n = std::min ({ n, uint32_t (crossfadeRemaining), fadeChunkFrames });

        n = current.pushRun (x, n);
        // The window of the run's first output (its own sample newest).
        const double* newest = current.ring() + current.writeIndex + (n - 1);

        if (crossfadeRemaining > 0)
        {
            // Both responses on the one history, then the linear fade from old to new.
            double oldOutput[fadeChunkFrames], newOutput[fadeChunkFrames];
            direct (current.taps.data(), int (current.tapCount), newest, int (n), oldOutput);
            direct (incoming.taps.data(), int (incoming.tapCount), newest, int (n), newOutput);

            for (uint32_t i = 0; i < n; ++i)
            {
                const double w = double (crossfadeRemaining - int32_t (i)) / double (current.tapCount);
                y[i] = oldOutput[i] * w + (1.0 - w) * newOutput[i];
            }

            crossfadeRemaining -= int32_t (n);
            if (crossfadeRemaining == 0)
            {
                current.taps.swap (incoming.taps);
                current.tapCount = incoming.tapCount;
            }
        }
        else
        {
            direct (current.taps.data(), int (current.tapCount), newest, int (n), y);
        }

        x += n;
        y += n;
        count -= n;
    }
}

void PartitionedConvolver::Head::prime (const double* x, uint32_t count) noexcept
{
    cycleFrame = uint32_t ((uint64_t (cycleFrame) + count) % span);

    // A running fade resumes at the next processed sample, on the same history.
    for (uint32_t done = 0; done < count;)
        done += current.pushRun (x + done, count - done);

    for (std::size_t i = firstActiveSegment; i < segments.size(); ++i)
        segments[i].primeBlock (x, count);
}

void PartitionedConvolver::Head::reset() noexcept
{
    current.history.clear();
    current.writeIndex = current.historyLength;

    // A fade cut short by the reset still ends on the new response.
    if (crossfadeRemaining > 0)
    {
        current.taps.swap (incoming.taps);
        current.tapCount = incoming.tapCount;
    }

    if (crossfadePending)
    {
        current.taps.swap (staged.taps);
        current.tapCount = staged.tapCount;
        crossfadePending = false;
    }

    crossfadeRemaining = 0;
    cycleFrame = 0;

    for (auto& segment : segments)
        segment.clearRunningState (0);
}

//==============================================================================
// Tail

PartitionedConvolver::Tail::Tail() = default;

void PartitionedConvolver::Tail::allocateBlock()
{
    if (! resizeBlock (tailBlockSize))
        return;
    secondSpare.allocate (fftSize);
    cycleFrame = 0;
    clearBlock (0);
    discardPrecomputedSum();
}

void PartitionedConvolver::Tail::release() noexcept
{
    releaseBlock();
    secondSpare.allocate (0);
    for (auto* set : { &kernels, &stagedKernels, &delayLine })
        std::vector<AlignedBlock>().swap (*set);
    partitionCount = 0;
    activePartitions = 0;
    delayLinePosition = 0;
    crossfadePending = false;
    cycleFrame = 0;
    precomputedSteps = 0;
    nextStepPosition = -1;
}

void PartitionedConvolver::Tail::configure (uint32_t length)
{
    if (length == tailBlockSize * partitionCount)
        return;

    partitionCount = length / tailBlockSize;

    // As in Segment::resize, the crossfade's partitions come with the first set a crossfade
    // installs.
    if (! crossfadePending)
        std::vector<AlignedBlock>().swap (stagedKernels);

    for (auto* set : { &kernels, &stagedKernels, &delayLine })
    {
        if (set == &stagedKernels && ! crossfadePending)
            continue;

        set->resize (partitionCount);

        for (auto& block : *set)
            if (block.size() != fftSize)
                block.allocate (fftSize);
    }

    delayLinePosition = 0;
    activePartitions = std::min (activePartitions, partitionCount);
    discardPrecomputedSum();
    discardStagedTransforms();
}

void PartitionedConvolver::Tail::discardPrecomputedSum() noexcept
{
    // Up to four parts per term, as many as the block's quiet slots hold (the last period is the
    // boundary's).
    const uint32_t groups = tailBlockSize / quietSlots.period - 1u;
    stepParts = std::clamp (groups / std::max (1u, activePartitions), 1u, maxStepParts);
    precomputedSteps = 0;
    nextStepPosition = activePartitions > 0 ? stepPosition (0) : -1;
}

uint32_t PartitionedConvolver::Tail::stepCount() const noexcept
{
    return activePartitions * stepParts;
}

int32_t PartitionedConvolver::Tail::stepPosition (uint32_t step) const noexcept
{
    // Steps run in the quiet slots, spread evenly; the last one in the slot before the boundary's
    // period, out of the host block that ends with the boundary (which holds the last parts of the
    // block's transform).
    const uint32_t groups = size / quietSlots.period - 1u;
    const uint32_t steps = stepCount();
    const uint32_t spacing = std::max (1u, groups / std::max (1u, steps));
    const uint32_t fromEnd = (steps - 1u - step) * spacing;
    const uint32_t group = fromEnd < groups ? groups - 1u - fromEnd : 0u;
    return int32_t (group * quietSlots.period + quietSlots.offset);
}

void PartitionedConvolver::Tail::runStep() noexcept
{
    // One slice of the accumulator, cleared, then every older partition's product over it, in
    // the order of the partitions.
    const uint32_t step = precomputedSteps, slices = stepCount();
    int32_t from = 0, to = 0;
    fftSpectrumPart (fft.get(), int32_t (step), int32_t (slices), from, to);
    zeroDoubles (accumulator.data() + from, uint32_t (std::max (0, to - from)));

    for (uint32_t term = 1; term < activePartitions; ++term)
        fftZConvolveAccumulatePart (fft.get(), delayLine[(uint32_t (delayLinePosition) + term) % partitionCount].data(),
                                    kernels[term].data(), accumulator.data(), 1.0 / double (fftSize), int32_t (step),
                                    int32_t (slices));

    precomputedSteps = step + 1;
    nextStepPosition = precomputedSteps < slices ? stepPosition (precomputedSteps) : -1;
}

void PartitionedConvolver::Tail::prefetchBlock (uint32_t count, bool processing) const noexcept
{
    if (activePartitions == 0)
        return;

    const uint32_t p = uint32_t (position);
    const uint32_t n = prefetchRuns (count, processing);
    if (! processing)
        return;

    // A step of the sum due in the block: its slice of the accumulator and of the spectra, into
    // the second-level cache (together they hold more than the first).
    if (nextStepPosition > int32_t (p) && nextStepPosition <= int32_t (p + n) && precomputedSteps < stepCount())
    {
        int32_t from = 0, to = 0;
        fftSpectrumPart (fft.get(), int32_t (precomputedSteps), int32_t (stepCount()), from, to);
        const auto length = std::size_t (std::max (0, to - from));
        prefetchDoublesForLater (accumulator.data() + from, length);
        for (uint32_t term = 1; term < activePartitions; ++term)
        {
            prefetchDoublesForLater (delayLine[(uint32_t (delayLinePosition) + term) % partitionCount].data() + from,
                                     length);
            prefetchDoublesForLater (kernels[term].data() + from, length);
        }
    }
}

void PartitionedConvolver::Tail::accumulateKernels (const std::vector<AlignedBlock>& set, int32_t newest) noexcept
{
    const double scale = 1.0 / double (fftSize);
    accumulator.clear();

    for (uint32_t i = 0; i < activePartitions; ++i)
    {
        const uint32_t slot = (uint32_t (newest) + i) % partitionCount;
        fftZConvolveAccumulate (fft.get(), delayLine[slot].data(), set[i].data(), accumulator.data(), scale);
    }
}

void PartitionedConvolver::Tail::process (const double* x, double* y, uint32_t count) noexcept
{
    cycleFrame = uint32_t ((uint64_t (cycleFrame) + count) % size);

    if (activePartitions == 0)
    {
        zeroDoubles (y, count);
        return;
    }

    while (count > 0)
    {
        // The newest output is final up to nextOutputPart.
        if (position >= nextOutputPart)
            advanceOutput();

        // A run of frames up to the next point where work is due: the next output part (before
        // its frame is read), the next step of the sum or input part (after the frame before
        // them), or the boundary.
        const int32_t p = position;
        int32_t n = int32_t (std::min (count, size - uint32_t (p)));
        n = std::min (n, nextOutputPart - p);
        if (nextStepPosition > p)
            n = std::min (n, nextStepPosition - p);
        n = std::min (n, std::max (1, nextInputPart - p));

        const uint32_t o = currentOutput;
        copyDoubles (input.data() + p, x, uint32_t (n));
        storeSums (y, output[o].data() + p, output[1u - o].data() + p + size, uint32_t (n));
        x += n;
        y += n;
        count -= uint32_t (n);
        position += n;

        if (position < int32_t (size))
        {
            if (position == nextStepPosition)
                runStep();
            if (position >= nextInputPart)
                advanceInput();
        }
        else
        {
            boundary();
        }
    }
}

void PartitionedConvolver::Tail::boundary() noexcept
{
    // The rest of the input's transform, the sum's missing steps, then the newest block's product
    // with partition 0.
    const uint32_t o = currentOutput;
    const int32_t d = finishInputTransform();
    while (precomputedSteps < stepCount())
        runStep();
    fftZConvolveAccumulate (fft.get(), delayLine[uint32_t (d)].data(), kernels[0].data(), accumulator.data(),
                            1.0 / double (fftSize));
    discardPrecomputedSum();
    stepToNextBlock();
    currentOutput = 1u - o;

    if (crossfadePending)
    {
        // The staged set is complete (zeros past its response), so a swap replaces every partition.
        fftTransform (fft.get(), accumulator.data(), output[currentOutput].data(), scratch.data(), fftBackward, 0);
        kernels.swap (stagedKernels);
        crossfadePending = false;
        accumulateKernels (kernels, d);
        fftTransform (fft.get(), accumulator.data(), blend.data(), scratch.data(), fftBackward, 0);
        blendIntoOutput (output[currentOutput].data(), blend.data(), fftSize);
        return;
    }

    startOutputTransform();
}

int32_t PartitionedConvolver::Tail::finishInputTransform() noexcept
{
    const int32_t d = delayLinePosition;
    finishStagedInput (delayLine[uint32_t (d)].data(), secondSpare.data(), spare.data(), blend.data());
    return d;
}

void PartitionedConvolver::Tail::stepToNextBlock() noexcept
{
    position = 0;
    delayLinePosition = (delayLinePosition > 0 ? delayLinePosition : int32_t (partitionCount)) - 1;
}

void PartitionedConvolver::Tail::advanceInput() noexcept
{
    stageInputPart (delayLine[uint32_t (delayLinePosition)].data(), secondSpare.data(), spare.data(), blend.data());
}

void PartitionedConvolver::Tail::prime (const double* x, uint32_t count) noexcept
{
    cycleFrame = uint32_t ((uint64_t (cycleFrame) + count) % size);

    if (activePartitions == 0)
        return;

    while (count > 0)
    {
        const int32_t p = position;
        int32_t n = int32_t (std::min (count, size - uint32_t (p)));
        n = std::min (n, std::max (1, nextInputPart - p));

        copyDoubles (input.data() + p, x, uint32_t (n));
        x += n;
        count -= uint32_t (n);
        position += n;

        if (position < int32_t (size))
        {
            if (position >= nextInputPart)
                advanceInput();
        }
        else
        {
            primeBoundary();
        }
    }
}

void PartitionedConvolver::Tail::primeBoundary() noexcept
{
    // The delay line is written as when processing, so its older slots hold this signal's spectra
    // and not those from before the priming began.
    finishInputTransform();
    stepToNextBlock();
    currentOutput = 1u - currentOutput;
    output[currentOutput].clear();
    discardPrecomputedSum();
}

void PartitionedConvolver::Tail::reset() noexcept
{
    cycleFrame = 0;
    clearOnSchedule (0);
}

void PartitionedConvolver::Tail::restartOnSchedule() noexcept
{
    clearOnSchedule (cycleFrame);
}

void PartitionedConvolver::Tail::clearOnSchedule (uint32_t framesSinceReset) noexcept
{
    clearBlock (framesSinceReset);
    delayLinePosition = 0;
    discardPrecomputedSum();

    for (auto& slot : delayLine)
        slot.clear();

    if (crossfadePending)
    {
        kernels.swap (stagedKernels);
        crossfadePending = false;
    }
}

//==============================================================================
// PartitionedConvolver

PartitionedConvolver::PartitionedConvolver (FftKernels kernels) : PartitionedConvolver (Unconfigured { kernels })
{
    configure();
}

PartitionedConvolver::PartitionedConvolver (Unconfigured unconfigured) : kernelChoice (unconfigured.kernels)
{
    // The segments exist without buffers, so that start phases can be given before configure.
    head.segments.resize (ConvolverLayout::segmentCount);
}

void PartitionedConvolver::configure()
{
    if (isConfigured())
        return;
    head.configure (kernelChoice);
    tail.setKernels (kernelChoice);
    tail.allocateBlock();
    tailOffset = head.span;
    reset();
}

void PartitionedConvolver::release() noexcept
{
    head.release();
    tail.release();
    ownKernels = KernelSet();
}

void PartitionedConvolver::process (const double* input, double* output, uint32_t count) noexcept
{
    // The input goes to a buffer of its own first (output may be input); head and tail then run
    // over the chunk, each part over all of its frames.
    alignas (32) double x[chunkFrames], tailOutput[chunkFrames];

    while (count > 0)
    {
        const uint32_t n = std::min (count, chunkFrames);
        // What the chunk reads is known: ask for all of it at once, so that the misses of a block
        // that meets cold caches overlap instead of coming one run at a time.
        if (n >= prefetchMinimumFrames)
        {
            head.prefetchBlock (n, true);
            tail.prefetchBlock (n, true);
        }
        copyDoubles (x, input, n);
        head.process (x, output, n);
        tail.process (x, tailOutput, n);
        for (uint32_t i = 0; i < n; ++i)
            output[i] += tailOutput[i];
        input += n;
        output += n;
        count -= n;
    }
}

void PartitionedConvolver::prime (const double* input, uint32_t count) noexcept
{
    if (count >= prefetchMinimumFrames)
    {
        head.prefetchBlock (count, false);
        tail.prefetchBlock (count, false);
    }
    head.prime (input, count);
    tail.prime (input, count);
}

void PartitionedConvolver::buildKernelSet (KernelSet& set, const double* response, int32_t length) const
{
    const uint32_t taps = (response != nullptr && length > 0) ? uint32_t (length) : 0u;
    const uint32_t fftSizeB = tail.fftSize;

    // Shape: the same buffers as the running state they will be swapped with.
    set.ready = false;
    set.span = head.span;
    set.partitionCount = tail.partitionCount;
    set.headImpulse.resize (head.span);
    // The direct kernels' size from the configuration: processing swaps their buffers.
    set.directTaps.resize (paddedToEight (directTapCount), directAlignment);
    set.segmentSpectra.resize (head.segments.size());
    for (std::size_t k = 0; k < head.segments.size(); ++k)
        set.segmentSpectra[k].resize (head.segments[k].fftSize);
    set.tailKernels.resize (tail.partitionCount);
    for (auto& block : set.tailKernels)
        block.resize (fftSizeB);
    set.kernelTime.resize (std::max<uint32_t> (fftSizeB, 2u * head.span));
    set.scratch.resize (set.kernelTime.size());

    // 1. The head's share of the response.
    const uint32_t n = std::min ({ head.span, tailOffset, taps });
    copyDoubles (set.headImpulse.data(), response, n);
    zeroDoubles (set.headImpulse.data() + n, head.span - n);

    // 2. Segments that hold part of it.
    set.firstActiveSegment = uint32_t (head.segments.size());

    for (std::size_t k = head.segments.size(); k-- > 0;)
    {
        const auto& segment = head.segments[k];
        const uint32_t K = segment.size;

        if (K >= n)
            continue;

        copyDoubles (set.kernelTime.data(), set.headImpulse.data() + K, K);
        zeroDoubles (set.kernelTime.data() + K, K);
        fftForwardZeroPadded (segment.fft.get(), set.kernelTime.data(), set.segmentSpectra[k].data(),
                              set.scratch.data());
        set.firstActiveSegment = uint32_t (k);
    }

    // 4. Direct part: the first 256 taps (zeros past the response).
    set.directTaps.clear();
    copyDoubles (set.directTaps.data(), set.headImpulse.data(),
                 std::min<std::size_t> (directTapCount, set.directTaps.size()));

    // 5. Tail partitions; every one is written, so the set is complete.
    const uint32_t t = taps > tailOffset ? taps - tailOffset : 0u;
    set.filledPartitions = 0;

    for (uint32_t p = 0; p < tail.partitionCount; ++p)
    {
        const uint32_t first = p * tailBlockSize;

        if (first < t)
        {
            const uint32_t h = std::min (tailBlockSize, t - first);
            copyDoubles (set.kernelTime.data(), response + tailOffset + first, h);
            zeroDoubles (set.kernelTime.data() + h, fftSizeB - h);
            fftForwardZeroPadded (tail.fft.get(), set.kernelTime.data(), set.tailKernels[p].data(), set.scratch.data());
            ++set.filledPartitions;
        }
        else
        {
            set.tailKernels[p].clear();
        }
    }

    set.ready = true;
}

bool PartitionedConvolver::installKernelSet (KernelSet& set, bool crossfade) noexcept
{
    if (! set.ready || set.span != head.span || set.partitionCount != tail.partitionCount
        || set.segmentSpectra.size() != head.segments.size() || set.directTaps.size() != head.current.taps.size())
        return false;

    set.ready = false;

    // 1. Head impulse.
    head.headImpulse.swap (set.headImpulse);

    // 2. Segment spectra, staged for a crossfade or in use at once.
    for (std::size_t k = set.firstActiveSegment; k < head.segments.size(); ++k)
    {
        auto& segment = head.segments[k];

        if (crossfade)
            segment.stagedSpectrum.swap (set.segmentSpectra[k]);
        else
            segment.kernelSpectrum.swap (set.segmentSpectra[k]);

        segment.crossfadePending = crossfade;
    }

    // 3. Segments that were inactive start from cleared state.
    if (set.firstActiveSegment != head.firstActiveSegment)
    {
        for (std::size_t k = 0; k < head.firstActiveSegment && k < head.segments.size(); ++k)
            head.segments[k].clearRunningState (head.cycleFrame);

        head.firstActiveSegment = set.firstActiveSegment;
    }

    // 4. Direct part.
    if (crossfade && head.current.tapCount != 0)
    {
        head.staged.taps.swap (set.directTaps);
        head.staged.tapCount = directTapCount;
        head.crossfadePending = true;
    }
    else
    {
        head.current.taps.swap (set.directTaps);
        head.current.tapCount = directTapCount;

        if (head.current.historyLength != directTapCount)
        {
            head.current.historyLength = directTapCount;
            head.current.history.clear();
            head.current.writeIndex = directTapCount;
        }

        head.crossfadePending = false;
    }

    // 5. Tail.
    if (crossfade)
        tail.stagedKernels.swap (set.tailKernels);
    else
        tail.kernels.swap (set.tailKernels);

    tail.crossfadePending = crossfade;

    // A tail that was silent starts from cleared state, on the schedule counted from the reset.
    if (set.filledPartitions > 0 && tail.activePartitions == 0)
        tail.restartOnSchedule();

    tail.activePartitions = set.filledPartitions;
    tail.discardPrecomputedSum();
    return true;
}

void PartitionedConvolver::setStartPhases (const StartPhases& phases) noexcept
{
    // The block sizes are fixed (ConvolverLayout.h), also before configure.
    for (std::size_t k = 0; k < head.segments.size() && k < phases.segments.size(); ++k)
        head.segments[k].startPhase = phases.segments[k] % ConvolverLayout::segmentSize (uint32_t (k));

    tail.startPhase = phases.tail % tailBlockSize;
    reset();
}

bool PartitionedConvolver::setQuietSlots (const QuietSlots& slots) noexcept
{
    // At least one slot before the boundary's period.
    const bool fits = slots.period >= 2 && slots.offset >= 1 && slots.offset < slots.period
                      && tailBlockSize % slots.period == 0 && tailBlockSize / slots.period >= 2;
    if (! fits)
        return false;

    tail.quietSlots = slots;
    tail.discardPrecomputedSum();
    return true;
}

PartitionedConvolver::StartPhases PartitionedConvolver::getStartPhases() const noexcept
{
    StartPhases phases;
    for (std::size_t k = 0; k < head.segments.size() && k < phases.segments.size(); ++k)
        phases.segments[k] = head.segments[k].startPhase;
    phases.tail = tail.startPhase;
    return phases;
}

void PartitionedConvolver::setImpulseResponse (const double* response, int32_t length, bool crossfade)
{
    buildKernelSet (ownKernels, response, length);
    installKernelSet (ownKernels, crossfade);
}
