/*
 * Checks where help texts come from and which source wins when several define the same key. A test
 * puts something at the user file's path, or leaves it free, lets loadHelpSources fill a fresh
 * DynamicHelpOverlay, and reads entries back through findHelpEntry. The string loadHelpSources
 * returns is the problem to report, and empty means there is none. Unusable user content must
 * leave the built-in texts in force, so most tests check both the message and a looked-up title.
 * The user file has to be in place before loading.
 */
#include "EditorTestSupport.h"
#include "overlays/DynamicHelpOverlay.h"

#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace gravlow::test;

namespace
{
// Holds both output arguments of findHelpEntry, so that a lookup can be used as a value inside an
// expectation.
struct Entry
{
    juce::String title, description;
};

// Both strings start out empty, so a field that the lookup does not fill compares as empty text
// and fails the expectations on built-in entries.
Entry lookUp (const DynamicHelpOverlay& overlay, const juce::String& key)
{
    Entry e;
    overlay.findHelpEntry (key, e.title, e.description);
    return e;
}

// Creates the folder first, since it may not exist yet. The ASSERT macros return from this helper
// alone: after a failed write the calling test carries on, with the failure already recorded.
void writeUserFile (const juce::String& text)
{
    auto file = MorveltLabsEditor::getUserHelpFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Written as UTF-8 without a byte order mark and with plain "\n" line ends, so the bytes on
    // disk are the same on every platform.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

// Takes raw bytes where writeUserFile takes a String, so the encoding itself can be the subject of
// a test: byte order marks, malformed UTF-8 and UTF-16 reach the disk unchanged.
void writeUserBytes (const void* data, size_t size)
{
    auto file = MorveltLabsEditor::getUserHelpFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (data, size));
}

// Shared by two tests: the check of the built-in texts, and the user file cases that must fall
// back to this description. The unusual "\n\r" order is part of the expected text.
const char* const undoRedoText =
    "The undo/redo buttons allow to navigate previous control states. A detailed description "
    "of the event is shown in a tooltip.\n\rNote: Certain controls are not being tracked by the "
    "undo history (e.g. \"Bypass\").";

using HelpTexts = EditorFixture;
} // namespace

// The folder's name is checked separately as a literal, because the full path is compared with one
// that a test helper builds.
TEST_F (HelpTexts, TheUserFileLiesInTheMakerFolderUnderTheProductsName)
{
    EXPECT_EQ (MorveltLabsEditor::getUserHelpFile().getFullPathName(), getMakerFolderPath ("KZR Gravlow_help.json"));
    EXPECT_EQ (MorveltLabsEditor::getUserHelpFile().getParentDirectory().getFileName(), "Morvelt Labs");
}

TEST_F (HelpTexts, WithoutAUserFileTheBuiltInTextsAreShownVerbatim)
{
    DynamicHelpOverlay overlay;
    EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
    ASSERT_NE (overlay.productHelpXml, nullptr);
    ASSERT_NE (overlay.frameworkHelpXml, nullptr);
    // The product XML is present but has no entries, so the product texts expected below cannot
    // come from it.
    EXPECT_EQ (overlay.productHelpXml->getNumChildElements(), 0);
    EXPECT_TRUE (overlay.userHelpJson.isVoid());

    struct Case
    {
        const char* key;
        const char* title;
        const char* description;
    };
    // These titles are what a lookup returns once all sources are loaded. They differ from the XML
    // titles checked at the end of this test for "help" and "settings".
    const std::vector<Case> framework = {
        { "abStates", "A/B States",
          "A/B allows to switch between two parameter states, i.e. quickly compare alternative control settings.\n\rA>B or B<A copies one state to another." },
        // The JSON title, not the XML's "Dynamic help mode".
        // clang-format off
        { "help", "Inline Help Tooltips", "Shows detailed information tooltips for all elements of the user interface.\n\rHover the mouse cursor over the control of interest to show additional information. Clicking the help button again hides the tooltips." },
        { "presetManagement", "Preset management", "Preset list. Alternatively, up/down buttons can be used to cycle through the list.\n\rRight click to open a context menu with advanced management options for creation of user defined presets, overwriting the default preset, and more." },
        { "settings", "Preferences", "The preferences dialog offers access to various preferences, data import/export, version info, and more." },
        { "undoRedo", "Undo/Redo", undoRedoText },
        // clang-format on
    };
    // The three window resize keys share one text, while "resizeHandle" has its own. The key "lin"
    // belongs to the mixed phase entry, so a key need not resemble its title.
    const std::vector<Case> product = {
        // clang-format off
        { "fullscreen", "FullScreen Mode", "Enters/Exits fullscreen mode. Fullscreen mode can also be closed via the ESC key." },
        { "display", "Filter Magnitude Display", "The thick curve represents the filter's magnitude response.\nInput and output spectra, if enabled, appear in X-Ray style. The estimated level of DC content is shown left hand of the display.\n\nThe display can be clicked to freeze the animation and show a pointing crosshair for detailed inspection of the spectrum." },
        { "resize", "Plugin Window Resize", "Resizes the plugin window" },
        { "resizeH", "Plugin Window Resize", "Resizes the plugin window" },
        { "resizeV", "Plugin Window Resize", "Resizes the plugin window" },
        { "frequency", "Frequency", "Controls the highpass filter cutoff frequency, specified as the point at which the filter reaches -3.0dB of attenuation." },
        { "slope", "Slope", "Controls filter slope." },
        { "mix", "Mix", "Dry/Wet control" },
        { "dynamic", "Dynamic", "Activates a dynamic bump compensating the energy removed by the filter." },
        { "odd", "Exciter: Odd Harmonics", "Replaces the low frequency content removed by the filter with an odd numbered harmonic series." },
        { "even", "Exciter: Even Harmonics", "Replaces the low frequency content removed by the filter with an even numbered harmonic series." },
        { "sub", "Exciter: Sub-Harmonic", "Replaces the low frequency content removed by the filter with a sub-harmonic one octave below input. This sub-harmonic comes with its own series of odd numbered harmonics." },
        { "dc", "DC Level Indicator", "Estimates the DC level in the input. Note that the detection of DC in finite length signals is somewhat limited, it can produce false positives." },
        { "min", "Minimum Phase", "Switches the main filter to minimum phase operation. In this mode, latency is zero, but phase distortion is introduced in dependence of the filter's frequency magnitude curve (with sharper curves generating sharper phase distortion)." },
        { "lin", "Mixed Phase", "Switches the main filter to mixed phase operation. This mode introduces some latency, but phase distortion is mostly linear vs frequency." },
        { "bypassall", "Bypass All", "Bypasses all KZR Gravlow instances." },
        { "bypass", "Bypass", "Bypasses all audio processing." },
        { "resizeHandle", "Resize Handle", "Drag this handle to resize the plugin window." },
        { "analyzerIn", "Analyser: Input", "Shows the input spectrum." },
        { "analyzerOut", "Analyser: Output", "Shows the output spectrum." },
        // clang-format on
    };

    // Both tables pass through the same lookup. EXPECT is used here, so one wrong text does not
    // hide the rest, and the key in the message tells which entry failed.
    for (const auto* table : { &framework, &product })
        for (const auto& c : *table)
        {
            const auto e = lookUp (overlay, c.key);
            EXPECT_EQ (e.title, juce::String::fromUTF8 (c.title)) << c.key;
            EXPECT_EQ (e.description, juce::String::fromUTF8 (c.description)) << c.key;
        }

    // The framework XML carries the same five keys with its own titles.
    struct XmlTitle
    {
        const char* key;
        const char* title;
    };
    // Reads the XML directly, past the lookup. Here "help" is "Dynamic help mode" and "settings"
    // is "Settings", while the lookup above gave "Inline Help Tooltips" and "Preferences", which
    // shows that the XML is not the first choice.
    for (const auto& x : { XmlTitle { "abStates", "A/B States" }, XmlTitle { "help", "Dynamic help mode" },
                           XmlTitle { "presetManagement", "Preset management" }, XmlTitle { "settings", "Settings" },
                           XmlTitle { "undoRedo", "Undo/Redo" } })
    {
        auto* element = overlay.frameworkHelpXml->getChildByName (x.key);
        // Has to stop the test, because the element is dereferenced on the next line.
        ASSERT_NE (element, nullptr) << x.key;
        EXPECT_EQ (element->getStringAttribute ("title"), x.title) << x.key;
        EXPECT_TRUE (element->getAllSubText().isNotEmpty()) << x.key;
    }
    // The loop would not notice an additional element; the exact count does.
    EXPECT_EQ (overlay.frameworkHelpXml->getNumChildElements(), 5);
}

// An override replaces the whole entry, not single fields: with only a title given, the
// description reads "Error: description" and does not fall back to the built-in one. Entries the
// file does not mention keep their built-in texts. Empty or blank content counts as having no
// entries and is not reported.
TEST_F (HelpTexts, AUserFileOverridesTheEntriesItDefinesAndProblemsAreReported)
{
    struct Case
    {
        const char* what;
        juce::String content;
        bool problem;              // reported (the alert)
        const char* undoRedoTitle; // what the undo/redo area then shows
        const char* undoRedoText;  // nullptr: the built-in text
    };
    // The brackets balance, so the text is well-formed JSON of 200,000 characters and its depth of
    // 100,000 arrays is what must be refused.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // Well-formed, with a "help" object and shallow nesting, so that the 1,100,000 characters of
    // padding are the reason for the report.
    const juce::String huge = "{\"help\": {}, \"pad\": \"" + juce::String::repeatedString ("x", 1100000) + "\"}";
    const std::vector<Case> cases = {
        { "title only", R"({"help": {"undoRedo": {"title": "My own"}}})", false, "My own", "Error: description" },
        { "both", R"({"help": {"undoRedo": {"title": "T", "description": "D"}}})", false, "T", "D" },
        { "another key", R"({"help": {"settings": {"title": "S", "description": "s"}}})", false, "Undo/Redo", nullptr },
        { "empty file", "", false, "Undo/Redo", nullptr },
        { "white space", "  \n\t ", false, "Undo/Redo", nullptr },
        { "syntax error", R"({"help": {"undoRedo": {"title": "T",}})", true, "Undo/Redo", nullptr },
        { "not JSON at all", "help = yes", true, "Undo/Redo", nullptr },
        { "nested too deeply", deep, true, "Undo/Redo", nullptr },
        { "larger than a help file", huge, true, "Undo/Redo", nullptr },
    };

    for (const auto& c : cases)
    {
        EditorFixture::clearSettings();
        writeUserFile (c.content);
        const auto file = MorveltLabsEditor::getUserHelpFile();
        // Taken after writing and before loading, to be compared once the overlay has been filled.
        const auto before = file.loadFileAsString();
        const auto modified = file.getLastModificationTime();

        DynamicHelpOverlay overlay;
        const auto problem = MorveltLabsEditor::loadHelpSources (overlay);
        EXPECT_EQ (problem.isNotEmpty(), c.problem) << c.what << ": " << problem;

        const auto e = lookUp (overlay, "undoRedo");
        EXPECT_EQ (e.title, c.undoRedoTitle) << c.what;
        // The member of the case hides nothing here: the last undoRedoText is the constant at the
        // top of the file, used when the case holds a null pointer.
        EXPECT_EQ (e.description,
                   c.undoRedoText != nullptr ? juce::String (c.undoRedoText) : juce::String (undoRedoText))
            << c.what;
        // None of the cases defines an entry named "help" inside the outer "help" object, so this
        // title must survive every one of them, including the refused files.
        EXPECT_EQ (lookUp (overlay, "help").title, "Inline Help Tooltips") << c.what;

        // The file is only read.
        EXPECT_EQ (file.loadFileAsString(), before) << c.what;
        // Catches a file that was written back with identical content, which the comparison of the
        // text would miss.
        EXPECT_EQ (file.getLastModificationTime(), modified) << c.what;
    }
}

// The expected message comes from parsing the same file with juce::JSON, so the test does not
// depend on the parser's wording. The colon after "title" is left out to make the parse fail.
TEST_F (HelpTexts, TheParsersMessageIsWhatTheUserSees)
{
    writeUserFile ("{\n  \"help\": {\n    \"undoRedo\": { \"title\" \"T\" }\n  }\n}");
    DynamicHelpOverlay overlay;
    juce::var ignored;
    const auto expected = juce::JSON::parse (MorveltLabsEditor::getUserHelpFile().loadFileAsString(), ignored);
    // Without a failure the expected message would be empty, and the comparison below would pass
    // on a file that loaded normally.
    ASSERT_TRUE (expected.failed());
    EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), expected.getErrorMessage());
    EXPECT_TRUE (overlay.userHelpJson.isVoid());
    EXPECT_FALSE (overlay.frameworkHelpJson.isVoid()); // the other sources still work
}

TEST_F (HelpTexts, TheUserFileIsReadOnlyAsPlainTextFromAPlainFile)
{
    // A directory in its place: no entries, nothing reported.
    ASSERT_TRUE (MorveltLabsEditor::getUserHelpFile().createDirectory());
    {
        DynamicHelpOverlay overlay;
        EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
        EXPECT_EQ (lookUp (overlay, "undoRedo").title, "Undo/Redo");
    }
    // The directory has to go, since the cases below write a file at the same path.
    ASSERT_TRUE (MorveltLabsEditor::getUserHelpFile().deleteRecursively());

    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        bool problem;
        const char* title;
    };
    // The prefix is passed by value and serves as the buffer to append to. The text's terminating
    // zero is not copied.
    const auto withPrefix = [] (std::vector<unsigned char> prefix, const char* text) {
        for (const char* p = text; *p != 0; ++p)
            prefix.push_back ((unsigned char) *p);
        return prefix;
    };
    // In a raw string the escape stays as six characters in the file, so it is the JSON parser
    // that has to turn it into the accented letter.
    const char* const entry = R"({"help": {"undoRedo": {"title": "Caf\u00e9"}}})";
    // In the last case 0xff 0xfe follow two ordinary characters, so they are not a byte order mark
    // at the start. Apart from these bytes the text has the shape of an object, which leaves the
    // encoding as the problem.
    const std::vector<Case> cases = {
        { "UTF-8 with a byte order mark",
          withPrefix ({ 0xef, 0xbb, 0xbf }, R"({"help": {"undoRedo": {"title": "Café"}}})"), false, "Café" },
        { "UTF-8 without one", withPrefix ({}, R"({"help": {"undoRedo": {"title": "Café"}}})"), false, "Café" },
        { "an escape", withPrefix ({}, entry), false, "Café" },
        { "bytes that are not UTF-8", withPrefix ({ '{', '"', 0xff, 0xfe, 0xc3 }, "\": 1}"), true, "Undo/Redo" },
    };
    for (const auto& c : cases)
    {
        writeUserBytes (c.bytes.data(), c.bytes.size());
        DynamicHelpOverlay overlay;
        EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay).isNotEmpty(), c.problem) << c.what;
        EXPECT_EQ (lookUp (overlay, "undoRedo").title, juce::String::fromUTF8 (c.title)) << c.what;
    }

    // UTF-16 with its byte order mark.
    const juce::String text (R"({"help": {"undoRedo": {"title": "Wide"}}})");
    juce::MemoryOutputStream utf16;
    // 0xff 0xfe marks little-endian UTF-16, which matches writeShort: it puts the low byte first,
    // so '{' becomes 7b 00. The text is plain ASCII, so one 16-bit unit per character is enough.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : text)
        utf16.writeShort ((short) c);
    writeUserBytes (utf16.getData(), utf16.getDataSize());
    DynamicHelpOverlay overlay;
    EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
    EXPECT_EQ (lookUp (overlay, "undoRedo").title, "Wide");
}

#if ! JUCE_WINDOWS
// Left out on Windows, as mkfifo and symlink are POSIX calls.
TEST_F (HelpTexts, ANamedPipeInPlaceOfTheFileIsNotOpened)
{
    const auto file = MorveltLabsEditor::getUserHelpFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // mkfifo fails if the path already exists, so only the parent folder is created beforehand.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a pipe with no writer would block: loading must come back at once.
    Watchdog watchdog ("loading help texts with a pipe for the user file", 20);
    DynamicHelpOverlay overlay;
    // A pipe is treated like the directory above: it yields no entries and no message.
    EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
    EXPECT_EQ (lookUp (overlay, "undoRedo").title, "Undo/Redo");
}

TEST_F (HelpTexts, ALinkToADeviceInPlaceOfTheFileIsNotRead)
{
    const auto file = MorveltLabsEditor::getUserHelpFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The path exists and leads to a character device. A limit based on the file's length would
    // not help, because the device reports a length of zero.
    ASSERT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);

    // An endless stream: reading it would never end (or end only when memory does).
    Watchdog watchdog ("loading help texts with a link to a device for the user file", 20);
    DynamicHelpOverlay overlay;
    EXPECT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
    EXPECT_EQ (lookUp (overlay, "undoRedo").title, "Undo/Redo");
}
#endif
