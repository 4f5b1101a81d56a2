/*
 * Drives the editor's help mode with real mouse moves and clicks on a desktop window, so a test is
 * skipped when there is no display. A click on the help button creates the overlay and its tip
 * window, and a second click destroys both. In between, the editor's frames renew the overlay's
 * areas, and the mouse resting on one fills and shows the tip. The user's help file is on disk and
 * outlives an editor, so a test that needs certain contents writes them before the click that
 * starts help mode. References into the overlay are good only until the click that ends it.
 */
#include "EditorOnScreen.h"
#include "framework/UserHelpFile.h"
#include "overlays/DynamicHelpOverlay.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessageBoxes.h"

#include <cmath>

using namespace gravlow::test;

namespace
{
/** The test editor with one area of its own, as a product editor adds them: its knob, explained
    as the frequency knob, with the tip above it. */
class HelpTestEditor : public TestEditor
{
public:
    using TestEditor::TestEditor;

    void registerHelpAreas (DynamicHelpOverlay& overlay) override
    {
        // The base call comes first, so the toolbar's areas take the lower indices and the knob's
        // area the last one. The tests compare by position: the knob is expected at index 5, after
        // five toolbar areas.
        MorveltLabsEditor::registerHelpAreas (overlay);
        overlay.addHelpArea (gainKnob.getBounds(), "frequency", 2);
    }
};

/** The help editor in a window of its own with its curtain lifted. */
struct HelpScreen : EditorOnScreen<HelpTestEditor>
{
    explicit HelpScreen (float scale = 1.0f, juce::Point<int> position = { 300, 300 }) : EditorOnScreen (scale)
    {
        show (position);
    }

    // Runs before the base's destructor, so the pointer moves off while the editor still exists.
    // The windows here open at (300, 300) or (100, 100), which leaves (5, 5) outside them and the
    // next test starts without a hover.
    ~HelpScreen() { juce::Desktop::setMousePosition ({ 5, 5 }); }

    /** Moves the mouse (no button) onto a point of the editor and lets messages run. */
    void moveTo (juce::Point<int> local, int pumpMs = 0) { moveMouseOnto (*editor, local, pumpMs); }

    /** Waits (generously) until the help tip shows or hides. */
    bool waitForTip (bool shown) { return waitForHelpTip (*editor, shown); }
};

// The ASSERT macros need a void function and return from this one only: after a failed write the
// calling test records the failure but runs on with whatever file is there.
void writeUserHelpFile (const juce::String& text)
{
    auto file = MorveltLabsEditor::getUserHelpFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The two false flags give UTF-8 without a byte order mark. An empty text leaves an empty
    // file, not a missing one.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

// Rounds to the nearest pixel with halves going up: R (14, 1.25) is floor (17.5 + 0.5) = 18, and R
// (14, 1.5) is 21.
int R (float v, float s)
{
    return (int) std::floor (v * s + 0.5f);
}

/** The editor with the tip window drawn where they stand on the screen, for a person to look at. */
juce::Image editorWithTip (MorveltLabsEditor& editor, DynamicHelpTip& tip)
{
    const auto editorArea = editor.getScreenBounds();
    const auto tipArea = tip.getScreenBounds();
    // The tip can reach beyond the editor on any side, so the picture covers both areas, and each
    // is drawn at its screen position less the union's origin. With the editor's top at 300 and
    // the tip's at 250, the editor is drawn at row 50 and the tip at row 0.
    const auto all = editorArea.getUnion (tipArea);
    juce::Image image (juce::Image::ARGB, all.getWidth(), all.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff606060));
    g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), editorArea.getX() - all.getX(),
                   editorArea.getY() - all.getY());
    g.drawImageAt (tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f), tipArea.getX() - all.getX(),
                   tipArea.getY() - all.getY());
    return image;
}
} // namespace

TEST (HelpModeGui, TheHelpButtonStartsAndEndsHelpMode)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpScreen screen;
    auto& e = *screen.editor;
    ASSERT_EQ (e.helpOverlay, nullptr);

    clickOn (e.helpButton);
    ASSERT_TRUE (e.helpButton.getToggleState());
    ASSERT_NE (e.helpOverlay, nullptr);
    auto& overlay = *e.helpOverlay;

    // Over the whole editor, on top, at the editor's scale; the tip is a window of its own.
    EXPECT_EQ (overlay.getParentComponent(), &e);
    EXPECT_EQ (overlay.getBounds(), e.getLocalBounds());
    // The last child is the frontmost one in JUCE, so this index means that no other child covers
    // the overlay.
    EXPECT_EQ (e.getIndexOfChildComponent (&overlay), e.getNumChildComponents() - 1);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FLOAT_EQ (overlay.getScale(), e.uiScale);
    ASSERT_TRUE (overlay.tip.isOnDesktop());
    // The peer exists only for a component on the desktop, which is why that is asserted before
    // the flags are read.
    const int flags = overlay.tip.getPeer()->getStyleFlags();
    for (int flag : { (int) juce::ComponentPeer::windowIsTemporary, (int) juce::ComponentPeer::windowIgnoresMouseClicks,
                      (int) juce::ComponentPeer::windowIgnoresKeyPresses })
        EXPECT_NE (flags & flag, 0) << flag;
    EXPECT_TRUE (overlay.tip.isAlwaysOnTop());
    EXPECT_TRUE (overlay.isTimerRunning());
    EXPECT_EQ (overlay.getTimerInterval(), 100);
    EXPECT_FALSE (e.tooltipWindow.isEnabled());

    // The toolbar's areas in order, then the editor's own; renewed (not added again) every frame.
    screen.frames (3);
    auto expected = toolbarHelpAreas (e);
    expected.push_back ({ "frequency", e.gainKnob.getBounds(), 2 });
    // Asserted, not expected: the loop below indexes both lists by the expected count.
    ASSERT_EQ (overlay.helpAreas.size(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        EXPECT_EQ (overlay.helpAreas[i].helpKey, expected[(size_t) i].key) << i;
        EXPECT_EQ (overlay.helpAreas[i].area, expected[(size_t) i].area) << i;
        EXPECT_EQ (overlay.helpAreas[i].placement, expected[(size_t) i].placement) << i;
    }

    // A SafePointer becomes null when its component is deleted, so it can tell after the click
    // that the tip window is gone. The overlay reference dangles from then on and must not be
    // used.
    const juce::Component::SafePointer<juce::Component> tipWindow (&overlay.tip);
    clickOn (e.helpButton);
    EXPECT_FALSE (e.helpButton.getToggleState());
    EXPECT_EQ (e.helpOverlay, nullptr);
    EXPECT_EQ (tipWindow.getComponent(), nullptr);
    EXPECT_TRUE (e.tooltipWindow.isEnabled());

    // On again: a new overlay.
    clickOn (e.helpButton);
    EXPECT_NE (e.helpOverlay, nullptr);
    clickOn (e.helpButton);
    EXPECT_EQ (e.helpOverlay, nullptr);
}

TEST (HelpModeGui, HelpModeHidesTheOrdinaryTooltipsAndBringsThemBackWhenItEnds)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpScreen screen;
    auto& e = *screen.editor;
    const auto copyCentre = e.copyAToBButton.getBounds().getCentre();
    const juce::Point<int> empty (e.getWidth() - 40, e.getHeight() - 40);
    ASSERT_EQ (e.copyAToBButton.getTooltip(), "Copy A to B");

    // Shown: waited for to the generous deadline; not shown: 2 s, well past JUCE's tooltip delay.
    const auto tooltipAfterHovering = [&] (int waitMs) {
        // The stay on the empty spot lets an earlier tooltip go and makes the move onto the button
        // a fresh hover. Without it a tooltip left from the last call could count as a new one.
        screen.moveTo (empty, 800);
        screen.moveTo (copyCentre);
        pumpMessages (waitMs, [&] { return e.tooltipWindow.isVisible(); });
        return e.tooltipWindow.isVisible();
    };

    // The control run: it shows that this hover does bring up a tooltip, without which its absence
    // in help mode would prove nothing.
    EXPECT_TRUE (tooltipAfterHovering (generousTimeoutMs));

    clickOn (e.helpButton);
    ASSERT_NE (e.helpOverlay, nullptr);
    EXPECT_FALSE (tooltipAfterHovering (2000));
    // The help tip stands there instead.
    EXPECT_TRUE (screen.waitForTip (true));
    EXPECT_EQ (e.helpOverlay->tip.title, "A/B States");
    saveArtefact (editorWithTip (e, e.helpOverlay->tip), "help-mode-ab-states.png");

    clickOn (e.helpButton);
    ASSERT_EQ (e.helpOverlay, nullptr);
    EXPECT_TRUE (tooltipAfterHovering (generousTimeoutMs));
}

TEST (HelpModeGui, HoveringAControlShowsItsTipBesideItAtEachScaleAndLeavingHidesIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        HelpScreen screen (s);
        auto& e = *screen.editor;
        ASSERT_FLOAT_EQ (e.uiScale, s);
        clickOn (e.helpButton);
        ASSERT_NE (e.helpOverlay, nullptr);
        auto& tip = e.helpOverlay->tip;
        const juce::Point<int> empty (e.getWidth() - 40, e.getHeight() - 40);

        struct Case
        {
            juce::Component* control;
            // The area the tip is placed by, which can be larger than the control under the mouse.
            // The undo case hovers the undo button alone but expects the tip centred on undo and
            // redo together.
            juce::Rectangle<int> area;
            const char* title;
            int placement;
        };
        const Case cases[] = {
            { &e.gainKnob, e.gainKnob.getBounds(), "Frequency", 2 },
            { &e.undoButton, e.undoButton.getBounds().getUnion (e.redoButton.getBounds()), "Undo/Redo", 0 },
        };
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.title) + " at " + juce::String (s);
            screen.moveTo (empty);
            // The previous case's tip must be gone first, or the check below that no tip shows yet
            // would see the old one.
            ASSERT_TRUE (waitUntilHelpTipLongGone (*screen.editor)) << what;

            screen.moveTo (c.control->getBounds().getCentre());
            // Not at once: the tip waits for the mouse to rest.
            ASSERT_TRUE (waitForHelpArea (*screen.editor)) << what;
            EXPECT_FALSE (tip.isVisible()) << what;
            ASSERT_TRUE (screen.waitForTip (true)) << what;
            EXPECT_EQ (tip.title, c.title) << what;

            juce::String expectedTitle, expectedText;
            // The expected text comes from the overlay's own lookup, so this checks that the entry
            // found reaches the text field, whatever its wording.
            e.helpOverlay->findHelpEntry (c.placement == 2 ? "frequency" : "undoRedo", expectedTitle, expectedText);
            EXPECT_EQ (tip.textField.getText(), expectedText) << what;

            // Beside the control as its placement says: centred on it, below or above at R(14).
            const int m = (int) (14.5f * s);
            // The tip window is larger than its white body by m on each side. Unlike R, m is cut
            // off and not rounded: 14, 18 and 21 pixels at the three scales.
            const auto body = tip.getScreenBounds().reduced (m);
            const auto area = e.localAreaToGlobal (c.area);
            // The halves are cut to whole pixels one by one, and the order matters: an area 51
            // wide and a body 200 wide give 25 - 100 = -75, while (51 - 200) / 2 would give -74.
            EXPECT_EQ (body.getX(), area.getX() + area.getWidth() / 2 - body.getWidth() / 2) << what;
            // At scale 1.5 the body starts 21 pixels below the area's bottom edge, or ends 20
            // above its top edge: the + 1 makes the gap above one pixel smaller.
            if (c.placement == 0)
                EXPECT_EQ (body.getY(), area.getBottom() + R (14, s)) << what;
            else
                EXPECT_EQ (body.getBottom(), area.getY() - R (14, s) + 1) << what;
            EXPECT_EQ (tip.shift, juce::Point<int>()) << what;

            const auto picture = editorWithTip (e, tip);
            saveArtefact (picture, "help-mode-tip-" + juce::String (c.placement == 2 ? "knob" : "undo") + "-"
                                       + juce::String (s, 2) + ".png");
            const auto tipImage = tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f);
            // Counted from the window's bottom right corner, m leads to the body's edge and
            // another m into the body, so the pixel lies clear of the margin and must be opaque
            // white.
            EXPECT_EQ (tipImage.getPixelAt (tip.getWidth() - 2 * m, tip.getHeight() - 2 * m).getARGB(), 0xffffffffu)
                << what;
            EXPECT_GT (brightestIn (tipImage, tip.textField.getBounds()), 250) << what;

            screen.moveTo (empty);
            EXPECT_TRUE (screen.waitForTip (false)) << what;
        }
    }
}

TEST (HelpModeGui, AUserHelpFileThatDoesNotParseIsReportedAtEachStart)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpScreen screen;
    auto& e = *screen.editor;
    writeUserHelpFile (R"({ "help": { "undoRedo": { "title" "Mine" } } })"); // no colon

    // Two starts, because a report made only the first time would pass a single one.
    for (int start = 1; start <= 2; ++start)
    {
        clickOn (e.helpButton);
        EXPECT_NE (e.helpOverlay, nullptr) << start; // help mode starts all the same

        auto* alert = waitForBox ("Help.json Error");
        ASSERT_NE (alert, nullptr) << start;
        EXPECT_EQ (alert->getNumButtons(), 1);
        const bool hasOk = boxButton (*alert, "Ok") != nullptr;
        EXPECT_TRUE (hasOk);
        if (start == 1)
            saveArtefact (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f),
                          "help-mode-file-error.png");

        // The key press deletes the box, so its end is watched through a SafePointer and the plain
        // pointer is not used again.
        const juce::Component::SafePointer<juce::Component> alertPointer (alert);
        pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (generousTimeoutMs, [&] { return alertPointer == nullptr; });
        EXPECT_EQ (alertPointer.getComponent(), nullptr) << start;
        // The user goes back to the editor's window (tips show only in the active window; the
        // window manager does not give the focus back on its own).
        focusWindowOf (e);

        clickOn (e.helpButton);
        EXPECT_EQ (e.helpOverlay, nullptr) << start;
    }

    // An empty file is no error, and a file that parses overrides what it defines.
    for (const char* text : { "", R"({ "help": { "undoRedo": { "title": "Mine" } } })" })
    {
        writeUserHelpFile (text);
        clickOn (e.helpButton);
        ASSERT_NE (e.helpOverlay, nullptr);
        // Gives an error box time to appear; looking at once could miss one that comes late.
        pumpMessages (500);
        EXPECT_EQ (findDesktopWindow ("Help.json Error"), nullptr) << text;

        screen.moveTo ({ e.getWidth() - 40, e.getHeight() - 40 });
        ASSERT_TRUE (screen.waitForTip (false)) << text;
        screen.moveTo (e.undoButton.getBounds().getCentre());
        ASSERT_TRUE (screen.waitForTip (true)) << text;
        EXPECT_EQ (e.helpOverlay->tip.title, juce::String (text).isEmpty() ? "Undo/Redo" : "Mine");
        // The user's entry replaces the built-in one as a whole: with only a title defined, the
        // description is not filled in from the built-in text but shows this message.
        if (juce::String (text).isNotEmpty())
            EXPECT_EQ (e.helpOverlay->tip.textField.getText(), "Error: description");
        screen.moveTo ({ e.getWidth() - 40, e.getHeight() - 40 });
        // Ends help mode, so that the next round's click starts it again and the newly written
        // file takes effect.
        clickOn (e.helpButton);
    }
}

TEST (HelpModeGui, AUserHelpEntryOfHostileTextShowsABoundedTipOrTheBuiltInOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // Descriptions as JSON string contents, and whether the entry stays the user's.
    const auto repeated = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };
    const juce::String cjk = juce::String::charToString (0x6c34);
    const juce::String acute = juce::String::charToString (0x0301);
    const int bound = UserHelpFile::maximumDescriptionLength;
    struct Case
    {
        const char* name;
        juce::String title, description;
        bool usersEntry;
    };
    // The descriptions are JSON source, so an escape takes more characters here than it yields:
    // "a\\n" stands for two characters, hence bound / 2 repeats. The long word after the words
    // fills up to the bound exactly: 20 times 5 is 100, plus bound - 100. The last two cases go
    // one character over a limit and must bring back the built-in entry.
    const Case cases[] = {
        { "one long word", "Mine", repeated ("W", bound), true },
        { "CJK", "Mine", repeated (cjk, bound), true },
        { "combining marks", "Mine", "e" + repeated (acute, bound - 1), true },
        { "lone surrogates", "Mine", repeated ("\\ud800", bound), true },
        { "line breaks", "Mine", repeated ("a\\n", bound / 2), true },
        { "words and a long word", "Mine", repeated ("word ", 20) + repeated ("W", bound - 100), true },
        { "a description over the bound", "Mine", repeated ("W", bound + 1), false },
        { "a title over the bound", repeated ("T", UserHelpFile::maximumTitleLength + 1), "Short.", false },
    };

    for (const float s : { 1.0f, 1.5f })
    {
        HelpScreen screen (s);
        auto& e = *screen.editor;
        const juce::Point<int> empty (e.getWidth() - 40, e.getHeight() - 40);
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.name) + " at " + juce::String (s);
            // Title and description are spliced in as they are, so they must already be valid
            // inside a JSON string; a bare quote or line break would make the whole file fail to
            // parse.
            writeUserHelpFile (R"({ "help": { "undoRedo": { "title": ")" + c.title + R"(", "description": ")"
                               + c.description + R"(" } } })");
            clickOn (e.helpButton);
            ASSERT_NE (e.helpOverlay, nullptr) << what;
            auto& tip = e.helpOverlay->tip;
            screen.moveTo (empty);
            ASSERT_TRUE (screen.waitForTip (false)) << what;
            screen.moveTo (e.undoButton.getBounds().getCentre());
            ASSERT_TRUE (screen.waitForTip (true)) << what;
            EXPECT_EQ (tip.title, c.usersEntry ? c.title : juce::String ("Undo/Redo")) << what;

            // No run of the text is wider than the field (the field breaks none), at most one line
            // beyond the limit (the ellipsis), and the tip within the screen.
            const auto& field = tip.textField;
            const auto font = field.getFont();
            juce::StringArray runs;
            // Splits at white space only, with no quote characters, so a quoted phrase is not kept
            // together as one run. An unbroken word that the tip has not split itself stays one
            // run and shows up as too wide.
            runs.addTokens (field.getText(), " \t\r\n", {});
            float widest = 0.0f;
            for (const auto& run : runs)
                widest = juce::jmax (widest, font.getStringWidthFloat (run));
            EXPECT_LE (widest, (float) field.getWidth()) << what;
            // Two pixels are allowed for rounding. With a limit of 10 lines and a font 14 high,
            // for example, the field could be 11 * 14 + 2 = 156 high.
            EXPECT_LE (field.getHeight(),
                       juce::roundToInt ((DynamicHelpTip::maximumDescriptionLines + 1) * font.getHeight()) + 2)
                << what;
            const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (tip.getScreenBounds());
            ASSERT_NE (display, nullptr) << what;
            // The user area leaves out task bars and the like. Only the body has to fit in it; the
            // margin around it may hang over the edge.
            EXPECT_TRUE (display->userArea.contains (tip.getScreenBounds().reduced ((int) (14.5f * s)))) << what;

            if (c.usersEntry && s == 1.5f)
            {
                const auto picture = editorWithTip (e, tip);
                saveArtefact (picture, "help-mode-hostile-" + juce::String (c.name).replace (" ", "-") + ".png");
                // The body white in its corner, the text drawn dark in its field.
                const auto tipImage = tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f);
                const int m = (int) (14.5f * s);
                EXPECT_EQ (tipImage.getPixelAt (tip.getWidth() - 2 * m, tip.getHeight() - 2 * m).getARGB(), 0xffffffffu)
                    << what;
                EXPECT_LT (darkestIn (tipImage, field.getBounds()), 120) << what;
            }

            screen.moveTo (empty);
            clickOn (e.helpButton);
            // Asserted because the button toggles: if help mode were still on, the next case's
            // click would end it instead of starting it with the new file.
            ASSERT_EQ (e.helpOverlay, nullptr) << what;
        }
    }
}

TEST (HelpModeGui, TheOverlayFollowsTheScaleAndTheLayoutAndGoesWithTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HelpScreen screen (1.0f, { 100, 100 });
    auto& e = *screen.editor;
    clickOn (e.helpButton);
    ASSERT_NE (e.helpOverlay, nullptr);
    // A copy, not a reference, since the area itself changes with the scale.
    const auto before = e.helpOverlay->helpAreas[0].area;

    e.setScale (1.5f);
    // Bounds and scales must follow within setScale itself, so they are checked before any frame
    // runs. The help areas are renewed by the frames and are checked only after two of them.
    EXPECT_EQ (e.helpOverlay->getBounds(), e.getLocalBounds());
    EXPECT_FLOAT_EQ (e.helpOverlay->getScale(), 1.5f);
    EXPECT_FLOAT_EQ (e.helpOverlay->tip.scale, 1.5f);
    screen.frames (2);
    EXPECT_NE (e.helpOverlay->helpAreas[0].area, before);
    EXPECT_EQ (e.helpOverlay->helpAreas[0].area, e.undoButton.getBounds().getUnion (e.redoButton.getBounds()));
    EXPECT_EQ (e.helpOverlay->helpAreas[5].area, e.gainKnob.getBounds());

    // The host closes the editor while a tip shows: the tip window goes with it.
    screen.moveTo (e.gainKnob.getBounds().getCentre());
    // Without a tip on show, the check after the editor's end would not cover a visible window.
    ASSERT_TRUE (screen.waitForTip (true));
    const juce::Component::SafePointer<juce::Component> tipWindow (&e.helpOverlay->tip);
    // Destroys the editor and with it the overlay, so e is dangling from here on. The messages
    // still queued are delivered afterwards, to show that none of them needs the editor alive.
    screen.editor.reset();
    EXPECT_EQ (tipWindow.getComponent(), nullptr);
    EXPECT_TRUE (deliverPostedMessages());
}
