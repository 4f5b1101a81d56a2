/*
 * Runs AsyncUrl fetches against a loopback HTTP server and checks which callbacks a listener gets,
 * with which text, image or status. The test thread is the message thread: it starts a fetch, then
 * pumps messages so that the fetch thread can get the lock it needs to report, and asserts once
 * the report is in and the thread has ended. Tests about destruction hold back the pumping on
 * purpose. One server lives for the whole suite and its request log keeps growing, so tests
 * compare it with a count taken beforehand. The redirect rule is checked on its own, without a
 * server.
 */
#include <gtest/gtest.h>

#include "framework/AsyncUrl.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"
#include "support/Watchdog.h"

#include <atomic>
#include <memory>

using namespace gravlow::test;

namespace
{
/** Records what a fetcher reports. Its result callbacks run under the message-manager lock,
    which the test's message pump grants. */
struct Recorder : AsyncUrl::Listener
{
    void asyncUrlTextLoaded (AsyncUrl*, const juce::String& text) override
    {
        // The value is stored before the count goes up. The waiting code polls the atomic count,
        // so whoever sees it raised also sees the plain String written before it.
        lastText = text;
        ++texts;
    }

    void asyncUrlImageLoaded (AsyncUrl*, const juce::Image& image) override
    {
        lastImage = image;
        ++images;
    }

    void asyncUrlFailed (AsyncUrl*, const juce::String& status) override
    {
        lastStatus = status;
        ++failures;
    }

    void asyncUrlProgress (AsyncUrl*, float) override { ++progressReports; }

    // Progress is left out, so a fetch that has so far only reported progress does not end a wait.
    int results() const { return texts + images + failures; }

    std::atomic<int> texts { 0 }, images { 0 }, failures { 0 }, progressReports { 0 };
    juce::String lastText, lastStatus;
    juce::Image lastImage;
};

/** Pumps messages until the fetcher has reported (or 20 s have passed) and its thread ended. */
bool waitForResult (AsyncUrl& fetcher, Recorder& recorder)
{
    // The thread must have ended too, since a fetcher that is still running refuses the next
    // startFetch. The counts are never reset, so this suits only the first result of a recorder;
    // for a second one the condition on results() already holds, and those tests pump with a count
    // of their own.
    pumpMessages (generousTimeoutMs, [&] { return recorder.results() > 0 && ! fetcher.isThreadRunning(); });
    return recorder.results() > 0;
}

class AsyncUrlTest : public ::testing::Test
{
protected:
    // Started once for the suite, not once per test. Requests of earlier tests therefore stay
    // visible to later ones.
    static void SetUpTestSuite() { server = std::make_unique<LoopbackHttpServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to fetch from a
    // server that is not there.
    void SetUp() override { ASSERT_TRUE (server->isRunning()) << "python3 could not start the loopback server"; }

    static std::unique_ptr<LoopbackHttpServer> server;
};

std::unique_ptr<LoopbackHttpServer> AsyncUrlTest::server;
} // namespace

//==============================================================================
struct TextCase
{
    const char* path;
    bool loaded; // asyncUrlTextLoaded, else asyncUrlFailed
    // Expected from getStatusCode() after the fetch. It does not decide success by itself: an
    // answer with status 200 can still be refused for its body.
    int status;
    const char* text; // the text loaded (nullptr: not checked)
};

TEST_F (AsyncUrlTest, TextFetchesReportTheAnswerOrTheStatus)
{
    const TextCase cases[] = {
        { "/version", true, 200, "1.0.7" },
        { "/newline", true, 200, "1.0.7\n" },
        { "/unknown", true, 200, "Unknown" },
        { "/empty", true, 200, "" },
        { "/notfound", false, 404, nullptr },
        { "/html", false, 200, nullptr },               // longer than a text answer may be
        { "/padded", false, 200, nullptr },             // a version, blanks to the limit, and more
        { "/fill", true, 200, nullptr },                // exactly the limit is whole
        { "/nul", false, 200, nullptr },                // a NUL byte: not text
        { "/redirect/5/version", true, 200, "1.0.7" },  // five redirects are followed
        { "/redirect/6/version", false, 302, nullptr }, // the sixth is not
        { "/tofile", false, 302, nullptr },             // a redirect off the web is refused
        { "/toftp", false, 302, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A new fetcher and recorder for each path, so that the counts below are exactly 0 or 1
        // and no text is left from the row before.
        AsyncUrl fetcher;
        Recorder recorder;
        fetcher.addListener (&recorder);

        ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url (c.path)), AsyncUrl::textMode));
        ASSERT_TRUE (waitForResult (fetcher, recorder)) << "no report within 20 s";

        EXPECT_EQ (recorder.texts.load(), c.loaded ? 1 : 0);
        EXPECT_EQ (recorder.failures.load(), c.loaded ? 0 : 1);
        EXPECT_EQ (fetcher.getStatusCode(), c.status);
        // A failure passes the status on as text. For "/html" that is "200", because the body was
        // refused and not the status; for "/redirect/6/version" it is "302", the answer at which
        // following stopped.
        if (! c.loaded)
            EXPECT_EQ (recorder.lastStatus, juce::String (c.status));
        if (c.text != nullptr)
            EXPECT_EQ (recorder.lastText, juce::String (c.text));
    }
}

TEST_F (AsyncUrlTest, AnAnswerLongerThanTheTextLimitIsReadOnlyUpToItAndFails)
{
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/html")), AsyncUrl::textMode));
    ASSERT_TRUE (waitForResult (fetcher, recorder));

    EXPECT_EQ (recorder.failures.load(), 1);
    EXPECT_EQ (recorder.texts.load(), 0);
    EXPECT_EQ (recorder.lastStatus, "200");
    // The refused text stays readable, cut at the limit. length() counts characters while the
    // limit is in bytes, so the two agree only because this page has one byte per character up to
    // there.
    EXPECT_EQ (fetcher.getResponseText().length(), (int) AsyncUrl::maxTextBytes);
    EXPECT_TRUE (fetcher.getResponseText().startsWith ("<!DOCTYPE html>"));
    EXPECT_GT (recorder.progressReports.load(), 0);
}

TEST_F (AsyncUrlTest, NoServerIsAFailureWithStatusZero)
{
    RefusingPort refusing;
    ASSERT_GT (refusing.port, 0);

    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (refusing.url ("/version")), AsyncUrl::textMode));
    ASSERT_TRUE (waitForResult (fetcher, recorder));

    EXPECT_EQ (recorder.failures.load(), 1);
    // Without any HTTP answer there is no code to pass on, and 0 takes its place in both the
    // callback and getStatusCode().
    EXPECT_EQ (recorder.lastStatus, "0");
    EXPECT_EQ (fetcher.getStatusCode(), 0);
}

TEST_F (AsyncUrlTest, AFetchThatGetsNoAnswerDoesNotReportThePreviousText)
{
    RefusingPort refusing;
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/version")), AsyncUrl::textMode));
    ASSERT_TRUE (waitForResult (fetcher, recorder));
    ASSERT_EQ (recorder.texts.load(), 1);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (refusing.url ("/version")), AsyncUrl::textMode));
    // The recorder still holds the result of the first fetch, so the wait is for a total of two:
    // one text and one failure.
    pumpMessages (generousTimeoutMs, [&] { return recorder.results() == 2 && ! fetcher.isThreadRunning(); });

    EXPECT_EQ (recorder.texts.load(), 1);
    EXPECT_EQ (recorder.failures.load(), 1);
    // The "1.0.7" of the first fetch must be gone, or a caller could take it for the answer of the
    // fetch that failed.
    EXPECT_EQ (fetcher.getResponseText(), "");
}

TEST_F (AsyncUrlTest, ASecondStartWhileFetchingIsIgnored)
{
    const auto before = server->getRequests().size();
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    EXPECT_TRUE (fetcher.startFetch (juce::URL (server->url ("/version/first")), AsyncUrl::textMode));
    // Nothing is pumped between the two calls, so the first fetch cannot deliver its result and
    // finish. The refusal therefore does not depend on how fast the server answers.
    EXPECT_FALSE (fetcher.startFetch (juce::URL (server->url ("/version/second")), AsyncUrl::textMode));
    ASSERT_TRUE (waitForResult (fetcher, recorder));

    EXPECT_EQ (recorder.texts.load(), 1);
    const auto requests = server->getRequests();
    // Exactly one new entry, found at index `before`: with 7 requests logged earlier the size is
    // now 8 and the new one is requests[7]. A second entry would mean that the refused start had
    // still reached the server.
    ASSERT_EQ (requests.size(), before + 1);
    EXPECT_EQ (requests[before], "/version/first");

    // Once the fetch has ended, the same fetcher fetches again.
    EXPECT_TRUE (fetcher.startFetch (juce::URL (server->url ("/empty")), AsyncUrl::textMode));
    pumpMessages (generousTimeoutMs, [&] { return recorder.texts == 2 && ! fetcher.isThreadRunning(); });
    EXPECT_EQ (recorder.texts.load(), 2);
    EXPECT_EQ (recorder.lastText, "");
}

TEST_F (AsyncUrlTest, DestroyingTheFetcherDuringAFetchWithNoAnswerReturnsAtOnce)
{
    Recorder recorder;
    auto fetcher = std::make_unique<AsyncUrl>();
    fetcher->addListener (&recorder);

    const auto before = server->getRequests().size();
    ASSERT_TRUE (fetcher->startFetch (juce::URL (server->url ("/slow")), AsyncUrl::textMode));
    // Waiting for the request makes sure that the destructor meets a fetch in progress, not a
    // thread that has yet to connect.
    ASSERT_TRUE (server->waitForRequests (before + 1, generousTimeoutMs)) << "the request never arrived";
    // Taken before the fetcher is destroyed, so that one more closed request afterwards can be put
    // down to its destruction.
    const auto closedBefore = server->getClosedRequests().size();
    {
        // The server never answers: a destructor that waited for the answer would never return.
        Watchdog watchdog ("destroying the fetcher while the server never answers", 60);
        fetcher.reset();
    }

    // The request was abandoned, and nothing is reported after the fetcher has gone.
    EXPECT_TRUE (server->waitForClosedRequests (closedBefore + 1, generousTimeoutMs)) << "the request was not given up";
    // Gives a callback that was still on its way the chance to run and be counted; without
    // pumping, the check for zero would prove nothing.
    pumpMessages (200);
    EXPECT_EQ (recorder.results(), 0);
}

TEST_F (AsyncUrlTest, DestroyingTheFetcherWhileItWaitsForTheMessageThreadReturnsAtOnce)
{
    // The answer has come and the fetch thread waits for the message-manager lock, which this
    // thread (the message thread) does not grant since it does not pump.
    Recorder recorder;
    auto fetcher = std::make_unique<AsyncUrl>();
    fetcher->addListener (&recorder);

    const auto before = server->getRequests().size();
    ASSERT_TRUE (fetcher->startFetch (juce::URL (server->url ("/version")), AsyncUrl::textMode));
    ASSERT_TRUE (server->waitForRequests (before + 1, generousTimeoutMs));
    // The server has seen the request, but the fetch thread still has to read the answer and reach
    // the lock. A plain sleep gives it that time; pumping here would grant the lock and let the
    // result through.
    juce::Thread::sleep (200);

    {
        // This thread grants the lock only once the destructor has returned.
        Watchdog watchdog ("destroying the fetcher while it waits for the message thread", 60);
        fetcher.reset();
    }

    // From here on the lock can be granted, so a report that outlived the fetcher would show up in
    // the count.
    pumpMessages (200);
    EXPECT_EQ (recorder.results(), 0);
}

TEST_F (AsyncUrlTest, ACancelledFetchReportsNothingAndTheNextOneWorks)
{
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    const auto before = server->getRequests().size();
    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/slow")), AsyncUrl::textMode));
    ASSERT_TRUE (server->waitForRequests (before + 1, generousTimeoutMs));

    fetcher.cancel();
    // cancel() is not taken to mean that the thread has ended, so the test waits for that before
    // it starts the next fetch. The assertion after it tells a real end from a wait that ran out.
    pumpMessages (generousTimeoutMs, [&] { return ! fetcher.isThreadRunning(); });
    ASSERT_FALSE (fetcher.isThreadRunning());
    pumpMessages (100);
    EXPECT_EQ (recorder.results(), 0);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/version")), AsyncUrl::textMode));
    // The cancelled fetch left the count at zero, so this wait really is for the new fetch.
    ASSERT_TRUE (waitForResult (fetcher, recorder));
    EXPECT_EQ (recorder.lastText, "1.0.7");
}

TEST_F (AsyncUrlTest, AServerThatNeverAnswersFailsAfterTheTransferTimeOut)
{
    AsyncUrl fetcher;
    // Both values are far below the time that waitForResult allows, so the fetcher gives up first
    // and its failure is what ends the wait.
    fetcher.setTimeouts (1000, 1500);
    Recorder recorder;
    fetcher.addListener (&recorder);

    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/slow")), AsyncUrl::textMode));
    ASSERT_TRUE (waitForResult (fetcher, recorder));

    EXPECT_EQ (recorder.failures.load(), 1);
    EXPECT_EQ (recorder.lastStatus, "0");
}

TEST_F (AsyncUrlTest, AListenerMayRemoveItselfWhileBeingTold)
{
    struct Leaving : Recorder
    {
        void asyncUrlTextLoaded (AsyncUrl* fetcher, const juce::String& text) override
        {
            // Counted before leaving, so the test can tell that the listener was told once and
            // then went.
            Recorder::asyncUrlTextLoaded (fetcher, text);
            fetcher->removeListener (this);
        }
    };

    AsyncUrl fetcher;
    Recorder first;
    // Two leavers in a row test removal during the round. `third` goes from index 2, then `second`
    // from index 1, and `first` at index 0 is told last. Going down the list, a removal shifts no
    // listener that is still to be told.
    Leaving second, third;
    fetcher.addListener (&first);
    fetcher.addListener (&second);
    fetcher.addListener (&third); // told first, as the last added

    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/version")), AsyncUrl::textMode));
    // Waiting on `first` is enough: it is told last, so the other two have had their call by then.
    ASSERT_TRUE (waitForResult (fetcher, first));

    EXPECT_EQ (first.texts.load(), 1);
    EXPECT_EQ (second.texts.load(), 1);
    EXPECT_EQ (third.texts.load(), 1);

    // The two that left hear nothing of the next fetch.
    ASSERT_TRUE (fetcher.startFetch (juce::URL (server->url ("/version")), AsyncUrl::textMode));
    pumpMessages (generousTimeoutMs, [&] { return first.texts == 2 && ! fetcher.isThreadRunning(); });
    EXPECT_EQ (first.texts.load(), 2);
    EXPECT_EQ (second.texts.load(), 1);
    EXPECT_EQ (third.texts.load(), 1);
}

//==============================================================================
TEST_F (AsyncUrlTest, ImageFetchesDecodeImagesAndNothingElse)
{
    // Cleared to transparent but for one red pixel, so that the width and that pixel together show
    // that this very picture was decoded.
    juce::Image picture (juce::Image::ARGB, 12, 7, true);
    picture.setPixelAt (3, 2, juce::Colours::red);
    const auto pngFile = server->getStaticFolder().getChildFile ("picture.png");
    {
        // The stream's scope ends before any fetch, so the file is closed and complete when it is
        // read.
        juce::FileOutputStream out (pngFile);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    // A PNG header that claims 100000 x 100000 pixels.
    juce::MemoryBlock huge;
    {
        // The stream may grow the block beyond what it has written and trims it to the real size
        // when destroyed, so the block is used only after this scope.
        juce::MemoryOutputStream out (huge, false);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
    auto* bytes = static_cast<juce::uint8*> (huge.getData());
    // The 8-byte PNG signature, a 4-byte chunk length and the 4-byte chunk type come first, which
    // puts the width at offset 16 and the height at 20. Both are big-endian: 0x000186a0 is 65536 +
    // 134 * 256 + 160 = 100000.
    for (int offset : { 16, 20 })
    {
        bytes[offset] = 0x00;
        bytes[offset + 1] = 0x01;
        bytes[offset + 2] = 0x86;
        bytes[offset + 3] = 0xa0;
    }
    server->getStaticFolder().getChildFile ("huge.png").replaceWithData (huge.getData(), huge.getSize());
    server->getStaticFolder().getChildFile ("text.png").replaceWithText ("not an image at all");

    // A whole picture, then padding past the image limit: a body cut at the limit would decode.
    {
        juce::FileOutputStream out (server->getStaticFolder().getChildFile ("padded.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        // As many zero bytes as the whole limit, written after the picture, so the file exceeds
        // the limit by exactly the size of the picture.
        const juce::MemoryBlock padding (AsyncUrl::maxImageBytes, true);
        out.write (padding.getData(), padding.getSize());
    }

    struct ImageCase
    {
        juce::URL url;
        int width; // 0: a null image
    };
    // The first two rows are the same picture, once over HTTP and once straight from its file URL.
    // The other four must give a null image.
    const ImageCase cases[] = {
        { juce::URL (server->url ("/static/picture.png")), 12 }, { juce::URL (pngFile), 12 },
        { juce::URL (server->url ("/static/huge.png")), 0 },     { juce::URL (server->url ("/static/text.png")), 0 },
        { juce::URL (server->url ("/static/missing.png")), 0 },  { juce::URL (server->url ("/static/padded.png")), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url.toString (true));
        AsyncUrl fetcher;
        Recorder recorder;
        fetcher.addListener (&recorder);

        ASSERT_TRUE (fetcher.startFetch (c.url, AsyncUrl::imageMode));
        ASSERT_TRUE (waitForResult (fetcher, recorder));

        // In image mode a picture that is missing, too large or undecodable still arrives through
        // asyncUrlImageLoaded, as an invalid image. Listeners have to check isValid() and cannot
        // count on asyncUrlFailed.
        EXPECT_EQ (recorder.images.load(), 1);
        EXPECT_EQ (recorder.lastImage.isValid(), c.width > 0);
        if (c.width > 0)
        {
            EXPECT_EQ (recorder.lastImage.getWidth(), c.width);
            EXPECT_EQ (recorder.lastImage.getPixelAt (3, 2), juce::Colours::red);
        }
    }
}

//==============================================================================
TEST (AsyncUrlRedirects, OnlyWebAddressesAndNoStepDownFromHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    // A step up from http to https is allowed, a step down is not, whatever the case of the
    // scheme. The target must be a complete address with a host and no raw space, so a relative
    // one has to be resolved before it is passed in.
    const Case cases[] = {
        { "https://a.example/x", "https://b.example/y", true },
        { "http://a.example/x", "https://a.example/y", true },
        { "http://a.example/x", "http://b.example/y", true },
        { "https://a.example/x", "http://a.example/y", false },
        { "HTTPS://a.example/x", "HTTP://a.example/y", false },
        { "http://a.example/x", "file:///etc/passwd", false },
        { "http://a.example/x", "ftp://a.example/y", false },
        { "http://a.example/x", "http:///nohost", false },
        { "http://a.example/x", "http://a.example/with space", false },
        { "http://a.example/x", "/relative", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AsyncUrl::isRedirectAllowed (c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}
