#include "framework/Base64SizePrefix.h"

namespace Base64SizePrefix
{
std::optional<size_t> read (const juce::String& text)
{
    const auto start = text.getCharPointer();
    const auto dot = juce::CharacterFunctions::find (start, (juce::juce_wchar) '.');
    if (dot.isEmpty())
        return std::nullopt;

    const auto holds = (size_t) (dot + 1).length() * 3 / 4;

    // As the decoder's getIntValue reads it: white space, a minus sign, digits. Counted up no
    // further than one past what the data holds, so that no number of digits can wrap.
    auto p = start;
    while (p != dot && (*p == ' ' || (*p >= 9 && *p <= 13)))
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    size_t size = 0;
    for (; p != dot && *p >= '0' && *p <= '9'; ++p)
    {
        size = size * 10 + (size_t) (*p - '0');
        if (size > holds)
            return std::nullopt;
    }
    if (negative && size > 0)
        return std::nullopt;
    return size;
}
} // namespace Base64SizePrefix
