#include <gtest/gtest.h>

#include "framework/OutsideXml.h"
#include "framework/SettingsXml.h"
#include "support/Watchdog.h"

#include <functional>
#include <random>

// The XML gate: what it accepts the framework's parser reads no deeper than the limit, and what
// the parser would read in another way than the gate's walk is refused.

namespace
{
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}

juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}
} // namespace

TEST (OutsideXml, AcceptsThePlainFormAndRefusesWhatTheParserWouldReadDifferently)
{
    // What this system writes: declaration, CR LF, wrapped attributes, every escape.
    juce::XmlElement written ("MorveltLabs");
    auto* presets = written.createNewChildElement ("presets");
    auto* preset = presets->createNewChildElement ("preset");
    preset->setAttribute ("_Name_", "Rock & \"Roll\" <live> 'now'\r\n\t\x01");
    for (int i = 0; i < 40; ++i)
        preset->setAttribute ("attribute" + juce::String (i), juce::String (i * 1.5));
    preset->createNewChildElement ("logical")->setAttribute ("freq", 30.0);
    presets->createNewChildElement ("note")->addTextElement ("a < b & c > d");
    const auto ownFile = written.toString (xmlFileFormat);

    // clang-format off
    struct Case { const char* what; juce::String text; OutsideXml::Extent extent; bool accepted; };
    const Case cases[] = {
        { "what the writer writes", ownFile, OutsideXml::Extent::firstElement, true },
        { "comments, instructions, CDATA", "<?xml version=\"1.0\"?><!-- a --><?pi x?><r><![CDATA[<b></r>]]><!-- </r> --><c/>text</r>", OutsideXml::Extent::firstElement, true },
        { "an instruction inside an element", "<r><?pi?>text</r>", OutsideXml::Extent::firstElement, false },
        { "quotes hiding tags", "<r a='</r>' b=\"<x>\"><c/></r>", OutsideXml::Extent::firstElement, true },
        { "numeric references", "<r a=\"&#60;&#x3C;&#X3c;\">&#1234;&AMP;</r>", OutsideXml::Extent::firstElement, true },
        { "at the limit", nested (OutsideXml::maximumDepth), OutsideXml::Extent::firstElement, true },
        { "one beyond the limit", nested (OutsideXml::maximumDepth + 1), OutsideXml::Extent::firstElement, false },
        { "self-closed beyond the limit", juce::String::repeatedString ("<a>", 64) + "<b/>" + juce::String::repeatedString ("</a>", 64), OutsideXml::Extent::firstElement, false },
        { "a hundred thousand levels", juce::String::repeatedString ("<a>", 100000), OutsideXml::Extent::firstElement, false },
        { "a document type", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", OutsideXml::Extent::firstElement, false },
        { "an unknown reference", "<r>&e;</r>", OutsideXml::Extent::firstElement, false },
        { "a reference naming tags", "<r>&<a><a><a>;</r>", OutsideXml::Extent::firstElement, false },
        { "a reference hiding a closing tag", "<r><a>&</a>;<a>&</a>;<a></a></a></a></r>", OutsideXml::Extent::firstElement, false },
        { "a numeric reference cut short", "<r><a>&#x</a><a></a></a></r>", OutsideXml::Extent::firstElement, false },
        { "a reference in a value cut short", "<r a=\"&e\"><b c=\";\"/></r>", OutsideXml::Extent::firstElement, false },
        { "a comment inside a tag", "<r <!-- > -->/>", OutsideXml::Extent::firstElement, false },
        { "a blank after the bracket", "< r/>", OutsideXml::Extent::firstElement, false },
        { "an unquoted value", "<r a=1/>", OutsideXml::Extent::firstElement, false },
        { "an unterminated comment", "<r><!-- </r>", OutsideXml::Extent::firstElement, false },
        { "an unterminated value", "<r a=\"</r>", OutsideXml::Extent::firstElement, false },
        { "unclosed", "<r><a>", OutsideXml::Extent::firstElement, false },
        { "no element", "just text", OutsideXml::Extent::firstElement, false },
        { "empty", "", OutsideXml::Extent::firstElement, false },
        { "text after the element, first only", "<r/>more", OutsideXml::Extent::firstElement, true },
        { "text after the element", "<r/>more", OutsideXml::Extent::singleElement, false },
        { "a second element", "<r/><r/>", OutsideXml::Extent::singleElement, false },
        { "a comment after the element", "<r/><!-- -->", OutsideXml::Extent::singleElement, false },
        { "blanks after the element", "<r a=\"1\"/> \r\n\t", OutsideXml::Extent::singleElement, true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto result = OutsideXml::check (c.text, c.extent);
        EXPECT_EQ (result.wasOk(), c.accepted) << c.what << ": " << result.getErrorMessage();

        juce::String error;
        const auto element = OutsideXml::parse (c.text, &error, c.extent);
        if (c.accepted)
        {
            ASSERT_NE (element, nullptr) << c.what << ": " << error;
            EXPECT_LE (depthOf (*element), OutsideXml::maximumDepth) << c.what;
        }
        else
        {
            EXPECT_EQ (element, nullptr) << c.what;
            EXPECT_TRUE (error.isNotEmpty()) << c.what;
        }
    }
}

// Random documents of the tokens where a walk and the parser could part ways: whatever the gate
// accepts at a small limit, the parser never reads deeper.
TEST (OutsideXml, WhatTheGateAcceptsNeverNestsDeeperInTheParser)
{
    const char* const tokens[] = { "<a>",  "</a>", "<a/>", "<a b=\"", "<a b='",    "\"",  "'",  ">",    "/>",
                                   "<!--", "-->",  "<?",   "?>",      "<![CDATA[", "]]>", "&",  "amp;", "&#x",
                                   "&#1",  ";",    " ",    "x",       "=",         "<",   "</", "\r\n" };
    constexpr int limit = 3;
    std::mt19937 random (20261216);
    // The parser itself can loop for ever on some texts; the gate must keep every one of them out.
    const gravlow::test::Watchdog watchdog ("parsing random documents the gate accepted", 120);
    int accepted = 0;

    for (int round = 0; round < 100000; ++round)
    {
        juce::String text ("<r>");
        const int length = 1 + (int) (random() % 24);
        for (int i = 0; i < length; ++i)
            text << tokens[random() % (sizeof (tokens) / sizeof (tokens[0]))];
        text << "</r>";

        if (OutsideXml::check (text, OutsideXml::Extent::firstElement, limit).failed())
            continue;
        ++accepted;
        if (const auto element = juce::parseXML (text))
            ASSERT_LE (depthOf (*element), limit) << text;
    }
    // The documents are random, but enough of them must pass for the property to mean something.
    EXPECT_GT (accepted, 1000);
}

// Each limit of the gate, met exactly and passed by one: what meets it the parser reads whole (the
// gate counts as the parser reads), what passes it is refused with the reason.
TEST (OutsideXml, EveryLimitIsTakenUpToItsValueAndRefusedOneBeyond)
{
    const auto& limits = OutsideXml::limits;
    const auto elements = [] (int count) { return "<r>" + juce::String::repeatedString ("<a/>", count - 1) + "</r>"; };
    // Built in a stream: a string grows by a few bytes per append.
    const auto attributesOfOne = [] (int count) {
        juce::MemoryOutputStream text;
        text << "<r";
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"1\"";
        return text.toString() + "/>";
    };
    // Full elements of the same names, and the rest on one more.
    const auto attributes = [&] (int count) {
        const int perElement = limits.maxAttributesPerElement;
        juce::MemoryOutputStream text;
        text << "<r>";
        for (int done = 0; done < count; done += perElement)
        {
            text << "<e";
            for (int i = 0; i < juce::jmin (perElement, count - done); ++i)
                text << " a" << i << "=\"1\"";
            text << "/>";
        }
        return text.toString() + "</r>";
    };
    const auto names = [] (int count) {
        juce::MemoryOutputStream text;
        text << "<r>";
        for (int i = 1; i < count; ++i)
            text << "<n" << i << "/>";
        return text.toString() + "</r>";
    };
    // Half in a value, half in text.
    const auto references = [] (int count) {
        return "<r v=\"" + juce::String::repeatedString ("&amp;", count / 2) + "\">"
               + juce::String::repeatedString ("&#60;", count - count / 2) + "</r>";
    };
    // References after long text: a few thousand after a long text in one value, and one more
    // after the rest of the bytes in a second.
    const auto referenceValueBytes = [] (int count) {
        constexpr int references = 4096;
        const int shared = 5 * references * (references - 1) / 2;
        const int text = (count - shared) / references;
        return "<r v=\"" + juce::String::repeatedString ("x", text) + juce::String::repeatedString ("&amp;", references)
               + "\" w=\"" + juce::String::repeatedString ("x", count - shared - text * references) + "&amp;\"/>";
    };

    struct Case
    {
        const char* what;
        std::function<juce::String (int)> document;
        int limit;
        std::function<int (const juce::XmlElement&)> countInParser;
    };
    const auto countElements = [] (const juce::XmlElement& root) {
        int count = 1;
        for (auto* child : root.getChildIterator())
            count += child->isTextElement() ? 0 : 1;
        return count;
    };
    const auto countAttributes = [] (const juce::XmlElement& root) {
        int count = root.getNumAttributes();
        for (auto* child : root.getChildIterator())
            count += child->getNumAttributes();
        return count;
    };
    const auto countReferences = [] (const juce::XmlElement& root) {
        return root.getStringAttribute ("v").length() + root.getAllSubText().length();
    };
    // The bytes before each reference in the values as read, counted as the text spells them.
    const auto countReferenceValueBytes = [] (const juce::XmlElement& root) {
        int count = 0;
        for (int i = 0; i < root.getNumAttributes(); ++i)
        {
            int before = 0;
            for (const auto c : root.getAttributeValue (i))
            {
                count += c == '&' ? before : 0;
                before += c == '&' ? 5 : 1;
            }
        }
        return count;
    };
    // clang-format off
    const Case cases[] = {
        { "elements",                 elements,        limits.maxElements,             countElements },
        { "attributes of an element", attributesOfOne, limits.maxAttributesPerElement, [] (const juce::XmlElement& r) { return r.getNumAttributes(); } },
        { "attributes",               attributes,      limits.maxAttributes,           countAttributes },
        { "distinct names",           names,           limits.maxNames,                countElements },
        { "character references",     references,      limits.maxReferences,           countReferences },
        { "bytes before references",  referenceValueBytes, limits.maxReferenceValueBytes, countReferenceValueBytes },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto atLimit = c.document (c.limit);
        juce::String error;
        const auto element = OutsideXml::parse (atLimit, &error);
        ASSERT_NE (element, nullptr) << c.what << " at the limit: " << error;
        EXPECT_EQ (c.countInParser (*element), c.limit) << c.what;

        const auto beyond = OutsideXml::check (c.document (c.limit + 1));
        EXPECT_TRUE (beyond.failed()) << c.what << " beyond the limit";
        EXPECT_TRUE (beyond.getErrorMessage().contains (juce::String (c.limit))) << beyond.getErrorMessage();
    }
}
