#include "../EditorTestSupport.h"
#include "overlays/SettingsOverlay.h"
#include "support/DesktopInput.h"
#include "support/PendingWindowEvents.h"

#include "../../framework/LocalDataTestSupport.h"

// The settings window as a user meets it over the editor: opened with the toolbar's button,
// changing the scale, and the deletion of the local data refused at its second question, all
// through the windows' peers.

using namespace gravlow::test;

namespace
{
struct SettingsScreen
{
    SettingsScreen()
    {
        EditorFixture::clearSettings();
        processor = std::make_unique<TestProcessor>();
        processor->stateManager.setSetting ("refreshRate", "fps", "50");
        editor = std::make_unique<TestEditor> (*processor);
        showOnDesktop (*editor);
        frames (5);
    }

    ~SettingsScreen()
    {
        editor.reset();
        pumpMessages (100);
        processor.reset();
        EditorFixture::clearSettings();
    }

    void frames (int n)
    {
        const int target = editor->framesRun + n;
        pumpMessages (10000, [&] { return editor->framesRun >= target; });
    }

    /** A click into the window that holds target, which gets the keyboard focus first. */
    static void clickIn (juce::Component& target)
    {
        auto* window = target.getTopLevelComponent();
        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
        deliverPendingWindowEvents (*window);
        clickOn (target);
        pumpMessages (200);
    }

    SettingsOverlay* settings() const { return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay); }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};

juce::AlertWindow* waitForBox (const juce::String& title)
{
    juce::AlertWindow* found = nullptr;
    pumpMessages (2000, [&] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
                box != nullptr && box->isShowing() && box->getName() == title)
                found = box;
        return found != nullptr;
    });
    return found;
}

juce::TextButton* boxButton (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST (EditorSettingsGui, TheSettingsButtonOpensTheWindowAndItsScaleButtonsResizeTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    SettingsScreen screen;
    auto& e = *screen.editor;
    SettingsScreen::clickIn (e.settingsButton);
    auto* settings = screen.settings();
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (e.dialogWindow, nullptr);
    EXPECT_TRUE (e.dialogWindow->isShowing());
    EXPECT_TRUE (settings->scale100Button.getToggleState());

    const auto shot = [&] (const juce::String& name) {
        saveArtefact (e.dialogWindow->createComponentSnapshot (e.dialogWindow->getLocalBounds(), true, 1.0f), name);
    };
    SettingsScreen::clickIn (settings->getTab (SettingsOverlay::graphicsPage));
    shot ("editor-settings-graphics-1.0.png");

    SettingsScreen::clickIn (settings->scale150Button);
    EXPECT_EQ (e.uiScale, 1.5f);
    EXPECT_EQ (e.getWidth(), 1020);
    EXPECT_EQ (settings->getWidth(), 690);
    EXPECT_TRUE (settings->scale150Button.getToggleState());
    EXPECT_FALSE (settings->scale100Button.getToggleState());
    shot ("editor-settings-graphics-1.5.png");

    SettingsScreen::clickIn (settings->scale100Button);
    EXPECT_EQ (e.uiScale, 1.0f);
    EXPECT_EQ (e.getWidth(), 680);
}

TEST (EditorSettingsGui, CancellingTheSecondConfirmationKeepsEverything)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    SettingsScreen screen;
    auto& e = *screen.editor;
    const juce::File maker (getMakerFolderPath());
    localdata_test::writeFile (maker, "Other Product.conf", "<MorveltLabs/>");
    const auto before = localdata_test::snapshot (maker);
    ASSERT_TRUE (maker.getChildFile ("global.conf").existsAsFile());

    SettingsScreen::clickIn (e.settingsButton);
    auto* settings = screen.settings();
    ASSERT_NE (settings, nullptr);
    SettingsScreen::clickIn (settings->getTab (SettingsOverlay::localDataPage));

    for (const char* how : { "return", "click" })
    {
        SettingsScreen::clickIn (settings->deleteDataButton);
        auto* first = waitForBox ("Deletion of local data");
        ASSERT_NE (first, nullptr) << how;
        SettingsScreen::clickIn (*boxButton (*first, "Yes"));

        auto* second = waitForBox ("Confirm deletion of local data");
        ASSERT_NE (second, nullptr) << how;
        if (juce::String (how) == "return")
        {
            if (auto* peer = second->getPeer(); peer != nullptr && ! peer->isFocused())
                peer->grabFocus();
            deliverPendingWindowEvents (*second);
            pressKey (*second, juce::KeyPress (juce::KeyPress::returnKey));
            pumpMessages (200);
        }
        else
        {
            SettingsScreen::clickIn (*boxButton (*second, "Cancel"));
        }

        EXPECT_EQ (localdata_test::snapshot (maker), before) << how;
        EXPECT_EQ (screen.settings(), settings) << "the window stays open";
    }

    // The editor closing with a question open takes the window and the question with it.
    SettingsScreen::clickIn (settings->deleteDataButton);
    ASSERT_NE (waitForBox ("Deletion of local data"), nullptr);
    screen.editor.reset();
    pumpMessages (300);
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
    EXPECT_EQ (localdata_test::snapshot (maker), before);
}
