/*
 * Decides what the product's update check means, from the raw server answer to the text shown to
 * the user. An answer goes through classifyAnswer, its version is kept with storeAnswer, and
 * describeStatus later reads it back and compares it with the running version. Stored texts are
 * parsed again on each status read, so a damaged setting acts like a missing one. The functions
 * keep no state of their own: what lasts is in the settings behind StateManager, and most take the
 * current time as an argument.
 */
#include "framework/UpdateCheck.h"

#include "framework/GlobalParamList.h"
#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/StateManager.h"

#include <limits>

#ifndef GRAVLOW_MAKER_SITE
 #error "GRAVLOW_MAKER_SITE (the maker's site, https://host) is set by the build"
#endif
#ifndef GRAVLOW_PRODUCT_VERSION
 #error "GRAVLOW_PRODUCT_VERSION is set by the build"
#endif

namespace
{
constexpr const char* productPagePath = "/plugins/kzr-gravlow";
constexpr const char* notAVersionText = "the answer is not a version";

bool isDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** A web address the site may be replaced with: http or https, a host, no query, no white space. */
bool isUsableSite (const juce::String& text)
{
    // Without "://" this yields the whole text, so a bare "https" gets past the scheme test; the
    // host test at the end refuses it, because fromFirstOccurrenceOf then yields nothing.
    const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;
    // Paths and a parameter are appended to the site later, so a "?" or "#" already in it would
    // swallow them.
    if (text.containsAnyOf (" \t\r\n?#") || text.containsChar (0))
        return false;
    return text.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false).isNotEmpty();
}

/** Compares two runs of decimal digits as numbers of any length: -1, 0 or 1. */
int compareDigitRuns (juce::String a, juce::String b)
{
    a = a.trimCharactersAtStart ("0");
    b = b.trimCharactersAtStart ("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    const auto order = a.compare (b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

/** now - then without overflow. */
juce::int64 saturatingDifference (juce::int64 now, juce::int64 then)
{
    juce::int64 difference = 0;
    // Overflow needs operands of opposite sign, so the sign of then tells which end was passed:
    // subtracting a negative then can only go over the top.
    if (__builtin_sub_overflow (now, then, &difference))
        return then < 0 ? std::numeric_limits<juce::int64>::max() : std::numeric_limits<juce::int64>::min();
    return difference;
}

/** A float quotient truncated towards zero into an int; values beyond int's range are clamped
    first (converting them directly would be undefined). */
int truncateToInt (float value)
{
    constexpr float limit = 2147483520.0f; // the largest float below 2^31
    return (int) juce::jlimit (-limit, limit, value);
}

juce::String readSetting (StateManager& stateManager, const juce::String& section, const juce::String& key)
{
    juce::String value;
    stateManager.getSetting (section, key, {}, value);
    return value;
}
} // namespace

namespace UpdateCheck
{
juce::String getMakerUrl()
{
    auto site = juce::SystemStats::getEnvironmentVariable (makerUrlVariable, {}).trim();
    if (! isUsableSite (site))
        site = GRAVLOW_MAKER_SITE;
    // The appended paths start with "/", so slashes at the end would be doubled.
    return site.trimCharactersAtEnd ("/");
}

juce::URL getVersionEndpoint()
{
    return juce::URL (getMakerUrl() + versionEndpointPath)
        .withParameter (productParameterName, MorveltLabsAudioProcessor::productName);
}

juce::URL getProductPage()
{
    return juce::URL (getMakerUrl() + productPagePath);
}

juce::String getRunningVersion()
{
    return GRAVLOW_PRODUCT_VERSION;
}

//==============================================================================
juce::String parseVersionText (const juce::String& body)
{
    const auto text = body.trim();
    if (text.isEmpty() || text.length() > maxVersionLength)
        return {};

    // Empty tokens are kept, so "1..2" and "1.2." each yield an empty part, which isDigits refuses
    // below.
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    if (parts.size() > maxVersionParts)
        return {};

    for (const auto& part : parts)
        if (! isDigits (part))
            return {};

    return text;
}

juce::String describeHttpFailure (int statusCode)
{
    return "http error status: " + juce::String (statusCode);
}

juce::String describeFailedFetch (int statusCode)
{
    if (statusCode >= 200 && statusCode <= 299)
        return notAVersionText;
    return describeHttpFailure (statusCode);
}

Answer classifyAnswer (int statusCode, const juce::String& body)
{
    // kind starts as failure, so the early returns that set only errorText report a failure.
    Answer answer;

    if (statusCode < 200 || statusCode > 299)
    {
        answer.errorText = describeHttpFailure (statusCode);
        return answer;
    }

    // Tested before parsing, because parseVersionText returns empty both for no version and for a
    // malformed one, and only the first is noVersion.
    const auto trimmed = body.trim();
    if (trimmed.isEmpty() || trimmed == "Unknown")
    {
        answer.kind = Answer::Kind::noVersion;
        answer.errorText = "the server named no version";
        return answer;
    }

    answer.version = parseVersionText (body);
    if (answer.version.isEmpty())
    {
        answer.errorText = notAVersionText;
        return answer;
    }

    answer.kind = Answer::Kind::version;
    return answer;
}

//==============================================================================
Comparison compareVersions (const juce::String& latest, const juce::String& running)
{
    // Starts as "no update, running version", the result for an invalid latest and for equal
    // versions.
    Comparison result { false, running };

    const auto valid = parseVersionText (latest);
    if (valid.isEmpty())
        return result;

    juce::StringArray latestParts, runningParts;
    latestParts.addTokens (valid, ".", {});
    runningParts.addTokens (running, ".", {});

    for (int j = 0; j < latestParts.size(); ++j)
    {
        // A running part that is missing or not all digits counts as 0, as compareDigitRuns
        // expects digits only.
        const auto runningPart =
            j < runningParts.size() && isDigits (runningParts[j]) ? runningParts[j] : juce::String ("0");
        const auto order = compareDigitRuns (latestParts[j], runningPart);
        if (order != 0)
        {
            // The first difference decides either way. An older latest, "1.1" against "1.2", gives
            // no update but still puts "1.1" in latestVersion.
            result.updateAvailable = order > 0;
            result.latestVersion = valid;
            return result;
        }
    }

    return result;
}

Comparison compareWithRunningVersion (const juce::String& latest)
{
    return compareVersions (latest, getRunningVersion());
}

//==============================================================================
std::optional<juce::int64> parseTimeMs (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! isDigits (trimmed))
        return std::nullopt;

    juce::int64 value = 0;
    // Each digit shifts the value by ten and is added, "42" going 0, 4, 42. Both steps are
    // checked, so 9223372036854775808, one above the 64-bit maximum, gives nothing instead of
    // wrapping.
    for (int i = 0; i < trimmed.length(); ++i)
        if (__builtin_mul_overflow (value, (juce::int64) 10, &value)
            || __builtin_add_overflow (value, (juce::int64) (trimmed[i] - '0'), &value))
            return std::nullopt;

    return value;
}

StoredCheck parseStoredCheck (const juce::String& versionText, const juce::String& timeText)
{
    return { parseVersionText (versionText), parseTimeMs (timeText) };
}

StoredCheck readStoredCheck (StateManager& stateManager)
{
    return parseStoredCheck (readSetting (stateManager, settingsSection, versionKey),
                             readSetting (stateManager, settingsSection, timeKey));
}

void storeAnswer (StateManager& stateManager, const juce::String& version, juce::int64 nowMs)
{
    // The version is written as given; callers should pass one that parseVersionText accepted, or
    // readStoredCheck will report it as missing.
    stateManager.setSetting (settingsSection, versionKey, version);
    stateManager.setSetting (settingsSection, timeKey, juce::String (nowMs));
}

juce::String startVersionBookkeeping (StateManager& stateManager)
{
    const auto running = getRunningVersion();
    auto lastKnown = readSetting (stateManager, settingsSection, versionKey);

    // After a change of the running version the stored latest version may be older than the
    // product, so it is reset. The check time is left alone, so the status can still show the age
    // of a check made before the change.
    if (readSetting (stateManager, currentVersionSection, versionKey) != running)
    {
        stateManager.setSetting (currentVersionSection, versionKey, running);
        stateManager.setSetting (settingsSection, versionKey, running);
        lastKnown = running;
    }

    const auto valid = parseVersionText (lastKnown);
    return valid.isNotEmpty() ? valid : running;
}

//==============================================================================
juce::String describeCheckAge (juce::int64 elapsedMs)
{
    // Single precision as the status always counted; the quotients are clamped into int.
    const auto d = (float) elapsedMs;
    // Each quotient is the whole age in that unit, not a remainder; the first one above 0 is
    // shown. 5400000 ms is 0 days and 1.5 hours, so "1 hour(s) ago".
    const auto days = truncateToInt (d / 86400000.0f);
    const auto hours = truncateToInt (d / 3600000.0f);
    const auto minutes = truncateToInt (d / 60000.0f);
    // Adding a half rounds: 1500 ms gives 2 seconds, 400 ms gives 0 and so "just a moment ago".
    // 59700 ms is still 0 minutes and reads "60 second(s) ago".
    const auto seconds = truncateToInt (d / 1000.0f + 0.5f);

    const juce::String prefix ("Searched for updates ");
    if (days > 0)
        return prefix + juce::String (days) + " day(s) ago.";
    if (hours > 0)
        return prefix + juce::String (hours) + " hour(s) ago.";
    if (minutes > 0)
        return prefix + juce::String (minutes) + " minute(s) ago.";
    if (seconds > 0)
        return prefix + juce::String (seconds) + " second(s) ago.";
    return prefix + "just a moment ago.";
}

// The order of the cases matters. An error hides the stored answer, and a version without a valid
// time counts as never searched even if it is newer, which also guarantees that timeMs holds a
// value when the last line reads it.
Status describeStatus (const juce::String& errorText, const StoredCheck& stored, juce::int64 nowMs)
{
    if (errorText.isNotEmpty())
        return { "Can't check update, " + errorText + "\n", StatusButtons::both };

    if (stored.version.isEmpty())
        return { {}, StatusButtons::keep };

    if (! stored.timeMs.has_value())
        return { "Haven't searched for updates yet", StatusButtons::checkOnly };

    if (compareWithRunningVersion (stored.version).updateAvailable)
        return { "A product update is available!\nPlease download version " + stored.version, StatusButtons::both };

    return { "Product is up to date.\n" + describeCheckAge (saturatingDifference (nowMs, *stored.timeMs)),
             StatusButtons::checkOnly };
}

Status describeStatus (const juce::String& errorText, StateManager& stateManager, juce::int64 nowMs)
{
    return describeStatus (errorText, readStoredCheck (stateManager), nowMs);
}

//==============================================================================
bool isAutomaticCheckOn (const GlobalParamList& globalSettings)
{
    return globalSettings.getParameter (3).getIntValue() == 1;
}

bool areUpdateNotificationsOn (const GlobalParamList& globalSettings)
{
    return globalSettings.getParameter (4).getIntValue() == 1;
}

juce::String makeNoticeText (const juce::String& latestVersion)
{
    return "Version " + latestVersion + " now available! Click here to open the product page.";
}

bool isNoticeDue (const juce::String& lastPopupTimeText, juce::int64 nowMs)
{
    // 0 stands for 1970, so with a present-day clock an unreadable or missing time makes the
    // notice due.
    auto last = parseTimeMs (lastPopupTimeText).value_or (0);
    if (last > nowMs)
        last = 0;
    // Strictly greater: exactly 86400000 ms after the last notice it is not yet due.
    return saturatingDifference (nowMs, last) > noticeIntervalMs;
}

bool claimDailyNotice (StateManager& stateManager, juce::int64 nowMs)
{
    if (! isNoticeDue (readSetting (stateManager, settingsSection, lastPopupTimeKey), nowMs))
        return false;

    // The day is used up here, before anything is shown, so a caller that gets true should show
    // the notice.
    stateManager.setSetting (settingsSection, lastPopupTimeKey, juce::String (nowMs));
    return true;
}

juce::int64 getNowMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace UpdateCheck
