/*
 * Computes real and complex FFTs, for lengths built only from the primes 2, 3 and 5, as a chain of
 * small butterfly passes driven by a factor list and a twiddle table in FftSetup. factorise has to
 * succeed first, because makeTwiddles walks the factor list and transform depends on both.
 * transform decides which of output and scratch each pass writes, and converts real spectra
 * between the packed layout of the passes and the ordered one. The real forward driver walks the
 * factors from last to first, the other two drivers from first to last. No pass scales, so a
 * forward followed by a backward transform returns the input times N.
 */
#include "engine/FftReference.h"

#include "engine/kernels/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

/*
    The passes follow FFTPACK's (ido, l1) formulation. Each reads one work array and writes the
    other; the driver alternates the two. Index helpers are 0-based translations of FFTPACK's
    CC(i, k, j) / CH(i, j, k) arrays. Inner loops are written on restrict-qualified pointers with
    no aliasing between input, output and twiddles, so that the compiler may vectorise them; they
    are compiled for the baseline and for x86-64-v3 (GRAVLOW_VECTOR_CLONES, CpuFeatures.h).
*/

namespace
{
constexpr double pi = 3.14159265358979323846;

// Cosine and sine of 2 pi / 3, the only angle a three-point butterfly needs.
constexpr double taur = -0.5;
constexpr double taui = 0.8660254037844387;
// Cosine and sine of 2 pi / 5 (tr11, ti11) and of 4 pi / 5 (tr12, ti12). Two angles serve all legs
// of a five-point butterfly, since the roots of legs 3 and 4 are the conjugates of those of legs 2
// and 1.
constexpr double tr11 = 0.30901699437494745;
constexpr double ti11 = 0.9510565162951535;
constexpr double tr12 = -0.8090169943749473;
constexpr double ti12 = 0.5877852522924732;
// Cosine of pi / 4, for the last column of the forward radix-4 pass. sqrtTwo is twice that, for
// the backward pass, where a stored value also stands for its conjugate.
constexpr double sqrtHalf = 0.7071067811865476;
constexpr double sqrtTwo = 1.4142135623730951;

// The qualifier is a promise the compiler does not check: cc, ch and the twiddles of one pass must
// not overlap. The drivers keep it by always writing the array that the pass does not read.
#define FFT_RESTRICT __restrict__

//==============================================================================
// Real forward passes: cc(ido, l1, ip) -> ch(ido, ip, l1).

GRAVLOW_VECTOR_CLONES void realForwardRadix2 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                              const double* FFT_RESTRICT wa1) noexcept
{
// The macros use ido and l1 of the enclosing function, with i running fastest in memory. Forward
// passes read with the leg j slowest and write with j next to i, so each pass also regroups the
// data. They are undefined at the end of each function because the next one needs another radix or
// index order.
#define CC(i, k, j) cc[(i) + ido * ((k) + l1 * (j))]
#define CH(i, j, k) ch[(i) + ido * ((j) + 2 * (k))]
    // Column 0 is purely real and its twiddle is one, so a sum and a difference suffice. The
    // difference goes to the far end of row 1; with ido = 1 that is the element right after the
    // sum, ch[2k] and ch[2k + 1].
    for (int k = 0; k < l1; ++k)
    {
        const double a = CC (0, k, 0), b = CC (0, k, 1);
        CH (0, 0, k) = a + b;
        CH (ido - 1, 1, k) = a - b;
    }

    // With a single column the pass is complete. Returning here also matters because
    // makeRealTwiddles fills no values for a pass with ido = 1.
    if (ido < 2)
        return;

    if (ido > 2)
    {
        for (int k = 0; k < l1; ++k)
        {
            // The other columns hold complex values, real part at i - 1 and imaginary part at i.
            // The second output is stored conjugated and mirrored at ic = ido - i. With ido = 5, i
            // = 2 fills columns 2 and 3 of row 1, i = 4 fills columns 0 and 1, and column 4 was
            // written by the loop above.
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                // The table holds the cosine and sine of the positive angle, so the forward pass
                // multiplies by the conjugate: (c - i s)(re + i im) = (c re + s im) + i (c im - s
                // re).
                const double tr2 = wa1[i - 2] * CC (i - 1, k, 1) + wa1[i - 1] * CC (i, k, 1);
                const double ti2 = wa1[i - 2] * CC (i, k, 1) - wa1[i - 1] * CC (i - 1, k, 1);
                CH (i, 0, k) = CC (i, k, 0) + ti2;
                CH (ic, 1, k) = ti2 - CC (i, k, 0);
                CH (i - 1, 0, k) = CC (i - 1, k, 0) + tr2;
                CH (ic - 1, 1, k) = CC (i - 1, k, 0) - tr2;
            }
        }

        // An odd ido is fully covered by the pairs. An even one leaves its last column over: with
        // ido = 4 the pairs cover columns 1 and 2, and column 3 falls to the loop below.
        if ((ido & 1) != 0)
            return;
    }

    // In the last column of an even ido the twiddle angle is a quarter turn, so the output is a -
    // i b without any multiplication: a becomes the real part and -b the imaginary part.
    for (int k = 0; k < l1; ++k)
    {
        CH (0, 1, k) = -CC (ido - 1, k, 1);
        CH (ido - 1, 0, k) = CC (ido - 1, k, 0);
    }
#undef CC
#undef CH
}

// Three-point forward pass. It has no step for the last column of an even ido, so ido must be odd.
// That holds because factorise lists 2 and 4 before 3 and 5 for real transforms and the forward
// driver starts at the end of the list: ido is then a product of threes and fives.
GRAVLOW_VECTOR_CLONES void realForwardRadix3 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                              const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2) noexcept
{
#define CC(i, k, j) cc[(i) + ido * ((k) + l1 * (j))]
#define CH(i, j, k) ch[(i) + ido * ((j) + 3 * (k))]
    for (int k = 0; k < l1; ++k)
    {
        // The roots of legs 1 and 2 are conjugates, so the sum of the two gives the real part and
        // their difference the imaginary part. Legs 1, 2, 3 give a sum of 6, a real part of 1 - 5
        // / 2 = -1.5 and an imaginary part of 0.866.
        const double cr2 = CC (0, k, 1) + CC (0, k, 2);
        CH (0, 0, k) = CC (0, k, 0) + cr2;
        CH (0, 2, k) = taui * (CC (0, k, 2) - CC (0, k, 1));
        CH (ido - 1, 1, k) = CC (0, k, 0) + taur * cr2;
    }

    if (ido == 1)
        return;

    for (int k = 0; k < l1; ++k)
    {
        for (int i = 2; i < ido; i += 2)
        {
            const int ic = ido - i;
            const double dr2 = wa1[i - 2] * CC (i - 1, k, 1) + wa1[i - 1] * CC (i, k, 1);
            const double di2 = wa1[i - 2] * CC (i, k, 1) - wa1[i - 1] * CC (i - 1, k, 1);
            const double dr3 = wa2[i - 2] * CC (i - 1, k, 2) + wa2[i - 1] * CC (i, k, 2);
            const double di3 = wa2[i - 2] * CC (i, k, 2) - wa2[i - 1] * CC (i - 1, k, 2);
            const double cr2 = dr2 + dr3;
            const double ci2 = di2 + di3;
            CH (i - 1, 0, k) = CC (i - 1, k, 0) + cr2;
            CH (i, 0, k) = CC (i, k, 0) + ci2;
            const double tr2 = CC (i - 1, k, 0) + taur * cr2;
            const double ti2 = CC (i, k, 0) + taur * ci2;
            // t3 is -i taui (d2 - d3). Row 2 receives t2 + t3 directly, while t2 - t3 goes to row
            // 1 conjugated and mirrored, which is why ti2 is subtracted there.
            const double tr3 = taui * (di2 - di3);
            const double ti3 = taui * (dr3 - dr2);
            CH (i - 1, 2, k) = tr2 + tr3;
            CH (ic - 1, 1, k) = tr2 - tr3;
            CH (i, 2, k) = ti2 + ti3;
            CH (ic, 1, k) = ti3 - ti2;
        }
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void realForwardRadix4 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                              const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                              const double* FFT_RESTRICT wa3) noexcept
{
// Example of the regrouping with ido = 3 and l1 = 8: leg 1 of group 0 is read at cc[24], while row
// 1 of group 0 is written at ch[3].
#define CC(i, k, j) cc[(i) + ido * ((k) + l1 * (j))]
#define CH(i, j, k) ch[(i) + ido * ((j) + 4 * (k))]
    for (int k = 0; k < l1; ++k)
    {
        // Legs 1, 2, 3, 4 give tr1 = 6 and tr2 = 4, hence 10 in row 0 and -2 at the end of row 3.
        // The harmonic -2 + 2i is split, its real part at the end of row 1 and its imaginary part
        // at the start of row 2.
        const double tr1 = CC (0, k, 1) + CC (0, k, 3);
        const double tr2 = CC (0, k, 0) + CC (0, k, 2);
        CH (0, 0, k) = tr1 + tr2;
        CH (ido - 1, 3, k) = tr2 - tr1;
        CH (ido - 1, 1, k) = CC (0, k, 0) - CC (0, k, 2);
        CH (0, 2, k) = CC (0, k, 3) - CC (0, k, 1);
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                const double cr2 = wa1[i - 2] * CC (i - 1, k, 1) + wa1[i - 1] * CC (i, k, 1);
                const double ci2 = wa1[i - 2] * CC (i, k, 1) - wa1[i - 1] * CC (i - 1, k, 1);
                const double cr3 = wa2[i - 2] * CC (i - 1, k, 2) + wa2[i - 1] * CC (i, k, 2);
                const double ci3 = wa2[i - 2] * CC (i, k, 2) - wa2[i - 1] * CC (i - 1, k, 2);
                const double cr4 = wa3[i - 2] * CC (i - 1, k, 3) + wa3[i - 1] * CC (i, k, 3);
                const double ci4 = wa3[i - 2] * CC (i, k, 3) - wa3[i - 1] * CC (i - 1, k, 3);
                // What follows is a four-point DFT of the twiddled legs. Harmonics 0 and 1 go to
                // rows 0 and 2 in place, harmonics 2 and 3 to rows 3 and 1 conjugated and
                // mirrored. The backward pass reads exactly this arrangement, so the two must
                // change together.
                const double tr1 = cr2 + cr4;
                const double tr4 = cr4 - cr2;
                const double ti1 = ci2 + ci4;
                const double ti4 = ci2 - ci4;
                const double ti2 = CC (i, k, 0) + ci3;
                const double ti3 = CC (i, k, 0) - ci3;
                const double tr2 = CC (i - 1, k, 0) + cr3;
                const double tr3 = CC (i - 1, k, 0) - cr3;
                CH (i - 1, 0, k) = tr1 + tr2;
                CH (ic - 1, 3, k) = tr2 - tr1;
                CH (i, 0, k) = ti1 + ti2;
                CH (ic, 3, k) = ti1 - ti2;
                CH (i - 1, 2, k) = ti4 + tr3;
                CH (ic - 1, 1, k) = tr3 - ti4;
                CH (i, 2, k) = tr4 + ti3;
                CH (ic, 1, k) = tr4 - ti3;
            }
        }

        // ido = 2 skips the pair loop and goes straight to the last column; an odd ido has no such
        // column and ends here.
        if ((ido & 1) != 0)
            return;
    }

    for (int k = 0; k < l1; ++k)
    {
        // In the last column the twiddle angles of legs 1, 2 and 3 are 45, 90 and 135 degrees.
        // Legs 1 and 3 therefore share the factor sqrtHalf, leg 2 only turns into an imaginary
        // part, and no table values are read.
        const double ti1 = -sqrtHalf * (CC (ido - 1, k, 1) + CC (ido - 1, k, 3));
        const double tr1 = sqrtHalf * (CC (ido - 1, k, 1) - CC (ido - 1, k, 3));
        CH (ido - 1, 0, k) = tr1 + CC (ido - 1, k, 0);
        CH (ido - 1, 2, k) = CC (ido - 1, k, 0) - tr1;
        CH (0, 1, k) = ti1 - CC (ido - 1, k, 2);
        CH (0, 3, k) = ti1 + CC (ido - 1, k, 2);
    }
#undef CC
#undef CH
}

// Five-point forward pass. Like radix 3 it needs an odd ido, which the factor order guarantees.
GRAVLOW_VECTOR_CLONES void realForwardRadix5 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                              const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                              const double* FFT_RESTRICT wa3, const double* FFT_RESTRICT wa4) noexcept
{
#define CC(i, k, j) cc[(i) + ido * ((k) + l1 * (j))]
#define CH(i, j, k) ch[(i) + ido * ((j) + 5 * (k))]
    for (int k = 0; k < l1; ++k)
    {
        // Legs 1 and 4, and legs 2 and 3, are multiplied by conjugate roots. Their sums feed the
        // real parts and their differences the imaginary parts, so four constants are enough.
        const double cr2 = CC (0, k, 4) + CC (0, k, 1);
        const double ci5 = CC (0, k, 4) - CC (0, k, 1);
        const double cr3 = CC (0, k, 3) + CC (0, k, 2);
        const double ci4 = CC (0, k, 3) - CC (0, k, 2);
        CH (0, 0, k) = CC (0, k, 0) + cr2 + cr3;
        CH (ido - 1, 1, k) = CC (0, k, 0) + tr11 * cr2 + tr12 * cr3;
        CH (0, 2, k) = ti11 * ci5 + ti12 * ci4;
        CH (ido - 1, 3, k) = CC (0, k, 0) + tr12 * cr2 + tr11 * cr3;
        CH (0, 4, k) = ti12 * ci5 - ti11 * ci4;
    }

    if (ido == 1)
        return;

    for (int k = 0; k < l1; ++k)
    {
        for (int i = 2; i < ido; i += 2)
        {
            const int ic = ido - i;
            const double dr2 = wa1[i - 2] * CC (i - 1, k, 1) + wa1[i - 1] * CC (i, k, 1);
            const double di2 = wa1[i - 2] * CC (i, k, 1) - wa1[i - 1] * CC (i - 1, k, 1);
            const double dr3 = wa2[i - 2] * CC (i - 1, k, 2) + wa2[i - 1] * CC (i, k, 2);
            const double di3 = wa2[i - 2] * CC (i, k, 2) - wa2[i - 1] * CC (i - 1, k, 2);
            const double dr4 = wa3[i - 2] * CC (i - 1, k, 3) + wa3[i - 1] * CC (i, k, 3);
            const double di4 = wa3[i - 2] * CC (i, k, 3) - wa3[i - 1] * CC (i - 1, k, 3);
            const double dr5 = wa4[i - 2] * CC (i - 1, k, 4) + wa4[i - 1] * CC (i, k, 4);
            const double di5 = wa4[i - 2] * CC (i, k, 4) - wa4[i - 1] * CC (i - 1, k, 4);
            const double cr2 = dr2 + dr5;
            const double ci5 = dr5 - dr2;
            const double cr5 = di2 - di5;
            const double ci2 = di2 + di5;
            const double cr3 = dr3 + dr4;
            const double ci4 = dr4 - dr3;
            const double cr4 = di3 - di4;
            const double ci3 = di3 + di4;
            CH (i - 1, 0, k) = CC (i - 1, k, 0) + cr2 + cr3;
            CH (i, 0, k) = CC (i, k, 0) + ci2 + ci3;
            const double tr2 = CC (i - 1, k, 0) + tr11 * cr2 + tr12 * cr3;
            const double ti2 = CC (i, k, 0) + tr11 * ci2 + tr12 * ci3;
            const double tr3 = CC (i - 1, k, 0) + tr12 * cr2 + tr11 * cr3;
            const double ti3 = CC (i, k, 0) + tr12 * ci2 + tr11 * ci3;
            const double tr5 = ti11 * cr5 + ti12 * cr4;
            const double ti5 = ti11 * ci5 + ti12 * ci4;
            const double tr4 = ti12 * cr5 - ti11 * cr4;
            const double ti4 = ti12 * ci5 - ti11 * ci4;
            // Harmonics 1 and 2 go to rows 2 and 4 in place. Harmonics 4 and 3 go to rows 1 and 3
            // as mirrored conjugates, hence the reversed sign of their imaginary parts.
            CH (i - 1, 2, k) = tr2 + tr5;
            CH (ic - 1, 1, k) = tr2 - tr5;
            CH (i, 2, k) = ti2 + ti5;
            CH (ic, 1, k) = ti5 - ti2;
            CH (i - 1, 4, k) = tr3 + tr4;
            CH (ic - 1, 3, k) = tr3 - tr4;
            CH (i, 4, k) = ti3 + ti4;
            CH (ic, 3, k) = ti4 - ti3;
        }
    }
#undef CC
#undef CH
}

//==============================================================================
// Real backward passes: cc(ido, ip, l1) -> ch(ido, l1, ip).

GRAVLOW_VECTOR_CLONES void realBackwardRadix2 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                               const double* FFT_RESTRICT wa1) noexcept
{
// The index order is the reverse of the forward pass: rows are now adjacent on the input side, and
// the legs end up l1 * ido apart on the output side.
#define CC(i, j, k) cc[(i) + ido * ((j) + 2 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        // Applied to the forward outputs a + b and a - b this yields 2a and 2b. Each backward pass
        // grows the data by its radix, and the product over all passes is N.
        const double a = CC (0, 0, k), b = CC (ido - 1, 1, k);
        CH (0, k, 0) = a + b;
        CH (0, k, 1) = a - b;
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                // Row 1 holds a mirrored conjugate. Its real part thus enters the sum with a plus
                // and its imaginary part with a minus, and the other way round in the difference.
                CH (i - 1, k, 0) = CC (i - 1, 0, k) + CC (ic - 1, 1, k);
                const double tr2 = CC (i - 1, 0, k) - CC (ic - 1, 1, k);
                CH (i, k, 0) = CC (i, 0, k) - CC (ic, 1, k);
                const double ti2 = CC (i, 0, k) + CC (ic, 1, k);
                // The backward pass rotates after the butterfly, by the table value itself rather
                // than its conjugate. This undoes the forward pass, which rotates before its
                // butterfly.
                CH (i - 1, k, 1) = wa1[i - 2] * tr2 - wa1[i - 1] * ti2;
                CH (i, k, 1) = wa1[i - 2] * ti2 + wa1[i - 1] * tr2;
            }
        }

        if ((ido & 1) != 0)
            return;
    }

    for (int k = 0; k < l1; ++k)
    {
        // Last column of an even ido: the forward pass stored a and -b here, so doubling, with a
        // sign change for the second, returns 2a and 2b.
        CH (ido - 1, k, 0) = CC (ido - 1, 0, k) + CC (ido - 1, 0, k);
        CH (ido - 1, k, 1) = -(CC (0, 1, k) + CC (0, 1, k));
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void realBackwardRadix3 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                               const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2) noexcept
{
    // Twice taui, the square root of 3: in column 0 the one stored imaginary part also stands for
    // its conjugate partner.
    constexpr double taui2 = 1.7320508075688774;
#define CC(i, j, k) cc[(i) + ido * ((j) + 3 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        // The end of row 1 and the start of row 2 are the real and imaginary parts of one
        // harmonic, whose unstored conjugate adds the same again. From 6, -1.5 and 0.866, the
        // forward result of 1, 2, 3, come tr2 = -3, cr2 = 7.5 and ci3 = 1.5, hence 3, 6 and 9: the
        // input times three.
        const double tr2 = CC (ido - 1, 1, k) + CC (ido - 1, 1, k);
        const double cr2 = CC (0, 0, k) + taur * tr2;
        CH (0, k, 0) = CC (0, 0, k) + tr2;
        const double ci3 = taui2 * CC (0, 2, k);
        CH (0, k, 1) = cr2 - ci3;
        CH (0, k, 2) = cr2 + ci3;
    }

    if (ido == 1)
        return;

    for (int k = 0; k < l1; ++k)
    {
        for (int i = 2; i < ido; i += 2)
        {
            const int ic = ido - i;
            const double tr2 = CC (i - 1, 2, k) + CC (ic - 1, 1, k);
            const double cr2 = CC (i - 1, 0, k) + taur * tr2;
            CH (i - 1, k, 0) = CC (i - 1, 0, k) + tr2;
            const double ti2 = CC (i, 2, k) - CC (ic, 1, k);
            const double ci2 = CC (i, 0, k) + taur * ti2;
            CH (i, k, 0) = CC (i, 0, k) + ti2;
            const double cr3 = taui * (CC (i - 1, 2, k) - CC (ic - 1, 1, k));
            const double ci3 = taui * (CC (i, 2, k) + CC (ic, 1, k));
            // Adding and subtracting i times (cr3, ci3) gives the two unrotated legs. Multiplying
            // by i swaps the parts and negates one, so ci3 enters the real parts and cr3 the
            // imaginary ones.
            const double dr2 = cr2 - ci3;
            const double dr3 = cr2 + ci3;
            const double di2 = ci2 + cr3;
            const double di3 = ci2 - cr3;
            CH (i - 1, k, 1) = wa1[i - 2] * dr2 - wa1[i - 1] * di2;
            CH (i, k, 1) = wa1[i - 2] * di2 + wa1[i - 1] * dr2;
            CH (i - 1, k, 2) = wa2[i - 2] * dr3 - wa2[i - 1] * di3;
            CH (i, k, 2) = wa2[i - 2] * di3 + wa2[i - 1] * dr3;
        }
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void realBackwardRadix4 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                               const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                               const double* FFT_RESTRICT wa3) noexcept
{
#define CC(i, j, k) cc[(i) + ido * ((j) + 4 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        // The forward result of 1, 2, 3, 4 arrives as 10, -2, -2 and 2 and gives tr1 = 12, tr2 =
        // 8, tr3 = -4 and tr4 = 4. The outputs are 4, 8, 12 and 16, the input times four.
        const double tr1 = CC (0, 0, k) - CC (ido - 1, 3, k);
        const double tr2 = CC (0, 0, k) + CC (ido - 1, 3, k);
        const double tr3 = CC (ido - 1, 1, k) + CC (ido - 1, 1, k);
        const double tr4 = CC (0, 2, k) + CC (0, 2, k);
        CH (0, k, 0) = tr2 + tr3;
        CH (0, k, 1) = tr1 - tr4;
        CH (0, k, 2) = tr2 - tr3;
        CH (0, k, 3) = tr1 + tr4;
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                const double ti1 = CC (i, 0, k) + CC (ic, 3, k);
                const double ti2 = CC (i, 0, k) - CC (ic, 3, k);
                const double ti3 = CC (i, 2, k) - CC (ic, 1, k);
                const double tr4 = CC (i, 2, k) + CC (ic, 1, k);
                const double tr1 = CC (i - 1, 0, k) - CC (ic - 1, 3, k);
                const double tr2 = CC (i - 1, 0, k) + CC (ic - 1, 3, k);
                const double ti4 = CC (i - 1, 2, k) - CC (ic - 1, 1, k);
                const double tr3 = CC (i - 1, 2, k) + CC (ic - 1, 1, k);
                CH (i - 1, k, 0) = tr2 + tr3;
                const double cr3 = tr2 - tr3;
                CH (i, k, 0) = ti2 + ti3;
                const double ci3 = ti2 - ti3;
                // Only legs 1, 2 and 3 are rotated below; leg 0 has a twiddle of one and is
                // already written.
                const double cr2 = tr1 - tr4;
                const double cr4 = tr1 + tr4;
                const double ci2 = ti1 + ti4;
                const double ci4 = ti1 - ti4;
                CH (i - 1, k, 1) = wa1[i - 2] * cr2 - wa1[i - 1] * ci2;
                CH (i, k, 1) = wa1[i - 2] * ci2 + wa1[i - 1] * cr2;
                CH (i - 1, k, 2) = wa2[i - 2] * cr3 - wa2[i - 1] * ci3;
                CH (i, k, 2) = wa2[i - 2] * ci3 + wa2[i - 1] * cr3;
                CH (i - 1, k, 3) = wa3[i - 2] * cr4 - wa3[i - 1] * ci4;
                CH (i, k, 3) = wa3[i - 2] * ci4 + wa3[i - 1] * cr4;
            }
        }

        if ((ido & 1) != 0)
            return;
    }

    for (int k = 0; k < l1; ++k)
    {
        // This undoes the last column of the forward pass, times four. For forward inputs a, b, c,
        // d, tr1 is sqrtTwo (b - d) and ti1 is -sqrtTwo (b + d), so sqrtTwo (tr1 - ti1) = 4b.
        // Likewise ti2 = 2c, doubled to 4c.
        const double ti1 = CC (0, 1, k) + CC (0, 3, k);
        const double ti2 = CC (0, 3, k) - CC (0, 1, k);
        const double tr1 = CC (ido - 1, 0, k) - CC (ido - 1, 2, k);
        const double tr2 = CC (ido - 1, 0, k) + CC (ido - 1, 2, k);
        CH (ido - 1, k, 0) = tr2 + tr2;
        CH (ido - 1, k, 1) = sqrtTwo * (tr1 - ti1);
        CH (ido - 1, k, 2) = ti2 + ti2;
        CH (ido - 1, k, 3) = -sqrtTwo * (tr1 + ti1);
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void realBackwardRadix5 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                               const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                               const double* FFT_RESTRICT wa3, const double* FFT_RESTRICT wa4) noexcept
{
#define CC(i, j, k) cc[(i) + ido * ((j) + 5 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        // Column 0 stores harmonics 1 and 2 only. Doubling their parts accounts for harmonics 4
        // and 3, their conjugates.
        const double ti5 = CC (0, 2, k) + CC (0, 2, k);
        const double ti4 = CC (0, 4, k) + CC (0, 4, k);
        const double tr2 = CC (ido - 1, 1, k) + CC (ido - 1, 1, k);
        const double tr3 = CC (ido - 1, 3, k) + CC (ido - 1, 3, k);
        CH (0, k, 0) = CC (0, 0, k) + tr2 + tr3;
        const double cr2 = CC (0, 0, k) + tr11 * tr2 + tr12 * tr3;
        const double cr3 = CC (0, 0, k) + tr12 * tr2 + tr11 * tr3;
        const double ci5 = ti11 * ti5 + ti12 * ti4;
        const double ci4 = ti12 * ti5 - ti11 * ti4;
        CH (0, k, 1) = cr2 - ci5;
        CH (0, k, 2) = cr3 - ci4;
        CH (0, k, 3) = cr3 + ci4;
        CH (0, k, 4) = cr2 + ci5;
    }

    if (ido == 1)
        return;

    for (int k = 0; k < l1; ++k)
    {
        for (int i = 2; i < ido; i += 2)
        {
            const int ic = ido - i;
            const double ti5 = CC (i, 2, k) + CC (ic, 1, k);
            const double ti2 = CC (i, 2, k) - CC (ic, 1, k);
            const double ti4 = CC (i, 4, k) + CC (ic, 3, k);
            const double ti3 = CC (i, 4, k) - CC (ic, 3, k);
            const double tr5 = CC (i - 1, 2, k) - CC (ic - 1, 1, k);
            const double tr2 = CC (i - 1, 2, k) + CC (ic - 1, 1, k);
            const double tr4 = CC (i - 1, 4, k) - CC (ic - 1, 3, k);
            const double tr3 = CC (i - 1, 4, k) + CC (ic - 1, 3, k);
            CH (i - 1, k, 0) = CC (i - 1, 0, k) + tr2 + tr3;
            CH (i, k, 0) = CC (i, 0, k) + ti2 + ti3;
            const double cr2 = CC (i - 1, 0, k) + tr11 * tr2 + tr12 * tr3;
            const double ci2 = CC (i, 0, k) + tr11 * ti2 + tr12 * ti3;
            const double cr3 = CC (i - 1, 0, k) + tr12 * tr2 + tr11 * tr3;
            const double ci3 = CC (i, 0, k) + tr12 * ti2 + tr11 * ti3;
            const double cr5 = ti11 * tr5 + ti12 * tr4;
            const double ci5 = ti11 * ti5 + ti12 * ti4;
            const double cr4 = ti12 * tr5 - ti11 * tr4;
            const double ci4 = ti12 * ti5 - ti11 * ti4;
            // Legs 1 and 4 are c2 plus and minus i c5, legs 2 and 3 are c3 plus and minus i c4.
            // Each pair shares its terms and differs only in sign.
            const double dr3 = cr3 - ci4;
            const double dr4 = cr3 + ci4;
            const double di3 = ci3 + cr4;
            const double di4 = ci3 - cr4;
            const double dr5 = cr2 + ci5;
            const double dr2 = cr2 - ci5;
            const double di5 = ci2 - cr5;
            const double di2 = ci2 + cr5;
            CH (i - 1, k, 1) = wa1[i - 2] * dr2 - wa1[i - 1] * di2;
            CH (i, k, 1) = wa1[i - 2] * di2 + wa1[i - 1] * dr2;
            CH (i - 1, k, 2) = wa2[i - 2] * dr3 - wa2[i - 1] * di3;
            CH (i, k, 2) = wa2[i - 2] * di3 + wa2[i - 1] * dr3;
            CH (i - 1, k, 3) = wa3[i - 2] * dr4 - wa3[i - 1] * di4;
            CH (i, k, 3) = wa3[i - 2] * di4 + wa3[i - 1] * dr4;
            CH (i - 1, k, 4) = wa4[i - 2] * dr5 - wa4[i - 1] * di5;
            CH (i, k, 4) = wa4[i - 2] * di5 + wa4[i - 1] * dr5;
        }
    }
#undef CC
#undef CH
}

//==============================================================================
// Complex passes: cc(ido, ip, l1) -> ch(ido, l1, ip), ido counted in doubles (re, im pairs).
// sign -1 forward, +1 backward; each output j != 0 is rotated by (wr + sign * i * wi).

inline void rotate (double re, double im, double wr, double wi, double sign, double& outRe, double& outIm) noexcept
{
    // sign selects the table value (+1) or its conjugate (-1), so one table and one set of complex
    // passes serve both directions.
    outRe = wr * re - sign * wi * im;
    outIm = wr * im + sign * wi * re;
}

GRAVLOW_VECTOR_CLONES void complexRadix2 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                          const double* FFT_RESTRICT wa1, double sign) noexcept
{
// There is no special first or last column here. The loop starts at i = 0, where the table holds
// the pair (1, 0), so any number of complex columns works, even a single one with ido = 2.
#define CC(i, j, k) cc[(i) + ido * ((j) + 2 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        for (int i = 0; i < ido; i += 2)
        {
            CH (i, k, 0) = CC (i, 0, k) + CC (i, 1, k);
            CH (i + 1, k, 0) = CC (i + 1, 0, k) + CC (i + 1, 1, k);
            const double tr2 = CC (i, 0, k) - CC (i, 1, k);
            const double ti2 = CC (i + 1, 0, k) - CC (i + 1, 1, k);
            rotate (tr2, ti2, wa1[i], wa1[i + 1], sign, CH (i, k, 1), CH (i + 1, k, 1));
        }
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void complexRadix3 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                          const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                          double sign) noexcept
{
    // The direction of the transform changes only the sine of the roots, so the sign is folded
    // into it once.
    const double s = sign * taui;
#define CC(i, j, k) cc[(i) + ido * ((j) + 3 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        for (int i = 0; i < ido; i += 2)
        {
            const double tr2 = CC (i, 1, k) + CC (i, 2, k);
            const double cr2 = CC (i, 0, k) + taur * tr2;
            CH (i, k, 0) = CC (i, 0, k) + tr2;
            const double ti2 = CC (i + 1, 1, k) + CC (i + 1, 2, k);
            const double ci2 = CC (i + 1, 0, k) + taur * ti2;
            CH (i + 1, k, 0) = CC (i + 1, 0, k) + ti2;
            // c3 still has to be multiplied by i. The two rotate calls do so by adding -ci3 to the
            // real and cr3 to the imaginary part for leg 1, and the opposite for leg 2.
            const double cr3 = s * (CC (i, 1, k) - CC (i, 2, k));
            const double ci3 = s * (CC (i + 1, 1, k) - CC (i + 1, 2, k));
            rotate (cr2 - ci3, ci2 + cr3, wa1[i], wa1[i + 1], sign, CH (i, k, 1), CH (i + 1, k, 1));
            rotate (cr2 + ci3, ci2 - cr3, wa2[i], wa2[i + 1], sign, CH (i, k, 2), CH (i + 1, k, 2));
        }
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void complexRadix4 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                          const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                          const double* FFT_RESTRICT wa3, double sign) noexcept
{
#define CC(i, j, k) cc[(i) + ido * ((j) + 4 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        for (int i = 0; i < ido; i += 2)
        {
            const double tr1 = CC (i, 0, k) - CC (i, 2, k);
            const double ti1 = CC (i + 1, 0, k) - CC (i + 1, 2, k);
            const double tr2 = CC (i, 0, k) + CC (i, 2, k);
            const double ti2 = CC (i + 1, 0, k) + CC (i + 1, 2, k);
            const double tr3 = CC (i, 1, k) + CC (i, 3, k);
            const double ti3 = CC (i + 1, 1, k) + CC (i + 1, 3, k);
            // sign * i * (a1 - a3)
            const double tr4 = -sign * (CC (i + 1, 1, k) - CC (i + 1, 3, k));
            const double ti4 = sign * (CC (i, 1, k) - CC (i, 3, k));
            // Output 0 is never rotated, since its twiddle is one. The others take the angle of
            // their leg number: wa1, wa2 and wa3 for legs 1, 2 and 3.
            CH (i, k, 0) = tr2 + tr3;
            CH (i + 1, k, 0) = ti2 + ti3;
            rotate (tr1 + tr4, ti1 + ti4, wa1[i], wa1[i + 1], sign, CH (i, k, 1), CH (i + 1, k, 1));
            rotate (tr2 - tr3, ti2 - ti3, wa2[i], wa2[i + 1], sign, CH (i, k, 2), CH (i + 1, k, 2));
            rotate (tr1 - tr4, ti1 - ti4, wa3[i], wa3[i + 1], sign, CH (i, k, 3), CH (i + 1, k, 3));
        }
    }
#undef CC
#undef CH
}

GRAVLOW_VECTOR_CLONES void complexRadix5 (int ido, int l1, const double* FFT_RESTRICT cc, double* FFT_RESTRICT ch,
                                          const double* FFT_RESTRICT wa1, const double* FFT_RESTRICT wa2,
                                          const double* FFT_RESTRICT wa3, const double* FFT_RESTRICT wa4,
                                          double sign) noexcept
{
    const double s11 = sign * ti11, s12 = sign * ti12;
#define CC(i, j, k) cc[(i) + ido * ((j) + 5 * (k))]
#define CH(i, k, j) ch[(i) + ido * ((k) + l1 * (j))]
    for (int k = 0; k < l1; ++k)
    {
        for (int i = 0; i < ido; i += 2)
        {
            // Legs are paired as 1 with 4 and 2 with 3, whose roots are conjugates: the sums s go
            // with the cosines, the differences d with the sines.
            const double sr14 = CC (i, 1, k) + CC (i, 4, k), si14 = CC (i + 1, 1, k) + CC (i + 1, 4, k);
            const double dr14 = CC (i, 1, k) - CC (i, 4, k), di14 = CC (i + 1, 1, k) - CC (i + 1, 4, k);
            const double sr23 = CC (i, 2, k) + CC (i, 3, k), si23 = CC (i + 1, 2, k) + CC (i + 1, 3, k);
            const double dr23 = CC (i, 2, k) - CC (i, 3, k), di23 = CC (i + 1, 2, k) - CC (i + 1, 3, k);
            const double r0 = CC (i, 0, k), i0 = CC (i + 1, 0, k);
            CH (i, k, 0) = r0 + sr14 + sr23;
            CH (i + 1, k, 0) = i0 + si14 + si23;
            const double cr2 = r0 + tr11 * sr14 + tr12 * sr23, ci2 = i0 + tr11 * si14 + tr12 * si23;
            const double cr3 = r0 + tr12 * sr14 + tr11 * sr23, ci3 = i0 + tr12 * si14 + tr11 * si23;
            // y1 = c2 + i d1, y4 = c2 - i d1, y2 = c3 + i d2, y3 = c3 - i d2 (d already carries the sign)
            const double d1r = s11 * dr14 + s12 * dr23, d1i = s11 * di14 + s12 * di23;
            const double d2r = s12 * dr14 - s11 * dr23, d2i = s12 * di14 - s11 * di23;
            rotate (cr2 - d1i, ci2 + d1r, wa1[i], wa1[i + 1], sign, CH (i, k, 1), CH (i + 1, k, 1));
            rotate (cr3 - d2i, ci3 + d2r, wa2[i], wa2[i + 1], sign, CH (i, k, 2), CH (i + 1, k, 2));
            rotate (cr3 + d2i, ci3 - d2r, wa3[i], wa3[i + 1], sign, CH (i, k, 3), CH (i + 1, k, 3));
            rotate (cr2 + d1i, ci2 - d1r, wa4[i], wa4[i + 1], sign, CH (i, k, 4), CH (i + 1, k, 4));
        }
    }
#undef CC
#undef CH
}

//==============================================================================
// Drivers. Each runs the passes alternately into `first` and `second` (the first pass reads
// `input`) and returns the array that holds the result.

double* fftRealForward (const FftSetup& setup, const double* input, double* first, double* second) noexcept
{
    const int n = setup.N;
    const int nf = setup.factors[1];
    const double* wa = setup.twiddles.data();
    const double* in = input;
    double* out = first;
    // l2 is the number of values still to be split. It starts at n and is divided by each radix,
    // so ido = n / l2 starts at 1 and grows.
    int l2 = n;
    // Pass p takes (ip - 1) * ido table entries, which add up to n - 1. This driver runs the
    // passes in the reverse of the table order, so it starts behind the last block and steps back.
    // For factors 2, 4, 4, 3 (n = 96) the offsets are 93, 84, 48 and 0.
    int iw = n - 1;

    for (int k1 = 1; k1 <= nf; ++k1)
    {
        const int ip = setup.factors[nf - k1 + 2];
        const int l1 = l2 / ip;
        const int ido = n / l2;
        iw -= (ip - 1) * ido;

        switch (ip)
        {
            case 4: realForwardRadix4 (ido, l1, in, out, wa + iw, wa + iw + ido, wa + iw + 2 * ido); break;
            case 2: realForwardRadix2 (ido, l1, in, out, wa + iw); break;
            case 3: realForwardRadix3 (ido, l1, in, out, wa + iw, wa + iw + ido); break;
            // Only radix 5 can arrive here, as factorise produces no radix other than 2, 3, 4 and
            // 5.
            default:
                realForwardRadix5 (ido, l1, in, out, wa + iw, wa + iw + ido, wa + iw + 2 * ido, wa + iw + 3 * ido);
                break;
        }

        l2 = l1;
        in = out;
        // The array just written becomes the next input and the other one the next target. `input`
        // is read by the first pass only, so it stays intact unless it is also one of the two work
        // arrays.
        out = (out == first) ? second : first;
    }

    // The cast is valid because after at least one pass `in` points to first or second, both
    // writable. With no factors it would be `input` itself, so transform handles that case before
    // calling a driver.
    return const_cast<double*> (in);
}

double* fftRealBackward (const FftSetup& setup, const double* input, double* first, double* second) noexcept
{
    const int n = setup.N;
    const int nf = setup.factors[1];
    const double* wa = setup.twiddles.data();
    const double* in = input;
    double* out = first;
    // Mirror image of the forward driver: l1 grows from 1 while ido shrinks to 1, and the table is
    // read from its start. For factors 2, 4, 4, 3 the offsets are 0, 48, 84 and 93.
    int l1 = 1;
    int iw = 0;

    for (int k1 = 1; k1 <= nf; ++k1)
    {
        const int ip = setup.factors[k1 + 1];
        const int l2 = ip * l1;
        const int ido = n / l2;

        switch (ip)
        {
            case 4: realBackwardRadix4 (ido, l1, in, out, wa + iw, wa + iw + ido, wa + iw + 2 * ido); break;
            case 2: realBackwardRadix2 (ido, l1, in, out, wa + iw); break;
            case 3: realBackwardRadix3 (ido, l1, in, out, wa + iw, wa + iw + ido); break;
            default:
                realBackwardRadix5 (ido, l1, in, out, wa + iw, wa + iw + ido, wa + iw + 2 * ido, wa + iw + 3 * ido);
                break;
        }

        l1 = l2;
        iw += (ip - 1) * ido;
        in = out;
        out = (out == first) ? second : first;
    }

    return const_cast<double*> (in);
}

double* fftComplex (const FftSetup& setup, const double* input, double* first, double* second, double sign) noexcept
{
    const int n = setup.N;
    const int nf = setup.factors[1];
    const double* wa = setup.twiddles.data();
    const double* in = input;
    double* out = first;
    int l1 = 1;
    // Both directions use the same factor order and table, and only `sign` differs.
    int iw = 0;

    for (int k1 = 1; k1 <= nf; ++k1)
    {
        const int ip = setup.factors[k1 + 1];
        const int l2 = ip * l1;
        // The width is counted in doubles, two per complex value, and it is also the size of the
        // twiddle block of one leg.
        const int idot = 2 * (n / l2);

        switch (ip)
        {
            case 4: complexRadix4 (idot, l1, in, out, wa + iw, wa + iw + idot, wa + iw + 2 * idot, sign); break;
            case 2: complexRadix2 (idot, l1, in, out, wa + iw, sign); break;
            case 3: complexRadix3 (idot, l1, in, out, wa + iw, wa + iw + idot, sign); break;
            default:
                complexRadix5 (idot, l1, in, out, wa + iw, wa + iw + idot, wa + iw + 2 * idot, wa + iw + 3 * idot,
                               sign);
                break;
        }

        l1 = l2;
        iw += (ip - 1) * idot;
        in = out;
        out = (out == first) ? second : first;
    }

    return const_cast<double*> (in);
}

//==============================================================================

bool factorise (int32_t n, int32_t kind, int32_t* factors) noexcept
{
    // The order matters for the real passes: 4 and 2 end up ahead of 3 and 5, so that the radix-3
    // and radix-5 passes see an odd ido. The complex passes accept any order. Trying 4 before 2
    // means the list holds at most one 2.
    static constexpr int32_t realRadices[] = { 4, 2, 3, 5 };
    static constexpr int32_t complexRadices[] = { 5, 3, 4, 2 };
    const int32_t* radices = (kind == fftKindReal) ? realRadices : complexRadices;

    int32_t remaining = n;
    int32_t nf = 0;

    for (int r = 0; r < 4; ++r)
    {
        const int32_t radix = radices[r];

        while (remaining != 1 && remaining % radix == 0)
        {
            // At most 13 factors are stored, in factors[2] to factors[14]. This also ends the loop
            // for n = 0, which stays divisible for ever. On this return factors[0] and factors[1]
            // have not been written.
            if (nf >= 13)
                return false;

            remaining /= radix;
            factors[2 + nf] = radix;
            ++nf;

            // A factor 2 goes to the front of the list.
            if (radix == 2 && nf != 1)
            {
                // Shifts the earlier factors up by one from the top down, so that none is
                // overwritten before it is copied. For n = 96 of the real kind, 4, 4, 2 becomes 2,
                // 4, 4, and the 3 is then appended.
                for (int i = nf - 1; i > 0; --i)
                    factors[2 + i] = factors[2 + i - 1];

                factors[2] = 2;
            }
        }
    }

    factors[0] = n;
    factors[1] = nf;

    int64_t product = 1;
    for (int i = 0; i < nf; ++i)
        product *= factors[2 + i];

    // A leftover prime shows up as a product that is too small: n = 28 yields the single factor 4,
    // so the result is false. n = 1 succeeds with no factors at all.
    return product == n;
}

void makeRealTwiddles (FftSetup& setup) noexcept
{
    const int n = setup.N;
    const int nf = setup.factors[1];
    double* wa = setup.twiddles.data();
    const double argh = 2.0 * pi / double (n);
    int is = 0;
    int l1 = 1;

    // The last factor is left out: there l2 = n and ido = 1, and the real passes return before
    // reading a twiddle.
    for (int k1 = 1; k1 < nf; ++k1)
    {
        const int ip = setup.factors[k1 + 1];
        const int l2 = l1 * ip;
        const int ido = n / l2;
        int ld = 0;

        for (int j = 1; j < ip; ++j)
        {
            ld += l1;
            int i = is;
            // The angle step of leg j is 2 pi j l1 / n, which equals 2 pi j / (ip * ido). With n =
            // 96, l1 = 2 and radix 4, leg 1 advances by 2 pi / 48 per complex column.
            const double argld = double (ld) * argh;
            double fi = 0.0;

            // Entry pairs line up with the passes, which read wa[i - 2] and wa[i - 1] for column
            // pair i. Each leg reserves ido doubles but may fill fewer: with ido = 12 five pairs
            // take 10 slots, and the last column uses constants instead.
            for (int ii = 3; ii <= ido; ii += 2)
            {
                i += 2;
                fi += 1.0;
                const double arg = fi * argld;
                wa[i - 2] = std::cos (arg);
                wa[i - 1] = std::sin (arg);
            }

            is += ido;
        }

        l1 = l2;
    }
}

void makeComplexTwiddles (FftSetup& setup) noexcept
{
    const int n = setup.N;
    const int nf = setup.factors[1];
    double* wa = setup.twiddles.data();
    const double argh = 2.0 * pi / double (n);
    int i = 0;
    int l1 = 1;

    // Here the last factor is included, unlike in the real table: the complex passes multiply even
    // their single remaining column by the stored (1, 0).
    for (int k1 = 1; k1 <= nf; ++k1)
    {
        const int ip = setup.factors[k1 + 1];
        const int l2 = l1 * ip;
        const int ido = n / l2;
        int ld = 0;

        for (int j = 1; j < ip; ++j)
        {
            // Every leg block opens with this unit twiddle for column 0.
            wa[i] = 1.0;
            wa[i + 1] = 0.0;
            ld += l1;
            const double argld = double (ld) * argh;

            for (int m = 1; m < ido; ++m)
            {
                i += 2;
                const double arg = double (m) * argld;
                wa[i] = std::cos (arg);
                wa[i + 1] = std::sin (arg);
            }

            // Moves past the last pair written, so a block is exactly 2 * ido doubles long, the
            // step by which fftComplex advances.
            i += 2;
        }

        l1 = l2;
    }
}

/** Real ordered layout <-> unordered layout, out of place or in place. */
void unorderedToOrdered (const double* in, double* out, int n) noexcept
{
    // Saved first because in place the move overwrites in[n - 1]. For n = 8 the layout r0 r1 i1 r2
    // i2 r3 i3 r4 becomes r0 r4 r1 i1 r2 i2 r3 i3. The regions overlap in that case, which memmove
    // allows and memcpy does not.
    const double nyquist = in[n - 1];
    std::memmove (out + 2, in + 1, size_t (n - 2) * sizeof (double));
    out[0] = in[0];
    out[1] = nyquist;
}

void orderedToUnordered (const double* in, double* out, int n) noexcept
{
    // The exact inverse of unorderedToOrdered; in[1] has to be read before the move writes over
    // it.
    const double nyquist = in[1];
    out[0] = in[0];
    std::memmove (out + 1, in + 2, size_t (n - 2) * sizeof (double));
    out[n - 1] = nyquist;
}

} // namespace

namespace fftreference
{
bool factorise (int32_t n, int32_t kind, int32_t* factors) noexcept
{
    // The leading :: reaches the function in the unnamed namespace. Without it the call would find
    // this function and recurse without end.
    return ::factorise (n, kind, factors);
}

// Needs N, kind and the factor list in place, and a table large enough for every pass: n - 1
// doubles for the real kind, 2 (n - 1) for the complex one. The two layouts differ, so a table
// fits only the drivers of its own kind.
void makeTwiddles (FftSetup& setup) noexcept
{
    if (setup.kind == fftKindReal)
        makeRealTwiddles (setup);
    else
        makeComplexTwiddles (setup);
}

void transform (const FftSetup& setup, const double* input, double* output, double* scratch, int32_t direction,
                int32_t ordered) noexcept
{
    // Number of doubles in the data, for either kind.
    const int count = 2 * setup.complexCount;
    const int nf = setup.factors[1];

    // No factors means length one, whose transform is the identity. The check on the pointers
    // avoids a memcpy of an array onto itself.
    if (nf == 0)
    {
        if (input != output)
            std::memcpy (output, input, size_t (count) * sizeof (double));
        return;
    }

    const bool real = setup.kind == fftKindReal;

    if (real && direction == fftBackward && ordered != 0)
    {
        // Reorder into the array from which an even or odd number of passes ends in output.
        double* start = (nf % 2 == 0) ? output : scratch;
        // Works when input and start are the same array. Whenever input is not output, it is left
        // unchanged.
        orderedToUnordered (input, start, count);
        double* other = (start == output) ? scratch : output;
        // start serves as both the source and the second work array, which is allowed because the
        // first pass has read all of it before the second writes there. Three passes go scratch,
        // output, scratch, output; two go output, scratch, output. No final copy is needed.
        fftRealBackward (setup, start, other, start);
        return;
    }

    // The first pass reads input; choose the first target so that the last pass writes output.
    // With input == output and an odd pass count the chain must start in scratch and ends there.
    double* first = (nf % 2 == 1) ? output : scratch;
    // With separate arrays and three passes the chain is input, output, scratch, output. In place
    // with two passes it is output, scratch, output, which needs no swap.
    double* second = (first == output) ? scratch : output;

    // Without the swap the first pass would read and write the same array, and would overwrite
    // values it still has to read. In place with three passes the chain becomes output, scratch,
    // output, scratch, and the result is moved to output at the end.
    if (first == input)
        std::swap (first, second);

    double* result;

    if (! real)
        result = fftComplex (setup, input, first, second, direction == fftForward ? -1.0 : 1.0);
    else if (direction == fftForward)
        result = fftRealForward (setup, input, first, second);
    else
        result = fftRealBackward (setup, input, first, second);

    // The reordering accepts result equal to output as well as result in scratch, so it also does
    // the job of the final copy.
    if (real && direction == fftForward && ordered != 0)
        unorderedToOrdered (result, output, count);
    else if (result != output)
        std::memcpy (output, result, size_t (count) * sizeof (double));
}
} // namespace fftreference
