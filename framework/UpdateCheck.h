#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

class GlobalParamList;
class StateManager;

/**
    The product update check without its network part: where the maker's site is, what counts as
    a valid answer, how the stored answer compares with the running version, the status texts of
    the settings window and the once-a-day update notice.

    The editor (which fetches) and the settings window (which shows the status) both use these, so
    they live here, below every GUI layer. Nothing here contacts the network.

    The stored answer is in the product settings, section "last_update_check": "version" (the
    latest version the server named), "time" (when it answered, ms since 1970, decimal) and
    "last_popup_time" (when the update notice was last shown). Those texts are outside input (a
    settings file may be edited or come from an imported package): every reader validates them.

    The pure functions run on any thread; those taking a StateManager use its settings access
    (message thread in practice).
*/
namespace UpdateCheck
{
//==============================================================================
// The maker's web site

/** The environment variable that replaces the maker's site (tests point it at a loopback server). */
constexpr const char* makerUrlVariable = "GRAVLOW_MAKER_URL";
constexpr const char* versionEndpointPath = "/api/version.php";
constexpr const char* productParameterName = "p";

/** The maker's site without a trailing slash: the build's constant, or the environment variable
    when it holds an http or https address with a host. Read on every call. */
juce::String getMakerUrl();

/** The version endpoint: the maker's site, "/api/version.php", parameter "p" = the product name. */
juce::URL getVersionEndpoint();

/** The product's page on the maker's site (the update notice and the download button open it). */
juce::URL getProductPage();

/** The version the running product reports. */
juce::String getRunningVersion();

//==============================================================================
// The server's answer

constexpr int maxVersionLength = 32;
constexpr int maxVersionParts = 4;

/** The version in an answer body: the body without surrounding white space when it is a dotted
    number of 1 to 4 parts of decimal digits and at most 32 characters; otherwise empty. */
juce::String parseVersionText (const juce::String& body);

/** What one fetch of the version endpoint came to. */
struct Answer
{
    enum class Kind
    {
        version,   ///< a 2xx answer with a valid version: store it
        noVersion, ///< a 2xx answer "Unknown" or empty: the server names no version
        failure    ///< anything else: nothing is stored
    };

    Kind kind = Kind::failure;
    juce::String version;   ///< the valid version (kind version only)
    juce::String errorText; ///< for the settings window's "Can't check update, " line; empty for kind version
};

/** "http error status: " and the status: the reason for a fetch that got no 2xx answer. */
juce::String describeHttpFailure (int statusCode);

/** The reason for a failed fetch: describeHttpFailure, except after a 2xx answer whose body was
    refused (longer than a version answer can be, or not text): "the answer is not a version". */
juce::String describeFailedFetch (int statusCode);

/** Classifies an answer: statusCode as the fetch reported it (0: no answer at all), body as read. */
Answer classifyAnswer (int statusCode, const juce::String& body);

//==============================================================================
// Versions

/** The outcome of comparing the latest known version with the running one. */
struct Comparison
{
    bool updateAvailable = false;
    juce::String latestVersion; ///< the running version unless the versions differ in a compared part
};

/** Compares part by part as numbers, for as many parts as latest has (a missing running part
    counts as 0): the first unequal part decides; equal or no parts keep the running version.
    latest that is not a valid version counts as none. */
Comparison compareVersions (const juce::String& latest, const juce::String& running);

/** compareVersions against the running version. */
Comparison compareWithRunningVersion (const juce::String& latest);

//==============================================================================
// The stored answer

constexpr const char* settingsSection = "last_update_check";
constexpr const char* versionKey = "version";
constexpr const char* timeKey = "time";
constexpr const char* lastPopupTimeKey = "last_popup_time";
constexpr const char* currentVersionSection = "current_version";

/** A decimal text of digits only (surrounding white space allowed) that fits a 64-bit integer;
    nothing for anything else (signs, fractions, other characters, overflow). */
std::optional<juce::int64> parseTimeMs (const juce::String& text);

/** The last check as stored, validated. */
struct StoredCheck
{
    juce::String version;              ///< empty when missing or not a valid version
    std::optional<juce::int64> timeMs; ///< nothing when missing or not a valid time
};

StoredCheck parseStoredCheck (const juce::String& versionText, const juce::String& timeText);
StoredCheck readStoredCheck (StateManager& stateManager);

/** Stores a valid answer's version and the time it came (ms since 1970). */
void storeAnswer (StateManager& stateManager, const juce::String& version, juce::int64 nowMs);

/** The editor's version bookkeeping at construction: when "current_version"/"version" is not the
    running version (also when missing), both it and the stored latest version become the running
    version. Returns the version the editor starts from: the stored latest version when valid,
    else the running version. */
juce::String startVersionBookkeeping (StateManager& stateManager);

//==============================================================================
// The settings window's update status

/** Which of its two buttons the settings window enables with a status. */
enum class StatusButtons
{
    keep,      ///< both keep their states
    checkOnly, ///< the check button enabled, the download button disabled
    both       ///< both enabled
};

struct Status
{
    juce::String text;
    StatusButtons buttons = StatusButtons::keep;
};

/** The age of the last check: "Searched for updates N day(s) ago." with the first of days, hours,
    minutes (each truncated) and seconds (rounded) that is above 0, else "Searched for updates
    just a moment ago." (also for a time in the future). Every size of elapsedMs is safe. */
juce::String describeCheckAge (juce::int64 elapsedMs);

/** The status for an error text (non-empty after a failed check) or, with an empty one, for the
    stored answer: "Can't check update, ...", empty when no version is stored, "Haven't searched
    for updates yet" without a valid time, the available version, or "Product is up to date.\n" and
    the age of the check. Availability is compared from the stored version itself, so the status
    holds even after the editor has shown and cleared its update notice. */
Status describeStatus (const juce::String& errorText, const StoredCheck& stored, juce::int64 nowMs);

/** describeStatus on the stored answer. */
Status describeStatus (const juce::String& errorText, StateManager& stateManager, juce::int64 nowMs);

//==============================================================================
// The automatic check and the update notice

/** The frame of an editor's life at which the automatic check runs. */
constexpr int automaticCheckFrame = 30;

/** Global settings 3 and 4; both are off by default, so nothing is contacted unless asked for. */
bool isAutomaticCheckOn (const GlobalParamList& globalSettings);
bool areUpdateNotificationsOn (const GlobalParamList& globalSettings);

constexpr juce::int64 noticeIntervalMs = 86400000;
constexpr juce::uint32 noticeColourArgb = 0xFF9ACD32;
constexpr const char* noticeActionKey = "updateNotificationBanner_download";

/** "Version <latest> now available! Click here to open the product page." */
juce::String makeNoticeText (const juce::String& latestVersion);

/** True when the notice is due: more than a day since lastPopupTimeText. A missing or invalid
    text counts as never; so does a time in the future (a clock set back or an imported file
    would otherwise silence the notice for good). */
bool isNoticeDue (const juce::String& lastPopupTimeText, juce::int64 nowMs);

/** Reads "last_popup_time"; when the notice is due, writes nowMs there and returns true. Every
    instance shares the stored time, so the notice shows at most once a day in all of them. */
bool claimDailyNotice (StateManager& stateManager, juce::int64 nowMs);

/** Wall-clock time in ms since 1970. */
juce::int64 getNowMs();
} // namespace UpdateCheck
