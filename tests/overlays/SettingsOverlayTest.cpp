/*
 * Builds settings windows over a TestProcessor and checks their geometry, controls, action
 * messages, opened pages and update status. makeWindow supplies a folder path and an elevation
 * tool that refuses, and OpenedTargets takes the launcher's place wherever links are clicked, so
 * that nothing is really started. The update status travels through the state manager: a test
 * stores a version and a time, and the window turns them into text, button states and the marker.
 * The page selected last carries over from one window to the next, so a test that clicks tabs also
 * decides which page later windows open on.
 */
#include <gtest/gtest.h>

#include "FolderAccessStandIn.h"
#include "OverlayTestSupport.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SystemLauncher.h"
#include "framework/UpdateCheck.h"
#include "overlays/SettingsArtwork.h"
#include "overlays/SettingsOverlay.h"
#include "overlays/SettingsTexts.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace gravlow::test;
using P = juce::AudioProcessor;

namespace
{
/** An elevation tool that is never there. */
struct NoRunner : AdministratorRunner
{
    bool isAvailable() const override { return false; }
    // Fails at once and does not call the completion callback, so code that ignores isAvailable()
    // still gets a definite refusal.
    juce::Result start (const juce::StringArray&, std::function<void (bool)>) override
    {
        return juce::Result::fail ("none");
    }
};

/** Records the last argument of each start: the page or folder opened. */
struct OpenedTargets : SystemLauncher
{
    juce::Result start (const juce::StringArray& arguments) override
    {
        // Only the target is kept, because the command in front of it may differ between
        // platforms.
        started.add (arguments[arguments.size() - 1]);
        // Success is reported so that the caller sees a normal launch and has no failure to
        // handle.
        return juce::Result::ok();
    }
    juce::StringArray started;
};

std::unique_ptr<SettingsOverlay> makeWindow (TestProcessor& processor, int wrapperType = P::wrapperType_VST3)
{
    // getChildFile only forms a path, so nothing here creates the inner folder. The window takes
    // over the NoRunner.
    return std::make_unique<SettingsOverlay> ("SETTINGS", wrapperType, &processor.stateManager,
                                              makeFreshFolder ("maker").getChildFile ("Morvelt Labs"),
                                              std::make_unique<NoRunner>());
}

int placedTabs (SettingsOverlay& window)
{
    int n = 0;
    // A tab that is not laid out keeps a width of 0, so the width tells whether it has been given
    // a place.
    for (int k = 0; k < SettingsOverlay::numPages; ++k)
        n += window.getTab (k).getWidth() > 0 ? 1 : 0;
    return n;
}

void storeCheck (StateManager& sm, const juce::String& version, const juce::String& time)
{
    // Both values are kept as text, the time as milliseconds since the epoch. They are the same
    // two settings that the status and the badge are made from.
    sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, version);
    sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey, time);
}
} // namespace

//==============================================================================
TEST (SettingsWindow, SizeTabsAndPageAreaAtTheThreeScales)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    EXPECT_EQ (window->title, "SETTINGS");

    struct Case
    {
        float scale;
        int width, height;
        juce::Rectangle<int> pageArea, firstTab, updatesTab, marker;
        int tabStep;
    };
    // The tab step is rounded once and then multiplied: at 1.5 it is 34.5, taken as 35, so the
    // Updates tab lies at 23 + 4 * 35 = 163 and not at 107 * 1.5 = 160.5. Halves do not all round
    // the same way, as the page's top of 22.5 becomes 23 while its width of 487.5 becomes 487.
    // Take new expected values from the layout code, not from plain multiplication.
    const Case cases[] = {
        { 1.0f, 460, 360, { 120, 15, 325, 340 }, { 15, 15, 100, 22 }, { 15, 107, 100, 22 }, { 66, 113, 10, 10 }, 23 },
        { 1.25f, 575, 450, { 150, 19, 406, 425 }, { 19, 19, 125, 28 }, { 19, 135, 125, 28 }, { 83, 143, 13, 13 }, 29 },
        { 1.5f, 690, 540, { 180, 23, 487, 510 }, { 23, 23, 150, 33 }, { 23, 163, 150, 33 }, { 99, 172, 15, 15 }, 35 },
    };

    for (const auto& c : cases)
    {
        // The same window goes through all the scales, so each round also checks that the new
        // layout fully replaces the previous one.
        window->setScale (c.scale);
        const auto at = "scale " + juce::String (c.scale);
        EXPECT_EQ (window->getWidth(), c.width) << at;
        EXPECT_EQ (window->getHeight(), c.height) << at;
        // The page area is the parent of the page that is open. Pages that are not open have no
        // parent, so this needs page 0 to be the current one.
        EXPECT_EQ (window->getPage (0).getParentComponent()->getBounds(), c.pageArea) << at;
        EXPECT_EQ (window->getPage (0).getBounds(), c.pageArea.withZeroOrigin()) << at;

        // Seven tabs in a column; the AAX tab has no place, so Local Data sits below Processing.
        EXPECT_EQ (placedTabs (*window), 7) << at;
        EXPECT_TRUE (window->getTab (SettingsOverlay::aaxConfigPage).getBounds().isEmpty()) << at;
        EXPECT_EQ (window->getTab (SettingsOverlay::slidersPage).getBounds(), c.firstTab) << at;
        EXPECT_EQ (window->getTab (SettingsOverlay::localDataPage).getY(),
                   window->getTab (SettingsOverlay::processingPage).getY() + c.tabStep)
            << at;
        EXPECT_EQ (window->getTab (SettingsOverlay::updatesPage).getBounds(), c.updatesTab) << at;
        // The About tab is the seventh, six steps below the first: 15 + 6 * 23 = 153 at scale 1.
        EXPECT_EQ (window->getTab (SettingsOverlay::aboutPage).getY(), c.firstTab.getY() + 6 * c.tabStep) << at;
        // The marker is centred on the height of the Updates tab: 107 + (22 - 10) / 2 = 113 at
        // scale 1, and 163 + (33 - 15) / 2 = 172 at 1.5.
        EXPECT_EQ (window->updateMarker.getBounds(), c.marker) << at;

        for (int k = 0; k < SettingsOverlay::numPages; ++k)
            EXPECT_EQ (window->getTab (k).getButtonText(), SettingsOverlay::pageNames[k]);
    }
}

// Controls from several pages are measured while just one page is open, so a page has to be laid
// out whether or not it is on show. The last row is not a plain multiple: the about text reaches 5
// pixels past the page at both scales, 340 - 34 + 5 = 311 and 510 - 51 + 5 = 464.
TEST (SettingsWindow, PageControlsAtOneAndOneAndAHalf)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    // The cases below hold references into this window, so it must outlive the table.
    auto& w = *window;

    // clang-format off
    struct Case { const char* name; juce::Component& control; juce::Rectangle<int> atOne, atOneAndAHalf; };
    // clang-format on
    const Case cases[] = {
        { "velocity", w.sliders.velocityButton, { 0, 34, 110, 22 }, { 0, 51, 165, 33 } },
        { "linear", w.sliders.linearButton, { 110, 34, 64, 22 }, { 165, 51, 96, 33 } },
        { "sensitivity", w.sliders.sensitivitySlider, { 0, 102, 60, 18 }, { 0, 153, 90, 27 } },
        { "invert", w.sliders.invertButtonsToggle, { 0, 170, 325, 22 }, { 0, 255, 487, 33 } },
        { "mouse", w.sliders.mouseButton, { 0, 204, 192, 56 }, { 0, 306, 288, 84 } },
        { "scale 150", w.graphics.scale150Button, { 0, 90, 325, 22 }, { 0, 135, 487, 33 } },
        { "frame rate", w.graphics.frameRateSlider, { 0, 168, 60, 22 }, { 0, 252, 90, 33 } },
        { "processing text", w.processing.processingText, { 0, 34, 325, 45 }, { 0, 51, 487, 68 } },
        { "highest quality", w.processing.highestQualityToggle, { 0, 89, 325, 22 }, { 0, 134, 487, 33 } },
        { "support", w.help.supportButton, { 0, 116, 325, 22 }, { 0, 174, 487, 33 } },
        { "auto update", w.updates.autoUpdateToggle, { 0, 161, 325, 22 }, { 0, 242, 487, 33 } },
        { "delete", w.localData.deleteDataButton, { 269, 0, 26, 22 }, { 403, 0, 39, 33 } },
        { "reveal", w.localData.revealFolderButton, { 297, 0, 26, 22 }, { 445, 0, 39, 33 } },
        { "export label", w.localData.exportLabel, { 0, 132, 240, 22 }, { 0, 198, 360, 33 } },
        { "export", w.localData.exportButton, { 0, 191, 225, 22 }, { 0, 287, 337, 33 } },
        { "import", w.localData.importButton, { 0, 284, 325, 22 }, { 0, 427, 487, 33 } },
        { "logo", w.about.logoButton, { 0, 0, 26, 25 }, { 0, 0, 39, 38 } },
        { "product", w.about.productLabel, { 32, 1, 241, 22 }, { 48, 1, 361, 33 } },
        { "twitter", w.about.twitterButton, { 297, 0, 26, 22 }, { 445, 0, 39, 33 } },
        { "about text", w.about.aboutText, { 0, 34, 325, 311 }, { 0, 51, 487, 464 } },
    };

    for (float scale : { 1.0f, 1.5f })
    {
        // One call has to lay out the controls of all the pages in the table, including those that
        // are not open.
        w.setScale (scale);
        for (const auto& c : cases)
            EXPECT_EQ (c.control.getBounds(), scale == 1.0f ? c.atOne : c.atOneAndAHalf) << c.name << " at " << scale;

        // The text blocks' font follows the scale; the slider's text box sits below its bar.
        EXPECT_FLOAT_EQ (w.localData.localDataText.getFont().getHeight(), 14.0f * scale);
        EXPECT_FLOAT_EQ (w.about.aboutText.getFont().getHeight(), 14.0f * scale);
        EXPECT_EQ (w.sliders.sensitivitySlider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        // The slider's text box width is set apart from its bounds, so it has to be scaled again
        // at each layout: 50 units at the current scale.
        EXPECT_EQ (w.sliders.sensitivitySlider.getTextBoxWidth(), w.units (50.0f));
        EXPECT_EQ (w.checkboxLookAndFeel.scale, scale);
        EXPECT_EQ (w.symbolLookAndFeel.scale, scale);
        // This look-and-feel stays at 1 in both rounds. The text blocks carry the scale in their
        // own font instead, 14 * 1.5 = 21, so scaling here as well would apply it twice.
        EXPECT_EQ (w.textLookAndFeel.scale, 1.0f);
    }
}

TEST (SettingsWindow, TheAaxPageIsLaidOutOnlyInsideAnAaxHostAndItsTabNever)
{
    TestProcessor processor;
    // The enumerators are cast to int to give the list one type, which is also the type makeWindow
    // takes.
    for (int type : { (int) P::wrapperType_VST3, (int) P::wrapperType_LV2, (int) P::wrapperType_AAX })
    {
        auto window = makeWindow (processor, type);
        const bool aax = type == P::wrapperType_AAX;
        // No place in the tab column even inside an AAX host, where the page itself is laid out.
        EXPECT_TRUE (window->getTab (SettingsOverlay::aaxConfigPage).getBounds().isEmpty()) << type;
        // Empty bounds are expected exactly when the host is not AAX, so one line covers both
        // directions.
        EXPECT_EQ (window->aaxConfig.aaxLabel.getBounds().isEmpty(), ! aax) << type;
        EXPECT_EQ (window->aaxConfig.aaxIntroText.getBounds().isEmpty(), ! aax) << type;
        // These four controls stay without bounds in AAX hosts too, unlike the label and the
        // introduction above. The casts give the list a common pointer type.
        for (juce::Component* hidden : { (juce::Component*) &window->aaxConfig.aaxStepModeToggle,
                                         (juce::Component*) &window->aaxConfig.aaxLegacyIdToggle,
                                         (juce::Component*) &window->aaxConfig.aaxStepModeText,
                                         (juce::Component*) &window->aaxConfig.aaxPluginIdText })
            EXPECT_TRUE (hidden->getBounds().isEmpty()) << type;
    }
}

TEST (SettingsWindow, ControlsAndTextsAsBuilt)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    auto& w = *window;

    EXPECT_EQ (w.graphics.frameRateSlider.getValue(), 100.0);
    // The text is made by the slider's own conversion from the value, so this checks the number
    // format and the unit, not a stored caption.
    EXPECT_EQ (w.graphics.frameRateSlider.getTextFromValue (w.graphics.frameRateSlider.getValue()), "100 FPS");
    EXPECT_FALSE (w.graphics.frameRateSlider.isEnabled());
    EXPECT_EQ (w.sliders.sensitivitySlider.getMinimum(), 1.0);
    EXPECT_EQ (w.sliders.sensitivitySlider.getMaximum(), 200.0);
    EXPECT_EQ (w.sliders.sensitivitySlider.getDoubleClickReturnValue(), 100.0);
    EXPECT_EQ (w.sliders.sensitivitySlider.getTextFromValue (150.0), "150%");
    // JUCE switches off the other buttons of the same non-zero group under one parent. The slider
    // modes and the scales therefore need group ids, and here they use different ones.
    EXPECT_EQ (w.sliders.linearButton.getRadioGroupId(), 1);
    EXPECT_EQ (w.graphics.scale125Button.getRadioGroupId(), 22);
    EXPECT_EQ (w.graphics.scale125Button.getButtonText(), "125%");
    EXPECT_EQ (w.updates.autoUpdateToggle.getName(), "Check for updates (once per day)");
    // This text and the next are single private-use characters, so they appear as symbols only in
    // a font that defines them.
    EXPECT_EQ (w.localData.deleteDataButton.getButtonText(), juce::String::charToString (0xf1f8));
    EXPECT_EQ (w.localData.revealFolderButton.getButtonText(), juce::String::charToString (0xf07c));
    // Only the ending is compared, so the text before it can change without touching this test.
    EXPECT_TRUE (w.localData.localDataText.getText().endsWith ("affect *all* KZR plugins, not just KZR Gravlow"));
    EXPECT_TRUE (w.localData.localDataText.isReadOnly());
    EXPECT_EQ (w.about.productLabel.getText(), "KZR Gravlow");
    EXPECT_TRUE (w.updates.updateStatusText.getText().isEmpty());

    // Every toggle off until the editor sets them.
    for (auto* toggle :
         { &w.sliders.linearButton, &w.sliders.velocityButton, &w.graphics.scale100Button, &w.graphics.scale125Button,
           &w.graphics.scale150Button, (juce::ToggleButton*) &w.sliders.mouseButton, &w.sliders.invertButtonsToggle,
           &w.updates.autoUpdateToggle, &w.processing.highestQualityToggle })
        EXPECT_FALSE (toggle->getToggleState()) << toggle->getButtonText();
}

TEST (SettingsWindow, EachWindowOpensThePageLastSelectedAnywhereWithOnlyItsTabOn)
{
    TestProcessor processor;
    {
        // The first window is destroyed at the end of this block, so the second cannot be copying
        // the page from a window that is still open.
        auto first = makeWindow (processor);
        clickButton (first->getTab (SettingsOverlay::updatesPage));
        EXPECT_EQ (first->getCurrentPage(), (int) SettingsOverlay::updatesPage);
        // A click on the tab that is on keeps it on.
        clickButton (first->getTab (SettingsOverlay::updatesPage));
        EXPECT_TRUE (first->getTab (SettingsOverlay::updatesPage).getToggleState());
    }

    // A separate processor shows that the remembered page does not belong to one plugin instance.
    TestProcessor another;
    auto second = makeWindow (another);
    EXPECT_EQ (second->getCurrentPage(), (int) SettingsOverlay::updatesPage);
    EXPECT_TRUE (second->getTab (SettingsOverlay::updatesPage).getToggleState());

    // The order matters beyond this test: the loop ends on the sliders page, and that is the page
    // windows made afterwards open on.
    for (int page : { (int) SettingsOverlay::aboutPage, (int) SettingsOverlay::slidersPage })
    {
        clickButton (second->getTab (page));
        int on = 0;
        for (int k = 0; k < SettingsOverlay::numPages; ++k)
            on += second->getTab (k).getToggleState() ? 1 : 0;
        EXPECT_EQ (on, 1);
        EXPECT_TRUE (second->getTab (page).getToggleState());
        // Exactly the open page is attached to the window. The others still exist and getPage
        // returns them, but their parent is null.
        for (int k = 0; k < SettingsOverlay::numPages; ++k)
            EXPECT_EQ (second->getPage (k).getParentComponent() != nullptr, k == page) << k;
    }
}

TEST (SettingsWindow, ControlsSendTheirActionMessagesAndNeverAChange)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    auto& w = *window;
    MessageRecorder recorder (w);

    // These three start switched on without notification, so the recorder stays empty and the
    // clicks below begin from a known state.
    w.graphics.scale125Button.setToggleState (true, juce::dontSendNotification);
    w.sliders.velocityButton.setToggleState (true, juce::dontSendNotification);
    w.sliders.mouseButton.setToggleState (true, juce::dontSendNotification);

    // clang-format off
    struct Case { const char* name; juce::Button& button; const char* message; };
    // clang-format on
    const Case cases[] = {
        { "linear", w.sliders.linearButton, "changeSettings_sliderMode" },
        { "velocity", w.sliders.velocityButton, "changeSettings_sliderMode" },
        { "scale 150", w.graphics.scale150Button, "changeSettings_scale" },
        // The toggle that is on already still tells.
        { "scale 150 again", w.graphics.scale150Button, "changeSettings_scale" },
        { "auto update", w.updates.autoUpdateToggle, "changeSettings_checkForUpdate" },
        { "highest quality", w.processing.highestQualityToggle, "changeSettings_useHighestQualityRendering" },
        { "mouse", w.sliders.mouseButton, "changeSettings_sliderIncrementMode" },
        { "check", w.updates.checkUpdateButton, "infoOverlay_checkForUpdate" },
    };
    for (const auto& c : cases)
    {
        recorder.messages.clear();
        clickButton (c.button);
        // Joining the messages makes the comparison exact: a second one, such as "change", would
        // give "a,b" instead of "a" and fail.
        EXPECT_EQ (recorder.messages.joinIntoString (","), c.message) << c.name;
    }

    // The radio groups keep one toggle on; the check shows its search at once.
    EXPECT_TRUE (w.sliders.velocityButton.getToggleState());
    EXPECT_FALSE (w.sliders.linearButton.getToggleState());
    EXPECT_TRUE (w.graphics.scale150Button.getToggleState());
    EXPECT_FALSE (w.graphics.scale125Button.getToggleState());
    // The check button was the last one clicked in the table, so its text is still in place.
    EXPECT_EQ (w.updates.updateStatusText.getText(), "Searching...");

    recorder.messages.clear();
    w.sliders.sensitivitySlider.setValue (120.0, juce::sendNotificationSync);
    // The messages are given time to arrive before the list is read. Without this the list could
    // still be empty, which the check for silence further down would mistake for success.
    MessageRecorder::settle();
    EXPECT_EQ (recorder.messages.joinIntoString (","), "changeSettings_mouseSensitivity");

    // The frame-rate slider is disabled and tells nothing.
    recorder.messages.clear();
    // A value set by code notifies the slider's listeners even while the slider is disabled. The
    // empty list therefore shows that no action message is attached to it, not merely that the
    // mouse cannot reach it.
    w.graphics.frameRateSlider.setValue (50.0, juce::sendNotificationSync);
    MessageRecorder::settle();
    EXPECT_TRUE (recorder.messages.isEmpty());
}

TEST (SettingsWindow, TheMouseSwitchAndTheInvertBoxAlwaysShowOppositeStates)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    auto& w = *window;
    // The toggles are built switched off, so turning on this one alone gives the opposite pair the
    // clicks start from.
    w.sliders.mouseButton.setToggleState (true, juce::dontSendNotification);

    clickButton (w.sliders.mouseButton);
    EXPECT_FALSE (w.sliders.mouseButton.getToggleState());
    EXPECT_TRUE (w.sliders.invertButtonsToggle.getToggleState());

    // The coupling has to work from both sides: this click starts at the invert box and must move
    // the mouse switch back on. The last click then repeats it in the other direction.
    clickButton (w.sliders.invertButtonsToggle);
    EXPECT_TRUE (w.sliders.mouseButton.getToggleState());
    EXPECT_FALSE (w.sliders.invertButtonsToggle.getToggleState());

    clickButton (w.sliders.invertButtonsToggle);
    EXPECT_FALSE (w.sliders.mouseButton.getToggleState());
    EXPECT_TRUE (w.sliders.invertButtonsToggle.getToggleState());
}

TEST (SettingsWindow, LinksOpenTheMakersPagesAndTheSupportMail)
{
    TestProcessor processor;
    auto window = makeWindow (processor);
    auto& w = *window;
    OpenedTargets launcher;
    // Puts the recording launcher in place for this scope. It is declared after the launcher and
    // so is destroyed before it, which keeps the override from pointing at a dead object.
    const SystemLauncher::ScopedOverride scoped (launcher);

    // Passing true includes the address's query parameters in the text, so they are part of the
    // comparison.
    const auto product = UpdateCheck::getProductPage().toString (true);
    // clang-format off
    struct Case { const char* name; juce::Button& button; juce::String opened; };
    // clang-format on
    const Case cases[] = {
        { "manual", w.help.manualButton, SettingsTexts::getManualPage().toString (true) },
        { "video", w.help.videoButton, SettingsTexts::getVideoTutorialPage().toString (true) },
        { "bug report", w.help.bugReportButton, SettingsTexts::getBugReportPage().toString (true) },
        { "support", w.help.supportButton,
          "mailto:" + SettingsTexts::getSupportAddress() + "?subject=Technical%20support%20for%20KZR%20Gravlow" },
        { "website", w.about.websiteButton, product },
        { "download", w.updates.downloadButton, product },
        { "facebook", w.about.facebookButton, SettingsTexts::getFacebookPage().toString (true) },
        { "twitter", w.about.twitterButton, SettingsTexts::getTwitterPage().toString (true) },
    };
    for (const auto& c : cases)
    {
        launcher.started.clear();
        clickButton (c.button);
        // Joined with a separator, so a click that opened two targets would not match the single
        // expected one.
        EXPECT_EQ (launcher.started.joinIntoString ("|"), c.opened) << c.name;
    }
}

TEST (SettingsWindow, UpdateStatusFromTheStoredAnswer)
{
    TestProcessor processor;
    auto& sm = processor.stateManager;
    auto window = makeWindow (processor);
    auto& w = *window;

    // A marker for "store no time at all". It has to lie far outside the real ages, since a
    // negative age is valid: -3600 stands for a time one hour ahead.
    constexpr double noTime = -1.0e9;
    struct Case
    {
        const char* name;
        juce::String version;
        double secondsAgo; // the stored time, this long before the status is made
        juce::String error;
        juce::String text;
        // With -1 a button must keep the state it was given before the call, which is check
        // disabled and download enabled.
        int checkEnabled, downloadEnabled; // -1: kept
        bool marker;
    };
    // Ages are rounded to the nearest whole number, 1.4 to 1 and 59.6 to 60, but the unit follows
    // the unrounded age, so 59.6 is still told in seconds and 61 becomes 1 minute. Days are the
    // largest unit, hence 45 days. A stored version older than the product, 0.9.9, counts as up to
    // date, and an available update is announced without an age.
    const Case cases[] = {
        // clang-format off
        { "never checked", {}, noTime, {}, {}, -1, -1, false },
        { "no time", "1.0.6", noTime, {}, "Haven't searched for updates yet", 1, 0, false },
        { "failure", "1.0.6", 1.0, "http error status: 404", "Can't check update, http error status: 404\n", 1, 1, false },
        { "available", "1.0.7", 5.0, {}, "A product update is available!\nPlease download version 1.0.7", 1, 1, true },
        { "0.4 s", "1.0.6", 0.4, {}, "Product is up to date.\nSearched for updates just a moment ago.", 1, 0, false },
        { "future", "1.0.6", -3600.0, {}, "Product is up to date.\nSearched for updates just a moment ago.", 1, 0, false },
        { "1.4 s", "1.0.6", 1.4, {}, "Product is up to date.\nSearched for updates 1 second(s) ago.", 1, 0, false },
        { "59.6 s", "1.0.6", 59.6, {}, "Product is up to date.\nSearched for updates 60 second(s) ago.", 1, 0, false },
        { "61 s", "1.0.6", 61.0, {}, "Product is up to date.\nSearched for updates 1 minute(s) ago.", 1, 0, false },
        { "25 h", "1.0.6", 25.0 * 3600.0, {}, "Product is up to date.\nSearched for updates 1 day(s) ago.", 1, 0, false },
        { "45 days", "0.9.9", 45.0 * 86400.0, {}, "Product is up to date.\nSearched for updates 45 day(s) ago.", 1, 0, false },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // Distinct starting states show which buttons a status keeps.
        w.updates.checkUpdateButton.setEnabled (false);
        w.updates.downloadButton.setEnabled (true);
        // No status produces this text, so a call that left the field alone would be noticed. The
        // "never checked" row expects it to be cleared although both buttons are kept.
        w.updates.updateStatusText.setText ("before", false);
        sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, c.version);
        // The time last, right before the status: the ages count from the moment it is written.
        const auto time = c.secondsAgo == noTime
                              ? juce::String()
                              : juce::String (juce::Time::currentTimeMillis() - (juce::int64) (c.secondsAgo * 1000.0));
        // The age was subtracted from the current time, so the negative age of the "future" row
        // gives a time ahead of now, which the status has to treat as a moment ago.
        sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey, time);

        // The version and time are read from the settings at this call, so both must have been
        // stored by now. Only the error is passed in, and an empty one means the last check did
        // not fail.
        w.setUpdateStatus (c.error);
        EXPECT_EQ (w.updates.updateStatusText.getText(), c.text) << c.name;
        EXPECT_EQ (w.updates.checkUpdateButton.isEnabled(), c.checkEnabled < 0 ? false : c.checkEnabled == 1) << c.name;
        EXPECT_EQ (w.updates.downloadButton.isEnabled(), c.downloadEnabled < 0 ? true : c.downloadEnabled == 1)
            << c.name;
        EXPECT_EQ (w.updateMarker.isVisible(), c.marker) << c.name;
    }

    // A stored time that is not a number counts as none.
    sm.setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey, "12abc");
    w.setUpdateStatus ({});
    EXPECT_EQ (w.updates.updateStatusText.getText(), "Haven't searched for updates yet");
}

TEST (SettingsWindow, TheUpdatesBadgeShowsAtOpeningOnlyWithAnUpdateStored)
{
    TestProcessor processor;
    for (const char* version : { "1.0.7", "1.0.6", "" })
    {
        // Stored before the window is built, since the badge is expected without any call to
        // setUpdateStatus. The time is the same kind of value for all three versions, so the
        // version alone makes the difference.
        storeCheck (processor.stateManager, version, juce::String (juce::Time::currentTimeMillis()));
        auto window = makeWindow (processor);
        EXPECT_EQ (window->updateMarker.isVisible(), juce::String (version) == "1.0.7") << version;
    }
}

TEST (SettingsWindow, AWindowClosedBeforeItWasShownChecksNothing)
{
    // A window that never reaches the screen: inside a parent of its own that is on no window,
    // then closed. Its check, which counts its write tests, never runs.
    TestProcessor processor;
    OpenedTargets launcher;
    const SystemLauncher::ScopedOverride scoped (launcher);
    const auto folder = makeFreshFolder ("unshown").getChildFile ("Morvelt Labs");
    auto owned =
        std::make_unique<StandInFolderAccess> (folder, false, std::make_unique<NoRunner>(), [] { return true; });
    // Taken before ownership moves to the window. The reference is valid only while that window
    // lives, so it is read inside the block below and not after it.
    auto& check = *owned;

    {
        SettingsOverlay window ("SETTINGS", P::wrapperType_VST3, &processor.stateManager, folder, std::move (owned));
        juce::Component parent;
        // The window is now visible in its own right, but its parent is not on the desktop, so
        // JUCE does not count it as showing. That is the state the check has to wait out.
        parent.addAndMakeVisible (window);
        // Running the message loop gives a check that was wrongly scheduled the chance to happen.
        // Without it the count would be 0 in any case.
        pumpMessages (200);
        EXPECT_EQ (check.writeTests, 0) << "checked before it was shown";
        // Detached before the block ends. The parent was declared last and is destroyed first, so
        // the window then closes without a parent.
        parent.removeChildComponent (&window);
    }
    // Pumped once more after closing, so that anything the window left in the message queue runs
    // now and would show up in the two checks below.
    pumpMessages (200);
    EXPECT_TRUE (launcher.started.isEmpty());
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST (SettingsWindow, AaxFlagsChangeNothingOutsideAnAaxHost)
{
    TestProcessor processor;
    auto& sm = processor.stateManager;
    // The setting starts as "0", so that a click which did write the flag would be visible as a
    // change.
    sm.setSetting (SettingsTexts::aaxSection, SettingsTexts::aaxStepModeKey, "0");
    auto window = makeWindow (processor, P::wrapperType_VST3);

    clickButton (window->aaxConfig.aaxStepModeToggle);
    clickButton (window->aaxConfig.aaxLegacyIdToggle);

    juce::String value;
    // The default passed here is empty, so reading "0" proves that the stored value is still there
    // and not replaced by a default.
    sm.getSetting (SettingsTexts::aaxSection, SettingsTexts::aaxStepModeKey, {}, value);
    EXPECT_EQ (value, "0");
    // Other top-level windows are tolerated as long as the first is not an alert. The count is
    // tested first, so window 0 is only asked for when there is one.
    EXPECT_TRUE (juce::TopLevelWindow::getNumTopLevelWindows() == 0
                 || dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (0)) == nullptr);
}

TEST (SettingsWindow, TheDrawingsHaveTheirProportions)
{
    const auto mouse = SettingsArtwork::createMouseDrawing();
    // The bounds start at the origin, so the points below can be read directly as positions within
    // a drawing 254 wide and 475 high, with its middle at x = 127.
    EXPECT_EQ (mouse.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 254.0f, 475.0f));
    // Solid at the rim and on the band below the buttons, open inside a button and the wheel slot.
    EXPECT_TRUE (mouse.contains (10.0f, 300.0f));
    // This point and the next share x = 60 and differ only in height, which pins the band's place
    // below the open button.
    EXPECT_TRUE (mouse.contains (60.0f, 222.0f));
    EXPECT_FALSE (mouse.contains (60.0f, 150.0f));
    EXPECT_FALSE (mouse.contains (127.0f, 140.0f));
    // Solid just 17 units left of the open slot tested before it, so the wheel slot must have a
    // wall of its own and be narrower than that on this side.
    EXPECT_TRUE (mouse.contains (110.0f, 140.0f));
    EXPECT_FALSE (mouse.contains (127.0f, 350.0f));
    EXPECT_TRUE (mouse.contains (127.0f, 40.0f)); // the cable

    const auto logo = SettingsArtwork::createLogo();
    // The size may differ by half a unit because it comes from the outline of the path, whereas
    // the mouse's bounds are compared exactly.
    EXPECT_NEAR (logo.getBounds().getWidth(), 546.0f, 0.5f);
    EXPECT_NEAR (logo.getBounds().getHeight(), 454.0f, 0.5f);
    // Both frame points lie at half the height, 454 / 2 = 227, so the left side of the frame has
    // to end somewhere between x = 10 and x = 60.
    EXPECT_TRUE (logo.contains (10.0f, 227.0f));  // the frame
    EXPECT_FALSE (logo.contains (60.0f, 227.0f)); // inside it
    EXPECT_TRUE (logo.contains (400.0f, 132.0f)); // the pass band
    EXPECT_TRUE (logo.contains (294.0f, 300.0f)); // a bar
}
