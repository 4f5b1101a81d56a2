/*
 * Checks the table of embedded files from both sides: through the lookup by name and through the
 * directly named arrays, which must give the same pointer and size. The lookup works on a hash of
 * the name, so nameHash repeats that rule independently, and the tests use it to show that no two
 * entries collide and that a different name with an equal hash finds the same entry. Names that
 * are not in the table must give null and a size of zero. The help texts are also parsed, to show
 * that their contents are well formed. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "ui/EmbeddedResources.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace
{
// The lookup rule written out naively: h = 31 h + c over the name's bytes as signed chars.
uint32_t nameHash (const char* name)
{
    // The sum is kept unsigned so that overflow wraps modulo 2^32, which is well defined. A byte
    // above 127 counts as negative and is sign-extended: 0xE9 is -23 and therefore subtracts 23.
    // The name must not be null, as the loop reads up to its terminator.
    uint32_t h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *name;
    return h;
}
} // namespace

TEST (EmbeddedResources, EveryFontFaceIsFoundByItsNameWithItsDirectBytes)
{
    // clang-format off
    struct Face { const char* name; const char* data; int size; };
    // clang-format on
    const Face faces[] = {
        // clang-format off
        { "OpenSansLight_ttf",           EmbeddedResources::OpenSansLight_ttf,           EmbeddedResources::OpenSansLight_ttfSize },
        { "OpenSansLightItalic_ttf",     EmbeddedResources::OpenSansLightItalic_ttf,     EmbeddedResources::OpenSansLightItalic_ttfSize },
        { "OpenSansRegular_ttf",         EmbeddedResources::OpenSansRegular_ttf,         EmbeddedResources::OpenSansRegular_ttfSize },
        { "OpenSansItalic_ttf",          EmbeddedResources::OpenSansItalic_ttf,          EmbeddedResources::OpenSansItalic_ttfSize },
        { "OpenSansSemiBold_ttf",        EmbeddedResources::OpenSansSemiBold_ttf,        EmbeddedResources::OpenSansSemiBold_ttfSize },
        { "OpenSansSemiBoldItalic_ttf",  EmbeddedResources::OpenSansSemiBoldItalic_ttf,  EmbeddedResources::OpenSansSemiBoldItalic_ttfSize },
        { "OpenSansBold_ttf",            EmbeddedResources::OpenSansBold_ttf,            EmbeddedResources::OpenSansBold_ttfSize },
        { "OpenSansBoldItalic_ttf",      EmbeddedResources::OpenSansBoldItalic_ttf,      EmbeddedResources::OpenSansBoldItalic_ttfSize },
        { "OpenSansExtraBold_ttf",       EmbeddedResources::OpenSansExtraBold_ttf,       EmbeddedResources::OpenSansExtraBold_ttfSize },
        { "OpenSansExtraBoldItalic_ttf", EmbeddedResources::OpenSansExtraBoldItalic_ttf, EmbeddedResources::OpenSansExtraBoldItalic_ttfSize },
        // clang-format on
    };

    for (const auto& face : faces)
    {
        // Starts at a value no resource can have, so a lookup that left the size unset would be
        // noticed.
        int size = -1;
        const char* data = EmbeddedResources::getNamedResource (face.name, size);
        // Comparing the addresses, not the contents, shows that the lookup hands out the embedded
        // array itself and no copy.
        EXPECT_EQ (data, face.data) << face.name;
        EXPECT_EQ (size, face.size) << face.name;
        // An assertion, so that the four bytes compared next are known to exist. The signature
        // contains zero bytes, which is why it is compared with memcmp and not as a string.
        ASSERT_GT (size, 12) << face.name;
        // A TrueType file starts with the sfnt version 0x00010000.
        EXPECT_EQ (0, std::memcmp (data, "\x00\x01\x00\x00", 4)) << face.name;
    }
}

TEST (EmbeddedResources, EveryEntryIsFollowedByAZeroByteAndHasItsOwnHash)
{
    // Since the lookup goes by hash, two names with the same hash could not be told apart.
    // insert() reports false in second when the hash is already in the set, which exposes the
    // collision.
    std::set<uint32_t> hashes;

    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
    {
        const char* name = EmbeddedResources::namedResourceList[i];
        int size = 0;
        const char* data = EmbeddedResources::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        EXPECT_GT (size, 0) << name;
        // Reads one byte past the counted size. That zero is not part of the resource, but it lets
        // a text resource be used as a C string.
        EXPECT_EQ (data[size], 0) << name;
        EXPECT_TRUE (hashes.insert (nameHash (name)).second) << "hash shared by " << name;
    }
}

TEST (EmbeddedResources, AbsentNamesYieldNullAndSizeZero)
{
    // The list includes a null pointer, which the lookup has to accept, and a real file name with
    // a dot where the table's name has an underscore.
    const char* absent[] = { "HandleShader_shader", "authors_txt",        "", nullptr, "IconFont_ttf",
                             "readme_txt",          "OpenSansRegular.ttf" };

    for (const char* name : absent)
    {
        // An arbitrary non-zero start, so the zero expected below must have been written by the
        // lookup.
        int size = 12345;
        EXPECT_EQ (EmbeddedResources::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "(null)");
    }
}

TEST (EmbeddedResources, LookupGoesByHashNotByString)
{
    // "tf" and "uG" give the same hash contribution (116 * 31 + 102 == 117 * 31 + 71), so this
    // other name hashes to the Regular face's key and finds that entry.
    const char* twin = "OpenSansRegular_tuG";
    // Makes sure that the premise holds before the lookup is tried. Both names share the prefix
    // OpenSansRegular_t and have the same length, so equal contributions from the last two
    // characters make the whole hashes equal.
    ASSERT_EQ (nameHash (twin), nameHash ("OpenSansRegular_ttf"));

    int size = 0;
    EXPECT_EQ (EmbeddedResources::getNamedResource (twin, size), EmbeddedResources::OpenSansRegular_ttf);
    EXPECT_EQ (size, EmbeddedResources::OpenSansRegular_ttfSize);
}

TEST (EmbeddedResources, TheHelpTextsAreThereUnderTheirNames)
{
    // The JSON texts by name; each parses to an object with a "help" object of entries.
    // clang-format off
    struct Json { const char* name; const char* someKey; int entries; };
    // clang-format on
    for (const auto& j : { Json { "help_json", "frequency", 20 }, Json { "defaultHelp_json", "undoRedo", 5 } })
    {
        int size = 0;
        const char* data = EmbeddedResources::getNamedResource (j.name, size);
        ASSERT_NE (data, nullptr) << j.name;
        juce::var parsed;
        // The text is decoded by its size, so the parse does not depend on the zero byte that
        // follows it.
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (data, size), parsed).wasOk()) << j.name;
        // When the property is missing or is not an object this gives null, which the next line
        // catches before the pointer is used.
        auto* help = parsed.getProperty ("help", {}).getDynamicObject();
        ASSERT_NE (help, nullptr) << j.name;
        // The count is exact, so adding or removing a help entry means changing the number in the
        // table above as well.
        EXPECT_EQ (help->getProperties().size(), j.entries) << j.name;
        EXPECT_TRUE (help->getProperty (j.someKey).getDynamicObject() != nullptr) << j.name;
    }

    // The XML texts directly: the product's is an empty helpResources element, exactly so.
    EXPECT_EQ (juce::String::fromUTF8 (EmbeddedResources::help_xml, EmbeddedResources::help_xmlSize),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<helpResources>\n</helpResources>");
    // The size counts neither a final newline nor the zero byte that follows: 38 characters of
    // declaration, 15 and 16 for the two tags, and two line breaks make 71.
    EXPECT_EQ (EmbeddedResources::help_xmlSize, 71);
    const auto framework = juce::parseXML (
        juce::String::fromUTF8 (EmbeddedResources::defaultHelp_xml, EmbeddedResources::defaultHelp_xmlSize));
    ASSERT_NE (framework, nullptr);
    EXPECT_EQ (framework->getTagName(), "helpResources");
}
