/*
 * Follows a preset's state text from the string function buildShareCode, through the name field
 * that rewrites the shown code on each edit, to the body of an e-mail. The overlay is created on
 * its own without its dialog window, and clicks go straight to a button's mouse handlers. For the
 * e-mail a recording launcher replaces the system's before the click, so the command is captured
 * and no mail program starts.
 */
#include "OverlayTestSupport.h"
#include "framework/SystemLauncher.h"
#include "overlays/SharePresetOverlay.h"

#include <gtest/gtest.h>

// The share window: the share code made of the state text and the name, the window's fields and
// layout, and the e-mail it opens.

using namespace gravlow::test;

namespace
{
// The unnamed text the tests start from. The first blank, right after the element name, marks the
// place where the name attribute goes in.
const juce::String stateText = "<KZRGravlow freq=\"20.0\" slope=\"24.0\" mix=\"100.0\"/>";

/** Clicks a button as the mouse would. */
void click (juce::Button& button)
{
    // The centre serves as both the current and the mouse-down position, and the event says one
    // click without dragging, so press and release count as a click on the spot.
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (source, centre, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, centre, now,
                                 1, false);
    };
    // Button declares its mouse handlers protected, while they are public in Component. The cast
    // makes the calls compile, and being virtual they still run the button's own code.
    auto& component = static_cast<juce::Component&> (button);
    // A press carries the left button as its modifier and the release carries none. Both are
    // needed, since a button normally triggers on release after it was pressed.
    component.mouseDown (event (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    component.mouseUp (event (juce::ModifierKeys()));
}

/** Records the arguments of each program it is asked to start, as a list each. */
struct ArgumentListLauncher : SystemLauncher
{
    juce::Result start (const juce::StringArray& arguments) override
    {
        // The request is stored and reported as a success, so the caller goes on as if the program
        // had started.
        started.add (arguments);
        return juce::Result::ok();
    }
    // One entry for each start call, in call order; within an entry the program comes first and
    // its arguments follow.
    juce::Array<juce::StringArray> started;
};
} // namespace

// The attribute is put in front of the first blank. With the name Deep, "<KZRGravlow freq=..."
// becomes "<KZRGravlow _preset_name="Deep" freq=...". If a name already stands there it is taken
// out first, so renaming does not pile up attributes, and an empty name just removes it.
TEST (SharePresetOverlay, TheShareCodePutsTheNameRightAfterTheElementName)
{
    const juce::String named = "<KZRGravlow _preset_name=\"Deep\" freq=\"20.0\" slope=\"24.0\" mix=\"100.0\"/>";
    struct Case
    {
        const char* what;
        juce::String text, name, expected;
    };
    const Case cases[] = {
        // clang-format off
        { "no name", stateText, "", stateText },
        { "a name", stateText, "Deep", named },
        { "another name replaces it", named, "Sub (2)", "<KZRGravlow _preset_name=\"Sub (2)\" freq=\"20.0\" slope=\"24.0\" mix=\"100.0\"/>" },
        { "the name cleared", named, "", stateText },
        { "blanks as typed", stateText, "  ", "<KZRGravlow _preset_name=\"  \" freq=\"20.0\" slope=\"24.0\" mix=\"100.0\"/>" },
        // clang-format on
        // Only the attribute right after the element name is the name: one further on is part of
        // the state and stays, with everything before it.
        { "the attribute further on", "<KZRGravlow freq=\"20.0\" _preset_name=\"x\" mix=\"1.0\"/>", "Deep",
          "<KZRGravlow _preset_name=\"Deep\" freq=\"20.0\" _preset_name=\"x\" mix=\"1.0\"/>" },
        { "the attribute further on, no name", "<KZRGravlow freq=\"20.0\" _preset_name=\"x\"/>", "",
          "<KZRGravlow freq=\"20.0\" _preset_name=\"x\"/>" },
        { "a name attribute without its closing quote", "<KZRGravlow _preset_name=\"abc", "N",
          "<KZRGravlow _preset_name=\"N\"<KZRGravlow _preset_name=\"abc" },
        { "no blank", "<KZRGravlow/>", "N", " _preset_name=\"N\"<KZRGravlow/>" },
        { "a leading blank", " <KZRGravlow/>", "", " <KZRGravlow/>" },
        { "empty", "", "N", " _preset_name=\"N\"" },
    };
    // The function is called without an overlay, so these string rules hold apart from any field
    // or window. The label tells which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (SharePresetOverlay::buildShareCode (c.text, c.name), c.expected) << c.what;
}

TEST (SharePresetOverlay, TypingANameShowsItInTheCodeAndClearingItGivesTheStateTextBack)
{
    SharePresetOverlay overlay (stateText);
    EXPECT_EQ (overlay.title, "SHARE PRESET");
    EXPECT_EQ (overlay.codeEditor.getText(), stateText);
    // The code can be selected but not edited, which leaves the name field as the way to change
    // it.
    EXPECT_TRUE (overlay.codeEditor.isReadOnly());
    EXPECT_TRUE (overlay.codeEditor.isMultiLine());
    EXPECT_EQ (overlay.nameEditor.getTextToShowWhenEmpty(), "Preset Name (optional)");

    typeInto (overlay.nameEditor, "Deep");
    const juce::String named = "<KZRGravlow _preset_name=\"Deep\" freq=\"20.0\" slope=\"24.0\" mix=\"100.0\"/>";
    // The member itself now holds the named code and no longer the text given to the constructor.
    // The next edit therefore has to replace the attribute, not add a second one.
    EXPECT_EQ (overlay.stateText, named);
    EXPECT_EQ (overlay.codeEditor.getText(), named);

    // The typing goes on at the end of what is there, so the field holds "Deep Bass" and the code
    // shows that as a single name.
    typeInto (overlay.nameEditor, " Bass");
    EXPECT_TRUE (overlay.stateText.startsWith ("<KZRGravlow _preset_name=\"Deep Bass\" freq=")) << overlay.stateText;

    // The attribute goes together with its blank, which gives back exactly the text the overlay
    // was created with.
    clearField (overlay.nameEditor);
    EXPECT_EQ (overlay.stateText, stateText);
    EXPECT_EQ (overlay.codeEditor.getText(), stateText);

    // Quotes, markup and anything past 32 characters cannot be typed.
    typeInto (overlay.nameEditor, "a\"b<c>&d'e");
    // Ten characters are typed and five are refused. A quote let into the name would end the
    // attribute value early and spoil the code.
    EXPECT_EQ (overlay.nameEditor.getText(), "abcde");
    clearField (overlay.nameEditor);
    // Of the 40 characters typed the first 32 stay, and the code must show the same shortened name
    // as the field.
    typeInto (overlay.nameEditor, juce::String::repeatedString ("x", 40));
    EXPECT_EQ (overlay.nameEditor.getText().length(), 32);
    EXPECT_TRUE (overlay.stateText.contains ("_preset_name=\"" + juce::String::repeatedString ("x", 32) + "\" freq"));
}

TEST (SharePresetOverlay, LayoutAtEachScaleKeepsTheButtonsSideBySide)
{
    // The exact positions at scale 1.0. The buttons run from 15 to 212 and from 227 to 424, which
    // leaves a gap of 15, and the code field ends at 319, 10 above them.
    SharePresetOverlay overlay (stateText);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 440, 370));
    EXPECT_EQ (overlay.nameEditor.getBounds(), juce::Rectangle<int> (15, 75, 410, 20));
    EXPECT_EQ (overlay.codeEditor.getBounds(), juce::Rectangle<int> (12, 104, 416, 215));
    EXPECT_EQ (overlay.copyButton.getBounds(), juce::Rectangle<int> (15, 329, 197, 26));
    EXPECT_EQ (overlay.emailButton.getBounds(), juce::Rectangle<int> (227, 329, 197, 26));

    // Coming down from 1.5 to 1.0 shows that sizes are worked out from the base size and not from
    // the previous one. The fraction is cut off: 440.5 x 1.25 = 550.625 gives a width of 550.
    for (float s : { 1.5f, 1.25f, 1.0f })
    {
        overlay.setScale (s);
        const auto label = "scale " + juce::String (s);
        EXPECT_EQ (overlay.getWidth(), (int) (440.5f * s)) << label;
        EXPECT_EQ (overlay.getHeight(), (int) (370.5f * s)) << label;
        // Both look-and-feel objects need the scale as well, or the drawing would no longer match
        // the resized layout.
        EXPECT_EQ (overlay.overlayLookAndFeel.scale, s) << label;
        EXPECT_EQ (overlay.overlayButtonLookAndFeel.scale, s) << label;
        EXPECT_EQ (overlay.copyButton.getY(), overlay.emailButton.getY()) << label;
        EXPECT_EQ (overlay.copyButton.getWidth(), overlay.emailButton.getWidth()) << label;
        EXPECT_EQ (overlay.copyButton.getHeight(), overlay.emailButton.getHeight()) << label;
        // From here on the rules are about order, not exact pixels: no overlap, nothing past the
        // right edge, and the code field above the buttons.
        EXPECT_LT (overlay.copyButton.getRight(), overlay.emailButton.getX()) << label;
        EXPECT_LE (overlay.emailButton.getRight(), overlay.getWidth()) << label;
        EXPECT_LE (overlay.codeEditor.getBottom(), overlay.copyButton.getY()) << label;
    }
}

TEST (SharePresetOverlay, TheEmailCarriesTheCodeAsShownAndTheWindowStaysOpen)
{
    ArgumentListLauncher launcher;
    // Declared after the launcher, so it is destroyed first and the override never outlives the
    // object it points to.
    const SystemLauncher::ScopedOverride scoped (launcher);

    SharePresetOverlay overlay (stateText);
    // Attached before the first click, so the check at the end covers the e-mail button as well as
    // the copy button.
    MessageRecorder recorder (overlay);
    typeInto (overlay.nameEditor, "Deep");
    click (overlay.emailButton);
    MessageRecorder::settle();

    ASSERT_EQ (launcher.started.size(), 1);
    const auto& arguments = launcher.started[0];
    // The whole link is a single argument of its own, so blanks and quotes in the code cannot
    // split it.
    ASSERT_EQ (arguments.size(), 2);
    EXPECT_EQ (arguments[0], "xdg-open");
    EXPECT_TRUE (arguments[1].startsWith ("mailto:?")) << arguments[1];

    // Parsing the link with juce::URL undoes the percent-escaping, so subject and body can be
    // compared as plain text.
    const juce::URL mail (arguments[1]);
    const auto names = mail.getParameterNames(), values = mail.getParameterValues();
    ASSERT_EQ (names, juce::StringArray ({ "subject", "body" }));
    EXPECT_EQ (values[0], "KZR Gravlow Preset");
    // The expected body takes the code from the field, so what is mailed must be what the user
    // sees, including the name typed a moment before.
    EXPECT_EQ (values[1],
               "This e-mail contains a KZR Gravlow Preset. To load it, just copy and paste the code below into a "
               "KZR Gravlow instance.\n\n-------- copy code below this line --------\n\n"
                   + overlay.codeEditor.getText() + "\n\n-------- copy code above this line --------\n\n\n");
    EXPECT_TRUE (values[1].contains ("_preset_name=\"Deep\""));

    // Neither button asks the editor to close the window.
    click (overlay.copyButton);
    MessageRecorder::settle();
    EXPECT_TRUE (recorder.messages.isEmpty()) << recorder.messages.joinIntoString (", ");
}
