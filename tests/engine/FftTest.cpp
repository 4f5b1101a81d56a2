/*
 * Checks the FFT against independent references: a direct DFT in long double for small sizes, FFTW
 * for large ones, and the reference passes for the faster kernel sets. Random signals go through
 * `transform`, and the reference is packed into the same layout before the largest difference is
 * held against a tolerance scaled by the reference's RMS. Where two routes through the same setup
 * must do the same arithmetic (in place, without scratch, zero-padded, in parts or staged), the
 * tests ask for exact equality instead. The kernel-set tests run once per set and skip those the
 * processor cannot run.
 */
#include <gtest/gtest.h>

#include "engine/ConvolverKernels.h"
#include "engine/Fft.h"
#include "support/TestSignals.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

namespace
{
using gravlow::test::randomSignal;

using Complex = std::complex<long double>;

/** Naive DFT in long double; sign -1 forward, +1 backward. */
std::vector<Complex> naiveDft (const std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    std::vector<Complex> table (n), result (n);
    const long double pi = 3.141592653589793238462643383279502884L;

    // The exponent repeats every n steps, so n roots serve all products j * k: for n = 8, j = 3
    // and k = 5, entry 15 % 8 = 7 is used. Reducing the index also keeps the angles small, and
    // with them the rounding error.
    for (size_t k = 0; k < n; ++k)
        table[k] = std::polar (1.0L, (long double) sign * 2.0L * pi * (long double) k / (long double) n);

    for (size_t k = 0; k < n; ++k)
    {
        Complex sum = 0;
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * table[(j * k) % n];
        result[k] = sum;
    }
    return result;
}

// unique_ptr does not call its deleter on null, so a refused size simply becomes an empty Setup
// that compares equal to nullptr.
struct SetupDeleter
{
    void operator() (FftSetup* s) const { fftDestroySetup (s); }
};
using Setup = std::unique_ptr<FftSetup, SetupDeleter>;

Setup makeSetup (int n, int kind)
{
    return Setup (fftNewSetup (n, kind));
}

/** Real spectrum (bins 0 .. N/2) from an FFT output in either layout. */
std::vector<std::complex<double>> unpackReal (const std::vector<double>& s, bool ordered)
{
    // Bins 0 and n / 2 of a real signal have no imaginary part, so the whole spectrum fits in n
    // doubles. For n = 8 the ordered layout is r0 r4 r1 i1 r2 i2 r3 i3 and the unordered one r0 r1
    // i1 r2 i2 r3 i3 r4.
    const size_t n = s.size();
    std::vector<std::complex<double>> bins (n / 2 + 1);
    bins[0] = s[0];
    bins[n / 2] = ordered ? s[1] : s[n - 1];
    for (size_t k = 1; k < n / 2; ++k)
        bins[k] =
            ordered ? std::complex<double> (s[2 * k], s[2 * k + 1]) : std::complex<double> (s[2 * k - 1], s[2 * k]);
    return bins;
}

// The reverse of unpackReal. It needs n / 2 + 1 bins and drops the imaginary parts of the first
// and the last, which have no place in either layout.
std::vector<double> packReal (const std::vector<std::complex<double>>& bins, size_t n, bool ordered)
{
    std::vector<double> s (n);
    s[0] = bins[0].real();
    s[ordered ? 1 : n - 1] = bins[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k)
    {
        const size_t re = ordered ? 2 * k : 2 * k - 1;
        s[re] = bins[k].real();
        s[re + 1] = bins[k].imag();
    }
    return s;
}

// Gives the tolerances their scale, so that one relative limit fits all sizes although the spectra
// grow with n. The input must not be empty, since the sum is divided by its length.
double rms (const std::vector<double>& x)
{
    long double sum = 0;
    for (auto v : x)
        sum += (long double) v * v;
    return std::sqrt ((double) (sum / (long double) x.size()));
}

// Walks the length of a, so b must be at least as long.
double maxAbsDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

// Works out of place on a buffer of the input's length, which is the count of doubles: n for a
// real setup, 2n for a complex one.
std::vector<double> transform (const FftSetup& setup, const std::vector<double>& in, int direction, int ordered)
{
    std::vector<double> out (in.size()), scratch (in.size());
    fftTransform (&setup, in.data(), out.data(), scratch.data(), direction, ordered);
    return out;
}
} // namespace

//==============================================================================

TEST (Fft, FactorListsFollowTheRadixOrderWithTwosInFront)
{
    struct Case
    {
        int n, kind;
        std::vector<int> factors;
    };
    // Each list multiplies up to its size, such as 2 * 4 * 4 * 4 * 4 = 512. The order depends on
    // the kind: 60 gives 4, 3, 5 for real and 5, 3, 4 for complex transforms.
    const Case cases[] = {
        { 64, fftKindReal, { 4, 4, 4 } },
        { 128, fftKindReal, { 2, 4, 4, 4 } },
        { 512, fftKindReal, { 2, 4, 4, 4, 4 } },
        { 60, fftKindReal, { 4, 3, 5 } },
        { 8, fftKindReal, { 2, 4 } },
        { 2, fftKindReal, { 2 } },
        { 90, fftKindReal, { 2, 3, 3, 5 } },
        { 60, fftKindComplex, { 5, 3, 4 } },
        { 128, fftKindComplex, { 2, 4, 4, 4 } },
        { 262144, fftKindReal, { 4, 4, 4, 4, 4, 4, 4, 4, 4 } },
    };

    for (const auto& c : cases)
    {
        auto setup = makeSetup (c.n, c.kind);
        ASSERT_NE (setup, nullptr) << c.n;
        EXPECT_EQ (setup->N, c.n);
        // The factor array starts with the size and the number of factors; the factors themselves
        // follow from index 2.
        EXPECT_EQ (setup->factors[0], c.n);
        EXPECT_EQ (setup->complexCount, c.kind == fftKindReal ? c.n / 2 : c.n);
        ASSERT_EQ (setup->factors[1], (int) c.factors.size()) << c.n;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_EQ (setup->factors[2 + i], c.factors[i]) << "size " << c.n << " kind " << c.kind << " factor " << i;
        // Two doubles per complex point, so a real setup of size n has n of them and a complex one
        // 2n.
        EXPECT_EQ (setup->twiddles.size(), size_t (2 * setup->complexCount));
        EXPECT_EQ (reinterpret_cast<uintptr_t> (setup->twiddles.data()) % 64, 0u);
    }
}

TEST (Fft, RejectsSizesThatDoNotFactor)
{
    // 14, 22 and 26 leave a prime factor of 7, 11 or 13. 9 is 3 * 3 but odd, and a real transform
    // needs an even size. 64 factors well, so the last pair is refused for its kind alone.
    const std::pair<int, int> rejected[] = {
        { 0, fftKindReal },  { -8, fftKindReal },   { 14, fftKindReal },   { 7, fftKindReal },     { 9, fftKindReal },
        { 22, fftKindReal }, { 0, fftKindComplex }, { 7, fftKindComplex }, { 26, fftKindComplex }, { 64, 2 }
    };
    for (auto [n, kind] : rejected)
        EXPECT_EQ (makeSetup (n, kind), nullptr) << n << " kind " << kind;

    // Destroying null must do nothing; the test passes by getting past this call.
    fftDestroySetup (nullptr);
}

TEST (Fft, RealTransformsMatchNaiveDftBinByBin)
{
    // Mixes powers of two with sizes that have factors 3 and 5, up to what the n * n reference can
    // still do quickly.
    const int sizes[] = { 2,  4,   6,   8,   10,  12,  18,  30,   40,   60,   64,
                          90, 120, 128, 250, 256, 360, 512, 1000, 1024, 2048, 4096 };

    for (int n : sizes)
    {
        auto setup = makeSetup (n, fftKindReal);
        ASSERT_NE (setup, nullptr) << n;
        const auto x = randomSignal ((size_t) n, 100u + (unsigned) n);

        std::vector<Complex> xc (x.begin(), x.end());
        const auto reference = naiveDft (xc, -1);
        std::vector<std::complex<double>> refBins (size_t (n / 2 + 1));
        // The input is real, so bins above n / 2 are conjugates of those below and need no check
        // of their own.
        for (size_t k = 0; k <= size_t (n / 2); ++k)
            refBins[k] = std::complex<double> ((double) reference[k].real(), (double) reference[k].imag());

        for (int ordered = 0; ordered <= 1; ++ordered)
        {
            const auto spectrum = transform (*setup, x, fftForward, ordered);
            const auto refPacked = packReal (refBins, (size_t) n, ordered != 0);
            EXPECT_LE (maxAbsDifference (spectrum, refPacked), 1e-12 * rms (refPacked))
                << "forward size " << n << " ordered " << ordered;

            // Backward of a random spectrum against the naive inverse of its Hermitian extension.
            const auto randomSpectrum = randomSignal ((size_t) n, 7u * (unsigned) n);
            // The same random doubles mean a different spectrum in each layout, so the reference
            // is built anew for each value of `ordered`.
            auto bins = unpackReal (randomSpectrum, ordered != 0);
            std::vector<Complex> full ((size_t) n);
            // A real output needs bins 0 and n / 2 to be real and every other bin to have its
            // conjugate at n - k: for n = 8, bin 3 is mirrored to bin 5.
            for (size_t k = 0; k <= size_t (n / 2); ++k)
                full[k] = Complex (bins[k].real(), k == 0 || k == size_t (n / 2) ? 0.0 : bins[k].imag());
            for (size_t k = 1; k < size_t (n / 2); ++k)
                full[(size_t) n - k] = std::conj (full[k]);
            const auto inverse = naiveDft (full, +1);
            std::vector<double> refTime ((size_t) n);
            // Neither side divides by n here, so the naive sum is compared as it stands.
            for (size_t j = 0; j < (size_t) n; ++j)
                refTime[j] = (double) inverse[j].real();

            const auto time = transform (*setup, randomSpectrum, fftBackward, ordered);
            EXPECT_LE (maxAbsDifference (time, refTime), 1e-12 * rms (refTime))
                << "backward size " << n << " ordered " << ordered;
        }
    }
}

TEST (Fft, ComplexTransformsMatchNaiveDft)
{
    const int sizes[] = { 1, 2, 3, 4, 5, 6, 12, 15, 16, 60, 64, 100, 120, 128, 1024, 1500 };

    for (int n : sizes)
    {
        auto setup = makeSetup (n, fftKindComplex);
        ASSERT_NE (setup, nullptr) << n;
        // Interleaved real and imaginary parts, hence 2n doubles for n points.
        const auto x = randomSignal (size_t (2 * n), 300u + (unsigned) n);
        std::vector<Complex> xc ((size_t) n);
        for (size_t k = 0; k < (size_t) n; ++k)
            xc[k] = Complex (x[2 * k], x[2 * k + 1]);

        for (int direction = 0; direction <= 1; ++direction)
        {
            const auto reference = naiveDft (xc, direction == fftForward ? -1 : +1);
            std::vector<double> refPacked (size_t (2 * n));
            for (size_t k = 0; k < (size_t) n; ++k)
            {
                refPacked[2 * k] = (double) reference[k].real();
                refPacked[2 * k + 1] = (double) reference[k].imag();
            }

            for (int ordered = 0; ordered <= 1; ++ordered)
            {
                // One reference serves both values of `ordered`, as a complex spectrum is expected
                // in natural order either way.
                const auto result = transform (*setup, x, direction, ordered);
                EXPECT_LE (maxAbsDifference (result, refPacked), 1e-12 * rms (refPacked))
                    << "size " << n << " direction " << direction;
            }
        }
    }
}

TEST (Fft, LargeTransformsMatchFftw)
{
    // The naive DFT would take about 69 thousand million products for the largest size, so FFTW
    // gives the reference here.
    for (int n : { 8192, 16384, 65536, 262144 })
    {
        auto setup = makeSetup (n, fftKindReal);
        ASSERT_NE (setup, nullptr);
        auto x = randomSignal ((size_t) n, 900u + (unsigned) n);

        std::vector<double> in (x);
        auto* out = fftw_alloc_complex (size_t (n / 2 + 1));
        // FFTW_ESTIMATE plans without writing to the arrays, so `in` can be filled before the plan
        // is made; the other planning modes may overwrite it.
        auto plan = fftw_plan_dft_r2c_1d (n, in.data(), out, FFTW_ESTIMATE);
        fftw_execute (plan);
        std::vector<std::complex<double>> bins (size_t (n / 2 + 1));
        for (size_t k = 0; k <= size_t (n / 2); ++k)
            bins[k] = { out[k][0], out[k][1] };
        // The bins have been copied by now; memory from fftw_alloc_complex has to go back through
        // fftw_free.
        fftw_destroy_plan (plan);
        fftw_free (out);

        for (int ordered = 0; ordered <= 1; ++ordered)
        {
            const auto reference = packReal (bins, (size_t) n, ordered != 0);
            const auto spectrum = transform (*setup, x, fftForward, ordered);
            EXPECT_LE (maxAbsDifference (spectrum, reference), 1e-12 * rms (reference))
                << "size " << n << " ordered " << ordered;
        }
    }

    for (int n : { 8192, 65536 })
    {
        auto setup = makeSetup (n, fftKindComplex);
        ASSERT_NE (setup, nullptr);
        auto x = randomSignal (size_t (2 * n), 500u + (unsigned) n);
        auto* in = fftw_alloc_complex ((size_t) n);
        auto* out = fftw_alloc_complex ((size_t) n);
        auto plan = fftw_plan_dft_1d (n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        for (size_t k = 0; k < (size_t) n; ++k)
        {
            in[k][0] = x[2 * k];
            in[k][1] = x[2 * k + 1];
        }
        fftw_execute (plan);
        std::vector<double> reference (size_t (2 * n));
        for (size_t k = 0; k < (size_t) n; ++k)
        {
            reference[2 * k] = out[k][0];
            reference[2 * k + 1] = out[k][1];
        }
        fftw_destroy_plan (plan);
        fftw_free (in);
        fftw_free (out);

        const auto spectrum = transform (*setup, x, fftForward, 0);
        EXPECT_LE (maxAbsDifference (spectrum, reference), 1e-12 * rms (reference)) << "complex size " << n;
    }
}

TEST (Fft, RoundTripsReturnTheInputTimesN)
{
    std::vector<std::pair<int, int>> cases;
    for (int n = 64; n <= 262144; n *= 2)
        cases.push_back ({ n, fftKindReal });
    // Sizes with factors 3 and 5 as well: 6000 is 2^4 * 3 * 5^3, and 61440 is 2^12 * 3 * 5.
    for (int n : { 96, 480, 6000, 61440 })
        cases.push_back ({ n, fftKindReal });
    for (int n : { 64, 1024, 3000, 65536 })
        cases.push_back ({ n, fftKindComplex });

    for (auto [n, kind] : cases)
    {
        auto setup = makeSetup (n, kind);
        ASSERT_NE (setup, nullptr) << n;
        // n doubles for a real setup, whose complexCount is n / 2, and 2n for a complex one.
        const size_t count = size_t (2 * setup->complexCount);
        const auto x = randomSignal (count, 11u + (unsigned) n);
        std::vector<double> scratch (count);

        for (int ordered = 0; ordered <= 1; ++ordered)
        {
            // Out of place.
            std::vector<double> spectrum (count), back (count);
            auto input = x;
            fftTransform (setup.get(), input.data(), spectrum.data(), scratch.data(), fftForward, ordered);
            // Out of place, the source must stay untouched in both directions, since callers may
            // go on using it.
            EXPECT_EQ (input, x) << "input changed, size " << n;
            auto spectrumCopy = spectrum;
            fftTransform (setup.get(), spectrum.data(), back.data(), scratch.data(), fftBackward, ordered);
            EXPECT_EQ (spectrum, spectrumCopy) << "spectrum changed, size " << n;

            double worst = 0;
            // Neither direction scales, so forward then backward returns the input times n, and
            // the division undoes that.
            for (size_t i = 0; i < count; ++i)
                worst = std::max (worst, std::abs (back[i] / n - x[i]));
            EXPECT_LE (worst, 1e-12 * rms (x)) << "size " << n << " kind " << kind << " ordered " << ordered;

            // In place gives the same numbers.
            auto inPlace = x;
            fftTransform (setup.get(), inPlace.data(), inPlace.data(), scratch.data(), fftForward, ordered);
            // Exact equality, not a tolerance: overlapping buffers may change where results are
            // kept, but not the arithmetic.
            EXPECT_EQ (inPlace, spectrum) << "in-place forward, size " << n;
            fftTransform (setup.get(), inPlace.data(), inPlace.data(), scratch.data(), fftBackward, ordered);
            EXPECT_EQ (inPlace, back) << "in-place backward, size " << n;

            // Without scratch (stack or heap work space) too.
            std::vector<double> noScratch (count);
            fftTransform (setup.get(), x.data(), noScratch.data(), nullptr, fftForward, ordered);
            EXPECT_EQ (noScratch, spectrum) << "null scratch, size " << n;
        }
    }
}

TEST (Fft, SpectrumLayoutsPlaceDcAndNyquistAsDocumented)
{
    const int n = 64;
    auto setup = makeSetup (n, fftKindReal);

    std::vector<double> impulse (n, 0.0);
    impulse[0] = 1.0;
    const auto impulseSpectrum = transform (*setup, impulse, fftForward, 1);
    // An impulse at 0 gives 1 + 0i in every bin. In the ordered layout index 0 is DC and index 1
    // Nyquist, both 1; from there on even indices hold real parts (1) and odd ones imaginary parts
    // (0).
    for (int k = 0; k < n; ++k)
        EXPECT_EQ (impulseSpectrum[(size_t) k], (k == 0 || k == 1 || k % 2 == 0) ? 1.0 : 0.0) << k;

    // Alternating signs: only the Nyquist bin, last in the unordered layout and at 1 in the ordered one.
    std::vector<double> alternating (n);
    for (int j = 0; j < n; ++j)
        alternating[(size_t) j] = (j % 2 == 0) ? 1.0 : -1.0;
    const auto unorderedNyquist = transform (*setup, alternating, fftForward, 0);
    const auto orderedNyquist = transform (*setup, alternating, fftForward, 1);
    for (int k = 0; k < n; ++k)
    {
        EXPECT_NEAR (unorderedNyquist[(size_t) k], k == n - 1 ? double (n) : 0.0, 1e-12) << k;
        EXPECT_NEAR (orderedNyquist[(size_t) k], k == 1 ? double (n) : 0.0, 1e-12) << k;
    }

    // A cosine and a sine at bin 5: real part at 2k (ordered) or 2k - 1 (unordered), imaginary after it.
    const int bin = 5;
    std::vector<double> wave (n);
    for (int j = 0; j < n; ++j)
        wave[(size_t) j] = std::cos (2.0 * M_PI * bin * j / n) + 2.0 * std::sin (2.0 * M_PI * bin * j / n);
    const auto unordered = transform (*setup, wave, fftForward, 0);
    const auto ordered = transform (*setup, wave, fftForward, 1);
    // With n = 64 the cosine gives n / 2 = 32 in the real part, and the sine of amplitude 2 gives
    // -2 * n / 2 = -64 in the imaginary part. For bin 5 these are at 9 and 10 unordered, 10 and 11
    // ordered.
    EXPECT_NEAR (unordered[2 * bin - 1], n / 2.0, 1e-12);
    EXPECT_NEAR (unordered[2 * bin], -double (n), 1e-12);
    EXPECT_NEAR (ordered[2 * bin], n / 2.0, 1e-12);
    EXPECT_NEAR (ordered[2 * bin + 1], -double (n), 1e-12);
    EXPECT_NEAR (ordered[0], 0.0, 1e-12);
}

TEST (Fft, ZConvolveAccumulateGivesCircularConvolution)
{
    for (int kind : { fftKindReal, fftKindComplex })
    {
        for (int n : { 64, 120, 1024 })
        {
            auto setup = makeSetup (n, kind);
            ASSERT_NE (setup, nullptr);
            const size_t count = size_t (2 * setup->complexCount);
            const auto a = randomSignal (count, 1u);
            const auto b = randomSignal (count, 2u);
            const auto prior = randomSignal (count, 3u);

            const auto sa = transform (*setup, a, fftForward, 0);
            const auto sb = transform (*setup, b, fftForward, 0);
            const auto sPrior = transform (*setup, prior, fftForward, 0);

            // The sum is accumulated onto what ab already holds.
            auto ab = sPrior;
            // The backward transform multiplies by n, so the prior spectrum is divided by n first,
            // just as the product is through the factor 1.0 / n. The result is then prior plus the
            // convolution, both at their original scale.
            for (auto& v : ab)
                v /= n;
            fftZConvolveAccumulate (setup.get(), sa.data(), sb.data(), ab.data(), 1.0 / n);
            const auto result = transform (*setup, ab, fftBackward, 0);

            std::vector<double> reference (count);
            if (kind == fftKindReal)
            {
                for (int j = 0; j < n; ++j)
                {
                    long double sum = prior[(size_t) j];
                    // Adding n before the remainder keeps the index from going negative: for n =
                    // 64, j = 2 and i = 5 it is 61, which is where the convolution wraps around.
                    for (int i = 0; i < n; ++i)
                        sum += (long double) a[(size_t) i] * b[(size_t) ((j - i + n) % n)];
                    reference[(size_t) j] = (double) sum;
                }
            }
            else
            {
                for (int j = 0; j < n; ++j)
                {
                    Complex sum (prior[2 * (size_t) j], prior[2 * (size_t) j + 1]);
                    for (int i = 0; i < n; ++i)
                    {
                        const size_t m = size_t ((j - i + n) % n);
                        sum += Complex (a[2 * (size_t) i], a[2 * (size_t) i + 1]) * Complex (b[2 * m], b[2 * m + 1]);
                    }
                    reference[2 * (size_t) j] = (double) sum.real();
                    reference[2 * (size_t) j + 1] = (double) sum.imag();
                }
            }

            EXPECT_LE (maxAbsDifference (result, reference), 1e-12 * rms (reference))
                << "size " << n << " kind " << kind;
        }
    }
}

//==============================================================================

class FftKernelSet : public ::testing::TestWithParam<FftKernels>
{};

TEST_P (FftKernelSet, RealPowerOfTwoTransformsAgreeWithTheReferencePasses)
{
    const auto kernels = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";

    // Covers powers of two from 64 to 1048576, with even and odd exponents.
    for (int n = 64; n <= (1 << 20); n *= 2)
    {
        FftSetupPtr fast (fftNewSetupWith (n, fftKindReal, kernels));
        FftSetupPtr reference (fftNewSetupWith (n, fftKindReal, FftKernels::reference));
        ASSERT_NE (fast, nullptr) << n;
        ASSERT_NE (reference, nullptr) << n;
        // Makes sure the setup really runs the requested set; otherwise the comparison below could
        // pass without testing it.
        EXPECT_EQ (fast->kernels, kernels);
        EXPECT_EQ (reference->kernels, FftKernels::reference);

        const auto x = randomSignal ((size_t) n, 300u + (unsigned) n);
        std::vector<double> scratch ((size_t) n);
        for (int direction : { fftForward, fftBackward })
        {
            for (int ordered = 0; ordered <= 1; ++ordered)
            {
                // For the backward direction the same random doubles are read as a spectrum, which
                // is valid because any n doubles form one in either packed layout.
                const auto expected = transform (*reference, x, direction, ordered);
                const auto actual = transform (*fast, x, direction, ordered);
                EXPECT_LE (maxAbsDifference (actual, expected), 1e-12 * rms (expected))
                    << "size " << n << " direction " << direction << " ordered " << ordered;

                auto inPlace = x;
                fftTransform (fast.get(), inPlace.data(), inPlace.data(), scratch.data(), direction, ordered);
                EXPECT_EQ (inPlace, actual)
                    << "in place, size " << n << " direction " << direction << " ordered " << ordered;
            }
        }
    }

    // A zero-padded block: the same spectrum, and the second half is not even read.
    for (int n : { 64, 128, 1024, 16384 })
    {
        FftSetupPtr fast (fftNewSetupWith (n, fftKindReal, kernels));
        auto padded = randomSignal ((size_t) n, 700u + (unsigned) n);
        std::fill (padded.begin() + n / 2, padded.end(), 0.0);
        const auto expected = transform (*fast, padded, fftForward, 0);
        auto unread = padded;
        // NaN spreads through every sum it enters, so a single read of the second half would break
        // the equality below. The expected spectrum comes from the plain transform of the block
        // with real zeros there.
        std::fill (unread.begin() + n / 2, unread.end(), std::numeric_limits<double>::quiet_NaN());
        std::vector<double> actual ((size_t) n), scratch ((size_t) n);
        fftForwardZeroPadded (fast.get(), unread.data(), actual.data(), scratch.data());
        EXPECT_EQ (actual, expected) << "size " << n;
    }

    // The spectra's multiply-accumulate, on the odd positions of the unordered layout.
    for (int n : { 64, 1024, 16384 })
    {
        FftSetupPtr fast (fftNewSetupWith (n, fftKindReal, kernels));
        FftSetupPtr reference (fftNewSetupWith (n, fftKindReal, FftKernels::reference));
        // The random doubles are taken directly as unordered spectra, with no transform needed.
        // Both sums start from the same third signal, because the call adds to what is already
        // there.
        const auto a = randomSignal ((size_t) n, 1u), b = randomSignal ((size_t) n, 2u);
        auto expected = randomSignal ((size_t) n, 3u);
        auto actual = expected;
        fftZConvolveAccumulate (reference.get(), a.data(), b.data(), expected.data(), 0.25);
        fftZConvolveAccumulate (fast.get(), a.data(), b.data(), actual.data(), 0.25);
        EXPECT_LE (maxAbsDifference (actual, expected), 1e-15 * rms (expected) * 8) << "size " << n;

        // In parts, in any order: the same numbers as in one call.
        for (int parts : { 1, 2, 3, 4, 7 })
        {
            // The same seed as for `expected` above, so the accumulation in parts starts from the
            // same values as the single call.
            auto inParts = randomSignal ((size_t) n, 3u);
            // Runs from the last part down to part 0, so a part that relied on an earlier one
            // having run would show.
            for (int part = parts; part-- > 0;)
                fftZConvolveAccumulatePart (fast.get(), a.data(), b.data(), inParts.data(), 0.25, part, parts);
            EXPECT_EQ (inParts, actual) << "size " << n << ", " << parts << " parts";

            // The parts tile the spectrum.
            int32_t next = 0;
            // Part 0 must start at 0, each part where the one before ended, and the last must end
            // at n. With that, no position is added twice or left out. An empty part, with `from`
            // equal to `to`, is allowed.
            for (int part = 0; part < parts; ++part)
            {
                int32_t from = -1, to = -1;
                fftSpectrumPart (fast.get(), part, parts, from, to);
                EXPECT_EQ (from, next) << "size " << n << ", part " << part << " of " << parts;
                EXPECT_LE (from, to);
                next = to;
            }
            EXPECT_EQ (next, n);
        }
    }
}

// The reference passes are not in the list, since they are what the others are measured against.
INSTANTIATE_TEST_SUITE_P (Fft, FftKernelSet,
                          ::testing::Values (FftKernels::portable, FftKernels::avx2, FftKernels::avx512),
                          [] (const auto& info) {
                              return info.param == FftKernels::avx512 ? std::string ("avx512")
                                     : info.param == FftKernels::avx2 ? std::string ("avx2")
                                                                      : std::string ("portable");
                          });

TEST (Fft, SetupsRunTheFastestPassesTheSizeAllows)
{
    const auto fastest = fftKernelsAvailable (FftKernels::avx512) ? FftKernels::avx512
                         : fftKernelsAvailable (FftKernels::avx2) ? FftKernels::avx2
                                                                  : FftKernels::portable;
    // Powers of two from 64 up suit all the fast sets, so only the processor decides which one is
    // chosen.
    for (int n : { 64, 512, 16384, 262144 })
        EXPECT_EQ (makeSetup (n, fftKindReal)->kernels, fastest) << n;

    // FFTPACK's passes for what the radix-4 ones do not take.
    EXPECT_EQ (makeSetup (32, fftKindReal)->kernels, FftKernels::reference);
    EXPECT_EQ (makeSetup (60, fftKindReal)->kernels, FftKernels::reference);
    EXPECT_EQ (makeSetup (1024, fftKindComplex)->kernels, FftKernels::reference);
    // A set asked for explicitly is refused for these sizes and kinds instead of being swapped for
    // the reference passes, as makeSetup does above. The owning pointer frees the setup should one
    // be returned after all.
    for (auto kernels : { FftKernels::portable, FftKernels::avx2, FftKernels::avx512 })
    {
        EXPECT_EQ (FftSetupPtr (fftNewSetupWith (60, fftKindReal, kernels)), nullptr);
        EXPECT_EQ (FftSetupPtr (fftNewSetupWith (32, fftKindReal, kernels)), nullptr);
        EXPECT_EQ (FftSetupPtr (fftNewSetupWith (1024, fftKindComplex, kernels)), nullptr);
    }
}

// The emulated runs of the test command (scripts/test-emulated-cpus.sh) name the set each
// processor must get in GRAVLOW_EXPECTED_KERNELS; elsewhere the test only reports it.
TEST (Fft, ThisProcessorGetsTheExpectedKernelSet)
{
    // 512 is a size the fast sets take, so the choice depends on the processor and not on a
    // fallback for the size.
    const auto chosen = makeSetup (512, fftKindReal)->kernels;
    const std::string name = chosen == FftKernels::avx512     ? "avx512"
                             : chosen == FftKernels::avx2     ? "avx2"
                             : chosen == FftKernels::portable ? "portable"
                                                              : "reference";
    std::cout << "[   SET    ] this processor runs the " << name << " kernel set\n";
    // Puts the name into the test report as well, so it is recorded even when the test is skipped
    // below.
    RecordProperty ("kernel_set", name);

    // The convolver's direct part takes the same set's kernel.
    EXPECT_EQ (convolverkernels::directFor (FftKernels::automatic), convolverkernels::directFor (chosen));

    const char* expected = std::getenv ("GRAVLOW_EXPECTED_KERNELS");
    if (expected == nullptr)
        GTEST_SKIP() << "no expected set given (GRAVLOW_EXPECTED_KERNELS); this processor runs " << name;
    // `name` is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ (name, expected);
}

TEST_P (FftKernelSet, StagedTransformsGiveTheSameNumbersInParts)
{
    const auto kernels = GetParam();
    if (! fftKernelsAvailable (kernels))
        GTEST_SKIP() << "this processor lacks the instructions";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Even and odd numbers of passes; 16384 is the convolver's tail.
    for (int n : { 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384 })
    {
        SCOPED_TRACE (n);
        FftSetupPtr setup (fftNewSetupWith (n, fftKindReal, kernels));
        std::mt19937 rng ((unsigned) n);
        // Steps of 1 to n / 8 doubles, so filling half a block takes at least four calls: for n =
        // 64, 32 doubles in steps of at most 8. The generator is seeded with n, which makes a
        // failing sequence repeatable.
        std::uniform_int_distribution<int> step (1, n / 8);

        // Forward: the block fills in uneven steps; what is not there yet (and the zero half) is
        // NaN, so a part that read it would show.
        auto block = randomSignal ((size_t) n, 40u + (unsigned) n);
        std::fill (block.begin() + n / 2, block.end(), 0.0);
        std::vector<double> expected ((size_t) n), scratch ((size_t) n);
        fftForwardZeroPadded (setup.get(), block.data(), expected.data(), scratch.data());

        std::vector<double> filling ((size_t) n, nan), output ((size_t) n), spare ((size_t) n), spare2 ((size_t) n),
            spare3 ((size_t) n);
        FftStagedForward forward;
        for (int available = 0; available < n / 2;)
        {
            available = std::min (n / 2, available + step (rng));
            // Only the first `available` doubles are real data at each call and the rest is still
            // NaN. The count only grows, and the final step is cut to n / 2 so that the zero half
            // is never supplied.
            std::copy (block.begin(), block.begin() + available, filling.begin());
            fftStagedForwardAdvance (setup.get(), forward, filling.data(), available, output.data(), scratch.data(),
                                     spare.data(), spare2.data(), spare3.data());
        }
        // Completes whatever the advances left over. It takes the same state and buffers as they
        // did, and the result must equal the one-call transform bit for bit.
        fftStagedForwardFinish (setup.get(), forward, filling.data(), output.data(), scratch.data(), spare.data(),
                                spare2.data(), spare3.data());
        EXPECT_EQ (output, expected) << "forward";

        // Backward: each part makes final the outputs up to the count asked for.
        const auto spectrum = randomSignal ((size_t) n, 60u + (unsigned) n);
        const auto whole = transform (*setup, spectrum, fftBackward, 0);
        // Starts as NaN, so an output that was promised but not yet written fails the comparison.
        std::vector<double> inParts ((size_t) n, nan);
        FftStagedBackward backward;
        int ready = step (rng);
        fftStagedBackwardBegin (setup.get(), backward, spectrum.data(), inParts.data(), scratch.data(), ready);
        while (true)
        {
            // `ready` may run past the end, for example 60 + 8 = 68 with n = 64, so the check
            // stops at n. All outputs from 0 are compared again each round, which also shows a
            // later part changing one that was already final.
            for (int i = 0; i < std::min (ready, n); ++i)
                ASSERT_EQ (inParts[(size_t) i], whole[(size_t) i]) << "output " << i << " of the first " << ready;
            // Leaves only after the check, so the outputs of the last part are compared too.
            if (ready >= n)
                break;
            ready += step (rng);
            fftStagedBackwardAdvance (setup.get(), backward, inParts.data(), scratch.data(), ready);
        }
        EXPECT_TRUE (backward.complete);
        EXPECT_EQ (inParts, whole) << "backward";
    }
}
