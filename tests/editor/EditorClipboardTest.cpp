/*
 * Exercises the editor's two text functions, makeStateText and applyStateText, on a processor and
 * editor built anew for each test. The usual path is to set parameters, take or write a text, move
 * the parameters away, apply the text and then read the live values back. Beside the values, the
 * tests watch the undo history, the calls to the host, the preset slots and the settings file on
 * disk. The last tests apply text while the host closes the editor, press the copy and paste keys
 * with no display, and paste from a second thread.
 */
#include "DialogTestSupport.h"
#include "overlays/SharePresetOverlay.h"
#include "support/TestEnvironment.h"

#include <clocale>

// The state as text: the form the copy writes, the round trip through paste, and pasted texts from
// elsewhere, which may be anything.

using namespace gravlow::test;

namespace
{
// Owns the processor and an editor built on it, and gives the tests short ways to their state. The
// base class is set up before both and torn down after both.
class EditorClipboard : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor = std::make_unique<TestProcessor>();
        editor = std::make_unique<TestEditor> (*processor);
    }

    void TearDown() override
    {
        // The editor was built on a reference to the processor, so it goes first. A test may have
        // closed it already; resetting an empty pointer does nothing.
        editor.reset();
        processor.reset();
        EditorFixture::TearDown();
    }

    // Looks the parameter up at each call, so a test that swaps one with setParameter gets the new
    // object here.
    Parameter& parameter (int index) { return processor->getProductParameter (index); }
    StateManager& sm() { return processor->stateManager; }

    // Values in index order, compared exactly as doubles: a round trip through text has to give
    // back the very same numbers.
    std::vector<double> liveValues()
    {
        std::vector<double> values;
        for (int i = 0; i < numTestParameters; ++i)
            values.push_back (parameter (i).getValue());
        return values;
    }

    int undoable()
    {
        // The history is read under the state's mutex, which is released again on return, so
        // callers need not hold it.
        const juce::ScopedLock sl (sm().mutex);
        return sm().history.getNumUndoable();
    }

    /** Values that each parameter shows exactly at its display precision, away from the defaults. */
    void setDistinctValues()
    {
        parameter (gainIndex).setValue (true, 12.3);
        parameter (modeIndex).setValue (true, 2.0);
        parameter (bypassIndex).setValue (true, 1.0);
        parameter (meterIndex).setValue (true, 1.0);
        parameter (rateIndex).setValue (true, 441.0);
        parameter (depthIndex).setValue (true, 7.25);
    }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};
} // namespace

TEST_F (EditorClipboard, TheStateTextIsOneElementOnOneLineWithEverySavedParameter)
{
    setDistinctValues();
    // Depth was just set to 7.25, yet this flag keeps it out of the expected text below.
    parameter (depthIndex).flags |= Parameter::notSaved;

    const auto text = editor->makeStateText();
    // Choices are written as their shown names (mode 2 as "High", bypass 1 as "On"), while plain
    // numbers drop needless decimals (441.0 as "441").
    EXPECT_EQ (text, "<KZRGravlow gain=\"12.3\" mode=\"High\" bypass=\"On\" meter=\"1\" rate=\"441\"/>");
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("<?xml"));
}

TEST_F (EditorClipboard, QuotesAndAmpersandsInValueTextsAreEscapedAndComeBack)
{
    auto& pm = sm().getParamManager();
    // Four choices for values 0 to 3, split at the bars. The first three hold characters that XML
    // must escape; "Plain" is kept as the value to move away to.
    pm.setParameter (modeIndex,
                     new DiscreteParameter ("mode", "Mode", {}, 0, 3, 1, "Say \"Hi\"|Rock & Roll|<Tag>|Plain"));

    for (int value : { 0, 1, 2 })
    {
        parameter (modeIndex).setValue (true, (double) value);
        const auto text = editor->makeStateText();
        EXPECT_TRUE (text.contains (
            "mode=\"" + juce::StringArray { "Say &quot;Hi&quot;", "Rock &amp; Roll", "&lt;Tag&gt;" }[value] + "\""))
            << text;
        ASSERT_NE (juce::parseXML (text), nullptr) << text;

        // Moves to "Plain" before the paste; otherwise the check below would pass even if the
        // paste did nothing.
        parameter (modeIndex).setValue (true, 3.0);
        editor->applyStateText (text);
        EXPECT_EQ (parameter (modeIndex).getValue(), (double) value) << text;
    }
}

TEST_F (EditorClipboard, PasteRestoresEveryParameterAsOneUndoStep)
{
    setDistinctValues();
    const auto text = editor->makeStateText();
    const auto copied = liveValues();

    // Back to the defaults, then the copied state pasted in.
    {
        const juce::ScopedLock sl (sm().mutex);
        sm().getParamManager().revertCurrentPreset();
    }
    const auto defaults = liveValues();
    ASSERT_NE (defaults, copied);
    // Counted after the revert, so only steps added by the paste make a difference.
    const int stepsBefore = undoable();

    // Registered only now, and without a hook, so it just counts: one change call is expected for
    // the whole paste, not one for each parameter.
    HostThatReacts host (*processor);
    editor->applyStateText (text);
    EXPECT_EQ (liveValues(), copied);
    EXPECT_EQ (undoable(), stepsBefore + 1);
    EXPECT_TRUE (sm().modified.load());
    EXPECT_EQ (host.changes, 1);

    // The same text again changes nothing and adds no step.
    editor->applyStateText (text);
    EXPECT_EQ (undoable(), stepsBefore + 1);

    // A single undo has to take back all the pasted values together, and a single redo has to
    // bring them back.
    ASSERT_TRUE (sm().undo());
    EXPECT_EQ (liveValues(), defaults);
    ASSERT_TRUE (sm().redo());
    EXPECT_EQ (liveValues(), copied);
}

TEST_F (EditorClipboard, PastedTextsFromElsewhereApplyOnlyWhatIsValid)
{
    setDistinctValues();
    const auto valid = editor->makeStateText();
    const auto before = liveValues();

    struct Case
    {
        const char* what;
        juce::String text;
        double gain, depth; // expected afterwards (12.3 and 7.25: unchanged)
        int mode;
    };
    const juce::String bigValue = juce::String::repeatedString ("9", 1024 * 1024);
    // Two outcomes are told apart. A text that is malformed or has the wrong shape is refused
    // whole: in "1 MB" even the valid gain of 10.0 is not applied. In a well-formed text each
    // attribute stands alone: "words" skips gain and mode but takes depth 7.5. Numbers outside the
    // range are clamped, so 1e9 becomes 100 and -4 becomes 0.
    const Case cases[] = {
        // clang-format off
        { "empty", "", 12.3, 7.25, 2 },
        { "blanks", "  \n ", 12.3, 7.25, 2 },
        { "plain text", "hello", 12.3, 7.25, 2 },
        { "another product", "<KZRSomething gain=\"10.0\"/>", 12.3, 7.25, 2 },
        { "root in other case", "<kzrgravlow gain=\"10.0\"/>", 12.3, 7.25, 2 },
        { "root as a child", "<Wrapper><KZRGravlow gain=\"10.0\"/></Wrapper>", 12.3, 7.25, 2 },
        { "truncated", valid.substring (0, valid.length() / 2), 12.3, 7.25, 2 },
        { "truncated in a value", "<KZRGravlow gain=\"10.0\" depth=\"3", 12.3, 7.25, 2 },
        { "1 MB", "<KZRGravlow gain=\"10.0\" depth=\"" + bigValue + "\"/>", 12.3, 7.25, 2 },
        { "declaration", "<?xml version=\"1.0\"?><KZRGravlow gain=\"10.0\"/>", 12.3, 7.25, 2 },
        { "DTD entity", "<!DOCTYPE KZRGravlow [<!ENTITY g \"10.0\">]><KZRGravlow gain=\"&g;\"/>", 12.3, 7.25, 2 },
        { "NaN", "<KZRGravlow gain=\"nan\" depth=\"NaN\"/>", 12.3, 7.25, 2 },
        { "infinities", "<KZRGravlow gain=\"inf\" depth=\"-Infinity\"/>", 12.3, 7.25, 2 },
        { "overflow", "<KZRGravlow gain=\"1e999\"/>", 12.3, 7.25, 2 },
        { "words", "<KZRGravlow gain=\"loud\" mode=\"Bogus\" depth=\"7.5\"/>", 12.3, 7.5, 2 },
        { "decimal comma", "<KZRGravlow gain=\"33,5\"/>", 33.5, 7.25, 2 },
        { "above the range", "<KZRGravlow gain=\"1e9\" depth=\"-4\"/>", 100.0, 0.0, 2 },
        { "unknown attributes", "<KZRGravlow colour=\"red\" _Partial_=\"1\" _No_=\"1000\" gain=\"10.0\"/>", 10.0, 7.25, 2 },
        { "raw values in a logical child", "<KZRGravlow><logical gain=\"nan\" depth=\"3.0\"/></KZRGravlow>", 12.3, 7.25, 2 },
        { "surrounded by blanks", "\n  <KZRGravlow mode=\"Low\"/>  \n", 12.3, 7.25, 0 },
        { "a second element", "<KZRGravlow gain=\"10.0\"/><KZRGravlow gain=\"20.0\"/>", 12.3, 7.25, 2 },
        { "text after the element", "<KZRGravlow gain=\"10.0\"/> and a page", 12.3, 7.25, 2 },
        { "nested deeply", "<KZRGravlow gain=\"10.0\">" + juce::String::repeatedString ("<a>", 20000), 12.3, 7.25, 2 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // Each case starts from the same state.
        for (int i = 0; i < numTestParameters; ++i)
            parameter (i).setValue (true, before[(size_t) i]);
        // Read after the reset above, so steps that the reset may add are not charged to the
        // paste.
        const int steps = undoable();

        editor->applyStateText (c.text);
        EXPECT_EQ (parameter (gainIndex).getValue(), c.gain) << c.what;
        EXPECT_EQ (parameter (depthIndex).getValue(), c.depth) << c.what;
        EXPECT_EQ (parameter (modeIndex).getIntValue(), c.mode) << c.what;
        EXPECT_EQ (parameter (rateIndex).getValue(), 441.0) << c.what;
        // Attributes that name no parameter, such as colour or _No_, must not be kept with the
        // preset.
        EXPECT_TRUE (sm().getParamManager().currentExtraAttributes.empty()) << c.what;
        // One undo step if anything is expected to change, else none. The exact comparison works
        // because the table repeats the same literals, 12.3 and 7.25.
        const bool changes = c.gain != 12.3 || c.depth != 7.25 || c.mode != 2;
        EXPECT_EQ (undoable(), steps + (changes ? 1 : 0)) << c.what;
    }
}

TEST_F (EditorClipboard, TheTextIsWrittenAndReadTheSameWayUnderADecimalCommaLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale";

    setDistinctValues();
    const auto text = editor->makeStateText();
    parameter (gainIndex).setValue (true, 50.0);
    parameter (depthIndex).setValue (true, 1.0);
    editor->applyStateText (text);
    // The results are kept and checked after the locale is restored. A fatal assertion before that
    // would return early and leave the comma locale to later tests.
    const double gain = parameter (gainIndex).getValue(), depth = parameter (depthIndex).getValue();
    std::setlocale (LC_ALL, previous.c_str());

    EXPECT_TRUE (text.contains ("gain=\"12.3\"")) << text;
    EXPECT_TRUE (text.contains ("depth=\"7.25\"")) << text;
    EXPECT_EQ (gain, 12.3);
    EXPECT_EQ (depth, 7.25);
}

TEST_F (EditorClipboard, AShareCodeWithANameStoresTheStateAsAUserPresetOfThatName)
{
    setDistinctValues();
    const auto stateText = editor->makeStateText();
    parameter (gainIndex).setValue (true, 50.0);
    auto& pm = sm().getParamManager();

    struct Case
    {
        juce::String name; // typed into the share window
        bool storedAsPreset;
    };
    // The order matters, since all cases share one processor: the second name collides only
    // because the first was stored. A name that is not stored still lets the state through.
    const Case cases[] = {
        { "Warm Bass (v2)", true },
        { "warm bass (V2)", false }, // a slot has that name already (letter case aside)
        { "Factory 1", false },
        { "   ", false },
        { "Way too long a name for a preset slot", false },
    };
    for (const auto& c : cases)
    {
        parameter (gainIndex).setValue (true, 50.0);
        const auto code = SharePresetOverlay::buildShareCode (stateText, c.name);
        // Counts the filled slots after the factory ones; empty user slots are in the list too,
        // but are not defined.
        const auto userPresets = [&pm] {
            return (int) std::count_if (pm.presets.begin() + pm.factoryCount, pm.presets.end(),
                                        [] (auto& p) { return p.defined; });
        };
        const int slotsBefore = userPresets();

        editor->applyStateText (code);
        EXPECT_EQ (parameter (gainIndex).getValue(), 12.3) << c.name;
        EXPECT_EQ (pm.currentExtraAttributes.count ("_preset_name"), 0u) << c.name;

        EXPECT_EQ (userPresets(), slotsBefore + (c.storedAsPreset ? 1 : 0)) << c.name;
        if (c.storedAsPreset)
        {
            EXPECT_EQ (pm.currentIndex.load(), firstUserSlot) << c.name;
            EXPECT_EQ (pm.presets[(size_t) firstUserSlot].name, c.name.trim());
            // Read from disk straight after the paste, so the preset must be written before
            // applyStateText returns. The first user slot has number 1000 there.
            const auto stored = storedPresetElement (1000);
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getStringAttribute ("_Name_"), c.name);
            EXPECT_EQ (stored->getStringAttribute ("gain"), "12.3");
            EXPECT_FALSE (stored->hasAttribute ("_preset_name"));
        }
    }

    // A name with characters the share window's field does not take (here escaped in the XML)
    // only applies the state.
    parameter (gainIndex).setValue (true, 50.0);
    editor->applyStateText ("<KZRGravlow _preset_name=\"&lt;script&gt;\" gain=\"20.0\"/>");
    EXPECT_EQ (parameter (gainIndex).getValue(), 20.0);
    EXPECT_FALSE (sm().hasPresetNamed ("<script>"));
}

TEST_F (EditorClipboard, WithEveryUserSlotTakenANamedShareCodeShowsTheNoticeAndKeepsTheState)
{
    // Two named pastes fill the user slots of the test setup.
    for (const auto& name : { "One", "Two" })
    {
        parameter (gainIndex).setValue (true, 50.0);
        editor->applyStateText ("<KZRGravlow _preset_name=\"" + juce::String (name) + "\" gain=\"30.0\"/>");
    }
    ASSERT_TRUE (sm().hasPresetNamed ("Two"));
    // No notice so far, so the one found at the end comes from the third name.
    ASSERT_EQ (editor->infoBanner, nullptr);

    editor->applyStateText ("<KZRGravlow _preset_name=\"Three\" gain=\"40.0\"/>");
    EXPECT_EQ (parameter (gainIndex).getValue(), 40.0);
    EXPECT_FALSE (sm().hasPresetNamed ("Three"));
    ASSERT_NE (editor->infoBanner, nullptr);
}

TEST_F (EditorClipboard, AHostThatClosesTheEditorWhenToldOfThePasteEndsNothingElse)
{
    HostThatReacts host (*processor);
    // Destroys the editor while its own applyStateText is still running, so whatever follows the
    // host call there must not touch the editor.
    host.onChange = [this] { editor.reset(); };
    editor->applyStateText ("<KZRGravlow _preset_name=\"Closing\" gain=\"30.0\"/>");
    EXPECT_EQ (editor, nullptr);
    EXPECT_TRUE (sm().hasPresetNamed ("Closing"));

    editor = std::make_unique<TestEditor> (*processor);
    // The hook clears itself when it runs, so it is set again, this time for a paste without a
    // name.
    host.onChange = [this] { editor.reset(); };
    editor->applyStateText ("<KZRGravlow gain=\"35.0\"/>");
    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (parameter (gainIndex).getValue(), 35.0);
}

TEST_F (EditorClipboard, WithoutADisplayCopyAndPasteDoNothing)
{
    if (hasDisplay())
        GTEST_SKIP() << "a display is there";

    setDistinctValues();
    const auto command = juce::ModifierKeys::commandModifier;
    // The key counts as handled even though nothing is copied.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('c', command, 'c'), editor.get()));
    parameter (gainIndex).setValue (true, 50.0);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('v', command, 'v'), editor.get()));
    // Had the copied state been pasted, gain would be back at 12.3.
    EXPECT_EQ (parameter (gainIndex).getValue(), 50.0);
}

// A pasted text nested far deeper than a state text could be is refused before it is parsed: on a
// thread with a small stack (holding the message manager's lock, as a host's message thread does)
// the paste comes back with nothing changed, and the editor works on.
TEST_F (EditorClipboard, ADeeplyNestedPasteIsRefusedOnASmallStack)
{
    setDistinctValues();
    const auto deep = "<KZRGravlow gain=\"10.0\">" + juce::String::repeatedString ("<a>", 20000);
    // The text has 24 + 20000 * 3 = 60024 characters. It must stay within the length limit, or the
    // paste would be refused for its length and not for its nesting.
    ASSERT_LE (deep.length(), MorveltLabsEditor::maximumStateTextLength);

    // Pastes on a thread with a 256 KB stack. It holds the editor by reference, so the editor must
    // outlive it.
    struct PasteThread : juce::Thread
    {
        PasteThread (TestEditor& e, const juce::String& t)
            : juce::Thread ("small stack", 256 * 1024),
              editor (e),
              text (t)
        {}
        void run() override
        {
            // The lock is granted only while the message thread handles messages, which is why the
            // test pumps them as it waits.
            const juce::MessageManagerLock lock (this);
            if (lock.lockWasGained())
                editor.applyStateText (text);
            done = true;
        }
        TestEditor& editor;
        const juce::String text;
        std::atomic<bool> done { false };
    };

    PasteThread paste (*editor, deep);
    ASSERT_TRUE (paste.startThread());
    pumpMessages (60000, [&] { return paste.done.load(); });
    ASSERT_TRUE (paste.done.load()) << "the paste did not come back within 60 s";
    // Waits without a time limit until run has returned, so the thread object is not destroyed
    // under it.
    paste.stopThread (-1);

    EXPECT_EQ (parameter (gainIndex).getValue(), 12.3);
    // The same gain in a flat text is applied, so the nesting was what kept it out before.
    editor->applyStateText ("<KZRGravlow gain=\"10.0\"/>");
    EXPECT_EQ (parameter (gainIndex).getValue(), 10.0);
}
