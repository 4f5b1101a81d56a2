/*
 * Checks the update check's rules without any network access: reading and comparing versions,
 * judging a server answer, wording the status, timing the daily notice and choosing the site to
 * ask. Most tests are tables of inputs and expected results for functions that get the time passed
 * in, so the fixed now makes them repeatable. The tests that store answers, claim notices or start
 * the version bookkeeping go through a StateManager and read the settings back. They clear the
 * maker folder first, because stored settings are shared between instances and outlast a single
 * processor.
 */
#include <gtest/gtest.h>

#include "framework/UpdateCheck.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"

#include <cstdlib>
#include <limits>

using namespace gravlow::test;

namespace
{
// Times are in milliseconds, as in the stored settings, and 64 bits wide: 45 days are
// 3,888,000,000 ms, more than a 32-bit int holds.
constexpr juce::int64 second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
constexpr juce::int64 now = 1700000000000; // a fixed wall-clock time

// value starts out empty, so a lookup that writes nothing into it reads as an empty string.
juce::String readSetting (StateManager& sm, const char* section, const char* key)
{
    juce::String value;
    sm.getSetting (section, key, {}, value);
    return value;
}
} // namespace

//==============================================================================
TEST (UpdateCheckVersions, StoredVersionsCompareWithTheRunningOnePartByPartAsNumbers)
{
    // The tables in several tests are written around this version. When the product's version
    // changes, the test stops here at once, and the expected results need to be worked out anew.
    ASSERT_EQ (UpdateCheck::getRunningVersion(), "1.0.6");

    struct Case
    {
        const char* stored;
        bool available;
        const char* latest;
    };
    const Case cases[] = {
        { "1.0.7", true, "1.0.7" },
        { "1.0.10", true, "1.0.10" }, // 10 > 6 as numbers, not as text
        { "1.1", true, "1.1" },
        { "1.0", false, "1.0.6" }, // only two parts are compared
        { "1.0.6", false, "1.0.6" },
        { "0.9.9", false, "0.9.9" }, // older, and named as the latest
        { "", false, "1.0.6" },      // nothing stored
        { "1.0.6.1", true, "1.0.6.1" },
        { "1.0.007", true, "1.0.007" },
        { "1.0.99999999999999999999", true, "1.0.99999999999999999999" }, // no overflow
        { "<html>1.0.7</html>", false, "1.0.6" },                         // not a version: counts as none
        { "1.0.7 beta", false, "1.0.6" },
    };

    for (const auto& c : cases)
    {
        const auto result = UpdateCheck::compareWithRunningVersion (c.stored);
        EXPECT_EQ (result.updateAvailable, c.available) << c.stored;
        // A valid stored version is named exactly as it was stored, zeros included. An invalid or
        // missing one is replaced by the running version.
        EXPECT_EQ (result.latestVersion, juce::String (c.latest)) << c.stored;
    }
}

TEST (UpdateCheckVersions, OnlyADottedNumberOfAtMostFourPartsAnd32CharactersIsAVersion)
{
    struct Case
    {
        const char* body;
        const char* version; // "" when not valid
    };
    // White space is dropped at both ends but not inside. The length limit is tested at its edge:
    // three parts of 10 digits and two dots make 32 characters, and one digit more is refused
    // although it has only three parts.
    const Case cases[] = {
        { "1.0.7", "1.0.7" },
        { "1.0.7\n", "1.0.7" },
        { " \t2.0\r\n", "2.0" },
        { "3", "3" },
        { "1.2.3.4", "1.2.3.4" },
        { "1.2.3.4.5", "" },
        { "1234567890.1234567890.1234567890", "1234567890.1234567890.1234567890" }, // 32 characters
        { "1234567890.1234567890.12345678901", "" },                                // 33
        { "Unknown", "" },
        { "", "" },
        { "1..0", "" },
        { ".1", "" },
        { "1.", "" },
        { "1.0a", "" },
        { "-1.0", "" },
        { "1.0 .7", "" },
        { "<html><body>1.0.7</body></html>", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::parseVersionText (c.body), juce::String (c.version)) << "[" << c.body << "]";
}

TEST (UpdateCheckVersions, AnAnswerSucceedsOnlyWithA2xxStatusAndAVersion)
{
    using Kind = UpdateCheck::Answer::Kind;
    // The three outcomes differ in what the user is told: a version, a server that names none, or
    // a failure with its reason.
    struct Case
    {
        int status;
        const char* body;
        Kind kind;
        const char* version;
        const char* errorText;
    };
    // The status is judged before the body, so a 404 that carries a proper version still fails.
    // With a 2xx status an empty body or "Unknown" counts as no version, while other text, such as
    // a sign-in page from a network in between, is a failure.
    const Case cases[] = {
        { 200, "1.0.7", Kind::version, "1.0.7", "" },
        { 200, "1.0.7\n", Kind::version, "1.0.7", "" },
        { 203, "1.0.8", Kind::version, "1.0.8", "" },
        { 200, "Unknown", Kind::noVersion, "", "the server named no version" },
        { 200, "", Kind::noVersion, "", "the server named no version" },
        { 200, "<html><title>Sign in</title></html>", Kind::failure, "", "the answer is not a version" },
        { 404, "<html>Not Found</html>", Kind::failure, "", "http error status: 404" },
        { 404, "1.0.7", Kind::failure, "", "http error status: 404" },
        { 302, "", Kind::failure, "", "http error status: 302" },
        { 0, "1.0.7", Kind::failure, "", "http error status: 0" }, // no answer: earlier text does not count
        { -1, "", Kind::failure, "", "http error status: -1" },
    };

    for (const auto& c : cases)
    {
        const auto answer = UpdateCheck::classifyAnswer (c.status, c.body);
        // Names status and body in each failure message, since the loop runs all cases through the
        // same lines.
        SCOPED_TRACE (juce::String (c.status) + " [" + c.body + "]");
        EXPECT_EQ (answer.kind, c.kind);
        EXPECT_EQ (answer.version, juce::String (c.version));
        EXPECT_EQ (answer.errorText, juce::String (c.errorText));
    }
}

//==============================================================================
TEST (UpdateCheckStatus, TheAgeOfTheLastCheckCountsTheFirstNonZeroUnit)
{
    struct Case
    {
        juce::int64 elapsedMs;
        const char* text;
    };
    // The elapsed time is rounded to whole seconds, so 499 ms is still a moment and 500 ms is one
    // second. Larger units are cut off: 59600 ms rounds to 60 seconds but holds no full minute, so
    // it stays in seconds, and 2 hours 59 minutes read as 2 hours. Days are the largest unit.
    const Case cases[] = {
        { 0, "Searched for updates just a moment ago." },
        { 400, "Searched for updates just a moment ago." },
        { 499, "Searched for updates just a moment ago." },
        { 500, "Searched for updates 1 second(s) ago." },
        { 1400, "Searched for updates 1 second(s) ago." },
        { 59600, "Searched for updates 60 second(s) ago." }, // rounded seconds, truncated minutes
        { 61 * second, "Searched for updates 1 minute(s) ago." },
        { 2 * hour + 59 * minute, "Searched for updates 2 hour(s) ago." },
        { 25 * hour, "Searched for updates 1 day(s) ago." },
        { 45 * day, "Searched for updates 45 day(s) ago." },
        { -5 * second, "Searched for updates just a moment ago." }, // a time in the future
        { -400 * day, "Searched for updates just a moment ago." },
        { std::numeric_limits<juce::int64>::min(), "Searched for updates just a moment ago." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::describeCheckAge (c.elapsedMs), juce::String (c.text)) << c.elapsedMs << " ms";

    // Far beyond an int's range of days the count is clamped, not undefined.
    const auto farAway = UpdateCheck::describeCheckAge (std::numeric_limits<juce::int64>::max());
    // The largest 64-bit time is about 106,751,991,167 days, far more than an int holds. The
    // expected count is the largest float below 2 to the power of 31, that is 2147483648 - 128.
    EXPECT_EQ (farAway, "Searched for updates 2147483520 day(s) ago.");
}

TEST (UpdateCheckStatus, TheStatusFollowsTheErrorOrTheStoredAnswer)
{
    using Buttons = UpdateCheck::StatusButtons;
    // The inputs are checked in this order: an error text wins over whatever is stored, then the
    // version has to be valid, then the time. The first one that fails decides the text.
    struct Case
    {
        const char* errorText;
        const char* version;
        const char* time;
        const char* text;
        // Which buttons the status calls for. Cases without a usable version expect keep together
        // with an empty text.
        Buttons buttons;
    };
    // Kept in a named variable because the table stores the raw pointer from toRawUTF8, which
    // stays valid only as long as this string lives.
    const auto minuteAgo = juce::String (now - 61 * second);
    // A time that is missing, not a number or too large for 64 bits reads as never searched. The
    // largest 64-bit value does parse but lies in the future, so it reads as a moment ago. Time 0
    // lies 1700000000000 / 86400000 = 19675.9 days back, cut to 19675.
    const Case cases[] = {
        // clang-format off
        { "http error status: 404", "1.0.7", "5", "Can't check update, http error status: 404\n", Buttons::both },
        { "", "", "5", "", Buttons::keep },
        { "", "<html>", "5", "", Buttons::keep },
        { "", "1.0.6", "", "Haven't searched for updates yet", Buttons::checkOnly },
        { "", "1.0.6", "yesterday", "Haven't searched for updates yet", Buttons::checkOnly },
        { "", "1.0.6", "99999999999999999999", "Haven't searched for updates yet", Buttons::checkOnly },
        { "", "1.0.7", minuteAgo.toRawUTF8(), "A product update is available!\nPlease download version 1.0.7", Buttons::both },
        { "", "1.0.6", minuteAgo.toRawUTF8(), "Product is up to date.\nSearched for updates 1 minute(s) ago.", Buttons::checkOnly },
        { "", "0.9.9", minuteAgo.toRawUTF8(), "Product is up to date.\nSearched for updates 1 minute(s) ago.", Buttons::checkOnly },
        { "", "1.0.6", "9223372036854775807", "Product is up to date.\nSearched for updates just a moment ago.", Buttons::checkOnly },
        { "", "1.0.6", "0", "Product is up to date.\nSearched for updates 19675 day(s) ago.", Buttons::checkOnly },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.errorText) + " / " + c.version + " / " + c.time);
        // Goes through parseStoredCheck, as text from the settings would, so this table covers the
        // parsing and the wording together.
        const auto status =
            UpdateCheck::describeStatus (c.errorText, UpdateCheck::parseStoredCheck (c.version, c.time), now);
        EXPECT_EQ (status.text, juce::String (c.text));
        EXPECT_EQ (status.buttons, c.buttons);
    }
}

TEST (UpdateCheckStatus, AStoredAnswerReadsBackThroughTheSettings)
{
    resetMakerFolder(); // the test reads back what it writes to the settings file
    TestProcessor processor;
    auto& sm = processor.stateManager;

    // The answer is stored as two texts in one section, the version and the time in decimal
    // milliseconds, and both are read back raw before the parsed form is checked.
    UpdateCheck::storeAnswer (sm, "1.0.7", now - 2 * hour);
    EXPECT_EQ (readSetting (sm, "last_update_check", "version"), "1.0.7");
    EXPECT_EQ (readSetting (sm, "last_update_check", "time"), juce::String (now - 2 * hour));

    const auto stored = UpdateCheck::readStoredCheck (sm);
    EXPECT_EQ (stored.version, "1.0.7");
    // The time is optional; -1 stands in for a missing one, so the comparison fails cleanly
    // instead of reading an empty optional.
    EXPECT_EQ (stored.timeMs.value_or (-1), now - 2 * hour);
    EXPECT_EQ (UpdateCheck::describeStatus ({}, sm, now).text,
               "A product update is available!\nPlease download version 1.0.7");

    // The second answer replaces the first. With the running version stored, the same two-hour-old
    // check now reads as up to date.
    UpdateCheck::storeAnswer (sm, "1.0.6", now - 2 * hour);
    EXPECT_EQ (UpdateCheck::describeStatus ({}, sm, now).text,
               "Product is up to date.\nSearched for updates 2 hour(s) ago.");
}

TEST (UpdateCheckStatus, TimesAreDecimalDigitsThatFitSixtyFourBits)
{
    struct Case
    {
        const char* text;
        std::optional<juce::int64> value;
    };
    // White space around the digits is accepted, but no sign, fraction or exponent. The largest
    // 64-bit value still parses and the next one gives no value instead of wrapping round to a
    // negative time.
    const Case cases[] = {
        { "1700000000000", 1700000000000 },
        { " 12\n", 12 },
        { "0", 0 },
        { "9223372036854775807", std::numeric_limits<juce::int64>::max() },
        { "9223372036854775808", std::nullopt },
        { "123456789012345678901234567890", std::nullopt },
        { "", std::nullopt },
        { "-5", std::nullopt },
        { "+5", std::nullopt },
        { "12abc", std::nullopt },
        { "1e9", std::nullopt },
        { "1.5", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::parseTimeMs (c.text), c.value) << "[" << c.text << "]";
}

//==============================================================================
TEST (UpdateCheckNotice, TheNoticeIsDueMoreThanADayAfterTheLastOne)
{
    struct Case
    {
        juce::String lastPopupTime;
        bool due;
    };
    // Exactly one day is not enough, one millisecond more is. Text that is no valid time counts as
    // never shown, and so does a time in the future: otherwise a clock that once ran ahead would
    // hold the notice back until that date.
    const Case cases[] = {
        { "", true }, // never shown
        { juce::String (now - 1000), false },
        { juce::String (now - day), false },
        { juce::String (now - day - 1), true },
        { juce::String (now - 30 * day), true },
        { "garbage", true },
        { "99999999999999999999", true },        // not a 64-bit number
        { juce::String (now + 5 * hour), true }, // in the future: counts as never
        { "9223372036854775807", true },
        { "0", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::isNoticeDue (c.lastPopupTime, now), c.due) << c.lastPopupTime;
}

TEST (UpdateCheckNotice, ClaimingTheNoticeStoresItsTimeSoThatItShowsOnceADay)
{
    resetMakerFolder(); // the test reads back what it writes to the settings file
    TestProcessor processor;
    auto& sm = processor.stateManager;
    // An empty time means never shown, so the first claim below has to succeed.
    sm.setSetting ("last_update_check", "last_popup_time", "");

    // Asking and recording are one call: a true result has already stored the time, so the caller
    // shows the notice without a further step.
    EXPECT_TRUE (UpdateCheck::claimDailyNotice (sm, now));
    EXPECT_EQ (readSetting (sm, "last_update_check", "last_popup_time"), juce::String (now));

    // A refused claim must leave the stored time alone. If it moved the time forward, an editor
    // opened daily would put the notice off again and again.
    EXPECT_FALSE (UpdateCheck::claimDailyNotice (sm, now + 23 * hour));
    EXPECT_EQ (readSetting (sm, "last_update_check", "last_popup_time"), juce::String (now));

    // Another instance shares the stored time.
    TestProcessor other;
    EXPECT_FALSE (UpdateCheck::claimDailyNotice (other.stateManager, now + 2 * hour));
    // The day counts from the successful claim at now, not from the refused ones in between, so
    // now + day + 1 is the first millisecond at which a claim works again.
    EXPECT_TRUE (UpdateCheck::claimDailyNotice (other.stateManager, now + day + 1));
    // Read through the first instance, although the second one made the claim: the new time is
    // visible to both.
    EXPECT_EQ (readSetting (sm, "last_update_check", "last_popup_time"), juce::String (now + day + 1));
}

TEST (UpdateCheckNotice, NoCheckAndNoNoticeUnlessTheUserSwitchesThemOn)
{
    TestProcessor processor;
    auto& globals = processor.globalSettings;

    // A new processor must have both switches off, so that nothing contacts the server before the
    // user has agreed.
    EXPECT_FALSE (UpdateCheck::isAutomaticCheckOn (globals));
    EXPECT_FALSE (UpdateCheck::areUpdateNotificationsOn (globals));

    // Both parameters are set before either switch is read, so the test shows that the pair turns
    // them on, not which index belongs to which.
    globals.getParameter (3).setValue (true, 1.0);
    globals.getParameter (4).setValue (true, 1.0);
    EXPECT_TRUE (UpdateCheck::isAutomaticCheckOn (globals));
    EXPECT_TRUE (UpdateCheck::areUpdateNotificationsOn (globals));
    globals.getParameter (3).setValue (true, 0.0);
    globals.getParameter (4).setValue (true, 0.0);
}

//==============================================================================
TEST (UpdateCheckVersions, TheEditorsBookkeepingStartsFromTheStoredVersion)
{
    resetMakerFolder(); // the test reads back what it writes to the settings file
    struct Case
    {
        // The version that ran last, as the settings remember it. The test writes an empty string
        // for nullptr, so a missing entry and an empty one are the same here.
        const char* currentVersion; // nullptr: missing
        const char* storedVersion;
        // What the call returns, which can differ from what remains stored: the last two cases
        // return the running version but leave the stored text alone.
        const char* startsFrom;
        const char* storedAfter;
    };
    // If the remembered version is not the running one, the stored answer belongs to another
    // installation and is reset to 1.0.6, even where it named 1.0.9. If they match, the stored
    // answer stays, older or newer.
    const Case cases[] = {
        { nullptr, "1.0.9", "1.0.6", "1.0.6" }, // a first run
        { "1.0.5", "1.0.9", "1.0.6", "1.0.6" }, // an upgrade
        { "1.0.6", "1.0.9", "1.0.9", "1.0.9" },
        { "1.0.6", "0.9.9", "0.9.9", "0.9.9" },
        { "1.0.6", "<html>", "1.0.6", "<html>" }, // kept, but not shown as a version
        { "1.0.6", "", "1.0.6", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.currentVersion != nullptr ? c.currentVersion : "(none)") + " / "
                      + c.storedVersion);
        TestProcessor processor;
        auto& sm = processor.stateManager;
        // The folder is cleared once, not per case, so both settings are written each time;
        // otherwise a case would start from what the one before it left.
        sm.setSetting ("current_version", "version", c.currentVersion != nullptr ? c.currentVersion : "");
        sm.setSetting ("last_update_check", "version", c.storedVersion);

        EXPECT_EQ (UpdateCheck::startVersionBookkeeping (sm), juce::String (c.startsFrom));
        EXPECT_EQ (readSetting (sm, "last_update_check", "version"), juce::String (c.storedAfter));
        // Holds in each case: after the call the running version is the remembered one, so the
        // next start no longer counts as an upgrade.
        EXPECT_EQ (readSetting (sm, "current_version", "version"), "1.0.6");
    }
}

TEST (UpdateCheckSite, TheEndpointIsOnTheBuildsSiteUnlessTheEnvironmentNamesAWebAddress)
{
    struct Case
    {
        // Unset and empty are separate cases with the same result, the build's own site.
        const char* variable; // nullptr: unset
        const char* site;     // nullptr: the build's site
    };
    // A usable value has an http or https scheme and a host, with no space and no query. It may
    // carry a path, which is kept without its final slash. Anything else in the table falls back
    // to the build's site instead of giving a broken address.
    const Case cases[] = {
        { nullptr, nullptr },
        { "", nullptr },
        { "http://127.0.0.1:8000", "http://127.0.0.1:8000" },
        { "http://127.0.0.1:8000/", "http://127.0.0.1:8000" },
        { "https://mirror.example/base/", "https://mirror.example/base" },
        { "ftp://127.0.0.1", nullptr },
        { "file:///tmp", nullptr },
        { "http://a.example/x y", nullptr },
        { "http://a.example/?q=1", nullptr },
        { "not a url", nullptr },
        { "https:///nohost", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.variable != nullptr ? c.variable : "(unset)");
        // The variable belongs to the whole process, so each case sets or removes it explicitly,
        // and it is removed again after the loop to keep later tests on the default site.
        if (c.variable != nullptr)
            ::setenv (UpdateCheck::makerUrlVariable, c.variable, 1);
        else
            ::unsetenv (UpdateCheck::makerUrlVariable);

        const juce::String site =
            c.site != nullptr ? juce::String (c.site) : juce::String ("https://morveltlabs.invalid");
        EXPECT_EQ (UpdateCheck::getMakerUrl(), site);
        // toString (true) includes the query, where the space in the product name must appear as
        // %20. Both paths are appended to the site, so a mirror's own base path stays in front of
        // them.
        EXPECT_EQ (UpdateCheck::getVersionEndpoint().toString (true), site + "/api/version.php?p=KZR%20Gravlow");
        EXPECT_EQ (UpdateCheck::getProductPage().toString (true), site + "/plugins/kzr-gravlow");
    }
    ::unsetenv (UpdateCheck::makerUrlVariable);
}
