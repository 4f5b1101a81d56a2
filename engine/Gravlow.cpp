/*
 * Builds, sizes, empties and runs the engine's convolvers, and feeds its design thread. Preparing
 * derives the FFT sizes, tail lengths, delays, ramps and smoother coefficients from the sample
 * rate; releasing undoes the allocations and sets the rate to 0, so the next prepare starts
 * afresh. Both take designLock and then processLock, while block processing takes processLock
 * alone. Design requests pass through one pending record under a lock of its own.
 */
#include "engine/Gravlow.h"

#include "engine/ConvolverSchedule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

template <typename T>
Gravlow<T>::Gravlow()
{
    // The four convolvers' transforms spread over their cycle, so that no block carries them all,
    // and their tails' steps run where none of them falls.
    for (int c = 0; c < 2; ++c)
    {
        minPhaseConvolvers[(size_t) c].setStartPhases (
            ConvolverSchedule::startPhases (ConvolverSchedule::minimumPhaseLeft + c));
        allPassConvolvers[(size_t) c].setStartPhases (
            ConvolverSchedule::startPhases (ConvolverSchedule::allPassLeft + c));
        for (auto* convolver : { &minPhaseConvolvers[(size_t) c], &allPassConvolvers[(size_t) c] })
            convolver->setQuietSlots (ConvolverSchedule::quietSlots);
    }

    // The pointer is stored before the thread starts, because designAbandoned reads it from a
    // running design.
    designThread = std::make_unique<AsyncThread> (*this);
    designThread->startThread();
}

template <typename T>
Gravlow<T>::~Gravlow()
{
    // The design thread is woken and joined first (it uses every member); then the analysers.
    // Stopped before it is released, so a running design still sees the exit request.
    designThread->stopThread (-1);
    designThread.reset();
    exciterAnalyser.reset();
}

// Equal slope steps multiply the order by equal factors: 0 gives 0.5, 0.5 gives 2 and 1 gives 8.
// The slope is not clamped here.
template <typename T>
double Gravlow<T>::orderForSlope (double s) noexcept
{
    // exp ((ln 8 - ln 0.5) * slope + ln 0.5) = 0.5 * 16^slope
    return std::exp ((2.0794415416798357 - -0.6931471805599453) * s + -0.6931471805599453);
}

namespace
{
/** Taps a tail holds for a response of up to `taps` taps: whole partitions from the head's span
    on. The design keeps at most J / 2 taps of the minimum-phase response, and the all-pass has
    n = J / 4. */
uint32_t tailLengthFor (uint32_t taps) noexcept
{
    // The comparison keeps the unsigned subtraction from wrapping when the head covers the whole
    // response. Otherwise the rest is rounded up: with a span of 64 and blocks of 32, 100 taps
    // leave 36, which become 64.
    const uint32_t span = ConvolverLayout::span, block = ConvolverLayout::tailBlockSize;
    return taps > span ? (taps - span + block - 1u) / block * block : 0u;
}

// Smallest power of two, from 64 up, that holds one second: 48000 gives 65536. The caller's rate
// limit matters, since above 2^31 the doubling would wrap to 0 and never end.
uint32_t designSizeFor (uint32_t samplesPerSecond) noexcept
{
    uint32_t j = 64;
    while (j < samplesPerSecond)
        j *= 2;
    return j;
}

/** First-order bilinear low-pass matching an N-sample moving average (0.442947 / sqrt (N^2 - 1)). */
void setAverageSmoother (double samples, double& b0, double& b1, double& a1Negated) noexcept
{
    // For one sample or fewer this is infinite or NaN, so the test below fails and the smoother
    // passes its input through.
    const double h = 0.442947 / std::sqrt (samples * samples - 1.0);
    if (h < 0.5)
    {
        // The coefficients give unity gain at DC: b0 + b1 equals 1 - a1Negated. For 480 samples,
        // b0 is about 0.0029 and a1Negated about 0.994.
        const double g = 1.0 / std::tan (juce::MathConstants<double>::pi * h);
        b0 = b1 = 1.0 / (g + 1.0);
        a1Negated = (g - 1.0) / (g + 1.0);
    }
    else
    {
        b0 = 1.0;
        b1 = 0.0;
        a1Negated = 0.0;
    }
}
} // namespace

template <typename T>
void Gravlow<T>::prepare (double fs)
{
    if (! (fs > 0.0 && fs <= maxSampleRateHz)) // also refuses NaN
        return;

    const juce::ScopedLock dl (designLock);
    const juce::ScopedLock pl (processLock);

    // Compared under the locks that guard its writing. An unprepared engine holds 0, which no
    // accepted rate equals, so a released engine is rebuilt even at its former rate.
    if (fs == sampleRate)
        return;

    const auto n1 = (uint32_t) std::floor (fs + 0.5);
    const uint32_t j = designSizeFor (n1);
    designSize = j;

    designFft = fftSharedSetup ((int32_t) j, fftKindReal, FftKernels::automatic);
    for (auto* b : { &magnitudeBuffer, &impulseResponse, &minPhaseSpectrum })
        b->resize (j);
    minPhaseWork.prepare (j);
    sampleRate = fs;

    // The mono engine runs the left convolvers only: the right ones stay without buffers.
    for (size_t c = 0; c < usedConvolvers; ++c)
    {
        minPhaseConvolvers[c].configure();
        allPassConvolvers[c].configure();
        minPhaseConvolvers[c].tail.configure (tailLengthFor (j / 2));
    }

    // At 48 kHz j is 65536, so n is 16384 and the half length h used for the delays below is 8192
    // samples, about 171 ms.
    const uint32_t n = j / allPassDecimation;
    allPassLength = n;
    allPassFft = fftSharedSetup ((int32_t) n, fftKindReal, FftKernels::automatic);
    for (auto* b : { &allPassSpectrum, &allPassScratch, &allPassTime })
        b->resize (j);
    // One value per bin of a real transform of n points, DC and Nyquist included.
    allPassPhase.resize (n / 2 + 1);
    for (size_t c = 0; c < usedConvolvers; ++c)
        allPassConvolvers[c].tail.configure (tailLengthFor (n));

    const uint32_t h = n / 2;
    for (auto* line : { &firInputDelay, &minPhaseDelay, &outputDelay, &dryDelay })
        line->resize (h);

    analyser.prepare (fs);
    if (exciterAnalyser != nullptr)
        exciterAnalyser->prepare (fs);

    const auto l50 = (uint32_t) std::floor (0.05 * fs + 0.5);
    auto setRamp = [] (FadeRamp& r, uint32_t length, uint32_t start) {
        r.length = length;
        r.start = start;
        r.moveToEnd();
    };
    // A start of h holds the fade back by the phase stage's latency. At 48 kHz the bypass ramp has
    // length 56192 and start 8192, leaving one second; the phase ramp leaves 2400 samples, or 50
    // ms.
    setRamp (bypassRamp, n1 + h, h);
    setRamp (harmonicsRamp, l50, 0);
    setRamp (dynamicRamp, l50, 0);
    setRamp (phaseRamp, h + l50, h);

    // Critically damped second-order low-pass for the energy signals (400 ms average).
    const double g2 = 0.68824 / std::sqrt ((0.4 * fs) * (0.4 * fs) - 1.0);
    for (auto* s : { &removedEnergySmoother, &bandEnergySmoother })
    {
        if (g2 < 0.5)
        {
            // d is (g + 1) squared, giving a double pole at (g - 1) / (g + 1) and unity gain at
            // DC. The last two coefficients are feedback terms with their signs already negated.
            const double g = 1.0 / std::tan (juce::MathConstants<double>::pi * g2);
            const double d = g * g + 2.0 * g + 1.0;
            s->setCoefficients (1.0 / d, 2.0 / d, 1.0 / d, -2.0 * (1.0 - g * g) / d, -(g * g - 2.0 * g + 1.0) / d);
        }
        else
        {
            s->setCoefficients (1.0, 0.0, 0.0, 0.0, 0.0);
        }
    }

    // Attack averages over 10 ms and release over 200 ms. Only coefficients change; the smoother's
    // state and previous target carry over.
    setAverageSmoother (0.01 * fs, gainSmoother.attackB0, gainSmoother.attackB1, gainSmoother.attackA1);
    setAverageSmoother (0.2 * fs, gainSmoother.releaseB0, gainSmoother.releaseB1, gainSmoother.releaseA1);
}

template <typename T>
void Gravlow<T>::release()
{
    // Holding both locks keeps a design or a block from using the buffers while they are freed.
    const juce::ScopedLock dl (designLock);
    const juce::ScopedLock pl (processLock);

    for (auto* pair : { &minPhaseConvolvers, &allPassConvolvers })
        for (auto& c : *pair)
            c.release();
    for (auto* sets : { &minPhaseKernels, &allPassKernels })
        for (auto& set : *sets)
            set = PartitionedConvolver::KernelSet();

    for (auto* b :
         { &magnitudeBuffer, &impulseResponse, &minPhaseSpectrum, &allPassSpectrum, &allPassScratch, &allPassTime })
        b->allocate (0);
    minPhaseWork.prepare (0);
    // Swapping with an empty temporary gives the memory back; clear would keep the capacity.
    std::vector<double>().swap (allPassPhase);
    // Drops only this engine's reference: the tables stay alive while another holder uses them.
    designFft.reset();
    allPassFft.reset();
    for (auto* line : { &firInputDelay, &minPhaseDelay, &outputDelay, &dryDelay })
        line->resize (0);

    designSize = 0;
    allPassLength = 0;
    sampleRate = 0.0;
}

template <typename T>
void Gravlow<T>::convolveBlock (FrameBlock<T>& block, ConvolverPair& pair) noexcept
{
    // Held for the whole block, so a design cannot swap kernels between the left and right lanes.
    const juce::ScopedLock pl (processLock);
    const auto count = (uint32_t) block.count;
    if constexpr (laneCount<T> == 1)
    {
        pair[0].process (block.samples, block.samples, count);
    }
    else
    {
        // Each lane as a block of its own: the convolver runs a block at a time.
        double samples[FrameBlock<T>::capacity];
        for (int l = 0; l < laneCount<T>; ++l)
        {
            for (int i = 0; i < block.count; ++i)
                samples[i] = lane (block.samples[i], l);
            pair[(size_t) l].process (samples, samples, count);
            for (int i = 0; i < block.count; ++i)
                lane (block.samples[i], l) = samples[i];
        }
    }
}

template <typename T>
void Gravlow<T>::primeBlock (const FrameBlock<T>& block, ConvolverPair& pair) noexcept
{
    const juce::ScopedLock pl (processLock);
    const auto count = (uint32_t) block.count;
    if constexpr (laneCount<T> == 1)
    {
        // The block is only read here, so priming leaves the audio as it was.
        pair[0].prime (block.samples, count);
    }
    else
    {
        double samples[FrameBlock<T>::capacity];
        for (int l = 0; l < laneCount<T>; ++l)
        {
            for (int i = 0; i < block.count; ++i)
                samples[i] = lane (block.samples[i], l);
            pair[(size_t) l].prime (samples, count);
        }
    }
}

template <typename T>
bool Gravlow<T>::designAbandoned() const noexcept
{
    // Resetting a unique_ptr clears it before deleting, and null reads as "not abandoned" here.
    // That is why the destructor stops the thread before the reset.
    return designThread != nullptr && designThread->threadShouldExit();
}

//==============================================================================
template <typename T>
Gravlow<T>::AsyncThread::AsyncThread (Gravlow& e)
    : WorkerThread ("Gravlow",
                    [this] {
                        // Works on a copy, so requestLock is free during the design and new
                        // requests can still be stored.
                        const auto request = readPending();
                        engine.designFilterWith (request.cutoffHz, request.slope, request.floorGain, this);
                    }),
      engine (e)
{}

template <typename T>
void Gravlow<T>::AsyncThread::requestDesign (double cutoff, double slopeValue, double floor)
{
    {
        // The three values change together, so a reader never mixes two requests. The scope ends
        // before notify, so the woken thread does not find the lock still held by its waker.
        const juce::ScopedLock sl (requestLock);
        pending = { cutoff, slopeValue, floor };
    }
    notify();
}

template <typename T>
void Gravlow<T>::AsyncThread::replacePending (double cutoff, double slopeValue, double floor)
{
    const juce::ScopedLock sl (requestLock);
    pending = { cutoff, slopeValue, floor };
}

template <typename T>
DesignRequest Gravlow<T>::AsyncThread::readPending()
{
    const juce::ScopedLock sl (requestLock);
    return pending;
}

//==============================================================================
GravlowEngines::GravlowEngines()
{
    // Created before any prepare, which sizes this analyser only if it exists.
    mono.exciterAnalyser = std::make_unique<SDFTAnalyzer<double>>();
}

void GravlowEngines::prepare (double fs)
{
    // Checked before the engines are touched, so a refused rate releases neither of them.
    if (! (fs > 0.0 && fs <= Gravlow<double>::maxSampleRateHz))
        return;

    if (stereoActive)
    {
        // Releasing first avoids holding both engines' buffers at once.
        mono.release();
        stereo.prepare (fs);
    }
    else
    {
        stereo.release();
        mono.prepare (fs);
    }
}

// The member templates are defined in a source file, so these instantiations supply the code that
// the header's extern declarations promise.
template class Gravlow<double>;
template class Gravlow<S_Sample>;
