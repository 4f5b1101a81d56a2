/*
 * Checks the work the editor does frame by frame: lifting the curtain, handing parameter changes
 * to the signal path, bringing settings and state to the controls, sending display requests and
 * starting update look-ups. Most tests call the frame callback themselves and so know which frame
 * they are in; those about polling and timing pump messages and let the real frame clock run.
 * Input is planted in the state manager, the settings or the global settings file, and a later
 * frame must carry it on. The update tests use a local HTTP server, reached through an environment
 * variable that replaces the maker's address.
 */
#include "EditorTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

using namespace gravlow::test;

namespace
{
using EditorUpkeep = EditorFixture;

/** Runs frames directly (the frame clock's messages are not pumped meanwhile). */
/** Writes "global.conf" as another product would: the setting's element with its text. */
void writeGlobalSetting (const juce::String& id, const juce::String& text)
{
    const juce::File file (getMakerFolderPath ("global.conf"));
    auto root = juce::parseXML (file);
    // The file must exist already, and the fixture deletes its folder before each test, so call
    // this once a processor has been created. A failed ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_NE (root, nullptr);
    auto* element = findChildIgnoringCase (*root, id);
    ASSERT_NE (element, nullptr) << id;
    // Without this the element would hold the old text and the new one together.
    element->deleteAllTextElements();
    element->addTextElement (text);
    ASSERT_TRUE (writeXmlFile (*root, file));
}
} // namespace

TEST_F (EditorUpkeep, TheCurtainIsHalfTransparentInTheThirdFrameAndGoneFromTheFourth)
{
    TestProcessor processor;
    TestEditor editor (processor);

    runFrames (editor, 2);
    EXPECT_EQ (editor.curtain.getParentComponent(), &editor);
    EXPECT_FLOAT_EQ (editor.curtain.getAlpha(), 1.0f);

    runFrames (editor, 1);
    EXPECT_EQ (editor.curtain.getParentComponent(), &editor);
    // Half of 255 is 127.5, which eight bits cannot hold, so either neighbour is accepted.
    EXPECT_NEAR (editor.curtain.getAlpha(), 0.5f, 1.0f / 255.0f); // kept in eight bits

    runFrames (editor, 1);
    EXPECT_EQ (editor.curtain.getParentComponent(), nullptr);

    runFrames (editor, 60);
    // 64 frames have run by now but the counter stands at 50, so it must not be taken for the
    // total number of frames.
    EXPECT_EQ (editor.frameCount, 50);
    EXPECT_EQ (editor.curtain.getParentComponent(), nullptr);
}

TEST_F (EditorUpkeep, PendingChangesReachTheSignalPathOnlyWhileTheAudioCallbackIsIdle)
{
    TestProcessor processor;
    TestEditor editor (processor);
    runFrames (editor, 1);
    // Cleared after a first frame, so that changes left over from construction are not counted
    // below.
    processor.clearLog();

    processor.getProductParameter (depthIndex).setValue (false, 7.0);

    // The audio thread holds its callback lock: the frame leaves the change to it.
    std::atomic<bool> holding { false }, release { false };
    // Another thread has to hold the lock: JUCE's critical section is re-entrant, so a frame on
    // the holding thread would get it all the same.
    std::thread audio ([&] {
        const juce::ScopedLock sl (processor.getCallbackLock());
        holding = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // Without this wait the frame could run before the lock is taken.
    while (! holding)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // The frame may only try the lock. If it waited for it, the test would hang, because release
    // is set after the frame returns.
    runFrames (editor, 1);
    EXPECT_EQ (processor.changedCount[depthIndex].load(), 0);
    // The flag has to stay set, or the change would be lost: it is what tells a later frame that
    // there is still something to hand over.
    EXPECT_TRUE (processor.getProductParameter (depthIndex).hasChanged (Parameter::dsp));

    release = true;
    // After the join the lock is surely free, so the next frame can take it.
    audio.join();

    runFrames (editor, 1);
    EXPECT_EQ (processor.changedCount[depthIndex].load(), 1);
    EXPECT_FALSE (processor.getProductParameter (depthIndex).hasChanged (Parameter::dsp));
}

TEST_F (EditorUpkeep, SliderModeFollowsTheGlobalSettingsAndTheIncrementSetting)
{
    struct Case
    {
        int mode, sensitivity;
        const char* increment;
        // True when the mode is 0 and the increment is not "1"; the increments "0" and "2" leave
        // increment mode off.
        bool velocity;
        int dragLength;
        double velocitySensitivity;
        bool incrementMode;
    };
    // The numbers lie on two straight lines in the sensitivity s. The drag length is 950 - 4s: 550
    // at 100, 946 at 1 and 150 at 200. The velocity sensitivity is 0.6 + 0.0075s: 1.35 at 100,
    // 0.6075 at 1 and 2.1 at 200.
    const Case cases[] = {
        { 0, 100, "", true, 550, 1.35, false },  // the defaults
        { 1, 100, "", false, 550, 1.35, false }, // linear
        { 0, 1, "0", true, 946, 0.6075, false }, { 0, 200, "2", true, 150, 2.1, false },
        { 0, 100, "1", false, 550, 1.35, true }, // increment mode drags linearly
        { 1, 100, "1", false, 550, 1.35, true },
    };

    for (const auto& c : cases)
    {
        // Settings live on disk and in a document held in memory, so without this a case would
        // start from the values of the one before.
        clearSettings();
        TestProcessor processor;
        TestEditor editor (processor);
        processor.stateManager.setSetting ("sliderIncrement", "mode", c.increment);
        processor.globalSettings.getParameter (0).setValue (true, c.mode);
        processor.globalSettings.getParameter (1).setValue (true, c.sensitivity);

        runFrames (editor, 1);
        const auto label =
            juce::String::formatted ("mode %d, sensitivity %d, increment '%s'", c.mode, c.sensitivity, c.increment);
        auto& knob = editor.gainKnob;
        EXPECT_EQ (knob.getVelocityBasedMode(), c.velocity) << label;
        EXPECT_EQ (knob.getMouseDragSensitivity(), c.dragLength) << label;
        EXPECT_NEAR (knob.getVelocitySensitivity(), c.velocitySensitivity, 1e-6) << label;
        // Threshold, offset and swappability are the same in every case, whatever the mode.
        EXPECT_EQ (knob.getVelocityThreshold(), 1) << label;
        EXPECT_NEAR (knob.getVelocityOffset(), 0.02, 1e-12) << label;
        EXPECT_FALSE (knob.getVelocityModeIsSwappable()) << label;
        EXPECT_EQ (knob.incrementMode, c.incrementMode) << label;
        EXPECT_FALSE (editor.sliderSettingsDirty);
    }
}

TEST_F (EditorUpkeep, ABButtonsAndCopyButtonsFollowTheActiveStateTheCouplingAndEquality)
{
    struct Case
    {
        bool bActive, coupled, equal;
        bool aShown, copyEnabled, abEnabled;
    };
    // The rows come down to three rules: the A buttons show while B is not active, copying is
    // enabled when the states are coupled or differ, and A/B switching is enabled when they are
    // not coupled. Coupled states can therefore be copied even when equal.
    const Case cases[] = {
        { false, true, true, true, true, false },  // after construction: coupled
        { false, false, true, true, false, true }, // after a copy
        { false, false, false, true, true, true }, // A edited after a copy
        { true, false, true, false, false, true }, { true, false, false, false, true, true },
        { true, true, false, false, true, false },
    };

    TestProcessor processor;
    TestEditor editor (processor);
    auto& pm = processor.stateManager.getParamManager();

    for (const auto& c : cases)
    {
        // Sets the flags themselves, so each combination is tried without the commands that would
        // lead to it.
        pm.bActive = c.bActive;
        pm.abCoupled = c.coupled;
        processor.stateManager.abEqual = c.equal;
        runFrames (editor, 1);

        const auto label = juce::String::formatted ("B active %d, coupled %d, equal %d", c.bActive, c.coupled, c.equal);
        EXPECT_EQ (editor.stateAButton.isVisible(), c.aShown) << label;
        EXPECT_EQ (editor.copyAToBButton.isVisible(), c.aShown) << label;
        EXPECT_EQ (editor.stateBButton.isVisible(), ! c.aShown) << label;
        EXPECT_EQ (editor.copyBToAButton.isVisible(), ! c.aShown) << label;
        EXPECT_EQ (editor.copyAToBButton.isEnabled(), c.copyEnabled) << label;
        // The hidden button of the pair is kept up to date too, so it is already right when the
        // two are swapped.
        EXPECT_EQ (editor.copyBToAButton.isEnabled(), c.copyEnabled) << label;
        EXPECT_EQ (editor.stateAButton.isEnabled(), c.abEnabled) << label;
        EXPECT_EQ (editor.stateBButton.isEnabled(), c.abEnabled) << label;
    }
}

TEST_F (EditorUpkeep, PresetFlagsAndSteppingButtonsFollowTheSlots)
{
    // Slots: 0 Default, 1 Factory 1, 2 Factory 2 (factory); 3 User 1, 4 User 2 (user).
    struct Case
    {
        int current;
        bool user1Defined, user2Defined, defaultDefined;
        bool previous, next;
        // A slot from 3 upwards is a user slot, and it counts as stored only when it is defined:
        // the empty User 1 as current slot gives true and false.
        bool isUser, userStored;
    };
    const Case cases[] = {
        { 0, false, false, false, false, true, false, false },
        { 2, false, false, false, true, false, false, false }, // no user slot in use: next is off
        { 2, false, true, false, true, true, false, false },   // User 2 is reached past User 1
        { 3, false, true, false, true, true, true, false },    // current but empty user slot
        { 4, false, true, true, true, false, true, true },
        { 4, true, true, false, true, false, true, true },
    };

    TestProcessor processor;
    TestEditor editor (processor);
    auto& pm = processor.stateManager.getParamManager();

    for (const auto& c : cases)
    {
        pm.currentIndex = c.current;
        pm.presets[3].defined = c.user1Defined;
        pm.presets[4].defined = c.user2Defined;
        pm.presets[0].defined = c.defaultDefined;
        // Raised only in the cases at slot 2, so canReset is seen both on and off.
        processor.stateManager.modified = c.current == 2;
        runFrames (editor, 1);

        const auto label = juce::String::formatted ("current %d, user %d %d, default %d", c.current, c.user1Defined,
                                                    c.user2Defined, c.defaultDefined);
        EXPECT_EQ (editor.previousPresetButton.isEnabled(), c.previous) << label;
        EXPECT_EQ (editor.nextPresetButton.isEnabled(), c.next) << label;
        const auto& flags = editor.presetComboBox.presetMenuFlags;
        EXPECT_EQ (flags.currentIsUserPreset, c.isUser) << label;
        EXPECT_EQ (flags.currentUserPresetStored, c.userStored) << label;
        EXPECT_EQ (flags.defaultPresetStored, c.defaultDefined) << label;
        EXPECT_EQ (flags.canReset, c.current == 2) << label;
        EXPECT_TRUE (flags.hasUserPresetSlots) << label;
    }
}

TEST_F (EditorUpkeep, RenamedAndNewlyStoredSlotsReachThePresetBox)
{
    TestProcessor processor;
    TestEditor editor (processor);
    auto& pm = processor.stateManager.getParamManager();
    runFrames (editor, 1);
    // Id 5 is slot 4, which is still empty and so cannot be chosen.
    EXPECT_FALSE (editor.presetComboBox.isItemEnabled (5));

    {
        // Name, index and flags change together under the lock, so no other thread that takes it
        // sees a half-made change.
        const juce::ScopedLock sl (processor.stateManager.mutex);
        pm.presets[4].name = "Default"; // the same name as slot 0
        pm.presets[4].defined = true;
        pm.currentIndex = 4;
        pm.presetIndexChanged = true;
        pm.presetListChanged = true;
    }
    runFrames (editor, 1);

    auto& box = editor.presetComboBox;
    EXPECT_EQ (box.getItemText (box.indexOfItemId (5)), "Default");
    EXPECT_TRUE (box.isItemEnabled (5));
    // Two items now read "Default", and a selection made by text could land on id 1; the id shows
    // that the right one is selected.
    EXPECT_EQ (box.getSelectedId(), 5);
    EXPECT_EQ (box.getText(), "Default");
    // The frame lowers both flags once it has brought the change to the box, leaving them free to
    // announce the next one.
    EXPECT_FALSE (pm.presetListChanged.load());
    EXPECT_FALSE (pm.presetIndexChanged.load());

    // A rename of the current slot shows at once.
    processor.stateManager.renamePreset (4, "Renamed");
    runFrames (editor, 1);
    EXPECT_EQ (box.getText(), "Renamed");
    EXPECT_EQ (box.getSelectedId(), 5);
}

TEST_F (EditorUpkeep, AScaleWrittenByAnotherEditorIsFollowedOnTheNextFrame)
{
    TestProcessor processorA, processorB;
    TestEditor a (processorA), b (processorB);
    runFrames (a, 1);
    runFrames (b, 1);
    ASSERT_FLOAT_EQ (b.uiScale, 1.0f);

    struct Case
    {
        float written;
        float followed;
        // The height is the rounded design height plus the toolbar: at 1.25, 637.5 becomes 638 and
        // 638 + 35 = 673; at 1.5, 765 + 42 = 807.
        int width, height;
    };
    // 3 reaches the editor as 2.0, which setScale takes as 1.0.
    for (const auto& c :
         { Case { 1.25f, 1.25f, 850, 673 }, Case { 1.5f, 1.5f, 1020, 807 }, Case { 1.0f, 1.0f, 680, 538 } })
    {
        a.setScale (c.written);
        // Only b runs a frame. The scale reaches it through the stored setting, which both
        // processors share, not through a call from a.
        runFrames (b, 1);
        EXPECT_FLOAT_EQ (b.uiScale, c.followed) << c.written;
        EXPECT_EQ (b.getWidth(), c.width) << c.written;
        EXPECT_EQ (b.getHeight(), c.height) << c.written;
    }

    processorA.stateManager.setSetting ("ui_scale", "scale", "3");
    runFrames (b, 1);
    // b was at 1.0 already, so this alone would not show that the 3 was read; the setting
    // rewritten as "1.00" does.
    EXPECT_FLOAT_EQ (b.uiScale, 1.0f);
    EXPECT_EQ (storedSetting ("ui_scale", "scale"), "1.00");

    // A decimal comma is accepted like a point.
    processorA.stateManager.setSetting ("ui_scale", "scale", "1,5");
    runFrames (b, 1);
    EXPECT_FLOAT_EQ (b.uiScale, 1.5f);
}

TEST_F (EditorUpkeep, SliderModeWrittenToGlobalConfByAnotherProductReachesTheKnobsWithinASecond)
{
    TestProcessor processor;
    processor.stateManager.setSetting ("refreshRate", "fps", "50");
    TestEditor editor (processor);
    pumpMessages (generousTimeoutMs, [&] { return editor.framesRun >= 2; });
    ASSERT_TRUE (editor.gainKnob.getVelocityBasedMode());

    // Messages are not pumped between the two writes, so no frame sees the file with only one of
    // them done.
    writeGlobalSetting ("sliderMode", "linear");
    writeGlobalSetting ("mouseSensitivity", "200");

    // Polled once a second by the frame clock's frames.
    pumpMessages (generousTimeoutMs, [&] { return ! editor.gainKnob.getVelocityBasedMode(); });
    EXPECT_FALSE (editor.gainKnob.getVelocityBasedMode());
    // 950 - 4 x 200 = 150. There is no second wait, because both settings must arrive together.
    EXPECT_EQ (editor.gainKnob.getMouseDragSensitivity(), 150);
}

TEST_F (EditorUpkeep, DisplayRequestsEndTheFrameWithTheNewDataBitsCleared)
{
    // Keeps what is sent and never has anything to receive.
    struct RecordingLink : RemoteDataLink
    {
        bool sendMessage (int32_t code, const juce::var& payload) override
        {
            codes.push_back (code);
            payloads.push_back (payload);
            return true;
        }
        bool receiveMessage (int32_t&, juce::var&) override { return false; }
        std::vector<int32_t> codes;
        std::vector<juce::var> payloads;
    };

    TestProcessor processor;
    TestEditor editor (processor);
    RecordingLink link;
    processor.setRemoteLink (&link);

    runFrames (editor, 1);
    EXPECT_TRUE (link.codes.empty()); // nothing requested

    // Requested as 3 and then 1: the frame must gather both into one message, with the items in
    // ascending order.
    processor.requestItem (3);
    processor.requestItem (1);
    runFrames (editor, 1);
    ASSERT_EQ (link.codes.size(), 1u);
    EXPECT_EQ (link.codes[0], DataInterface::requestCode);
    ASSERT_TRUE (link.payloads[0].isArray());
    EXPECT_EQ (juce::JSON::toString (link.payloads[0], true), "[1, 3]");
    // The link is declared after the processor and so destroyed before it; the processor has to
    // let go of the pointer first.
    processor.setRemoteLink (nullptr);
}

TEST_F (EditorUpkeep, TheAutomaticUpdateCheckStartsOnceAtTheThirtiethFrameAndItsNoticeIsTakenOnADay)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning()) << "python3 could not start the loopback server";
    ::setenv (UpdateCheck::makerUrlVariable, server.url ("/version").toRawUTF8(), 1); // answers "1.0.7"

    for (bool on : { false, true })
    {
        clearSettings();
        TestProcessor processor;
        TestEditor editor (processor);
        processor.globalSettings.getParameter (3).setValue (true, on ? 1.0 : 0.0); // checkForUpdate
        processor.globalSettings.getParameter (4).setValue (true, 1.0);            // showUpdateNotifications
        // The server lives through both rounds and keeps its requests, so each round counts from
        // its own start.
        const int before = server.getRequests().size();

        runFrames (editor, 29);
        EXPECT_FALSE (editor.updateChecker.isChecking()) << on;
        runFrames (editor, 40); // frame 30 and beyond: at most one look-up

        if (! on)
        {
            // A request sent in spite of the setting needs time to arrive; counting at once could
            // miss it.
            juce::Thread::sleep (300);
            EXPECT_EQ (server.getRequests().size(), before);
            continue;
        }

        ASSERT_TRUE (server.waitForRequests (before + 1, generousTimeoutMs));
        // That the request arrived does not mean the answer has been dealt with, so messages are
        // pumped until the checker has finished.
        pumpMessages (generousTimeoutMs, [&] { return ! editor.updateChecker.isChecking(); });
        EXPECT_TRUE (editor.updateChecker.isUpdateAvailable());
        EXPECT_EQ (editor.updateChecker.getLatestVersion(), "1.0.7");

        // The notice is considered at the 100th frame of every 200; once taken it is gone.
        runFrames (editor, 100);
        // The frames run by hand alone go from 69 to 169 here and so pass the 100th.
        EXPECT_FALSE (editor.updateChecker.isUpdateAvailable());
        EXPECT_NE (storedSetting ("last_update_check", "last_popup_time"), "<missing>");
        EXPECT_EQ (server.getRequests().size(), before + 1);
    }
    ::unsetenv (UpdateCheck::makerUrlVariable);
}

namespace
{
/** Points the maker's site at an address while it exists. */
struct ScopedMakerSite
{
    // setenv copies the text, so the temporary string need not outlive the call.
    explicit ScopedMakerSite (const juce::String& url) { ::setenv (UpdateCheck::makerUrlVariable, url.toRawUTF8(), 1); }
    // Also runs when a failed ASSERT leaves the test early, so the address does not reach later
    // tests. It removes the variable and does not bring back an earlier value.
    ~ScopedMakerSite() { ::unsetenv (UpdateCheck::makerUrlVariable); }
};
} // namespace

TEST_F (EditorUpkeep, WithTheFrameClockRunningAnOpenEditorLooksUpOnceWhenSwitchedOnAndNeverWhenOff)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning()) << "python3 could not start the loopback server";
    const ScopedMakerSite site (server.url ("/version"));

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "look-ups on" : "look-ups off");
        clearSettings();
        TestProcessor processor;
        processor.stateManager.setSetting ("refreshRate", "fps", "100");           // frame 30 about 0.3 s after opening
        processor.globalSettings.getParameter (3).setValue (true, on ? 1.0 : 0.0); // checkForUpdate
        const int before = server.getRequests().size();

        TestEditor editor (processor);
        int framesAtRequest = -1;
        pumpMessages (generousTimeoutMs, [&] {
            // Noted when the loop first sees the request, which can be later than the frame that
            // sent it but not earlier. A number below 30 would thus prove a start that came too
            // soon.
            if (framesAtRequest < 0 && server.getRequests().size() > before)
                framesAtRequest = editor.framesRun;
            // 130 frames are well past the thirtieth, so with look-ups off a missing request means
            // something. With them on, the loop also waits for the request itself.
            return editor.framesRun >= 130 && (! on || framesAtRequest >= 0);
        });
        ASSERT_GE (editor.framesRun, 130) << "the frame clock did not run";

        if (! on)
        {
            EXPECT_EQ (server.getRequests().size(), before) << "nothing may be contacted unless asked for";
            continue;
        }

        ASSERT_GE (framesAtRequest, 0) << "no request within 10 s";
        EXPECT_GE (framesAtRequest, 30) << "the look-up starts at the thirtieth frame";
        pumpMessages (generousTimeoutMs, [&] { return ! editor.updateChecker.isChecking(); });
        EXPECT_EQ (server.getRequests().size(), before + 1) << "exactly one request per opened editor";
        EXPECT_EQ (editor.updateChecker.getLatestVersion(), "1.0.7");
        processor.globalSettings.getParameter (3).setValue (true, 0.0);
    }
}

TEST_F (EditorUpkeep, ClosingTheEditorWhileTheServerNeverAnswersReturnsAtOnce)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning()) << "python3 could not start the loopback server";
    const ScopedMakerSite site (server.url ("/slow"));

    TestProcessor processor;
    auto editor = std::make_unique<TestEditor> (processor);
    const int before = server.getRequests().size();
    // Started by hand, so the test need not run up to the thirtieth frame.
    ASSERT_TRUE (editor->updateChecker.startUpdateCheck());
    // Once the server has the request, the look-up is truly waiting for an answer when the editor
    // closes.
    ASSERT_TRUE (server.waitForRequests (before + 1, generousTimeoutMs));
    ASSERT_TRUE (deliverPostedMessages());
    // Rules out a look-up that has already failed and ended, which would leave the close nothing
    // to interrupt.
    ASSERT_TRUE (editor->updateChecker.isChecking());

    {
        // The server never answers: a destructor that waited for the answer would never return.
        Watchdog watchdog ("closing the editor while the server never answers", 60);
        editor.reset();
    }

    // The request was abandoned: the client side closed the connection that never had an answer.
    EXPECT_TRUE (server.waitForClosedRequests (1, generousTimeoutMs)) << "the request was not given up";

    // Nothing of the editor runs afterwards, and the stored answer is untouched.
    pumpMessages (200);
    // By now 200 ms of messages have been handled, time enough for a late result to show itself by
    // changing this value.
    EXPECT_EQ (storedSetting ("last_update_check", "version"), "1.0.6");
}
