/*
 * Checks how the overlay skin's alert windows answer keys and clicks, and how it paints their box.
 * The answer tests open an alert in modal state without blocking, send it input, and then run the
 * message loop until a modal callback has stored the value of the button that was chosen. That
 * value arrives asynchronously, so messages must be pumped between the input and reading the
 * result. The skin is also made the process default while alerts exist, and must outlive that
 * setting. The paint test opens no window: it draws the box into an image and reads single pixels
 * down its middle column.
 */
#include <gtest/gtest.h>

#include "../SkinTestHelpers.h"
#include "skins/LookAndFeelOverlay.h"
#include "support/DesktopInput.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <optional>
#include <vector>

using namespace juce;
using namespace skintest;
using gravlow::test::hasDisplay;
using gravlow::test::keyFor;
using gravlow::test::pumpMessages;

namespace
{
/** An alert window of the overlay skin, shown modally without a modal loop; the result arrives
    through the modal callback. */
struct ShownAlert
{
    // An index past the end of a StringArray yields an empty string, so a list shorter than three
    // names would work too. The window arrives as a raw pointer that this object then owns.
    ShownAlert (LookAndFeelOverlay& lf, const StringArray& names, int numButtons)
        : window (lf.createAlertWindow ("Question", "Something to answer", names[0], names[1], names[2],
                                        MessageBoxIconType::QuestionIcon, numButtons, nullptr))
    {
        // The last argument keeps JUCE from deleting the window on dismissal, because the
        // unique_ptr does that. The callback holds this object's address, so the object has to
        // stay in place until the callback has run.
        window->enterModalState (true, ModalCallbackFunction::create ([this] (int r) { result = r; }), false);
        EXPECT_TRUE (gravlow::test::deliverPostedMessages());
    }

    // An alert that no key answered is still modal here, as in the case that expects no answer,
    // and has to be ended before its window is deleted.
    ~ShownAlert()
    {
        // The value -100 differs from the 0, 1 and 2 that the buttons return.
        if (window->isCurrentlyModal())
            window->exitModalState (-100);
        // Ending the modal state only schedules the callback. It is delivered here, while the
        // result it writes to still exists.
        EXPECT_TRUE (gravlow::test::deliverPostedMessages());
    }

    /** Delivers a key press as the window's peer does and waits for an answer. */
    std::optional<int> press (const KeyPress& key, int waitMilliseconds)
    {
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return std::nullopt;

        // The key goes straight to the peer, so the test does not depend on the window manager
        // having given the window the keyboard focus.
        peer->handleKeyPress (key);
        // The wait ends as soon as the callback has stored an answer. The result is not cleared
        // beforehand, so a second press on the same alert would return the first answer.
        pumpMessages (waitMilliseconds, [this] { return result.has_value(); });
        return result;
    }

    std::unique_ptr<AlertWindow> window;
    std::optional<int> result;
};

/** Makes a look-and-feel the process default for its lifetime. */
struct DefaultSkin
{
    // JUCE keeps only the pointer. Declare this object after the look-and-feel it names, so that
    // it is destroyed first and the default never points at a dead object.
    explicit DefaultSkin (LookAndFeel& lf) { LookAndFeel::setDefaultLookAndFeel (&lf); }
    ~DefaultSkin() { LookAndFeel::setDefaultLookAndFeel (nullptr); }
};
} // namespace

TEST (OverlayAlertWindow, ButtonsReturnTheirValuesForReturnEscapeAndFirstLetters)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    const KeyPress returnKey (KeyPress::returnKey), escapeKey (KeyPress::escapeKey);
    // A marker for the table only: it stands for a key that must leave the alert open, and no
    // button returns it.
    constexpr int none = -1;

    // clang-format off
    struct Case { StringArray names; int numButtons; KeyPress key; int expected; const char* what; };
    // clang-format on
    const std::vector<Case> cases = {
        // clang-format off
        { { "OK", "", "" },             1, returnKey,    0,    "one button: Return" },
        { { "OK", "", "" },             1, escapeKey,    0,    "one button: Escape" },
        { { "Yes", "No", "" },          2, returnKey,    1,    "two: Return is the first" },
        { { "Yes", "No", "" },          2, keyFor ('y'), 1,    "two: first letter of the first" },
        { { "Yes", "No", "" },          2, escapeKey,    0,    "two: Escape is the second" },
        { { "Yes", "No", "" },          2, keyFor ('n'), 0,    "two: first letter of the second" },
        { { "Save", "Skip", "" },       2, keyFor ('s'), 1,    "two with one first letter: the first keeps it" },
        { { "Yes", "No", "Cancel" },    3, keyFor ('y'), 1,    "three: first" },
        { { "Yes", "No", "Cancel" },    3, keyFor ('n'), 2,    "three: second" },
        { { "Yes", "No", "Cancel" },    3, escapeKey,    0,    "three: Escape is the third" },
        { { "Yes", "No", "Cancel" },    3, keyFor ('c'), none, "three: the third has no letter" },
        // clang-format on
    };

    LookAndFeelOverlay lf;
    const DefaultSkin asDefault (lf);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a new alert, since an answered one has left its modal state and keeps its
        // result.
        ShownAlert alert (lf, c.names, c.numButtons);
        ASSERT_NE (alert.window->getPeer(), nullptr);
        EXPECT_EQ (alert.window->getNumButtons(), c.numButtons);
        EXPECT_FALSE (alert.window->isOpaque());

        // Where no answer is expected the whole wait is spent, so it is short. Otherwise the 3000
        // ms are just a deadline, and a working key returns much earlier.
        const auto result = alert.press (c.key, c.expected == none ? 300 : 3000);
        if (c.expected == none)
            EXPECT_FALSE (result.has_value());
        else
        {
            ASSERT_TRUE (result.has_value()) << "no answer within the deadline";
            EXPECT_EQ (*result, c.expected);
        }
    }
}

TEST (OverlayAlertWindow, ButtonsCarryTheirReturnValuesAndOtherCountsGetNone)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // As in the plug-in, the overlay skin is the default, so the alert windows use it throughout.
    LookAndFeelOverlay lf;
    lf.scale = 1.25f;
    const DefaultSkin asDefault (lf);

    // clang-format off
    struct Case { int numButtons; std::vector<int> values; };
    // clang-format on
    for (const auto& c :
         { Case { 1, { 0 } }, Case { 2, { 1, 0 } }, Case { 3, { 1, 2, 0 } }, Case { 0, {} }, Case { 4, {} } })
    {
        std::unique_ptr<AlertWindow> alert (lf.createAlertWindow ("T", "M", "Alpha", "Beta", "Gamma",
                                                                  MessageBoxIconType::NoIcon, c.numButtons, nullptr));
        ASSERT_EQ (alert->getNumButtons(), (int) c.values.size()) << c.numButtons;

        // The values are gathered in child order, so the comparison also fixes the order of the
        // buttons: with three, Alpha gives 1, Beta 2 and Gamma 0.
        std::vector<int> values;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<TextButton*> (child))
            {
                values.push_back (button->getCommandID());
                EXPECT_EQ (button->getHeight(), 28); // int(22.5 x 1.25)
            }
        EXPECT_EQ (values, c.values) << c.numButtons;
    }

    // Clicking a button answers with its value as well.
    ShownAlert alert (lf, { "Yes", "No", "Cancel" }, 3);
    // The click is posted as a message rather than carried out at once, so the answer can only
    // come during the pumping that follows. "No" is the second of three buttons and returns 2.
    for (auto* child : alert.window->getChildren())
        if (auto* button = dynamic_cast<TextButton*> (child); button != nullptr && button->getButtonText() == "No")
            button->triggerClick();
    pumpMessages (gravlow::test::generousTimeoutMs, [&] { return alert.result.has_value(); });
    ASSERT_TRUE (alert.result.has_value());
    EXPECT_EQ (*alert.result, 2);
}

TEST (OverlayAlertWindow, BoxHasFourShadowLinesAtOneAndFiveWhenScaled)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The white line lies at y0 = 32 s + 2.5 over the first shadow line; the others follow one
    // pixel apart. At 1.0 they lie on the plain body colour: 0x55, 0x22, 0x11 over 0xeeeeee.
    // clang-format off
    struct Case { float scale; int whiteRow, numLines; };
    // clang-format on
    for (const auto& c : { Case { 1.0f, 34, 4 }, Case { 1.25f, 42, 5 }, Case { 1.5f, 50, 5 } })
    {
        // The line count includes the white line. At 1.0 that is row 34 followed by shadow rows 35
        // to 37, with row 38 back to the body colour; at 1.25 it is row 42, shadow rows 43 to 46,
        // and body at 47.
        SCOPED_TRACE (c.scale);
        LookAndFeelOverlay lf;
        lf.scale = c.scale;
        AlertWindow alert ("Title", "Message", MessageBoxIconType::NoIcon);
        alert.setSize (300, 160);
        TextLayout layout;

        const auto image = render (300, 160, [&] (Graphics& g) {
            lf.drawAlertBox (g, alert, { 20, 60, 260, 40 }, layout);
        });
        // The colours checked here are neutral greys, so the red channel stands for all three.
        const auto grey = [&] (int row) { return (int) image.getPixelAt (150, row).getRed(); };

        EXPECT_GE (grey (c.whiteRow), 0xfc);
        for (int i = 1; i < c.numLines; ++i)
            EXPECT_LT (grey (c.whiteRow + i), 0xee - 8) << "line " << i;
        EXPECT_NEAR (grey (c.whiteRow + c.numLines), 0xee, 1) << "no further line";
        EXPECT_EQ (image.getPixelAt (150, 100).getARGB(), 0xffeeeeeeu); // the body

        // Each value is the body grey 0xee, or 238, darkened by black at the line's alpha: 238 x
        // (1 - 85/255) is about 159, or 0x9f, and alphas 34 and 17 leave 206 (0xce) and 222
        // (0xde).
        if (c.scale == 1.0f)
            for (const auto& [row, expected] :
                 { std::pair { 35, 0x9f }, std::pair { 36, 0xce }, std::pair { 37, 0xde } })
                EXPECT_NEAR (grey (row), expected, 2) << row;

        // The header darkens downwards from 0xeeeeee to 0xd1d1d1.
        EXPECT_GT (grey (c.whiteRow - 20), grey (c.whiteRow - 4));
    }
}
