#include "engine/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

// The hot loops are compiled for the x86-64 baseline and for AVX2 with FMA; the better one is
// picked when the program loads.
// Not under ThreadSanitizer: the loader runs the clone resolvers before its runtime is set up.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
 #define CONVOLVER_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define CONVOLVER_VECTOR_CLONES
#endif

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

/** output[j] = (j / n) * blend[j] + (1 - j / n) * output[j], j = 0 .. n - 1: a one-block linear
    fade from the old kernel's result to the new one's. */
CONVOLVER_VECTOR_CLONES void blendIntoOutput (double* __restrict__ output, const double* __restrict__ blend, std::size_t n) noexcept
{
    const double step = 1.0 / double (n);

    for (std::size_t j = 0; j < n; ++j)
    {
        const double w = double (j) * step;
        output[j] = w * blend[j] + (1.0 - w) * output[j];
    }
}
/** Sum of taps[i] * history[i] over `count` (a multiple of 8) entries, in eight partial sums. */
CONVOLVER_VECTOR_CLONES double dotProduct (const double* __restrict__ t, const double* __restrict__ h, std::size_t count) noexcept
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;

    for (std::size_t i = 0; i < count; i += 8, t += 8, h += 8)
    {
        s0 += t[0] * h[0];
        s1 += t[1] * h[1];
        s2 += t[2] * h[2];
        s3 += t[3] * h[3];
        s4 += t[4] * h[4];
        s5 += t[5] * h[5];
        s6 += t[6] * h[6];
        s7 += t[7] * h[7];
    }

    return ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7));
}
} // namespace

//==============================================================================
// DirectKernel

void PartitionedConvolver::DirectKernel::allocate (uint32_t tapCapacity)
{
    const auto padded = paddedToEight (tapCapacity);
    taps.resize (padded, directAlignment);
    history.resize (2u * padded + spareHistory, directAlignment);
}

void PartitionedConvolver::DirectKernel::push (double x) noexcept
{
    if (historyLength == 0)
        return;

    double* r = ring();

    // The ring is stored twice over, so that the newest tapCount samples are always contiguous.
    if (writeIndex == 0)
    {
        copyDoubles (r + historyLength, r, historyLength);
        writeIndex = historyLength;
    }

    --writeIndex;
    r[writeIndex] = x;
}

double PartitionedConvolver::DirectKernel::output() const noexcept
{
    if (historyLength == 0)
        return 0.0;

    // Eight independent sums, so that the compiler can keep them in vector registers.
    return dotProduct (taps.data(), ring() + writeIndex, paddedToEight (tapCount));
}

//==============================================================================
// Segment

PartitionedConvolver::Segment::Segment (const Segment& other)
    : input (other.input),
      output { other.output[0], other.output[1] },
      currentOutput (other.currentOutput),
      position (other.position),
      size (other.size),
      fftSize (other.fftSize),
      spectrum (other.spectrum),
      scratch (other.scratch),
      accumulator (other.accumulator),
      kernelTime (other.kernelTime),
      kernelSpectrum (other.kernelSpectrum),
      stagedSpectrum (other.stagedSpectrum),
      blend (other.blend),
      fft (other.fft != nullptr ? fftNewSetup (other.fft->N, other.fft->kind) : nullptr),
      crossfadePending (other.crossfadePending)
{
}

PartitionedConvolver::Segment& PartitionedConvolver::Segment::operator= (const Segment& other)
{
    if (this != &other)
    {
        Segment copy (other);
        *this = std::move (copy);
    }
    return *this;
}

void PartitionedConvolver::Segment::resize (uint32_t newSize)
{
    if (newSize == size)
        return;

    size = newSize;
    fftSize = 2u * newSize;

    for (auto* block : { &input, &output[0], &output[1], &spectrum, &scratch, &accumulator, &kernelTime,
                         &kernelSpectrum, &stagedSpectrum, &blend })
        if (block->size() != fftSize)
            block->allocate (fftSize);

    fft.reset (fftNewSetup (int32_t (fftSize), fftKindReal));
    clearRunningState();
}

void PartitionedConvolver::Segment::clearRunningState() noexcept
{
    currentOutput = 0;
    position = 0;
    output[0].clear();
    output[1].clear();

    if (crossfadePending)
    {
        kernelSpectrum.swap (stagedSpectrum);
        crossfadePending = false;
    }
}

double PartitionedConvolver::Segment::processSample (double x) noexcept
{
    const uint32_t o = currentOutput;
    input[uint32_t (position)] = x;
    const double y = output[o][uint32_t (position)] + output[1u - o][uint32_t (position) + size];

    if (++position < int32_t (size))
        return y;

    // Block complete: convolve it; its result is read over the next two blocks.
    const double scale = 1.0 / double (fftSize);
    fftTransform (fft.get(), input.data(), spectrum.data(), scratch.data(), fftForward, 0);
    accumulator.clear();
    fftZConvolveAccumulate (fft.get(), spectrum.data(), kernelSpectrum.data(), accumulator.data(), scale);
    currentOutput = 1u - o;
    position = 0;
    fftTransform (fft.get(), accumulator.data(), output[currentOutput].data(), scratch.data(), fftBackward, 0);

    if (crossfadePending)
    {
        kernelSpectrum.swap (stagedSpectrum);
        crossfadePending = false;
        accumulator.clear();
        fftZConvolveAccumulate (fft.get(), spectrum.data(), kernelSpectrum.data(), accumulator.data(), scale);
        fftTransform (fft.get(), accumulator.data(), blend.data(), scratch.data(), fftBackward, 0);
        blendIntoOutput (output[currentOutput].data(), blend.data(), fftSize);
    }

    return y;
}

void PartitionedConvolver::Segment::primeSample (double x) noexcept
{
    input[uint32_t (position)] = x;

    if (++position < int32_t (size))
        return;

    currentOutput = 1u - currentOutput;
    position = 0;
    output[currentOutput].clear();
}

//==============================================================================
// Head

void PartitionedConvolver::Head::configure()
{
    span = 8192;
    headImpulse.resize (span);

    std::size_t count = 0;
    for (uint32_t k = span / 2; k > baseSize; k /= 2)
        ++count;

    segments.resize (count);

    uint32_t k = span / 2;
    for (auto& segment : segments)
    {
        segment.resize (k);
        k /= 2;
    }

    // All three direct kernels get their buffers now, so that no crossfade allocates later on the
    // audio thread.
    for (auto* kernel : { &current, &staged, &incoming })
        kernel->allocate (2u * baseSize);
}

double PartitionedConvolver::Head::processSample (double x) noexcept
{
    // Crossfade start.
    if (crossfadePending && crossfadeRemaining == 0)
    {
        incoming.taps.swap (staged.taps);
        incoming.tapCount = staged.tapCount;
        crossfadePending = false;
        copyDoubles (incoming.history.data(), current.history.data(), current.history.size());
        incoming.historyLength = current.historyLength;
        incoming.writeIndex = current.writeIndex;
        crossfadeRemaining = int32_t (current.tapCount);
    }

    double y;

    if (crossfadeRemaining > 0)
    {
        current.push (x);
        const double oldOutput = current.output();
        incoming.push (x);
        const double newOutput = incoming.output();
        const double w = double (crossfadeRemaining) / double (current.tapCount);
        y = oldOutput * w + (1.0 - w) * newOutput;

        if (--crossfadeRemaining == 0)
        {
            // current keeps its own history, which has received the same samples.
            current.taps.swap (incoming.taps);
            current.tapCount = incoming.tapCount;
        }
    }
    else
    {
        current.push (x);
        y = current.output();
    }

    for (std::size_t i = firstActiveSegment; i < segments.size(); ++i)
        y += segments[i].processSample (x);

    return y;
}

void PartitionedConvolver::Head::primeSample (double x) noexcept
{
    current.push (x);

    // A running fade resumes at the next processed sample; its incoming history has to see the
    // same samples as current's, or the new response would run on a stale history.
    if (crossfadeRemaining > 0)
        incoming.push (x);

    for (std::size_t i = firstActiveSegment; i < segments.size(); ++i)
        segments[i].primeSample (x);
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

    for (auto& segment : segments)
        segment.clearRunningState();
}

//==============================================================================
// Tail

PartitionedConvolver::Tail::Tail()
{
    resize (tailBlockSize);
}

void PartitionedConvolver::Tail::configure (uint32_t length)
{
    if (length == tailBlockSize * partitionCount)
        return;

    partitionCount = length / tailBlockSize;

    for (auto* set : { &kernels, &stagedKernels, &delayLine })
    {
        set->resize (partitionCount);

        for (auto& block : *set)
            if (block.size() != fftSize)
                block.allocate (fftSize);
    }

    delayLinePosition = 0;
    activePartitions = std::min (activePartitions, partitionCount);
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

double PartitionedConvolver::Tail::processSample (double x) noexcept
{
    if (activePartitions == 0)
        return 0.0;

    const uint32_t o = currentOutput;
    input[uint32_t (position)] = x;
    const double y = output[o][uint32_t (position)] + output[1u - o][uint32_t (position) + size];

    if (++position < int32_t (size))
        return y;

    const int32_t d = delayLinePosition;
    fftTransform (fft.get(), input.data(), delayLine[uint32_t (d)].data(), scratch.data(), fftForward, 0);
    accumulateKernels (kernels, d);
    currentOutput = 1u - o;
    position = 0;
    delayLinePosition = (d > 0 ? d : int32_t (partitionCount)) - 1;
    fftTransform (fft.get(), accumulator.data(), output[currentOutput].data(), scratch.data(), fftBackward, 0);

    if (crossfadePending)
    {
        // The staged set is complete (zeros past its response), so a swap replaces every partition.
        kernels.swap (stagedKernels);
        crossfadePending = false;
        accumulateKernels (kernels, d);
        fftTransform (fft.get(), accumulator.data(), blend.data(), scratch.data(), fftBackward, 0);
        blendIntoOutput (output[currentOutput].data(), blend.data(), fftSize);
    }

    return y;
}

void PartitionedConvolver::Tail::primeSample (double x) noexcept
{
    if (activePartitions == 0)
        return;

    input[uint32_t (position)] = x;

    if (++position < int32_t (size))
        return;

    // The delay line is written as when processing, so its older slots hold this signal's spectra
    // and not those from before the priming began.
    const int32_t d = delayLinePosition;
    fftTransform (fft.get(), input.data(), delayLine[uint32_t (d)].data(), scratch.data(), fftForward, 0);
    currentOutput = 1u - currentOutput;
    position = 0;
    delayLinePosition = (d > 0 ? d : int32_t (partitionCount)) - 1;
    output[currentOutput].clear();
}

void PartitionedConvolver::Tail::reset() noexcept
{
    currentOutput = 0;
    position = 0;
    output[0].clear();
    output[1].clear();
    delayLinePosition = 0;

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

PartitionedConvolver::PartitionedConvolver()
{
    head.configure();
    tailOffset = head.span;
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
    set.directTaps.resize (paddedToEight (2u * head.baseSize), directAlignment);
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
        fftTransform (segment.fft.get(), set.kernelTime.data(), set.segmentSpectra[k].data(), set.scratch.data(), fftForward, 0);
        set.firstActiveSegment = uint32_t (k);
    }

    // 4. Direct part: the first 256 taps (zeros past the response).
    set.directTaps.clear();
    copyDoubles (set.directTaps.data(), set.headImpulse.data(), std::min<std::size_t> (directTapCount, set.directTaps.size()));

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
            fftTransform (tail.fft.get(), set.kernelTime.data(), set.tailKernels[p].data(), set.scratch.data(), fftForward, 0);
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
            head.segments[k].clearRunningState();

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

    if (set.filledPartitions > 0 && tail.activePartitions == 0)
        tail.reset();

    tail.activePartitions = set.filledPartitions;
    return true;
}

void PartitionedConvolver::setImpulseResponse (const double* response, int32_t length, bool crossfade)
{
    buildKernelSet (ownKernels, response, length);
    installKernelSet (ownKernels, crossfade);
}
