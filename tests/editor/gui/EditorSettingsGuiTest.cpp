#include "EditorOnScreen.h"
#include "overlays/SettingsOverlay.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessageBoxes.h"

#include "../../framework/LocalDataTestSupport.h"
#include "../../overlays/FolderAccessStandIn.h"

// The settings window as a user meets it over the editor: opened with the toolbar's button,
// changing the scale, the deletion of the local data refused at its second question, and the
// settings folder's ownership warning answered, all clicked and typed through the X server.

using namespace gravlow::test;

namespace
{
/** A test editor in a window of its own, its frames pumped. */
struct SettingsScreen : EditorOnScreen<>
{
    SettingsScreen() { show(); }

    SettingsOverlay* settings() const { return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay); }
};
} // namespace

TEST (EditorSettingsGui, TheSettingsButtonOpensTheWindowAndItsScaleButtonsResizeTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    SettingsScreen screen;
    auto& e = *screen.editor;
    clickInWindow (e.settingsButton);
    auto* settings = screen.settings();
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (e.dialogWindow, nullptr);
    EXPECT_TRUE (e.dialogWindow->isShowing());
    EXPECT_TRUE (settings->graphics.scale100Button.getToggleState());

    const auto shot = [&] (const juce::String& name) {
        saveArtefact (e.dialogWindow->createComponentSnapshot (e.dialogWindow->getLocalBounds(), true, 1.0f), name);
    };
    clickInWindow (settings->getTab (SettingsOverlay::graphicsPage));
    shot ("editor-settings-graphics-1.0.png");

    clickInWindow (settings->graphics.scale150Button);
    EXPECT_EQ (e.uiScale, 1.5f);
    // The window manager applies the new sizes later: a configure event handled before it has
    // makes a window take the size the server still reports, until the next one comes.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.getWidth() == 1020 && settings->getWidth() == 690; }));
    EXPECT_EQ (e.getWidth(), 1020);
    EXPECT_EQ (settings->getWidth(), 690);
    EXPECT_TRUE (settings->graphics.scale150Button.getToggleState());
    EXPECT_FALSE (settings->graphics.scale100Button.getToggleState());
    shot ("editor-settings-graphics-1.5.png");

    clickInWindow (settings->graphics.scale100Button);
    EXPECT_EQ (e.uiScale, 1.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.getWidth() == 680; }));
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

    clickInWindow (e.settingsButton);
    auto* settings = screen.settings();
    ASSERT_NE (settings, nullptr);
    clickInWindow (settings->getTab (SettingsOverlay::localDataPage));

    for (const char* how : { "return", "click" })
    {
        clickInWindow (settings->localData.deleteDataButton);
        auto* first = waitForBox ("Deletion of local data");
        ASSERT_NE (first, nullptr) << how;
        clickInWindow (*boxButton (*first, "Yes"));

        auto* second = waitForBox ("Confirm deletion of local data");
        ASSERT_NE (second, nullptr) << how;
        if (juce::String (how) == "return")
        {
            focusWindowOf (*second);
            pressKeyAndSettle (*second, juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            clickInWindow (*boxButton (*second, "Cancel"));
        }

        EXPECT_EQ (localdata_test::snapshot (maker), before) << how;
        EXPECT_EQ (screen.settings(), settings) << "the window stays open";
    }

    // The editor closing with a question open takes the window and the question with it.
    clickInWindow (settings->localData.deleteDataButton);
    ASSERT_NE (waitForBox ("Deletion of local data"), nullptr);
    screen.editor.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] {
                     for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                         if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i))
                             != nullptr)
                             return false;
                     return true;
                 })
                 && deliverPostedMessages());
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr);
    EXPECT_EQ (localdata_test::snapshot (maker), before);
}

//==============================================================================
namespace
{
const juce::String product (MorveltLabsAudioProcessor::productName);
constexpr const char* ownershipWords = "is currently owned by 'nobody'";

/** The editor's settings windows check a maker folder of another user (a stand-in: making one
    takes root) with a stand-in for pkexec; once that ran, the folder is the user's again. */
void checkWithForeignFolder (TestEditor& e, const StandInElevationTool& tool)
{
    e.settingsFolderAccess = [&tool] {
        return std::make_unique<StandInFolderAccess> (juce::File (getMakerFolderPath()), true, tool.makeRunner(),
                                                      [&tool] { return tool.record.exists(); });
    };
}
} // namespace

TEST (EditorSettingsGui, TheOwnershipWarningOverTheWindowTakesItsOkAndTheRepairIsAskedFor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    const NothingOpened launcher;
    SettingsScreen screen;
    auto& e = *screen.editor;
    const StandInElevationTool tool (makeFreshFolder ("elevation"));
    checkWithForeignFolder (e, tool);

    clickInWindow (e.settingsButton);
    auto* settings = screen.settings();
    ASSERT_NE (settings, nullptr);
    auto* warning = waitForBox (product, ownershipWords);
    ASSERT_NE (warning, nullptr) << "no ownership warning";
    EXPECT_TRUE (boxSays (*warning, "the owner should be '" + juce::String (getpwuid (getuid())->pw_name) + "'"));
    EXPECT_TRUE (boxSays (*warning, "Press 'OK' to fix it."));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), warning) << "the settings window takes the input";

    // What the user sees once the window manager has given the settings window the focus after
    // the warning had it (as when it maps the window late, or the user switches to it): the
    // warning whole, over the settings window.
    focusWindowOf (*warning);
    focusWindowOf (*e.dialogWindow);
    EXPECT_GT (shareShownOnScreen (*warning, warning->createComponentSnapshot (warning->getLocalBounds(), true, 1.0f)),
               0.95)
        << "the warning is hidden";
    saveArtefact (captureScreen (warning->getScreenBounds().getUnion (e.dialogWindow->getScreenBounds())),
                  "editor-settings-ownership-warning.png");

    clickInWindow (*boxButton (*warning, "OK"));
    pumpMessages (generousTimeoutMs, [&] { return ! tool.getArguments().isEmpty(); });
    const auto repair = SettingsFolderAccess (juce::File (getMakerFolderPath()), product).getOwnershipRepairArguments();
    EXPECT_EQ (tool.getArguments().joinIntoString (" "), repair.joinIntoString (" ")) << "the repair was not asked for";

    auto* corrected = waitForBox (product, "has been corrected");
    ASSERT_NE (corrected, nullptr) << "no word of the corrected owner";
    const auto correctedShot = corrected->createComponentSnapshot (corrected->getLocalBounds(), true, 1.0f);
    saveArtefact (correctedShot, "editor-settings-ownership-corrected.png");
    EXPECT_GT (shareShownOnScreen (*corrected, correctedShot), 0.95);
    clickInWindow (*boxButton (*corrected, "OK"));
    EXPECT_EQ (countBoxes(), 0);
    EXPECT_TRUE (launcher.started.isEmpty()) << "a repaired folder was shown as unwritable";

    // The settings window answers again.
    clickInWindow (settings->getTab (SettingsOverlay::helpPage));
    EXPECT_EQ (settings->getCurrentPage(), (int) SettingsOverlay::helpPage);
}

TEST (EditorSettingsGui, ClosingTheEditorAtAnyStepOfTheCheckLeavesNothingBehind)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // clang-format off
    enum class Step { beforeTheCheck, warningOpen, toolAtItsPrompt };
    struct Case { const char* label; Step step; };
    const Case cases[] = {
        { "the window just opened, its check still to come", Step::beforeTheCheck },
        { "the ownership warning open",                      Step::warningOpen },
        { "the elevation tool at its password prompt",       Step::toolAtItsPrompt },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const NothingOpened launcher;
        SettingsScreen screen;
        auto& e = *screen.editor;
        const StandInElevationTool tool (makeFreshFolder ("elevation"), true);
        checkWithForeignFolder (e, tool);

        if (c.step == Step::beforeTheCheck)
        {
            // A click with no message let through after it.
            clickAt (*e.getTopLevelComponent(), centreInTopLevel (e.settingsButton));
            ASSERT_NE (screen.settings(), nullptr) << c.label;
        }
        else
        {
            clickInWindow (e.settingsButton);
            auto* warning = waitForBox (product, ownershipWords);
            ASSERT_NE (warning, nullptr) << c.label;
            if (c.step == Step::toolAtItsPrompt)
            {
                clickInWindow (*boxButton (*warning, "OK"));
                pumpMessages (generousTimeoutMs, [&] { return tool.record.exists(); });
                ASSERT_TRUE (tool.record.exists()) << c.label;
            }
        }

        screen.editor.reset();
        tool.gate.create();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return countBoxes() == 0; })) << c.label;
        // Nothing may show or start once the tool, let past its prompt, has ended.
        if (c.step == Step::toolAtItsPrompt)
            EXPECT_TRUE (pumpMessagesUntil ([&] { return tool.ended.exists(); }))
                << c.label << ": the tool did not end";
        EXPECT_TRUE (deliverPostedMessages()) << c.label;

        EXPECT_EQ (countBoxes(), 0) << c.label;
        EXPECT_EQ (tool.record.exists(), c.step == Step::toolAtItsPrompt) << c.label;
        EXPECT_TRUE (launcher.started.isEmpty()) << c.label;
    }
}
