/*
 * Checks that text from outside is cut to a bound and flattened to one line before it is shown. A
 * table runs names through shownName and compares both the exact result and the length, then
 * bounded is tried alone to show that the cutting and the flattening are separate steps. The last
 * test follows the same rule through a real failure: an export to a long path with a line break in
 * it has to yield a short, single-line message.
 */
#include <gtest/gtest.h>

#include "framework/LocalDataPackage.h"
#include "framework/OutsideText.h"
#include "LocalDataFixture.h"

namespace
{
juce::String repeatedText (const juce::String& s, int n)
{
    return juce::String::repeatedString (s, n);
}

juce::String characterText (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}
} // namespace

TEST (OutsideText, ANameShowsAtMostItsBoundOnOneLineAndAShortOneAsItIs)
{
    const int bound = OutsideText::maximumNameLength;
    const auto ellipsis = characterText (OutsideText::ellipsis);
    // A lone surrogate is half of a UTF-16 pair and no character by itself, so it tests counting
    // on malformed text.
    const auto cjk = characterText (0x6c34), acute = characterText (0x0301), surrogate = characterText (0xd800);

    // clang-format off
    struct Case { const char* what; juce::String name, shown; };
    // The ellipsis counts towards the bound: one character too many leaves bound - 1 characters
    // plus the ellipsis. Each break character becomes one blank, so "\r\n" gives two and the
    // length stays the same.
    const Case cases[] = {
        { "a plain name",                  "Night Bass",                        "Night Bass" },
        { "exactly at the bound",          repeatedText ("W", bound),           repeatedText ("W", bound) },
        { "one beyond the bound",          repeatedText ("W", bound + 1),       repeatedText ("W", bound - 1) + ellipsis },
        { "a long run",                    repeatedText ("W", 100000),          repeatedText ("W", bound - 1) + ellipsis },
        { "CJK",                           repeatedText (cjk, 5000),            repeatedText (cjk, bound - 1) + ellipsis },
        { "combining marks",               "e" + repeatedText (acute, 5000),    "e" + repeatedText (acute, bound - 2) + ellipsis },
        { "lone surrogates",               repeatedText (surrogate, 5000),      repeatedText (surrogate, bound - 1) + ellipsis },
        { "line breaks and tabs",          "a\r\nb\tc\nd",                      "a  b c d" },
        { "many line breaks",              repeatedText ("\n", 5000),           repeatedText (" ", bound - 1) + ellipsis },
        { "line and paragraph separators", "a" + characterText (0x2028) + "b" + characterText (0x2029), "a b " },
        { "empty",                         "",                                  "" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto shown = OutsideText::shownName (c.name);
        EXPECT_EQ (shown, c.shown) << c.what;
        EXPECT_LE (shown.length(), bound) << c.what;
    }

    // Bounded alone keeps the line breaks.
    EXPECT_EQ (OutsideText::bounded ("a\nb", 8), "a\nb");
    // Four characters in all: "a", the line break, "b" and the ellipsis.
    EXPECT_EQ (OutsideText::bounded ("a\nbcdefgh", 4), "a\nb" + ellipsis);
}

TEST_F (LocalData, AReportQuotesAPathBoundedOnOneLine)
{
    makeTypicalData();
    // One path component of 401 characters with a break in the middle; common file systems limit a
    // name to 255.
    const auto folder = repeatedText ("d", 200) + "\n" + repeatedText ("e", 200);
    const auto report = LocalDataPackage (maker).exportTo (root.getChildFile (folder + "/export.zip"));

    ASSERT_FALSE (report.wasOk());
    // Without a quote in the message this is empty, and the startsWith check below fails.
    const auto quoted =
        report.message.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
    // The start of the path survives the shortening, so the reader still sees where the export was
    // going.
    EXPECT_TRUE (quoted.startsWith (root.getFullPathName())) << report.message;
    EXPECT_LE (quoted.length(), OutsideText::maximumPathLength) << report.message;
    EXPECT_FALSE (report.message.containsAnyOf ("\r\n")) << report.message;
}
