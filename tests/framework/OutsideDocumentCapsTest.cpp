/*
 * Builds documents that sit exactly on a limit or one step beyond it, hands them to their readers
 * and compares the files byte for byte before and after. The sizes and counts come from the
 * constants of the code under test, so the cases move along when a limit is changed. The contents
 * table drives the tests of the maker folder's files, the Standalone settings and the host state,
 * choosing between padding and one of the element shapes; the help file, being JSON, has builders
 * and case tables of its own.
 */
#include <gtest/gtest.h>

#include "framework/GlobalParamList.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideXml.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/StandaloneSettingsFile.h"
#include "framework/UserHelpFile.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"

#include <functional>

// Every outside document within its cap and the gate's limits is read; one beyond either is
// refused by each of its readers, and a refused file stays byte for byte as it was, whatever the
// reader then tries to write.

using namespace gravlow::test;

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** head, a comment and tail, bytes long in all. */
juce::String paddedTo (juce::int64 bytes, const juce::String& head, const juce::String& tail)
{
    // The 7 is the comment's own frame, four characters of opening and three of closing. For 100
    // bytes with a head of 20 and a tail of 10, fill is 63, and 20 + 4 + 63 + 3 + 10 gives 100
    // again. The size asked for has to be at least head, tail and 7.
    const auto fill = bytes - (juce::int64) (head.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8()) - 7;
    return head + "<!--" + juce::String::repeatedString ("x", (int) fill) + "-->" + tail;
}

/** Elements in the shapes the gate bounds, one beyond each limit. */
enum class Content
{
    withinCap,
    overCap,
    references,
    attributesOfOne,
    names,
    elements
};

// clang-format off
const std::pair<Content, const char*> contents[] = {
    { Content::withinCap, "exactly at the cap" },
    { Content::overCap, "one byte beyond the cap" },
    { Content::references, "one character reference beyond the limit" },
    { Content::attributesOfOne, "an element of one attribute beyond the limit" },
    { Content::names, "one distinct name beyond the limit" },
    { Content::elements, "one element beyond the limit" },
};
// clang-format on

juce::String hostileElements (Content content)
{
    const auto& limits = OutsideXml::limits;
    // Built in a stream: a string grows by a few bytes per append.
    juce::MemoryOutputStream text;
    switch (content)
    {
        // One more than the limit, packed into a single attribute value so that neither elements
        // nor names grow with it.
        case Content::references:
            text << "<x v=\"" << juce::String::repeatedString ("&amp;", limits.maxReferences + 1) << "\"/>";
            break;
        case Content::attributesOfOne:
            text << "<x";
            // Counting from 0 up to and including the limit gives one attribute more than it: a
            // limit of 3 yields a0 to a3, four in all. The names differ because XML forbids a
            // repeated attribute.
            for (int i = 0; i <= limits.maxAttributesPerElement; ++i)
                text << " a" << i << "=\"1\"";
            text << "/>";
            break;
        case Content::names:
            for (int i = 0; i <= limits.maxNames; ++i)
                text << "<n" << i << "/>";
            break;
        // Exactly the limit here, since the root around them is an element too: with a limit of
        // 10, ten of these and the root make eleven.
        case Content::elements: text << juce::String::repeatedString ("<x/>", limits.maxElements); break;
        case Content::withinCap:
        case Content::overCap: break;
    }
    return text.toString();
}

/** A document of root around what the reader should read (marker), with content. */
juce::String document (Content content, juce::int64 cap, const juce::String& root, const juce::String& marker)
{
    const auto head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + ">" + marker;
    const auto tail = "</" + root + ">";
    if (content == Content::withinCap)
        return paddedTo (cap, head, tail);
    if (content == Content::overCap)
        return paddedTo (cap + 1, head, tail);
    return head + hostileElements (content) + tail;
}

/** A reader of a maker-folder file: its cap, its document around a value it reads, and a read
    (and where the reader writes, a write) that tells whether the document was taken. */
struct FileReader
{
    const char* name;
    juce::File file;
    juce::int64 cap;
    const char* root;
    // An element with a value the reader knows, put right after the root's opening tag; the two
    // settings readers look for that value to tell a read document from a refused one.
    const char* marker;
    std::function<bool (const std::string& trace)> readAndWrite;
};
} // namespace

TEST (OutsideDocumentCaps, EveryFileReaderTakesADocumentWithinItsCapAndLimitsAndLeavesAnyOtherAsItIs)
{
    const juce::TemporaryFile scratch;
    const auto standaloneFile = scratch.getFile().getChildFile ("KZR Gravlow.settings");
    ASSERT_TRUE (scratch.getFile().createDirectory().wasOk());

    const FileReader readers[] = {
        { "maker-wide settings", makerFile ("global.conf"), OutsideFile::maximumSettingsFileBytes, "MorveltLabs",
          "<mouseSensitivity>150</mouseSensitivity>",
          [] (const std::string& trace) {
              auto settings = GlobalParamList::createMakerWideSettings();
              const bool read = settings->getParameter (1).getIntValue() == 150;
              EXPECT_EQ (read, settings->getReadProblem().isEmpty()) << trace;
              // A changed value gives save something to write, so an unchanged file afterwards
              // comes from the refusal.
              settings->getParameter (1).setValue (true, 170.0);
              EXPECT_EQ (settings->save(), read) << trace << ": saved only into a file that was read";
              EXPECT_EQ (settings->getWriteProblem().isEmpty(), read) << trace << ": a refused save says why";
              return read;
          } },
        { "product settings", makerFile (productFile), OutsideFile::maximumSettingsFileBytes, "MorveltLabs",
          "<rendering always_highest_quality=\"yes\"/>",
          [] (const std::string& trace) {
              juce::String path, value;
              const bool read =
                  ProductSettings::getSetting (productFile, path, "rendering", "always_highest_quality", {}, value)
                  && value == "yes";
              juce::String problem;
              EXPECT_EQ (ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "no",
                                                      &problem),
                         read)
                  << trace << ": saved only into a file that was read";
              EXPECT_EQ (problem.isEmpty(), read) << trace << ": a refused save says why";
              return read;
          } },
        { "Standalone settings", standaloneFile, OutsideFile::maximumStandaloneSettingsBytes, "PROPERTIES",
          "<VALUE name=\"filterState\" val=\"AAAA\"/>",
          [&] (const std::string&) { return StandaloneSettingsFile::check (standaloneFile).wasOk(); } },
    };

    for (const auto& reader : readers)
    {
        for (const auto& [content, what] : contents)
        {
            const auto trace = juce::String (reader.name) + " " + what;
            resetMakerFolder();
            const auto text = document (content, reader.cap, reader.root, reader.marker);
            ASSERT_TRUE (reader.file.replaceWithText (text, false, false, nullptr)) << trace;
            // Guards the arithmetic of the padding: a document a byte short would pass as within
            // the cap without testing its edge.
            if (content == Content::withinCap)
                ASSERT_EQ (reader.file.getSize(), reader.cap) << trace;
            const auto before = bytesOf (reader.file);

            const bool read = reader.readAndWrite (trace.toStdString());

            EXPECT_EQ (read, content == Content::withinCap) << trace;
            // A document that was taken may have been rewritten by the reader's own save, so just
            // the refused ones are compared.
            if (! read)
                EXPECT_TRUE (bytesOf (reader.file) == before) << trace << ": left byte for byte as it was";
        }
    }
    resetMakerFolder();
}

TEST (OutsideDocumentCaps, AHostStateBeyondItsCapOrTheLimitsIsRefusedAndTheFilesStayAsTheyWere)
{
    resetMakerFolder();
    // The user's settings and presets, which a refused state must not touch.
    const auto settings = makerFile (productFile);
    ASSERT_TRUE (settings.replaceWithText ("<MorveltLabs><rendering always_highest_quality=\"yes\"/>"
                                           "<presets/></MorveltLabs>"));

    // Frames the text the way JUCE's copyXmlToBinary does, by a magic number, a length and a
    // closing NUL; here the length counts the NUL as well.
    const auto chunkOf = [] (const juce::String& text) {
        juce::MemoryBlock chunk;
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        // The stream may have reserved more than it wrote; flushing trims chunk to the written
        // size, which has to happen before it is returned and measured.
        out.flush();
        return chunk;
    };
    const juce::String head ("<KZRGravlow gain=\"10.0\">");
    const juce::String tail ("</KZRGravlow>");
    const auto cap = OutsideFile::maximumHostStateBytes;
    // The chunk's frame: magic number, length and the text's NUL.
    constexpr juce::int64 frame = 9;

    for (const auto& [content, what] : contents)
    {
        const juce::String trace (what);
        juce::String text;
        // paddedTo sizes the text alone, so the 9 bytes of the frame are taken off first: text of
        // cap - 9 gives a chunk of exactly cap, and one more byte takes it over.
        if (content == Content::withinCap || content == Content::overCap)
            text = paddedTo (cap - frame + (content == Content::overCap ? 1 : 0), head, tail);
        else
            text = head + hostileElements (content) + tail;
        const auto chunk = chunkOf (text);
        if (content == Content::withinCap)
            ASSERT_EQ ((juce::int64) chunk.getSize(), cap);
        TestProcessor p;
        // Moves the gain away from 10 and 50, the two values checked below, so that neither can be
        // a leftover.
        p.setParameterWithHistory (gainIndex, 0.9f);
        const auto before = bytesOf (settings);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());

        const bool accepted = content == Content::withinCap;
        // 10.0 is the gain in the chunk's root and 50.0 the default; a state read halfway and then
        // refused would show the first.
        EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), accepted ? 10.0 : 50.0)
            << trace << ": refused like a broken chunk, to the defaults";
        EXPECT_TRUE (bytesOf (settings) == before) << trace;

        // The instance works on: its own state goes back and forth.
        p.setParameterWithHistory (gainIndex, 0.2f);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        TestProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_DOUBLE_EQ (restored.getProductParameter (gainIndex).getValue(), 20.0) << trace;
    }
    resetMakerFolder();
}

TEST (OutsideDocumentCaps, TheHelpFileIsTakenWithinItsCapAndKeyLimitsAndRefusedBeyond)
{
    const juce::TemporaryFile scratch;
    const auto file = scratch.getFile();

    // Spreads count keys over objects of at most perObject: for 5 and 2 the array holds k0 and k1,
    // then k2 and k3, then k4. This lets the total be tested without any object breaking its own
    // limit.
    const auto keys = [] (int count, int perObject) {
        juce::MemoryOutputStream text;
        text << "{\"help\": [";
        for (int done = 0; done < count; done += perObject)
        {
            text << (done > 0 ? ",{" : "{");
            for (int i = 0; i < juce::jmin (perObject, count - done); ++i)
                text << (i > 0 ? "," : "") << "\"k" << (done + i) << "\":1";
            text << "}";
        }
        return text.toString() + "]}";
    };
    // Spaces after the closing brace change the size and nothing else. The head is plain ASCII, so
    // its length in characters is also its length in bytes.
    const auto padded = [] (juce::int64 bytes) {
        const juce::String head ("{\"help\": {\"undoRedo\": {\"title\": \"Mine\"}}}");
        return head + juce::String::repeatedString (" ", (int) (bytes - (juce::int64) head.length()));
    };
    // The keys of the help object itself are counted too.
    const int perObject = UserHelpFile::maximumKeysPerObject;
    // One key is spent on help: with a maximum of 10, nine generated keys and that one reach it
    // exactly, and total + 1 goes beyond.
    const int total = UserHelpFile::maximumKeys - 1;

    // clang-format off
    struct Case { const char* what; juce::String text; bool accepted; };
    // The last case has a single key and more colons than the key limit, so a count that took
    // colons inside strings for keys would refuse it.
    const Case cases[] = {
        { "exactly at the cap",                    padded (UserHelpFile::maximumBytes),     true },
        { "one byte beyond the cap",               padded (UserHelpFile::maximumBytes + 1), false },
        { "an object of keys at the limit",        keys (perObject, perObject),             true },
        { "an object of one key beyond the limit", keys (perObject + 1, perObject + 1),     false },
        { "keys at the limit",                     keys (total, perObject),                 true },
        { "one key beyond the limit",              keys (total + 1, perObject),             false },
        { "colons in strings are no keys",         "{\"a\": \"" + juce::String::repeatedString (":", UserHelpFile::maximumKeys + 1) + "\"}", true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr)) << c.what;
        const auto before = bytesOf (file);
        juce::var parsed;
        const auto result = UserHelpFile::read (file, parsed);
        EXPECT_EQ (result.wasOk(), c.accepted) << c.what << ": " << result.getErrorMessage();
        // parsed stays void after a refusal, so nothing of a refused file can reach the caller.
        EXPECT_EQ (parsed.isVoid(), ! c.accepted) << c.what;
        EXPECT_TRUE (bytesOf (file) == before) << c.what;
    }
}

TEST (OutsideDocumentCaps, HelpEntriesLongerThanATipShowsAreLeftOutAndTheOthersKept)
{
    const juce::TemporaryFile scratch;
    const auto file = scratch.getFile();
    const auto repeated = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };
    const int titleBound = UserHelpFile::maximumTitleLength, bound = UserHelpFile::maximumDescriptionLength;
    // One character that takes three bytes in UTF-8: bound of them fit a limit in characters but
    // would be far over one in bytes.
    const auto cjk = juce::String::charToString (0x6c34);

    // The entry's members as JSON, and whether the entry stays.
    // clang-format off
    struct Case { const char* what; juce::String members; bool kept; };
    // The file holds the escapes undecoded: the surrogate escape is six characters there and
    // counts as one, the newline escape is two and counts as one. The array as a title shows that
    // the bound applies to strings, not to the length of a member's text.
    const Case cases[] = {
        { "a title at the bound",              "\"title\": \"" + repeated ("T", titleBound) + "\"",                         true },
        { "a title beyond the bound",          "\"title\": \"" + repeated ("T", titleBound + 1) + "\"",                     false },
        { "a description at the bound",        "\"title\": \"T\", \"description\": \"" + repeated ("W", bound) + "\"",     true },
        { "a description beyond the bound",    "\"title\": \"T\", \"description\": \"" + repeated ("W", bound + 1) + "\"", false },
        { "CJK counted by characters",         "\"title\": \"T\", \"description\": \"" + repeated (cjk, bound) + "\"",     true },
        { "escapes counted as they decode",    "\"title\": \"T\", \"description\": \"" + repeated ("\\ud800", bound) + "\"", true },
        { "escapes beyond the bound",          "\"title\": \"T\", \"description\": \"" + repeated ("\\n", bound + 1) + "\"", false },
        { "a long member that is no string",   "\"title\": [\"" + repeated ("T", titleBound + 1) + "\"]",                   true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // A second, short entry goes along in each case, to show that leaving out one entry keeps
        // its neighbour.
        const auto text =
            "{ \"help\": { \"undoRedo\": { " + c.members + " }, \"settings\": { \"title\": \"Mine\" } } }";
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << c.what;
        juce::var parsed;
        const auto result = UserHelpFile::read (file, parsed);
        ASSERT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        const auto& help = parsed["help"];
        EXPECT_EQ (help.hasProperty ("undoRedo"), c.kept) << c.what;
        EXPECT_EQ (help["settings"]["title"].toString(), "Mine") << c.what;
    }
}
