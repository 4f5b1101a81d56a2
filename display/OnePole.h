#pragma once

/** Display-side smoothing helpers: a first-order recursive filter and its bilinear low-pass design.

    Used by the spectrum display model on the message thread; not meant for the audio path.
*/

/** First-order filter y = b0·x + b1·x1 + a1·y1.

    The feedback coefficient carries a plus sign, so a stable low-pass has 0 <= a1 < 1.
    Default-constructed it is the identity (b0 = 1) with zero state.
*/
struct OnePole
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double x1 = 0.0; ///< previous input
    double y1 = 0.0; ///< previous output

    /** Filters one value and returns the new output. */
    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** Puts the filter into the steady state it would reach for a constant input. */
    void reset (double steadyInput) noexcept
    {
        x1 = steadyInput;
        // A pole at 1 has no steady state; holding the input is the least surprising answer.
        y1 = a1 != 1.0 ? (b0 + b1) * steadyInput / (1.0 - a1) : steadyInput;
    }

    /** Copies the three coefficients of another filter, keeping this filter's state. */
    void setCoefficients (const OnePole& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        a1 = other.a1;
    }

    /** Makes the filter pass its input through unchanged; the state is kept. */
    void setIdentity() noexcept
    {
        b0 = 1.0;
        b1 = 0.0;
        a1 = 0.0;
    }
};

/** Bilinear first-order low-pass with its corner at fc cycles per update.

    For fc below 0.5 (Nyquist of the update rate): k = 1 / tan(pi·fc), b0 = b1 = 1/(k + 1),
    a1 = (k - 1)/(k + 1). Otherwise the identity. Only the coefficients of the result are set;
    its state is zero.
*/
OnePole designOnePoleLowpass (double fc) noexcept;
