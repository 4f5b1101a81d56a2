#include <gtest/gtest.h>

#include "framework/Base64SizePrefix.h"

#include <optional>

// The size before the dot is read as the framework's decoder reads it, and refused where that
// decoder, without our patch of it, would allocate more than the data can hold.

TEST (Base64SizePrefix, TheSizeIsReadAsTheDecoderReadsItAndRefusedBeyondTheData)
{
    const juce::String eight ("AAAAAAAAAAA"); // eleven characters: 66 bits, 8 whole bytes
    struct Case
    {
        juce::String text;
        std::optional<size_t> expected;
    };
    // clang-format off
    const Case cases[] = {
        { "no dot",                                 std::nullopt },
        { "",                                       std::nullopt },
        { "0.",                                     0u },
        { ".",                                      0u },           // no digits: the decoder reads 0
        { "8." + eight,                             8u },           // all the data holds
        { "9." + eight,                             std::nullopt },
        { " \t\n8." + eight,                        8u },           // white space before the digits
        { "+8." + eight,                            0u },           // no sign but '-': no digits
        { "-0." + eight,                            0u },
        { "-1." + eight,                            std::nullopt }, // (size_t) -1 unchecked
        { "8x9." + eight,                           8u },           // the digits end at the first other character
        { "x9." + eight,                            0u },
        { "00000000000000000000008." + eight,       8u },           // leading zeros never wrap
        { "2147483647." + eight,                    std::nullopt },
        { "4294967295." + eight,                    std::nullopt }, // -1 as an int
        { "18446744073709551624." + eight,          std::nullopt }, // 8 after a 64-bit wrap
        { "8.AAAA.AAAAAAA",                         8u },           // the first dot counts
        { "9." + juce::String::repeatedString ("A", 12), 9u },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (Base64SizePrefix::read (c.text), c.expected) << '"' << c.text << '"';
}
