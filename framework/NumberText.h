#pragma once

#include <juce_core/juce_core.h>

/** Locale-independent number text, used by every parameter formatter and parser.

    The C library's printf and scanf follow the process locale, so a host running under a
    decimal-comma locale would write "5,25" into settings files and fail to read "2.5" back.
    These helpers always use "." and never look at the locale. All of them are thread-safe
    and allocate nothing beyond the returned String.
*/
namespace NumberText
{
/** The text printf("%.*f", decimals, x) gives in the C locale (decimals limited to 0..100). */
juce::String formatFixed (double x, int decimals);

/** The text printf("%d", (int) std::floor (x + 0.5)) gives, for any finite x (no int overflow). */
juce::String formatRoundedInteger (double x);

/** Reads a number at the start of text as scanf("%lf") does in the C locale: leading blanks are
    skipped, a sign, decimal or hexadecimal digits and an exponent are accepted, trailing text is
    ignored. A number that is not finite ("nan", "inf", an overflow) counts as no number.
    @returns true and sets out when a finite number was read; otherwise out is left alone. */
bool readLeadingNumber (const juce::String& text, double& out);

/** As readLeadingNumber, after every "," of the text has been turned into ".". */
bool readLeadingNumberWithComma (const juce::String& text, double& out);
} // namespace NumberText
