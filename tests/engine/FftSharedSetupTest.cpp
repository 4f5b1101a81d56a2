/*
 * Checks that FFT setups are shared: equal requests get the same object while somebody holds it,
 * and the object goes away with its last handle. The tests first ask fftSharedSetup directly, then
 * from several threads at once, then through convolvers and whole processors. Sharing is checked
 * by comparing pointers, and lifetime by weak pointers, which see a setup without keeping it
 * alive.
 */
#include "engine/Fft.h"
#include "engine/KzrHighmereAudioProcessor.h"
#include "engine/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
/** Every FFT setup a convolver transforms with: its segments', then its tail's. */
std::vector<const FftSetup*> setupsOf (const PartitionedConvolver& convolver)
{
    std::vector<const FftSetup*> setups;
    for (const auto& segment : convolver.head.segments)
        setups.push_back (segment.fft.get());
    setups.push_back (convolver.tail.fft.get());
    return setups;
}
} // namespace

TEST (FftSharedSetup, OneSetupPerSizeKindAndPassesWhileAHandleLives)
{
    struct Case
    {
        int32_t N, kind;
        FftKernels kernels;
    };
    // The first three entries differ from each other in the size or in the passes alone, so a
    // cache key that left either out would hand back a setup already in `held`.
    const Case cases[] = {
        { 512, fftKindReal, FftKernels::automatic },   { 16384, fftKindReal, FftKernels::automatic },
        { 512, fftKindReal, FftKernels::reference },   { 60, fftKindReal, FftKernels::automatic },
        { 60, fftKindComplex, FftKernels::reference },
    };
    std::vector<FftSharedSetup> held;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.N);
        auto first = fftSharedSetup (c.N, c.kind, c.kernels);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->N, c.N);
        EXPECT_EQ (first->kind, c.kind);
        EXPECT_EQ (fftSharedSetup (c.N, c.kind, c.kernels), first);
        for (const auto& other : held)
            EXPECT_NE (other, first) << "another size, kind or set of passes has a setup of its own";
        held.push_back (first);
    }

    // What fftNewSetupWith refuses stays refused, and is asked again next time.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ (fftSharedSetup (7, fftKindReal, FftKernels::automatic), nullptr);
        EXPECT_EQ (fftSharedSetup (0, fftKindReal, FftKernels::automatic), nullptr);
        // Size 60 is accepted with automatic passes in the list above, so here it is the explicit
        // request for the portable ones that is refused.
        EXPECT_EQ (fftSharedSetup (60, fftKindReal, FftKernels::portable), nullptr);
    }

    // The cache keeps no setup alive: the last handle frees it, and the next caller gets a new one.
    std::weak_ptr<const FftSetup> watched = held.front();
    // The loop's own handles ended with each round, so `held` has the last ones of this test and
    // clearing it must expire the weak pointer.
    held.clear();
    EXPECT_TRUE (watched.expired());
    auto again = fftSharedSetup (512, fftKindReal, FftKernels::automatic);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->N, 512);
}

TEST (FftSharedSetupThreading, CallersAtOnceGetTheOneSetup)
{
    constexpr int threads = 8;
    // One slot per thread, sized before the threads start: each writes only its own element, so
    // the vector needs no lock, and it is read only after the joins.
    std::vector<FftSharedSetup> got (threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&got, t] { got[(size_t) t] = fftSharedSetup (32768, fftKindReal, FftKernels::automatic); });
    for (auto& w : workers)
        w.join();
    ASSERT_NE (got[0], nullptr);
    for (const auto& g : got)
        EXPECT_EQ (g, got[0]);
}

TEST (FftSharedSetup, ConvolversOfEveryInstanceShareTheSetupsAndTheLastOneFreesThem)
{
    std::vector<std::weak_ptr<const FftSetup>> watched;
    {
        auto first = std::make_unique<PartitionedConvolver>();
        auto second = std::make_unique<PartitionedConvolver>();
        first->tail.configure (3 * PartitionedConvolver::tailBlockSize);
        // Only the first convolver's tail was configured above, yet both must list the same setups
        // in the same order.
        EXPECT_EQ (setupsOf (*first), setupsOf (*second));
        for (const auto* setup : setupsOf (*first))
            EXPECT_NE (setup, nullptr);

        // Two processors: the engines' convolvers and design transforms are the same setups.
        KzrHighmereAudioProcessor a, b;
        for (auto* p : { &a, &b })
            p->prepareToPlay (48000.0, 64);
        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (setupsOf (a.engines.stereo.minPhaseConvolvers[c]), setupsOf (*first));
            EXPECT_EQ (setupsOf (b.engines.stereo.allPassConvolvers[c]), setupsOf (*first));
        }
        EXPECT_EQ (a.engines.stereo.designFft, b.engines.stereo.designFft);
        EXPECT_EQ (a.engines.stereo.allPassFft, b.engines.stereo.allPassFft);

        // Weak pointers, so that watching does not add an owner and hide a setup that is kept too
        // long.
        watched.emplace_back (first->tail.fft);
        watched.emplace_back (first->head.segments.back().fft);
        watched.emplace_back (a.engines.stereo.designFft);

        // A convolver released gives its handles back; the others keep transforming.
        first->release();
        EXPECT_FALSE (first->isConfigured());
        EXPECT_EQ (first->tail.fft, nullptr);
        for (const auto& w : watched)
            EXPECT_FALSE (w.expired());
    }
    // The block's end destroyed both convolvers and both processors, so no owner may be left.
    for (const auto& w : watched)
        EXPECT_TRUE (w.expired()) << "a setup outlived the last convolver and engine that used it";
}
