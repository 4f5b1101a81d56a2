#include <gtest/gtest.h>

#include "skins/WindowTitleSpace.h"

#include <memory>
#include <vector>

using namespace juce;

TEST (WindowTitleSpace, ControlsInTheTitleBarNarrowTheTitleFromTheirSide)
{
    // A 400 x 300 window with a 26-pixel title bar at (1, 1), inside a border of one pixel; the
    // title space runs from 6 to 386 in the title bar's coordinates. The button at the left sits
    // where JUCE's Standalone window puts its "Options" button.
    // clang-format off
    struct Control { Rectangle<int> bounds; bool visible; };
    struct Case { const char* what; std::vector<Control> controls; int start, end; };
    const Case cases[] = {
        { "no control",                  {},                                              6,   386 },
        { "a button at the left",        { { { 8, 6, 60, 18 }, true } },                  67,  386 },
        { "a control at the right",      { { { 320, 4, 40, 18 }, true } },                6,   319 },
        { "one at each end",             { { { 8, 6, 60, 18 }, true },
                                           { { 320, 4, 40, 18 }, true } },                67,  319 },
        { "a hidden button",             { { { 8, 6, 60, 18 }, false } },                 6,   386 },
        { "a child reaching below",      { { { 8, 6, 60, 100 }, true } },                 6,   386 },
        { "a child above the title bar", { { { 8, 0, 60, 18 }, true } },                  6,   386 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        DocumentWindow window ("Title", Colours::grey, 0, false);
        window.setBounds (0, 0, 400, 300);
        ASSERT_EQ (window.getTitleBarArea(), Rectangle<int> (1, 1, 398, 26));

        std::vector<std::unique_ptr<Component>> controls;
        for (const auto& control : c.controls)
        {
            auto& added = *controls.emplace_back (std::make_unique<Component>());
            added.setBounds (control.bounds);
            window.Component::addChildComponent (added);
            added.setVisible (control.visible);
        }

        const auto space = WindowTitleSpace::clearOfControls (window, 6, 380);
        EXPECT_EQ (space.getStart(), c.start) << c.what;
        EXPECT_EQ (space.getEnd(), c.end) << c.what;
    }
}
