/*
 * Pins the theme palette in two steps: each array entry is compared with a literal ARGB value,
 * then the named colours are checked to be references into that array, so that a name and its slot
 * cannot drift apart.
 */
#include <gtest/gtest.h>

#include "support/ColourText.h"
#include "ui/ThemeColours.h"

using gravlow::test::hex;

// Every entry, the derived ones (2, 4, 5, 18, 19, 26, 30 to 41) included.
TEST (ThemeColours, PaletteEntriesHaveTheirValues)
{
    // Sized by numEntries: a surplus value does not compile, and a missing one becomes 0 and fails
    // against any entry that is not transparent black.
    const juce::uint32 expected[ThemeColours::numEntries] = {
        0xffffffff, 0xff50bfef, 0xff778c95, 0xfffafad2, 0xff9c9c94, 0xff9c9c83, 0xff848484, 0xffaaaaaa, 0xff444444,
        0xff141414, 0xff303030, 0xff878787, 0xffff5f5f, 0xffa3d900, 0xffff4dff, 0xffffff4d, 0x30000000, 0xff99ccff,
        0xffe5ff99, 0xffff99ff, 0xffffff99, 0xffcde399, 0xff7583ff, 0xffa980ff, 0xffa8a8b7, 0xff646473, 0xffffcc99,
        0xff99ffc1, 0xffff7c8e, 0xffb0b0b0, 0xffb08989, 0xff899661, 0xff7e99a5, 0xffb085b0, 0xffb0b085, 0xffacaca3,
        0xffffffff, 0xffff8f8f, 0xff80cdef, 0xffff82ff, 0xffffff82, 0xfffafade,
    };

    for (int i = 0; i < ThemeColours::numEntries; ++i)
        EXPECT_EQ (hex (ThemeColours::entries[i]), hex (juce::Colour (expected[i]))) << "entry " << i;
}

TEST (ThemeColours, NamedEntriesAreThePaletteSlots)
{
    // clang-format off
    struct Named { const juce::Colour& colour; int index; juce::uint32 value; };
    // clang-format on
    const Named named[] = {
        // clang-format off
        { ThemeColours::text, 0, 0xffffffff },        { ThemeColours::neutral, 6, 0xff848484 },
        { ThemeColours::background, 9, 0xff141414 },  { ThemeColours::accent, 17, 0xff99ccff },
        { ThemeColours::accentComplement, 26, 0xffffcc99 }, { ThemeColours::highlight, 28, 0xffff7c8e },
        { ThemeColours::dimText, 29, 0xffb0b0b0 },
        // clang-format on
    };

    for (const auto& n : named)
    {
        // Compares addresses, because values cannot identify a slot: entries 0 and 36 are both
        // 0xffffffff.
        EXPECT_EQ (&n.colour, &ThemeColours::entries[n.index]) << n.index;
        EXPECT_EQ (n.colour.getARGB(), n.value) << n.index;
    }
}
