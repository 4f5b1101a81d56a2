#include <gtest/gtest.h>

#include "../../framework/LocalDataTestSupport.h"
#include "../FolderAccessStandIn.h"
#include "../OverlayTestSupport.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/SystemLauncher.h"
#include "framework/UpdateCheck.h"
#include "overlays/KZRDialog.h"
#include "overlays/SettingsOverlay.h"
#include "overlays/SettingsTexts.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessageBoxes.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace gravlow::test;
using P = juce::AudioProcessor;

namespace
{
// Looks for one clearly blue pixel. The red limit is what rejects light greys: the window's face,
// 0xeeeeee, has a blue of 238 and passes the first condition, but its red of 238 fails the second.
// The area is clipped to the image first, so one that lies outside it gives false and no pixel is
// read out of range.
bool hasBluePixelIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getBlue() > 200 && c.getRed() < 60)
                return true;
    return false;
}

//==============================================================================
/** Answers the local data page's choosers with a file of the test's choosing (later, as a user). */
struct FakeChooser : PackageFileChooser
{
    // The answer is copied when the chooser is asked, not when the message runs, so a test must
    // set it before the click that opens the chooser. An empty file stands for a cancelled
    // chooser.
    bool choose (bool forSaving, std::function<void (const juce::File&)> onChosen) override
    {
        asked.add (forSaving ? "save" : "open");
        juce::MessageManager::callAsync ([file = answer, onChosen] { onChosen (file); });
        return true;
    }

    juce::File answer;
    juce::StringArray asked;
};

// Stands for a system without an elevation tool: it reports itself unavailable, and a start fails
// at once without ever calling back.
struct NoRunner : AdministratorRunner
{
    // clang-format off
    bool isAvailable() const override { return false; }
    juce::Result start (const juce::StringArray&, std::function<void (bool)>) override { return juce::Result::fail ("none"); }
    // clang-format on
};

/** The settings window in its dialog window, as the editor shows it, with the controls set as the
    editor sets them; its folder check is folderAccess when given. */
struct ShownSettings
{
    ShownSettings (TestProcessor& processor, float scale, const juce::File& makerFolder,
                   int wrapperType = P::wrapperType_VST3, std::unique_ptr<SettingsFolderAccess> folderAccess = {})
    {
        // Without a check of its own, a test gets the product's folder check on its maker folder,
        // with no way to elevate.
        if (folderAccess == nullptr)
            folderAccess =
                std::make_unique<SettingsFolderAccess> (makerFolder, "KZR Gravlow", std::make_unique<NoRunner>());
        auto owned = std::make_unique<SettingsOverlay> (SettingsOverlay::defaultTitle, wrapperType,
                                                        &processor.stateManager, makerFolder, std::move (folderAccess));
        // The plain pointers are taken before ownership moves on: settings here, chooser below.
        // Both are borrowed and must not be used once the window is gone.
        settings = owned.get();
        auto fake = std::make_unique<FakeChooser>();
        chooser = fake.get();
        settings->setPackageFileChooser (std::move (fake));

        // The controls are set without notifications, so filling in the window does not set off
        // the handlers of a user's change. Any scale but 1.5 selects the 100 button, including the
        // 1.25 of the closing test.
        settings->sliders.velocityButton.setToggleState (true, juce::dontSendNotification);
        (scale == 1.5f ? settings->graphics.scale150Button : settings->graphics.scale100Button)
            .setToggleState (true, juce::dontSendNotification);
        settings->sliders.mouseButton.setToggleState (true, juce::dontSendNotification);
        settings->sliders.sensitivitySlider.setValue (100.0, juce::dontSendNotification);
        settings->processing.processingText.setText (SettingsTexts::makeProcessingText (512, 48000.0), false);
        settings->about.aboutText.setText (SettingsTexts::makeAboutText (wrapperType), true);
        settings->setUpdateStatus ({});

        window = std::make_unique<KZRDialog> (settings->title);
        window->showOverlay (owned.release(), scale, nullptr);
        EXPECT_TRUE (deliverPostedMessages());
    }

    ~ShownSettings()
    {
        // The window goes first and the messages its closing posts are delivered here, while the
        // processor, declared earlier in each test, is still alive.
        window.reset();
        EXPECT_TRUE (deliverPostedMessages());
    }

    // The snapshot is in the overlay's own coordinates at one pixel per unit of layout, so the
    // bounds of its direct children can be used on the image as they are.
    juce::Image image() const { return settings->createComponentSnapshot (settings->getLocalBounds(), true, 1.0f); }

    SettingsOverlay* settings = nullptr;
    FakeChooser* chooser = nullptr;
    std::unique_ptr<KZRDialog> window;
};

// Makes the folder that export, import and deletion work on: two settings files and a nested file
// that is no setting, so that a snapshot comparison also covers subfolders and foreign files.
juce::File makeLocalData (const juce::String& name)
{
    const auto folder = makeFreshFolder (name).getChildFile ("Morvelt Labs");
    localdata_test::writeFile (folder, "global.conf", "<MorveltLabs><sliderMode>linear</sliderMode></MorveltLabs>");
    localdata_test::writeFile (folder, "KZR Gravlow.conf", "<MorveltLabs><presets/></MorveltLabs>");
    localdata_test::writeFile (folder, "sub/notes.txt", "kept");
    return folder;
}
} // namespace

//==============================================================================
TEST (SettingsWindowGui, EveryPageAtOneAndOneAndAHalf)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    // An update is known, so the Updates tab carries its badge.
    processor.stateManager.setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, "1.0.7");
    processor.stateManager.setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey,
                                       juce::String (juce::Time::currentTimeMillis()));

    const int shownPages[] = { SettingsOverlay::slidersPage,    SettingsOverlay::graphicsPage,
                               SettingsOverlay::processingPage, SettingsOverlay::localDataPage,
                               SettingsOverlay::updatesPage,    SettingsOverlay::helpPage,
                               SettingsOverlay::aboutPage };

    for (float scale : { 1.0f, 1.5f })
    {
        ShownSettings shown (processor, scale, makeLocalData ("pages"));
        auto& w = *shown.settings;
        // The size at 1.5 is the size at 1 multiplied out: 460 x 1.5 = 690 and 360 x 1.5 = 540.
        EXPECT_EQ (w.getWidth(), scale == 1.0f ? 460 : 690);
        EXPECT_EQ (w.getHeight(), scale == 1.0f ? 360 : 540);
        EXPECT_TRUE (w.updateMarker.isVisible());

        for (int page : shownPages)
        {
            const auto where = SettingsOverlay::pageNames[page] + " at " + juce::String (scale);
            clickInWindow (w.getTab (page));
            ASSERT_EQ (w.getCurrentPage(), page) << where << ": the tab's click selects its page";

            const auto image = shown.image();
            saveArtefact (shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f),
                          "settings-" + SettingsOverlay::pageNames[page].removeCharacters (" ").toLowerCase() + "-"
                              + juce::String (scale, 1) + ".png");

            // The face, the selected tab in black, the others in grey.
            EXPECT_EQ (image.getPixelAt (2, image.getHeight() - 3).getARGB(), 0xffeeeeeeu) << where;
            EXPECT_LT (darkestIn (image, w.getTab (page).getBounds()), 0x40) << where;
            // The tab compared against must not be the selected one: the sliders page is compared
            // with the graphics tab, every other page with the sliders tab.
            const int other =
                page == SettingsOverlay::slidersPage ? SettingsOverlay::graphicsPage : SettingsOverlay::slidersPage;
            EXPECT_GT (darkestIn (image, w.getTab (other).getBounds()), 0x70) << where;
            EXPECT_TRUE (hasBluePixelIn (image, w.updateMarker.getBounds())) << where << ": the update badge";

            // Something of the page is drawn in its area, nothing of it left of the tabs.
            const auto pageArea = w.getPage (page).getParentComponent()->getBounds();
            EXPECT_LT (darkestIn (image, pageArea.withHeight (w.units (22.0f))), 0x50) << where << ": the heading";
            // The darkest pixel of this strip at the left edge has to be exactly the face's grey,
            // 0xee, so even a faint stray drawing fails.
            EXPECT_EQ (darkestIn (image, { 0, w.units (15.0f), w.units (12.0f), 100 }), 0xee) << where;
        }

        // Page-specific drawings.
        clickInWindow (w.getTab (SettingsOverlay::slidersPage));
        auto image = shown.image();
        // The bounds of a page's controls do not start at the overlay's corner, so they are
        // shifted by the position of the page's container before they are looked up in the
        // snapshot.
        const auto origin = w.getPage (0).getParentComponent()->getPosition();
        EXPECT_LT (darkestIn (image, w.sliders.mouseButton.getBounds().translated (origin.x, origin.y)), 0x30)
            << "the mouse";
        clickInWindow (w.getTab (SettingsOverlay::aboutPage));
        // A new snapshot is needed, as the earlier one still shows the sliders page.
        image = shown.image();
        EXPECT_LT (darkestIn (image, w.about.logoButton.getBounds().translated (origin.x, origin.y)), 0x20)
            << "the logo";
    }
}

TEST (SettingsWindowGui, ScaleChangeRelaysTheOpenWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    ShownSettings shown (processor, 1.0f, makeLocalData ("rescale"));
    auto& w = *shown.settings;
    // The page is open before the scale changes, so its text and buttons have to be laid out again
    // while they are on show.
    clickInWindow (w.getTab (SettingsOverlay::localDataPage));

    // The dialog window and the overlay inside it are each told the new scale; this test makes
    // both calls itself.
    shown.window->setScale (1.5f);
    w.setScale (1.5f);
    EXPECT_TRUE (deliverPostedMessages());
    // The window manager applies the new size later: a configure event handled before it has
    // makes the window take the size the server still reports, until the next one comes.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return w.getWidth() == 690 && w.getHeight() == 540; }));
    // The wait above only says whether the size was reached in time; these two name the size that
    // was found instead.
    EXPECT_EQ (w.getWidth(), 690);
    EXPECT_EQ (w.getHeight(), 540);
    EXPECT_FLOAT_EQ (w.localData.localDataText.getFont().getHeight(), 21.0f);
    EXPECT_EQ (w.localData.importButton.getY(), 427);
    saveArtefact (shown.window->createComponentSnapshot (shown.window->getLocalBounds(), true, 1.0f),
                  "settings-localdata-rescaled-1.5.png");
}

// Runs one package through export, a cancelled import and a real import, then takes away a
// settings file to see an export refused. The steps build on each other: the import reads the
// package that the export wrote.
TEST (SettingsWindowGui, ExportAndImportThroughTheChooserWithTheirReports)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    const auto maker = makeLocalData ("exchange");
    const auto before = localdata_test::snapshot (maker);
    const auto package = makeFreshFolder ("packages").getChildFile ("backup.zip");

    ShownSettings shown (processor, 1.0f, maker);
    auto& w = *shown.settings;
    clickInWindow (w.getTab (SettingsOverlay::localDataPage));

    shown.chooser->answer = package;
    clickInWindow (w.localData.exportButton);
    auto* done = waitForBox ("Local data export complete");
    ASSERT_NE (done, nullptr);
    // Exactly one request, and for saving: a second chooser would add another entry to the list.
    EXPECT_EQ (shown.chooser->asked, juce::StringArray ({ "save" }));
    EXPECT_TRUE (package.existsAsFile());
    saveArtefact (done->createComponentSnapshot (done->getLocalBounds(), true, 1.0f), "settings-export-complete.png");
    focusWindowOf (*done);
    pressKeyAndSettle (*done, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (findBox ("Local data export complete"), nullptr) << "Return closes the report";

    // A cancelled chooser does nothing at all.
    shown.chooser->answer = juce::File();
    clickInWindow (w.localData.importButton);
    // The cancelled answer still travels through the message loop, so time is given for a wrong
    // report to show up before the boxes are counted.
    pumpMessages (300);
    EXPECT_EQ (countBoxes(), 0);

    // Without this change the comparison below would pass even if the import wrote nothing.
    localdata_test::writeFile (maker, "global.conf", "changed");
    shown.chooser->answer = package;
    clickInWindow (w.localData.importButton);
    auto* imported = waitForBox ("Local data import complete");
    ASSERT_NE (imported, nullptr);
    EXPECT_EQ (localdata_test::snapshot (maker), before);
    clickInWindow (*boxButton (*imported, "Ok"));
    EXPECT_EQ (countBoxes(), 0);

    // Without local data: refused before any chooser opens.
    maker.getChildFile ("global.conf").deleteFile();
    // The list still holds the requests of the earlier steps, so it is emptied to show that this
    // click adds none.
    shown.chooser->asked.clear();
    clickInWindow (w.localData.exportButton);
    auto* refused = waitForBox ("Can't find local data");
    ASSERT_NE (refused, nullptr);
    EXPECT_TRUE (shown.chooser->asked.isEmpty());
    EXPECT_EQ (boxMessage (*refused), "Error: Invalid local data structure.");
    pressKeyAndSettle (*refused, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (countBoxes(), 0);
}

// Walks through the cancelling answers first and deletes last, since each of them has to find the
// folder complete. The titles, messages and button names come from LocalDataPackage, so the test
// follows a change of wording.
TEST (SettingsWindowGui, DeletionNeedsTwoClickedConfirmationsAndNoKeyGivesThem)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    const auto maker = makeLocalData ("deletion");
    const auto before = localdata_test::snapshot (maker);
    ShownSettings shown (processor, 1.0f, maker);
    auto& w = *shown.settings;
    clickInWindow (w.getTab (SettingsOverlay::localDataPage));

    const auto first = LocalDataPackage::getFirstDeletionConfirmation (LocalDataPackage::getUserFullName());
    const auto second = LocalDataPackage::getSecondDeletionConfirmation();

    // Gives nullptr when no box came up. A lambda cannot use ASSERT_NE here, as it returns a
    // value, so the callers check the result.
    const auto openFirst = [&] {
        clickInWindow (w.localData.deleteDataButton);
        auto* box = waitForBox (first.title);
        if (box != nullptr)
            focusWindowOf (*box);
        return box;
    };
    // Gets to the second box by clicking through the first. The cast on nullptr is needed because
    // all returns of a lambda must deduce the same type, here juce::AlertWindow*.
    const auto openSecond = [&] {
        auto* box = openFirst();
        if (box == nullptr)
            return (juce::AlertWindow*) nullptr;
        clickInWindow (*boxButton (*box, first.confirmButton));
        auto* next = waitForBox (second.title);
        if (next != nullptr)
            focusWindowOf (*next);
        return next;
    };

    // The first box: Return and "y" do not confirm; the focus is on Cancel.
    {
        auto* box = openFirst();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (boxMessage (*box), first.message);
        saveArtefact (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f),
                      "settings-delete-first-confirmation.png");
        // No focused component at all is accepted too, for a desktop that has not given the box's
        // window the focus. What must not happen is that another button holds it.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || focused == boxButton (*box, first.cancelButton)) << "the focus is Cancel's";

        pressKeyAndSettle (*box, keyFor ('y'));
        pressKeyAndSettle (*box, keyFor ('Y'));
        EXPECT_NE (findBox (first.title), nullptr) << "a letter changes nothing";
        EXPECT_EQ (findBox (second.title), nullptr);
        pressKeyAndSettle (*box, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (findBox (first.title), nullptr) << "Return is Cancel";
        EXPECT_EQ (findBox (second.title), nullptr);
    }

    // The second box: Return, Escape, the space bar and a click on Cancel all keep everything.
    for (const char* how : { "return", "escape", "space", "cancel" })
    {
        // Every pass starts again from the delete button, because each way of cancelling closes
        // the whole exchange.
        auto* box = openSecond();
        ASSERT_NE (box, nullptr) << how;
        EXPECT_EQ (boxMessage (*box), second.message);
        pressKeyAndSettle (*box, keyFor ('y'));
        // The letter must leave the box open, which also means that the pointer can still be used
        // for the answer below.
        ASSERT_NE (findBox (second.title), nullptr) << how;

        if (juce::String (how) == "return")
            pressKeyAndSettle (*box, juce::KeyPress (juce::KeyPress::returnKey));
        else if (juce::String (how) == "escape")
            pressKeyAndSettle (*box, juce::KeyPress (juce::KeyPress::escapeKey));
        else if (juce::String (how) == "space")
            pressKeyAndSettle (*box, juce::KeyPress (juce::KeyPress::spaceKey));
        else
            clickInWindow (*boxButton (*box, second.cancelButton));
        EXPECT_TRUE (deliverPostedMessages());

        // The box is looked up again and not reached through the old pointer, since a space that
        // did press Cancel has already closed it.
        if (juce::String (how) == "space" && findBox (second.title) != nullptr)
            clickInWindow (*boxButton (*findBox (second.title), second.cancelButton)); // a space the box ignored

        EXPECT_EQ (countBoxes(), 0) << how;
        EXPECT_EQ (localdata_test::snapshot (maker), before) << how << ": cancelling keeps everything";
    }

    // Both confirmed with clicks: the folder is gone and the report says so.
    auto* box = openSecond();
    ASSERT_NE (box, nullptr);
    saveArtefact (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f),
                  "settings-delete-second-confirmation.png");
    clickInWindow (*boxButton (*box, second.confirmButton));
    auto* deleted = waitForBox ("Local data deleted");
    ASSERT_NE (deleted, nullptr);
    // The folder itself has to be gone, which includes the nested notes file and not just the two
    // settings files.
    EXPECT_FALSE (maker.exists());
    clickInWindow (*boxButton (*deleted, "OK"));
    EXPECT_EQ (countBoxes(), 0);
}

// Closes the settings window while the first deletion question is still unanswered. Its box has to
// go with it, and the closing must not count as a yes.
TEST (SettingsWindowGui, ClosingTheWindowClosesItsBoxesAndTheirAnswersDoNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    const auto maker = makeLocalData ("closing");
    const auto before = localdata_test::snapshot (maker);
    {
        // The inner scope ends with the box still open, so the fixture's destructor is what closes
        // the window.
        ShownSettings shown (processor, 1.25f, maker);
        clickInWindow (shown.settings->getTab (SettingsOverlay::localDataPage));
        clickInWindow (shown.settings->localData.deleteDataButton);
        ASSERT_NE (waitForBox ("Deletion of local data"), nullptr);
    }
    // First the boxes have to disappear, then whatever their closing posted is run, so that an
    // answer acted on late would show in the folder comparison below.
    EXPECT_TRUE (pumpMessagesUntil ([] { return countBoxes() == 0; }) && deliverPostedMessages());
    EXPECT_EQ (countBoxes(), 0);
    EXPECT_EQ (localdata_test::snapshot (maker), before);
}

TEST (SettingsWindowGui, RevealShowsTheMakerFolderThroughTheLauncher)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    const auto maker = makeLocalData ("reveal");
    RecordingLauncher launcher;
    // The override is in place before the window exists and outlasts it, so no click can start a
    // real file manager.
    const SystemLauncher::ScopedOverride scoped (launcher);

    ShownSettings shown (processor, 1.0f, maker);
    clickInWindow (shown.settings->getTab (SettingsOverlay::localDataPage));
    clickInWindow (shown.settings->localData.revealFolderButton);
    ASSERT_EQ (launcher.started.size(), 1);
    // An entry is the program and its argument joined by "|", as in "xdg-open|" and the folder's
    // path. Only the end is compared, so the test does not depend on which program is used.
    EXPECT_TRUE (launcher.started[0].endsWith ("|" + maker.getFullPathName()));
}

// Switches each flag once with success, then makes the settings file unwritable and tries again.
// The two flags start at opposite values, so one switch goes from 0 to 1 and the other from 1 to
// 0.
TEST (SettingsWindowGui, AaxFlagsAreStoredAndConfirmedOrTheFailureIsShown)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    TestProcessor processor;
    auto& sm = processor.stateManager;
    sm.setSetting (SettingsTexts::aaxSection, SettingsTexts::aaxStepModeKey, "0");
    sm.setSetting (SettingsTexts::aaxSection, SettingsTexts::aaxLegacyIdKey, "1");
    const auto cache = SettingsTexts::getAaxPluginCacheFile();
    // The folder is made first so that the cache file can be written into it later.
    cache.getParentDirectory().createDirectory();

    ShownSettings shown (processor, 1.0f, makeLocalData ("aax"), P::wrapperType_AAX);
    auto& w = *shown.settings;
    // Brings the toggle in line with the stored "1", so that the click further down switches it
    // off. No notification is sent, or this would already count as a change.
    w.aaxConfig.aaxLegacyIdToggle.setToggleState (true, juce::dontSendNotification);
    // Asks the state manager anew on every call, so it shows what was stored and not what the
    // toggle displays.
    const auto stored = [&sm] (const char* key) {
        juce::String value;
        sm.getSetting (SettingsTexts::aaxSection, key, {}, value);
        return value;
    };

    // The toggles have no place in the tab's page; they are switched as the host's session would.
    clickButton (w.aaxConfig.aaxStepModeToggle);
    auto* box = waitForBox ("Flag updated");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (boxMessage (*box), SettingsTexts::makeStepModeMessage (true));
    EXPECT_EQ (stored (SettingsTexts::aaxStepModeKey), "1");
    clickInWindow (*boxButton (*box, "OK"));

    // Switching the legacy ID off deletes the host's plug-in cache too.
    ASSERT_TRUE (cache.replaceWithText ("cache"));
    clickButton (w.aaxConfig.aaxLegacyIdToggle);
    box = waitForBox ("Flag updated");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (boxMessage (*box), SettingsTexts::makeLegacyIdMessage (false));
    EXPECT_EQ (stored (SettingsTexts::aaxLegacyIdKey), "0");
    EXPECT_FALSE (cache.exists());
    clickInWindow (*boxButton (*box, "OK"));

    // A settings file that cannot be written: the failure is shown, not "Flag updated", and the
    // toggle goes back to what is stored.
    const auto folder = juce::File (getMakerFolderPath());
    const auto saved = folder.getSiblingFile ("saved maker folder");
    // A folder left by an interrupted run would block the move.
    saved.deleteRecursively();
    ASSERT_TRUE (folder.moveFileTo (saved));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    // The toggle is on and "1" is stored from the first click. This click switches it off, the
    // write fails, and the toggle has to come back on to match the "1".
    clickButton (w.aaxConfig.aaxStepModeToggle);
    box = waitForBox (SettingsTexts::settingNotSavedTitle);
    EXPECT_EQ (findBox ("Flag updated"), nullptr);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (boxMessage (*box).contains ("KZR Gravlow.conf"));
    saveArtefact (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "settings-setting-not-saved.png");
    EXPECT_TRUE (w.aaxConfig.aaxStepModeToggle.getToggleState()) << "back to the stored value";
    EXPECT_EQ (stored (SettingsTexts::aaxStepModeKey), "1");
    clickInWindow (*boxButton (*box, "OK"));

    // The real folder returns to its place, so the tests that run after this one find it again.
    folder.deleteFile();
    ASSERT_TRUE (saved.moveFileTo (folder));
}

// Runs the folder warnings that come up by themselves when the window is shown. The first case
// gives two boxes in a row, the second only one, and in both the window must work again once the
// last is closed.
TEST (SettingsWindowGui, TheFolderWarningsComeOverTheShownWindowAndTakeAClickOnOk)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // Without an elevation tool the ownership warning says what to run, and the unwritable
    // warning follows it. A stand-in gives the folder to another user: that takes root.
    // clang-format off
    struct Case { const char* label; bool ownedByAnotherUser; const char* words; const char* shot; };
    const Case cases[] = {
        { "another user's folder, no elevation tool", true,  "run this command as an administrator", "settings-ownership-warning-no-tool.png" },
        { "a folder that cannot be written",          false, "Can't get write access to config",     "settings-unwritable-warning.png" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        TestProcessor processor;
        const NothingOpened launcher;
        const auto maker = makeLocalData ("warned");
        ShownSettings shown (
            processor, 1.0f, maker, P::wrapperType_VST3,
            std::make_unique<StandInFolderAccess> (maker, c.ownedByAnotherUser, std::make_unique<NoRunner>()));
        auto& w = *shown.settings;

        // Both warnings carry the same title, so the message is what tells them apart.
        auto* box = waitForBox ("KZR Gravlow");
        ASSERT_NE (box, nullptr) << c.label;
        EXPECT_TRUE (boxMessage (*box).contains (c.words)) << c.label << ": " << boxMessage (*box);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box) << c.label << ": the window takes the input";

        // The window manager gives the window the focus after the box has had it (as when it maps
        // the window late, or the user switches to it): the box goes back to the front. It is
        // drawn whole over the window it overlaps (both sit in the screen's middle), and its OK
        // button takes the user's click.
        focusWindowOf (*box);
        focusWindowOf (*shown.window);
        const auto drawn = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
        saveArtefact (drawn, c.shot);
        EXPECT_TRUE (box->getScreenBounds().intersects (shown.window->getScreenBounds())) << c.label;
        // The snapshot is drawn by the box itself and is complete even when the box is covered.
        // Comparing it with the screen is what shows whether another window lies on top.
        EXPECT_GT (shareShownOnScreen (*box, drawn), 0.95) << c.label;
        saveArtefact (captureScreen (box->getScreenBounds().getUnion (shown.window->getScreenBounds())),
                      juce::String (c.shot).replace (".png", "-on-screen.png"));
        EXPECT_LT (darkestIn (drawn, boxButton (*box, "OK")->getBounds()), 0x60) << c.label << ": the button's text";

        // No frame line runs round the text (the box's text area starts 10 pixels in): its top
        // row holds no dark line.
        int darkInTopRow = 0;
        // A frame line would darken nearly the whole row, while the tops of letters darken only
        // parts of it, so up to a quarter is let through. For a box 420 pixels wide, 400 are
        // looked at and fewer than 100 may be dark.
        for (int x = 10; x < drawn.getWidth() - 10; ++x)
            darkInTopRow += brightness (drawn.getPixelAt (x, 10)) < 0x80 ? 1 : 0;
        EXPECT_LT (darkInTopRow, (drawn.getWidth() - 20) / 4) << c.label << ": a line over the text";
        clickInWindow (*boxButton (*box, "OK"));

        // Another user's folder is shown as unwritable next; a click on a tab meanwhile goes
        // nowhere.
        if (c.ownedByAnotherUser)
        {
            // The first box was closed by the click on OK, so the pointer is set to the second one
            // before it is used again.
            box = waitForBox ("KZR Gravlow");
            ASSERT_NE (box, nullptr) << c.label << ": no unwritable warning after the ownership warning";
            EXPECT_TRUE (boxMessage (*box).startsWith ("Can't get write access to config")) << c.label;
            const int page = w.getCurrentPage();
            clickInWindow (w.getTab (SettingsOverlay::helpPage));
            EXPECT_EQ (w.getCurrentPage(), page) << c.label;
            clickInWindow (*boxButton (*box, "OK"));
        }
        EXPECT_EQ (countBoxes(), 0) << c.label;
        // The launches are joined into one string, so this holds only if the folder was opened
        // exactly once, also in the case that shows two boxes.
        EXPECT_EQ (launcher.started.joinIntoString (","), "xdg-open|" + maker.getFullPathName()) << c.label;

        clickInWindow (w.getTab (SettingsOverlay::helpPage));
        EXPECT_EQ (w.getCurrentPage(), (int) SettingsOverlay::helpPage) << c.label << ": the window answers again";
    }
}

TEST (SettingsWindowGui, ABoxStaysOverTheWindowWhenTheWindowIsClickedAndTakesAClickOnItsButton)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // A click on the window a box blocks brings the box back to the front, the window behind it:
    // the box stays whole on the screen and its button takes the next click.
    const auto first = LocalDataPackage::getFirstDeletionConfirmation (LocalDataPackage::getUserFullName());
    // clang-format off
    struct Case { const char* label; bool deletion; juce::String title, button; const char* shot; };
    // Each case names a button that leaves the local data as it is, so the test is about the
    // windows' order and not about what the box does.
    const Case cases[] = {
        { "a report",       false, "Local data export complete", "Ok",               "settings-report-over-the-clicked-window.png" },
        { "a confirmation", true,  first.title,                  first.cancelButton, "settings-confirmation-over-the-clicked-window.png" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        TestProcessor processor;
        const auto maker = makeLocalData ("blocked");
        const auto before = localdata_test::snapshot (maker);
        ShownSettings shown (processor, 1.0f, maker);
        auto& w = *shown.settings;
        clickInWindow (w.getTab (SettingsOverlay::localDataPage));
        // The answer is set in both cases, though only the export asks the chooser for it.
        shown.chooser->answer = makeFreshFolder ("packages").getChildFile ("backup.zip");
        clickInWindow (c.deletion ? w.localData.deleteDataButton : w.localData.exportButton);
        auto* box = waitForBox (c.title);
        ASSERT_NE (box, nullptr) << c.label;

        // This click does two things: it must not change the page, and it is the click on the
        // blocked window after which the box has to be in front.
        clickInWindow (w.getTab (SettingsOverlay::helpPage));
        EXPECT_EQ (w.getCurrentPage(), (int) SettingsOverlay::localDataPage) << c.label << ": the window is blocked";

        const auto drawn = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
        EXPECT_GT (shareShownOnScreen (*box, drawn), 0.95) << c.label << ": the box went under the window";
        saveArtefact (captureScreen (box->getScreenBounds().getUnion (shown.window->getScreenBounds())), c.shot);

        clickInWindow (*boxButton (*box, c.button));
        EXPECT_EQ (countBoxes(), 0) << c.label << ": the button was covered";
        // The deletion was cancelled, so the folder has to be unchanged.
        if (c.deletion)
            EXPECT_EQ (localdata_test::snapshot (maker), before) << c.label;
        clickInWindow (w.getTab (SettingsOverlay::helpPage));
        EXPECT_EQ (w.getCurrentPage(), (int) SettingsOverlay::helpPage) << c.label << ": the window answers again";
    }
}
