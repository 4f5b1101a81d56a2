/*
 * Works the controls of the settings window and reads the outcome from the processor, the editor
 * and the files on disk. A change leaves the window as a queued message, so the tests deliver the
 * queue before they look, and run a frame where the knobs have to follow. Rig bundles a processor
 * with its editor; two of them stand for two instances that share the same settings files. Some
 * tests spoil those files or their lock to see what the banner says, and the update look-up runs
 * against a local HTTP server.
 */
#include "DialogTestSupport.h"

#include "framework/MakerFolderLock.h"
#include "framework/UpdateCheck.h"
#include "overlays/SettingsOverlay.h"
#include "overlays/SettingsTexts.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <sys/stat.h>
#include <unistd.h>

// The settings window through the editor: opened from the toolbar with the current settings, its
// changes stored and followed by this and other editors, the update status and the update notice.

using namespace gravlow::test;

namespace
{
using EditorSettings = EditorFixture;

/** Delivers what is queued (action messages are never delivered from inside the click). */
void settle()
{
    EXPECT_TRUE (deliverPostedMessages());
}

/** A click on a control of the settings window, as the button's own click handling delivers it. */
void press (juce::Button& button)
{
    // triggerClick() only posts the click, and handling it queues an action message in turn.
    // settle() has to get both through before a test can see the effect.
    button.triggerClick();
    settle();
}

// Reads one element of the maker-wide file from disk, so a test sees what was written and not what
// the processor holds in memory. The two texts in angle brackets tell an absent file from an
// absent element and match no expected value.
juce::String globalFileText (const juce::String& id)
{
    const auto root = juce::parseXML (juce::File (getMakerFolderPath ("global.conf")));
    // parseXML() gives null for a malformed file as well as for a missing one.
    if (root == nullptr)
        return "<no file>";
    auto* e = findChildIgnoringCase (*root, id);
    return e == nullptr ? juce::String ("<missing>") : e->getAllSubText();
}

/** An editor on a test processor, past its start-up frames. */
struct Rig
{
    Rig()
    {
        processor = std::make_unique<TestProcessor>();
        editor = std::make_unique<TestEditor> (*processor);
        runFrames (*editor, 5);
    }

    ~Rig()
    {
        // The editor goes first, then the messages still queued are delivered while the processor
        // is alive: members are destroyed only after this body has run.
        editor.reset();
        deliverPostedMessages();
    }

    // Gives null if the click opened nothing or some other dialog, so callers assert the result
    // before using it.
    SettingsOverlay* open()
    {
        click (editor->settingsButton);
        return window();
    }

    // Looks at the editor's current overlay on each call. Comparing the result with the pointer
    // from open() therefore tells whether the same window is still shown.
    SettingsOverlay* window() const { return dynamic_cast<SettingsOverlay*> (editor->dialogOverlay); }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorSettings, TheSettingsButtonOpensTheWindowShowingTheCurrentSettings)
{
    struct Case
    {
        int sliderMode, sensitivity;
        bool checkForUpdate, highestQuality;
        const char* incrementMode;
        float scale;
        const char *stepMode, *legacyId;
    };
    const Case cases[] = {
        { 1, 150, true, true, "1", 1.25f, "1", "0" },
        { 0, 100, false, false, "0", 1.0f, "0", "1" },
        { 0, 1, true, false, "", 1.5f, "", "" },
    };

    for (const auto& c : cases)
    {
        // Wipes what the previous case stored, before the new processor is made.
        clearSettings();
        Rig rig;
        auto& p = *rig.processor;
        // The maker-wide settings are addressed by index: 0 is the slider mode (1 linear, 0
        // velocity), 1 the sensitivity and 3 the automatic update check.
        p.globalSettings.getParameter (0).setValue (true, c.sliderMode);
        p.globalSettings.getParameter (1).setValue (true, c.sensitivity);
        p.globalSettings.getParameter (3).setValue (true, c.checkForUpdate ? 1.0 : 0.0);
        // Set on the processor itself and not through the stored setting, so the toggle has to
        // reflect the processor's own flag.
        p.highestQuality = c.highestQuality;
        p.stateManager.setSetting ("sliderIncrement", "mode", c.incrementMode);
        p.stateManager.setSetting (SettingsTexts::aaxSection, SettingsTexts::aaxStepModeKey, c.stepMode);
        p.stateManager.setSetting (SettingsTexts::aaxSection, SettingsTexts::aaxLegacyIdKey, c.legacyId);
        // The window has to pick both numbers up from the processor when it opens; 512 samples at
        // 48000 Hz last about 10.67 ms.
        p.setLatencySamples (512);
        p.sampleRate = 48000.0;
        // The scale is set before the window exists, so the window has to take it over on opening
        // instead of following a later change.
        rig.editor->setScale (c.scale);

        auto* w = rig.open();
        ASSERT_NE (w, nullptr);
        const auto where = juce::String ("case ") + juce::String (c.sliderMode) + "/" + juce::String (c.sensitivity);
        EXPECT_EQ (w->title, "SETTINGS");
        EXPECT_EQ (rig.editor->dialogWindow->getScale(), c.scale) << where;
        EXPECT_EQ (w->getScale(), c.scale) << where;
        EXPECT_EQ (w->sliders.linearButton.getToggleState(), c.sliderMode == 1) << where;
        EXPECT_EQ (w->sliders.velocityButton.getToggleState(), c.sliderMode == 0) << where;
        EXPECT_EQ (w->sliders.sensitivitySlider.getValue(), (double) c.sensitivity) << where;
        EXPECT_EQ (w->updates.autoUpdateToggle.getToggleState(), c.checkForUpdate) << where;
        EXPECT_EQ (w->processing.highestQualityToggle.getToggleState(), c.highestQuality) << where;
        // Only "1" means inverted. The mouse switch and the invert toggle show this one setting
        // from opposite sides, so exactly one of them is on.
        const bool inverted = juce::String (c.incrementMode) == "1";
        EXPECT_EQ (w->sliders.mouseButton.getToggleState(), ! inverted) << where;
        EXPECT_EQ (w->sliders.invertButtonsToggle.getToggleState(), inverted) << where;
        EXPECT_EQ (w->graphics.scale100Button.getToggleState(), c.scale == 1.0f) << where;
        EXPECT_EQ (w->graphics.scale125Button.getToggleState(), c.scale == 1.25f) << where;
        EXPECT_EQ (w->graphics.scale150Button.getToggleState(), c.scale == 1.5f) << where;
        EXPECT_EQ (w->aaxConfig.aaxStepModeToggle.getToggleState(), juce::String (c.stepMode) == "1") << where;
        EXPECT_EQ (w->aaxConfig.aaxLegacyIdToggle.getToggleState(), juce::String (c.legacyId) == "1") << where;
        EXPECT_EQ (w->processing.latencySamples, 512);
        EXPECT_EQ (w->processing.processingText.getText(), SettingsTexts::makeProcessingText (512, 48000.0));
        // Compared only up to the build date, which differs from build to build.
        EXPECT_TRUE (w->about.aboutText.getText().startsWith ("Version: " + UpdateCheck::getRunningVersion()
                                                              + "\nBuild date: "));
        EXPECT_TRUE (w->about.aboutText.getText().contains (
            "\nFormat: " + SettingsTexts::getFormatName ((int) p.wrapperType) + " 64bit (Intel)"));
    }
}

TEST_F (EditorSettings, EachChangeIsStoredWhereItBelongs)
{
    Rig rig;
    auto& p = *rig.processor;
    auto* w = rig.open();
    ASSERT_NE (w, nullptr);

    press (w->sliders.linearButton);
    // The parameter holds a number and the file a word: 1 is written as "linear", 0 as "velocity".
    EXPECT_EQ (p.globalSettings.getParameter (0).getIntValue(), 1);
    EXPECT_EQ (globalFileText ("sliderMode"), "linear");
    press (w->sliders.velocityButton);
    EXPECT_EQ (globalFileText ("sliderMode"), "velocity");

    // The synchronous notification only reaches the slider's listeners within the call; storing
    // the value still takes the queued message that settle() delivers.
    w->sliders.sensitivitySlider.setValue (137.0, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (p.globalSettings.getParameter (1).getIntValue(), 137);
    EXPECT_EQ (globalFileText ("mouseSensitivity"), "137");

    // Automatic look-ups and the notice go on and off together.
    press (w->updates.autoUpdateToggle);
    EXPECT_EQ (globalFileText ("checkForUpdate"), "yes");
    EXPECT_EQ (globalFileText ("showUpdateNotifications"), "yes");
    press (w->updates.autoUpdateToggle);
    EXPECT_EQ (globalFileText ("checkForUpdate"), "no");
    EXPECT_EQ (globalFileText ("showUpdateNotifications"), "no");

    // The mouse switch on means the buttons are not inverted: "0".
    // The next frame gives the knobs the stepped mode.
    w->sliders.mouseButton.setToggleState (true, juce::dontSendNotification);
    // The switch was put on silently just before, so this click turns it off. Off means inverted,
    // hence "1".
    press (w->sliders.mouseButton);
    EXPECT_EQ (storedSetting ("sliderIncrement", "mode"), "1");
    runFrames (*rig.editor, 1);
    EXPECT_TRUE (rig.editor->gainKnob.incrementMode);
    // The other view of the same setting: this click takes the inversion back and "0" is stored.
    press (w->sliders.invertButtonsToggle);
    EXPECT_EQ (storedSetting ("sliderIncrement", "mode"), "0");
    runFrames (*rig.editor, 1);
    EXPECT_FALSE (rig.editor->gainKnob.incrementMode);

    // The flag on the processor and the product's stored setting have to change together, in both
    // directions.
    press (w->processing.highestQualityToggle);
    EXPECT_TRUE (p.highestQuality.load());
    EXPECT_EQ (storedSetting ("rendering", "always_highest_quality"), "yes");
    press (w->processing.highestQualityToggle);
    EXPECT_FALSE (p.highestQuality.load());
    EXPECT_EQ (storedSetting ("rendering", "always_highest_quality"), "no");

    // The window is still the one shown: none of this closes it.
    EXPECT_EQ (rig.window(), w);
    // A banner here would mean that one of the writes above had failed.
    EXPECT_EQ (rig.editor->infoBanner, nullptr);
}

TEST_F (EditorSettings, TheScaleButtonsResizeTheEditorAndTheWindow)
{
    Rig rig;
    auto& e = *rig.editor;
    auto* w = rig.open();
    ASSERT_NE (w, nullptr);

    // clang-format off
    struct Case { juce::Button& button; float scale; int width, height, windowWidth; const char* stored; };
    // clang-format on
    const Case cases[] = {
        { w->graphics.scale150Button, 1.5f, 1020, 765 + 42, 690, "1.50" },
        { w->graphics.scale125Button, 1.25f, 850, 638 + 35, 575, "1.25" },
        { w->graphics.scale125Button, 1.25f, 850, 638 + 35, 575, "1.25" }, // the one that is on already
        { w->graphics.scale100Button, 1.0f, 680, 510 + 28, 460, "1.00" },
    };
    for (const auto& c : cases)
    {
        // The second press on 125% has to leave the sizes, the stored text and the window just as
        // the first one did.
        press (c.button);
        EXPECT_EQ (e.uiScale, c.scale);
        EXPECT_EQ (e.getWidth(), c.width) << c.scale;
        // The height has two parts that scale separately, 510 and 28. At 1.25 they give 637.5,
        // rounded up to 638, plus 35; at 1.5 they give 765 plus 42.
        EXPECT_EQ (e.getHeight(), c.height) << c.scale;
        // The window is 460 wide at 100%, so 1.25 gives 575 and 1.5 gives 690.
        EXPECT_EQ (w->getWidth(), c.windowWidth) << c.scale;
        EXPECT_EQ (rig.editor->dialogWindow->getScale(), c.scale);
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), c.stored);
        // Still the same object: the window is resized in place, not closed and opened again.
        EXPECT_EQ (rig.window(), w);
    }
}

TEST_F (EditorSettings, SliderModeAndSensitivityReachTheKnobsOfASecondOpenEditor)
{
    Rig first;
    Rig second; // another instance of the product in the same process, with an editor open
    auto& knob = second.editor->gainKnob;
    EXPECT_TRUE (knob.getVelocityBasedMode());
    // In JUCE this is the drag distance in pixels for the whole range, so a smaller number means a
    // more sensitive knob. Raising the setting to 200 takes it from 550 down to 150.
    EXPECT_EQ (knob.getMouseDragSensitivity(), 550);

    auto* w = first.open();
    ASSERT_NE (w, nullptr);
    press (w->sliders.linearButton);
    w->sliders.sensitivitySlider.setValue (200.0, juce::sendNotificationSync);
    settle();

    // This editor applies them on its next frame; the other one once it has seen the file change,
    // which it looks for once a second.
    runFrames (*first.editor, 1);
    EXPECT_FALSE (first.editor->gainKnob.getVelocityBasedMode());
    EXPECT_EQ (first.editor->gainKnob.getMouseDragSensitivity(), 150);

    // Each round sleeps 50 ms and runs one frame of the second editor, about 20 rounds a second.
    // The result of the wait is not needed: after a timeout the checks below fail and print the
    // values.
    waitUntil ([&] { return knob.getMouseDragSensitivity() == 150; }, generousTimeoutMs,
               [&] {
                   juce::Thread::sleep (50);
                   runFrames (*second.editor, 1);
               });
    EXPECT_FALSE (knob.getVelocityBasedMode());
    EXPECT_EQ (knob.getMouseDragSensitivity(), 150);
    // The second processor's own copy of the setting has to follow too, not just the knobs of its
    // editor.
    EXPECT_EQ (second.processor->globalSettings.getParameter (0).getIntValue(), 1);
}

TEST_F (EditorSettings, AWriteThatFailsIsShownInABanner)
{
    Rig rig;
    auto* w = rig.open();
    ASSERT_NE (w, nullptr);
    settle(); // the window's folder check, which runs once it is shown, finds the folder as it was
    blockMakerFolder();

    // One button for each kind of setting: the slider mode goes to the maker-wide file, the
    // quality toggle to the product's own.
    for (auto* button :
         std::initializer_list<juce::Button*> { &w->sliders.linearButton, &w->processing.highestQualityToggle })
    {
        // Replaces the banner before each press, so that the message from the first button cannot
        // pass for one from the second.
        rig.editor->showInfoBanner (juce::Colours::white, "before", {}, 0);
        press (*button);
        ASSERT_NE (rig.editor->infoBanner, nullptr);
        EXPECT_TRUE (rig.editor->infoBanner->text.contains ("could not be saved")) << button->getButtonText();
        EXPECT_EQ (rig.window(), w) << "the window stays open";
    }

    // Frees the folder's path again for whatever runs after this test.
    juce::File (getMakerFolderPath()).deleteFile();
}

TEST_F (EditorSettings, AMakerWideSettingThatCannotBeSavedOverAnUnreadableFileSaysWhyAndKeepsTheFile)
{
    Rig rig;
    auto* w = rig.open();
    ASSERT_NE (w, nullptr);
    // Another program (or a slip of the user's) broke the file after this instance read it.
    const juce::File file (getMakerFolderPath ("global.conf"));
    // The otherProduct element is never closed, so the file does not parse. Its text stands for
    // another product's setting, which would be lost if the file were written anew.
    const juce::String broken ("<MorveltLabs><sliderMode>linear</sliderMode><otherProduct>keep</MorveltLabs>");
    ASSERT_TRUE (file.replaceWithText (broken));

    press (w->sliders.linearButton);
    ASSERT_NE (rig.editor->infoBanner, nullptr);
    EXPECT_TRUE (rig.editor->infoBanner->text.contains ("\"global.conf\" cannot be read"))
        << rig.editor->infoBanner->text;
    // The whole text is compared, so even a write that kept the slider mode but tidied up the rest
    // would fail.
    EXPECT_EQ (file.loadFileAsString(), broken);
}

TEST_F (EditorSettings, AMakerWideSettingOverALinkOrAReadOnlyFileSaysWhyAndLeavesIt)
{
    // clang-format off
    struct Case { const char* name; bool link; const char* words; };
    // clang-format on
    for (const auto& c :
         { Case { "a dangling link", true, "is a link" }, Case { "a read-only file", false, "read-only" } })
    {
        Rig rig;
        auto* w = rig.open();
        ASSERT_NE (w, nullptr);
        // The user put it there after this instance read the file.
        const juce::File file (getMakerFolderPath ("global.conf"));
        const auto path = file.getFullPathName();
        // The path has to be empty first, because symlink() fails if something is already there.
        ASSERT_TRUE (file.deleteFile());
        // Nothing exists at the target, so the link dangles and a plain existence check would take
        // the settings file for missing.
        if (c.link)
            ASSERT_EQ (::symlink ((path + ".elsewhere").toRawUTF8(), path.toRawUTF8()), 0);
        else
            ASSERT_TRUE (file.replaceWithText ("<MorveltLabs/>") && file.setReadOnly (true));

        press (w->sliders.linearButton);
        ASSERT_NE (rig.editor->infoBanner, nullptr) << c.name;
        EXPECT_TRUE (rig.editor->infoBanner->text.contains ("could not be saved")) << rig.editor->infoBanner->text;
        EXPECT_TRUE (rig.editor->infoBanner->text.contains (c.words)) << rig.editor->infoBanner->text;
        // Catches a save that puts a regular file in the place of the link.
        EXPECT_EQ (file.isSymbolicLink(), c.link) << c.name;
        // Opening a dangling link for writing can create its target, so the target has to be still
        // absent.
        EXPECT_FALSE (juce::File (path + ".elsewhere").exists()) << "nothing written through the link";
        ::unlink (path.toRawUTF8());
    }
}

// Each case spoils one thing after the window is open, presses one control and expects the banner
// to name the right file and cause. Both settings files have to keep their text.
TEST_F (EditorSettings, ASettingThatCannotBeSavedNamesTheFileThatFailedAndItsOwnReason)
{
    // clang-format off
    struct Case
    {
        const char* name;
        // spoil runs after the files have been read for comparison, mend once the checks are done.
        std::function<void()> spoil, mend;
        bool productSetting; // else a maker-wide one
        // All of these have to appear in the banner's text.
        std::vector<const char*> words;
    };
    // clang-format on
    const auto lockPath = MakerFolderLock::getLockFilePath();
    const auto productPath = getMakerFolderPath ("KZR Gravlow.conf");
    const auto fifoForLock = [lockPath] {
        ::unlink (lockPath.toRawUTF8());
        // mkfifo() fails on an existing path, hence the unlink before it. A failed assertion
        // leaves only this lambda, not the test that calls it.
        ASSERT_EQ (::mkfifo (lockPath.toRawUTF8(), 0666), 0);
    };
    const auto removeLock = [lockPath] { ::unlink (lockPath.toRawUTF8()); };
    // The chmod() in the first case needs the product's file to exist, so opening the rig and its
    // window must have written it by the time spoil runs.
    const Case cases[] = {
        { "a read-only product settings file",
          [productPath] { ASSERT_EQ (::chmod (productPath.toRawUTF8(), 0444), 0); },
          [productPath] { ::chmod (productPath.toRawUTF8(), 0644); },
          true,
          { "\"KZR Gravlow.conf\"", "read-only" } },
        { "a product setting with a FIFO for the lock file",
          fifoForLock,
          removeLock,
          true,
          { "\"KZR Gravlow.conf\"", "lock file", "not a regular file" } },
        { "a maker-wide setting with a FIFO for the lock file",
          fifoForLock,
          removeLock,
          false,
          { "\"global.conf\"", "lock file", "not a regular file" } },
    };

    for (const auto& c : cases)
    {
        clearSettings();
        Rig rig;
        auto* w = rig.open();
        ASSERT_NE (w, nullptr);
        settle();
        const auto globalBefore = juce::File (getMakerFolderPath ("global.conf")).loadFileAsString();
        const auto productBefore = juce::File (productPath).loadFileAsString();
        c.spoil();

        // The button decides which file is written: the quality toggle saves to the product's, the
        // slider mode to the maker-wide one. The casts give both branches the same type.
        press (c.productSetting ? static_cast<juce::Button&> (w->processing.highestQualityToggle)
                                : static_cast<juce::Button&> (w->sliders.linearButton));
        ASSERT_NE (rig.editor->infoBanner, nullptr) << c.name;
        const auto text = rig.editor->infoBanner->text;
        EXPECT_TRUE (text.contains ("could not be saved")) << c.name << ": " << text;
        for (const auto* word : c.words)
            EXPECT_TRUE (text.contains (word)) << c.name << ": " << text;
        // The maker-wide case is left out, since there "global.conf" is the file the banner has to
        // name.
        if (c.productSetting)
            EXPECT_FALSE (text.contains ("global.conf")) << c.name << ": " << text;
        // Both files are checked in each case, so a failed save may neither cut its own file short
        // nor touch the other.
        EXPECT_EQ (juce::File (getMakerFolderPath ("global.conf")).loadFileAsString(), globalBefore) << c.name;
        EXPECT_EQ (juce::File (productPath).loadFileAsString(), productBefore) << c.name;
        // Undone while the rig is still alive, so its clean-up and the clearSettings() of the next
        // case meet ordinary files again.
        c.mend();
    }
}

TEST_F (EditorSettings, AMessageFromAWindowThatHasGoneDoesNothing)
{
    Rig rig;
    auto* w = rig.open();
    ASSERT_NE (w, nullptr);
    // Sets values that differ from the current ones, without sending anything. If the editor still
    // read the closed window, it would pick up linear and 150%.
    w->sliders.linearButton.setToggleState (true, juce::dontSendNotification);
    w->graphics.scale150Button.setToggleState (true, juce::dontSendNotification);
    rig.editor->dialogClosed (rig.editor->dialogWindow);
    // Called directly, in place of a message that was queued before the window closed and arrives
    // after it.
    rig.editor->actionListenerCallback ("changeSettings_sliderMode");
    EXPECT_EQ (rig.processor->globalSettings.getParameter (0).getIntValue(), 0);

    // A message while another dialog is shown reads nothing from it either.
    rig.editor->menuItemChosen (revertDefaultState, rig.editor.get());
    rig.editor->actionListenerCallback ("changeSettings_sliderMode");
    rig.editor->actionListenerCallback ("changeSettings_scale");
    EXPECT_EQ (rig.processor->globalSettings.getParameter (0).getIntValue(), 0);
    EXPECT_EQ (rig.editor->uiScale, 1.0f);
}

TEST_F (EditorSettings, TheUpdatePageShowsHowTheLookUpEnded)
{
    // One server serves both cases, so its list of requests keeps growing from one to the next.
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning()) << "python3 could not start the loopback server";

    // clang-format off
    struct Case { const char* path; const char* status; bool marker; };
    // clang-format on
    const Case cases[] = {
        { "/version", "A product update is available!\nPlease download version 1.0.7", true },
        { "/notfound", "Can't check update, http error status: 404\n", false },
    };
    for (const auto& c : cases)
    {
        clearSettings();
        ::setenv (UpdateCheck::makerUrlVariable, server.url (c.path).toRawUTF8(), 1);
        Rig rig;
        auto* w = rig.open();
        ASSERT_NE (w, nullptr);
        // The settings were just cleared, so no earlier find may light the marker before the
        // look-up.
        EXPECT_FALSE (w->updateMarker.isVisible());

        // Waiting for one request more than this keeps the second case from being satisfied by the
        // request of the first.
        const int before = server.getRequests().size();
        press (w->getTab (SettingsOverlay::updatesPage));
        // click() and not press(): press() would also deliver the queue, and an answer could
        // replace "Searching..." before it is checked.
        click (w->updates.checkUpdateButton);
        EXPECT_EQ (w->updates.updateStatusText.getText(), "Searching...") << "at once, before any answer";
        // Messages are kept running during the waits: first until the request has reached the
        // server, then until the checker has finished.
        pumpMessages (generousTimeoutMs, [&] { return server.getRequests().size() > before; });
        ASSERT_TRUE (server.waitForRequests (before + 1, generousTimeoutMs));
        pumpMessages (generousTimeoutMs, [&] { return ! rig.editor->updateChecker.isChecking(); });
        // Delivers what the checker queued as it finished, so that the page shows the final
        // status.
        settle();

        EXPECT_EQ (w->updates.updateStatusText.getText(), c.status) << c.path;
        EXPECT_EQ (w->updateMarker.isVisible(), c.marker) << c.path;
        // The buttons have to be usable again after an error just as after a find.
        EXPECT_TRUE (w->updates.checkUpdateButton.isEnabled());
        EXPECT_TRUE (w->updates.downloadButton.isEnabled());
    }
    ::unsetenv (UpdateCheck::makerUrlVariable);
}

TEST_F (EditorSettings, TheUpdateNoticeShowsOnceADayAcrossEditors)
{
    // Leaves the settings as a look-up that has just found 1.0.7 would, so that compareVersions()
    // finds an update without any request.
    const auto store = [] (StateManager& sm) {
        sm.setSetting (UpdateCheck::currentVersionSection, UpdateCheck::versionKey, UpdateCheck::getRunningVersion());
        sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, "1.0.7");
        sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey,
                       juce::String (juce::Time::currentTimeMillis()));
    };

    {
        // The inner scope destroys this editor and processor before the second pair is made, so
        // only stored settings can hold the second notice back.
        TestProcessor processor;
        store (processor.stateManager);
        processor.globalSettings.getParameter (4).setValue (true, 1.0); // showUpdateNotifications
        TestEditor editor (processor);
        editor.updateChecker.compareVersions(); // as after an answer
        ASSERT_TRUE (editor.updateChecker.isUpdateAvailable());

        runFrames (editor, 99);
        EXPECT_EQ (editor.infoBanner, nullptr) << "the notice waits for the 100th frame of its cycle";
        // The clock is read on both sides of the one frame that shows the notice, so the stored
        // time has to lie between the two values.
        const auto beforeNotice = juce::Time::currentTimeMillis();
        runFrames (editor, 1);
        const auto afterNotice = juce::Time::currentTimeMillis();
        ASSERT_NE (editor.infoBanner, nullptr);
        EXPECT_EQ (editor.infoBanner->text, "Version 1.0.7 now available! Click here to open the product page.");
        EXPECT_EQ (editor.infoBanner->actionKey, UpdateCheck::noticeActionKey);
        EXPECT_EQ (editor.infoBanner->colour, juce::Colour (UpdateCheck::noticeColourArgb));
        // Milliseconds since 1970 do not fit into 32 bits, hence the 64-bit conversion.
        const auto shownAt =
            storedSetting (UpdateCheck::settingsSection, UpdateCheck::lastPopupTimeKey).getLargeIntValue();
        EXPECT_GE (shownAt, beforeNotice) << "the time the notice was shown";
        EXPECT_LE (shownAt, afterNotice);
    }

    // Another editor within the day, also of another instance: no notice.
    TestProcessor processor;
    // Notices are switched on here as well; otherwise their absence would prove nothing about the
    // daily limit.
    processor.globalSettings.getParameter (4).setValue (true, 1.0);
    TestEditor editor (processor);
    // store() is not called again: the update is found from what the first instance left in the
    // settings.
    editor.updateChecker.compareVersions();
    ASSERT_TRUE (editor.updateChecker.isUpdateAvailable());
    // Four full cycles of 100 frames, each of which would show the notice if the stored time were
    // ignored.
    runFrames (editor, 400);
    EXPECT_EQ (editor.infoBanner, nullptr);
}

TEST_F (EditorSettings, TheAboutTextNamesThePluginFormatTheProcessorWasMadeFor)
{
    // clang-format off
    struct Case { juce::AudioProcessor::WrapperType type; const char* format; };
    // clang-format on
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "Format:  VST3 64bit (Intel)" },
        { juce::AudioProcessor::wrapperType_LV2, "Format:  64bit (Intel)" },
        { juce::AudioProcessor::wrapperType_Standalone, "Format:  64bit (Intel)" },
    };
    for (const auto& c : cases)
    {
        // As the plug-in client does before it makes the processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        TestProcessor processor;
        // Put back at once, so that processors made later do not inherit the type. The one just
        // made took its type in its constructor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, c.type);

        TestEditor editor (processor);
        click (editor.settingsButton);
        auto* w = dynamic_cast<SettingsOverlay*> (editor.dialogOverlay);
        ASSERT_NE (w, nullptr);
        // Split into lines so that the whole format line has to match, spacing included, and not
        // just a part of the text.
        const auto lines = juce::StringArray::fromLines (w->about.aboutText.getText());
        EXPECT_TRUE (lines.contains (c.format)) << w->about.aboutText.getText();
    }
}
