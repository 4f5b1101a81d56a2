#pragma once

#include "framework/AsyncUrl.h"
#include "framework/UpdateCheck.h"

#include <functional>

class GlobalParamList;
class StateManager;

/**
    The editor's update check: fetches the version endpoint on its own AsyncUrl, stores a valid
    answer with its time in the product settings, compares it with the running version and decides
    when the once-a-day update notice is due.

    The editor owns one, forwards its frame to startAutomaticCheck and its "check" action to
    startUpdateCheck, and shows the settings window's status from onCheckFinished. Destroying it
    cancels a fetch in progress and returns at once.

    Message thread, except onCheckFinished (see there).
*/
class UpdateCheckRunner : private AsyncUrl::Listener
{
public:
    explicit UpdateCheckRunner (StateManager& stateManager);
    ~UpdateCheckRunner() override;

    /** Called when a check ends, with the empty text after a valid answer was stored, else the
        reason for the settings window's "Can't check update, " line. It runs on the fetch thread
        while that holds the message-manager lock (so it may use components); not after a
        cancelled check or once the runner is being destroyed. */
    std::function<void (const juce::String& errorText)> onCheckFinished;

    /** The version bookkeeping of a new editor (UpdateCheck::startVersionBookkeeping); the latest
        version starts from the stored one. */
    void startVersionBookkeeping();

    /** Starts a check of the version endpoint (or of endpoint); false, and nothing else happens,
        while a check is running. */
    bool startUpdateCheck();
    bool startUpdateCheck (const juce::URL& endpoint);

    /** The frame upkeep's check: starts one at the automatic-check frame when global setting 3
        (checkForUpdate) is on; true when it started one. */
    bool startAutomaticCheck (int frameNumber, const GlobalParamList& globalSettings);

    bool isChecking() const { return fetcher.isThreadRunning(); }

    /** updateAvailable and latestVersion from the stored answer. */
    void compareVersions();

    const juce::String& getLatestVersion() const noexcept { return latestVersion; }
    bool isUpdateAvailable() const noexcept { return updateAvailable; }

    /** The notice step of the frame upkeep, once the editor has seen that no help overlay and no
        banner is showing: true (and the stored popup time becomes nowMs, and updateAvailable
        false) when an update is available, notifications are on and no instance has shown the
        notice within a day. The editor then shows UpdateCheck::makeNoticeText (getLatestVersion()). */
    bool takeDueNotice (bool notificationsOn, juce::int64 nowMs);

    /** The fetcher, for limits in tests. */
    AsyncUrl& getFetcher() noexcept { return fetcher; }

private:
    void asyncUrlTextLoaded (AsyncUrl* source, const juce::String& text) override;
    void asyncUrlFailed (AsyncUrl* source, const juce::String& status) override;
    void finish (const juce::String& errorText);

    StateManager& stateManager;
    juce::String latestVersion;
    bool updateAvailable = false;
    AsyncUrl fetcher; ///< last, so that it stops before anything its callbacks use goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckRunner)
};
