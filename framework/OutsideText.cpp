#include "framework/OutsideText.h"

namespace OutsideText
{
namespace
{
bool isLineOrControl (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

/** The first maximumLength characters of text (each control character a space when flatten),
    ended by an ellipsis when text holds more. */
juce::String cut (const juce::String& text, int maximumLength, bool flatten)
{
    const int limit = juce::jmax (1, maximumLength);
    auto p = text.getCharPointer();
    auto end = p;
    int count = 0;
    bool hasControl = false;
    while (! end.isEmpty() && count < limit)
    {
        hasControl = hasControl || isLineOrControl (*end);
        ++end;
        ++count;
    }

    const bool longer = ! end.isEmpty();
    if (! longer && ! (flatten && hasControl))
        return text;

    // The kept characters: one fewer than the limit when the ellipsis needs its place.
    if (longer)
    {
        end = p;
        for (int i = 0; i < limit - 1; ++i)
            ++end;
    }

    juce::String result;
    result.preallocateBytes ((size_t) (end.getAddress() - p.getAddress()) + 4);
    for (auto q = p; q != end; ++q)
        result += (flatten && isLineOrControl (*q)) ? juce::juce_wchar (' ') : *q;
    if (longer)
        result += ellipsis;
    return result;
}
} // namespace

juce::String bounded (const juce::String& text, int maximumLength)
{
    return cut (text, maximumLength, false);
}

juce::String oneLine (const juce::String& text, int maximumLength)
{
    return cut (text, maximumLength, true);
}
} // namespace OutsideText
