#include "engine/ConvolverKernels.h"

#include <algorithm>

namespace convolverkernels
{
namespace
{
/** Outputs j0 ... j0 + G - 1 in the chain order of the header, one multiply and one add per term. */
template <int G>
void directGroup (const double* taps, int tapCount, const double* newest, double* out) noexcept
{
    double total[G] = {};
    for (int c = 0; c < tapCount; c += chainTaps)
    {
        double acc[G] = {};
        for (int i = 0; i < chainTaps; ++i)
        {
            const double h = taps[c + i];
            const double* x = newest + c + i;
            for (int j = 0; j < G; ++j)
                acc[j] = acc[j] + h * x[-j];
        }
        for (int j = 0; j < G; ++j)
            total[j] = c == 0 ? acc[j] : total[j] + acc[j];
    }
    for (int j = 0; j < G; ++j)
        out[j] = total[j];
}
} // namespace

void directPortable (const double* taps, int tapCount, const double* newest, int count, double* out) noexcept
{
    int j = 0;
    for (; j + 8 <= count; j += 8)
        directGroup<8> (taps, tapCount, newest - j, out + j);
    for (; j < count; ++j)
        directGroup<1> (taps, tapCount, newest - j, out + j);
}

DirectFunction directFor (FftKernels kernels) noexcept
{
    const bool avx2 = (kernels == FftKernels::avx2 || kernels == FftKernels::avx512 || kernels == FftKernels::automatic)
                      && fftKernelsAvailable (FftKernels::avx2);
    return avx2 ? directAvx2 : directPortable;
}
} // namespace convolverkernels
