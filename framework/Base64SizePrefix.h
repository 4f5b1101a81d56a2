#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The size before the dot of the framework's base64 block text ("<size>.<data>", as
    MemoryBlock::toBase64Encoding writes it), read here before the framework's decoder sees the
    text. That decoder allocates the size as it reads it (as an int: "-1." or "4294967295." asks
    for all of memory), and only our JUCE patch makes it refuse a size the data cannot hold: a check
    that calls it is only as safe as the patch.

    Any thread; no shared state.
*/
namespace Base64SizePrefix
{
/** The size the decoder would allocate for text, read as it reads it (leading white space, an
    optional minus sign, the digits up to the first other character), when that size is no more
    than the characters after the dot can hold (six bits each). Nothing when text has no dot (the decoder
    then refuses it at once), when the size is below zero or beyond that. */
std::optional<size_t> read (const juce::String& text);
} // namespace Base64SizePrefix
