/*
 * Runs UpdateCheckRunner against an HTTP server on the loopback interface and checks what it
 * stores, reports and announces. An environment variable points the check at a path of that
 * server, and the path selects the answer. A check goes from startUpdateCheck through a pumped
 * message loop to onCheckFinished, after which the tests read the settings and the runner's state.
 * The settings outlive a single runner, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include "editor/UpdateCheckRunner.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/TestProcessor.h"
#include "support/WaitUntil.h"
#include "support/Watchdog.h"

#include <cstdlib>
#include <memory>

using namespace gravlow::test;

namespace
{
/** Points the maker's site at an address for the lifetime of this object. */
struct ScopedMakerUrl
{
    // The variable belongs to the whole process. The destructor removes it rather than restoring
    // an earlier value, so two of these objects must follow one another, not nest.
    explicit ScopedMakerUrl (const juce::String& url) { ::setenv (UpdateCheck::makerUrlVariable, url.toRawUTF8(), 1); }
    ~ScopedMakerUrl() { ::unsetenv (UpdateCheck::makerUrlVariable); }
};

juce::String readSetting (StateManager& sm, const char* key)
{
    juce::String value;
    sm.getSetting (UpdateCheck::settingsSection, key, {}, value);
    return value;
}

/** The runner of one editor with what it has reported. */
struct Check
{
    // The callback keeps this pointer, so a Check has to stay where it was built.
    explicit Check (StateManager& sm) : runner (std::make_unique<UpdateCheckRunner> (sm))
    {
        runner->onCheckFinished = [this] (const juce::String& errorText) {
            lastError = errorText;
            ++finished;
        };
    }

    /** Pumps messages until the check has ended; false after 20 s. */
    bool waitUntilFinished (int count = 1)
    {
        // The count runs over the life of the Check, so a second check is awaited with 2. Waiting
        // for isChecking to turn false as well matters when another check follows, because
        // startUpdateCheck refuses while one is running.
        pumpMessages (generousTimeoutMs, [&] { return finished >= count && ! runner->isChecking(); });
        return finished >= count;
    }

    // Held by pointer so that a test can destroy the runner and still read finished and lastError.
    std::unique_ptr<UpdateCheckRunner> runner;
    int finished = 0;
    juce::String lastError;
};

class UpdateCheckRunnerTest : public ::testing::Test
{
protected:
    // One server serves the whole suite and its request log keeps growing, so tests compare
    // against a count taken beforehand.
    static void SetUpTestSuite() { server = std::make_unique<LoopbackHttpServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (server->isRunning()) << "python3 could not start the loopback server";
        // An earlier answer, which failed checks must leave as it is.
        sm().setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, "1.0.5");
        sm().setSetting (UpdateCheck::settingsSection, UpdateCheck::timeKey, "1000");
        // Clears the time of the last notice, so that one taken in an earlier test cannot hold
        // back the next.
        sm().setSetting (UpdateCheck::settingsSection, UpdateCheck::lastPopupTimeKey, "");
    }

    StateManager& sm() { return processor.stateManager; }

    static std::unique_ptr<LoopbackHttpServer> server;
    TestProcessor processor;
};

std::unique_ptr<LoopbackHttpServer> UpdateCheckRunnerTest::server;
} // namespace

//==============================================================================
struct AnswerCase
{
    const char* site;      // below the loopback server; nullptr: a port that refuses
    const char* errorText; // what the check reports ("" after a stored answer)
    const char* stored;    // the stored version afterwards
    // What isUpdateAvailable returns once the check has ended.
    bool updateAvailable;
};

TEST_F (UpdateCheckRunnerTest, EachAnswerIsStoredOrReportedAsTheReasonItFailed)
{
    // The two redirect rows mark the limit: with 5 the version still arrives, with 6 the 302
    // itself becomes the reported status and 1.0.5 stays stored.
    const AnswerCase cases[] = {
        { "/version", "", "1.0.7", true },
        { "/newline", "", "1.0.7", true }, // stored without the line break
        { "/unknown", "the server named no version", "1.0.5", false },
        { "/empty", "the server named no version", "1.0.5", false },
        { "/notfound", "http error status: 404", "1.0.5", false },
        { "/html", "the answer is not a version", "1.0.5", false },
        { "/padded", "the answer is not a version", "1.0.5", false }, // a version, then more than fits
        { "/nul", "the answer is not a version", "1.0.5", false },    // a version, a NUL, a page
        { "/fill", "", "1.0.7", true },                               // a version and blanks up to the limit
        { "/redirect/5/version", "", "1.0.7", true },
        { "/redirect/6/version", "http error status: 302", "1.0.5", false },
        { nullptr, "http error status: 0", "1.0.5", false },
    };

    RefusingPort refusing;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.site != nullptr ? c.site : "no server");
        // Run again for each row, because a successful row stores 1.0.7 and a new time. Without
        // this, the "/unknown" row would find 1.0.7 where it expects 1.0.5.
        SetUp();
        const ScopedMakerUrl site (c.site != nullptr ? server->url (c.site) : refusing.url());
        Check check (sm());

        // Lower bound for the stored time; a successful check must store a time between this and
        // the moment of the comparison.
        const auto before = UpdateCheck::getNowMs();
        ASSERT_TRUE (check.runner->startUpdateCheck());
        ASSERT_TRUE (check.waitUntilFinished()) << "no result within 20 s";

        EXPECT_EQ (check.finished, 1);
        EXPECT_EQ (check.lastError, juce::String (c.errorText));
        EXPECT_EQ (readSetting (sm(), UpdateCheck::versionKey), juce::String (c.stored));
        EXPECT_EQ (check.runner->isUpdateAvailable(), c.updateAvailable);

        const auto storedTime = UpdateCheck::parseTimeMs (readSetting (sm(), UpdateCheck::timeKey));
        ASSERT_TRUE (storedTime.has_value());
        if (juce::String (c.errorText).isEmpty())
        {
            EXPECT_GE (*storedTime, before);
            EXPECT_LE (*storedTime, UpdateCheck::getNowMs());
            EXPECT_EQ (check.runner->getLatestVersion(), "1.0.7");
        }
        else
        {
            // Still the time from SetUp: a failed check must not look like a recent successful
            // one.
            EXPECT_EQ (*storedTime, 1000);
        }
    }
}

// The path starts with the test site's own "/version"; the rest is what the runner appends, with
// the blank in the product name sent as %20.
TEST_F (UpdateCheckRunnerTest, TheRequestAsksForTheProductAtTheVersionEndpoint)
{
    const ScopedMakerUrl site (server->url ("/version"));
    Check check (sm());
    const auto before = server->getRequests().size();

    ASSERT_TRUE (check.runner->startUpdateCheck());
    ASSERT_TRUE (check.waitUntilFinished());

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), before + 1);
    // The log is indexed from 0, so the old size is the index of the first new request.
    EXPECT_EQ (requests[before], "/version/api/version.php?p=KZR%20Gravlow");
}

TEST_F (UpdateCheckRunnerTest, ACheckThatCannotConnectAfterASuccessReportsAFailureAndStoresNothing)
{
    // The same runner makes both checks, so a result left over from the success would show up in
    // the second report.
    Check check (sm());
    {
        const ScopedMakerUrl site (server->url ("/version"));
        ASSERT_TRUE (check.runner->startUpdateCheck());
        ASSERT_TRUE (check.waitUntilFinished (1));
        ASSERT_EQ (check.lastError, "");
    }
    const auto storedTime = readSetting (sm(), UpdateCheck::timeKey);

    RefusingPort refusing;
    const ScopedMakerUrl site (refusing.url());
    juce::Thread::sleep (5); // so that a wrongly written new time would differ
    ASSERT_TRUE (check.runner->startUpdateCheck());
    ASSERT_TRUE (check.waitUntilFinished (2));

    EXPECT_EQ (check.lastError, "http error status: 0");
    EXPECT_EQ (readSetting (sm(), UpdateCheck::timeKey), storedTime);
}

TEST_F (UpdateCheckRunnerTest, TwoChecksInQuickSuccessionMakeOneRequest)
{
    const ScopedMakerUrl site (server->url ("/version"));
    Check check (sm());
    const auto before = server->getRequests().size();

    EXPECT_TRUE (check.runner->startUpdateCheck());
    EXPECT_FALSE (check.runner->startUpdateCheck());
    ASSERT_TRUE (check.waitUntilFinished());
    // Gives a second request or report time to appear before the counts are compared.
    pumpMessages (100);

    EXPECT_EQ (check.finished, 1);
    EXPECT_EQ (server->getRequests().size(), before + 1);
}

// With the setting off, frames 0 to 50 start nothing. With it on, frame 29 is too early, frame 30
// starts the check and frame 31 does not start another.
TEST_F (UpdateCheckRunnerTest, TheAutomaticCheckRunsOnlyAtItsFrameAndOnlyWhenSwitchedOn)
{
    const ScopedMakerUrl site (server->url ("/version"));
    auto& globals = processor.globalSettings;
    const auto before = server->getRequests().size();

    {
        // The default settings contact nothing.
        Check check (sm());
        ASSERT_FALSE (UpdateCheck::isAutomaticCheckOn (globals));
        for (int frame = 0; frame <= 50; ++frame)
            EXPECT_FALSE (check.runner->startAutomaticCheck (frame, globals));
        // A request made in the background would need a moment to reach the server's log.
        pumpMessages (300);
        EXPECT_EQ (server->getRequests().size(), before);
    }

    // Global parameter 3 is the switch for the automatic check.
    globals.getParameter (3).setValue (true, 1.0);
    // A new runner, since the one above has already been through frame 30.
    Check check (sm());
    EXPECT_FALSE (check.runner->startAutomaticCheck (29, globals));
    EXPECT_TRUE (check.runner->startAutomaticCheck (30, globals));
    ASSERT_TRUE (check.waitUntilFinished());
    EXPECT_FALSE (check.runner->startAutomaticCheck (31, globals));
    EXPECT_EQ (server->getRequests().size(), before + 1);
    globals.getParameter (3).setValue (true, 0.0);
}

TEST_F (UpdateCheckRunnerTest, DestroyingTheRunnerDuringACheckReturnsAtOnceAndReportsNothing)
{
    const ScopedMakerUrl site (server->url ("/slow"));
    Check check (sm());
    const auto before = server->getRequests().size();

    ASSERT_TRUE (check.runner->startUpdateCheck());
    // Waits until the request has reached the server, so that the runner is destroyed in the
    // middle of a check and not before it has connected.
    ASSERT_TRUE (server->waitForRequests (before + 1, generousTimeoutMs));
    juce::Thread::sleep (100);

    // Taken while the request is still open, so the next closed one counted is the abandoned
    // request.
    const auto closedBefore = server->getClosedRequests().size();
    {
        // The server never answers: a destructor that waited for the answer would never return.
        Watchdog watchdog ("destroying the runner while the server never answers", 60);
        check.runner.reset();
    }

    // The request was abandoned, and nothing is reported after the runner has gone.
    EXPECT_TRUE (server->waitForClosedRequests (closedBefore + 1, generousTimeoutMs)) << "the request was not given up";
    // Delivers messages that may still be queued; a late report would raise finished above 0.
    pumpMessages (200);
    EXPECT_EQ (check.finished, 0);
}

// The time is passed in, so the test can step over a day without waiting.
TEST_F (UpdateCheckRunnerTest, TheNoticeIsDueOnceADayAcrossInstances)
{
    const ScopedMakerUrl site (server->url ("/version"));
    Check first (sm());
    ASSERT_TRUE (first.runner->startUpdateCheck());
    ASSERT_TRUE (first.waitUntilFinished());
    ASSERT_TRUE (first.runner->isUpdateAvailable());

    const juce::int64 now = UpdateCheck::getNowMs();
    // A refusal because notifications are off does not use up the notice: the update stays
    // available.
    EXPECT_FALSE (first.runner->takeDueNotice (false, now)); // notifications off
    EXPECT_TRUE (first.runner->isUpdateAvailable());

    // Taking the notice stores its time for other instances and clears this runner's available
    // flag.
    EXPECT_TRUE (first.runner->takeDueNotice (true, now));
    EXPECT_EQ (readSetting (sm(), UpdateCheck::lastPopupTimeKey), juce::String (now));
    EXPECT_FALSE (first.runner->isUpdateAvailable());
    // Two intervals later the day has passed, so it is the cleared flag that refuses here.
    EXPECT_FALSE (first.runner->takeDueNotice (true, now + 2 * UpdateCheck::noticeIntervalMs)); // once per check here
    EXPECT_EQ (UpdateCheck::makeNoticeText (first.runner->getLatestVersion()),
               "Version 1.0.7 now available! Click here to open the product page.");

    // Another instance (its editor opened later) knows of the update too, but not within the day.
    TestProcessor otherProcessor;
    UpdateCheckRunner second (otherProcessor.stateManager);
    // This runner makes no check of its own; it compares with the version the first one stored.
    second.compareVersions();
    ASSERT_TRUE (second.isUpdateAvailable());
    // 3600000 ms is one hour after the stored notice time, so the notice is refused but remains
    // available for later.
    EXPECT_FALSE (second.takeDueNotice (true, now + 3600000));
    EXPECT_TRUE (second.isUpdateAvailable());
    // One millisecond past the interval the notice is due.
    EXPECT_TRUE (second.takeDueNotice (true, now + UpdateCheck::noticeIntervalMs + 1));
}

TEST_F (UpdateCheckRunnerTest, ANewEditorStartsFromTheStoredVersion)
{
    sm().setSetting (UpdateCheck::currentVersionSection, UpdateCheck::versionKey, UpdateCheck::getRunningVersion());
    sm().setSetting (UpdateCheck::settingsSection, UpdateCheck::versionKey, "1.0.9");

    UpdateCheckRunner runner (sm());
    // The constructor does not take up the stored 1.0.9; startVersionBookkeeping does, and it has
    // to run before compareVersions for the update to be found here.
    EXPECT_EQ (runner.getLatestVersion(), "1.0.6");
    runner.startVersionBookkeeping();
    EXPECT_EQ (runner.getLatestVersion(), "1.0.9");
    EXPECT_FALSE (runner.isUpdateAvailable()); // only compareVersions decides that
    runner.compareVersions();
    EXPECT_TRUE (runner.isUpdateAvailable());
}
