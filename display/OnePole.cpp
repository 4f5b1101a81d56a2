/*
 * Turns a corner frequency into smoothing coefficients that leave a constant input unchanged.
 */
#include "display/OnePole.h"

#include <cmath>

OnePole designOnePoleLowpass (double fc) noexcept
{
    OnePole filter;

    if (fc < 0.5)
    {
        // At fc = 0.25, k is 1, so b0 = b1 = 0.5 and a1 = 0.
        const double k = 1.0 / std::tan (M_PI * fc);
        filter.b0 = 1.0 / (k + 1.0);
        filter.b1 = filter.b0;
        filter.a1 = (k - 1.0) / (k + 1.0);
    }

    return filter;
}
