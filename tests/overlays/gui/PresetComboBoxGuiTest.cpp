/*
 * Puts a preset selector on the desktop, clicks it, and checks which of its two menus opens and
 * what its state-menu callback reports. A SelectorOnScreen holds the window, the selector and a
 * vector that collects the callback's results, so a test can act and then read what the owner
 * heard. The menus work through the message loop, so the tests pump messages between acting and
 * checking. Without a display they skip before anything is built.
 */
#include <gtest/gtest.h>

#include "overlays/PresetComboBox.h"
#include "support/DesktopInput.h"

using namespace gravlow::test;

namespace
{
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

/** A preset selector in a window of its own, with three presets. */
struct SelectorOnScreen
{
    SelectorOnScreen()
    {
        window.setSize (300, 60);
        window.setOpaque (true);
        box = std::make_unique<PresetComboBox>();
        box->addItem ("Default", 1);
        box->addItem ("Factory 1", 2);
        box->addItem ("Factory 2", 3);
        box->setSelectedId (1, juce::dontSendNotification);
        box->setBounds (20, 20, 214, 22);
        box->presetMenuFlags.hasUserPresetSlots = true;
        box->onStateMenuResult = [this] (int result) { results.push_back (result); };
        window.addAndMakeVisible (*box);
        showOnDesktop (window);
    }

    ~SelectorOnScreen()
    {
        // Menus are dismissed and posted messages delivered while the members still exist, because
        // the callback writes into results through this.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (deliverPostedMessages());
    }

    juce::Component window;
    std::unique_ptr<PresetComboBox> box;
    std::vector<int> results;
};
} // namespace

TEST (PresetComboBoxGui, ARightClickOpensTheStateMenuAndALeftClickThePresetList)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    SelectorOnScreen screen;
    auto& box = *screen.box;

    clickOn (box, rightButton);
    auto* menu = findDesktopWindow ("menu");
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (box.isPopupActive());
    saveArtefact (menu->createComponentSnapshot (menu->getLocalBounds()), "preset-state-menu.png");
    // The menu opens at the selector, below it.
    EXPECT_NEAR (menu->getScreenX(), box.getScreenX(), 2);
    EXPECT_GE (menu->getScreenY(), box.getScreenBounds().getBottom() - 2);

    // Escape dismisses it: the owner hears 0 and nothing else.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (generousTimeoutMs, [&] { return ! screen.results.empty(); });
    EXPECT_EQ (screen.results, std::vector<int> { 0 });
    EXPECT_EQ (findDesktopWindow ("menu"), nullptr);

    clickOn (box);
    pumpMessages (generousTimeoutMs, [&] { return box.isPopupActive(); });
    EXPECT_TRUE (box.isPopupActive());
    // Still the single 0 left by Escape above: a state menu opened by the left click would have
    // added to it.
    EXPECT_EQ (screen.results.size(), 1u); // no state menu
    box.hidePopup();
    EXPECT_TRUE (deliverPostedMessages());
}

TEST (PresetComboBoxGui, ADisabledSelectorOrOneInADisabledWindowOpensNoStateMenu)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (bool disableParent : { false, true })
    {
        SelectorOnScreen screen;
        if (disableParent)
            screen.window.setEnabled (false);
        else
            screen.box->setEnabled (false);

        // Sent to the selector directly: a disabled window takes no clicks at all.
        const auto centre = screen.box->getLocalBounds().getCentre().toFloat();
        // Position and mouse-down position are both the centre, and both times are now, so the
        // event reads as one click without a drag.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        screen.box->mouseDown (juce::MouseEvent (source, centre, rightButton, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 screen.box.get(), screen.box.get(), now, centre, now, 1, false));
        // A menu that must not appear gives nothing to wait for, so the loop runs for a fixed
        // time.
        pumpMessages (200);
        EXPECT_EQ (findDesktopWindow ("menu"), nullptr) << (disableParent ? "parent" : "selector");
        EXPECT_FALSE (screen.box->isPopupActive());
    }
}

TEST (PresetComboBoxGui, AMenuThatClosesAfterTheSelectorIsGoneReportsNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    SelectorOnScreen screen;
    clickOn (*screen.box, rightButton);
    ASSERT_NE (findDesktopWindow ("menu"), nullptr);

    // Only the selector goes. The window and results live on, so a late callback would still be
    // recorded.
    screen.box.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (300);
    EXPECT_TRUE (screen.results.empty());
}
