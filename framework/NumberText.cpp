#include "framework/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace
{
/** One C locale object for the whole process; newlocale is thread-safe and the object is never freed. */
locale_t getCLocale()
{
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    return cLocale;
}
} // namespace

namespace NumberText
{
juce::String formatFixed (double x, int decimals)
{
    decimals = juce::jlimit (0, 100, decimals);
    // Enough for the largest double (309 digits) plus sign, point and 100 decimals.
    char buffer[420];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), x, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String formatRoundedInteger (double x)
{
    // Adding 0.0 turns a negative zero into a positive one, as an int would be.
    return formatFixed (std::floor (x + 0.5) + 0.0, 0);
}

bool readLeadingNumber (const juce::String& text, double& out)
{
    const auto utf8 = text.toStdString();
    const char* start = utf8.c_str();
    char* end = nullptr;
    const double parsed = strtod_l (start, &end, getCLocale());
    if (end == start || ! std::isfinite (parsed))
        return false;
    out = parsed;
    return true;
}

bool readLeadingNumberWithComma (const juce::String& text, double& out)
{
    return readLeadingNumber (text.replaceCharacter (',', '.'), out);
}
} // namespace NumberText
