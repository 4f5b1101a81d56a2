/*
 * Runs one update check from request to notice. A start call hands the endpoint to the fetcher,
 * and either callback ends in finish. A version answer is stored first and then read back by
 * compareVersions, so the result fields follow the settings, not the raw reply. takeDueNotice
 * later consumes updateAvailable.
 */
#include "editor/UpdateCheckRunner.h"

#include "framework/GlobalParamList.h"
#include "framework/StateManager.h"

UpdateCheckRunner::UpdateCheckRunner (StateManager& stateManagerToUse)
    : stateManager (stateManagerToUse),
      latestVersion (UpdateCheck::getRunningVersion())
{
    fetcher.addListener (this);
}

UpdateCheckRunner::~UpdateCheckRunner()
{
    // Cancelled while still registered as listener and while every member exists, since a running
    // fetch calls back into this object.
    fetcher.cancel();
    fetcher.removeListener (this);
}

void UpdateCheckRunner::startVersionBookkeeping()
{
    latestVersion = UpdateCheck::startVersionBookkeeping (stateManager);
}

bool UpdateCheckRunner::startUpdateCheck()
{
    return startUpdateCheck (UpdateCheck::getVersionEndpoint());
}

bool UpdateCheckRunner::startUpdateCheck (const juce::URL& endpoint)
{
    return fetcher.startFetch (endpoint, AsyncUrl::textMode);
}

bool UpdateCheckRunner::startAutomaticCheck (int frameNumber, const GlobalParamList& globalSettings)
{
    // Matched by equality, so a frame count that skips this number starts no automatic check.
    if (frameNumber != UpdateCheck::automaticCheckFrame || ! UpdateCheck::isAutomaticCheckOn (globalSettings))
        return false;
    return startUpdateCheck();
}

void UpdateCheckRunner::compareVersions()
{
    const auto comparison =
        UpdateCheck::compareWithRunningVersion (UpdateCheck::readStoredCheck (stateManager).version);
    updateAvailable = comparison.updateAvailable;
    latestVersion = comparison.latestVersion;
}

bool UpdateCheckRunner::takeDueNotice (bool notificationsOn, juce::int64 nowMs)
{
    // The claim comes last because it records the popup time: with no update or notifications off,
    // the day's notice is not used up.
    if (! updateAvailable || ! notificationsOn || ! UpdateCheck::claimDailyNotice (stateManager, nowMs))
        return false;

    updateAvailable = false;
    return true;
}

void UpdateCheckRunner::asyncUrlTextLoaded (AsyncUrl* source, const juce::String& text)
{
    const auto answer = UpdateCheck::classifyAnswer (source->getStatusCode(), text);

    switch (answer.kind)
    {
        case UpdateCheck::Answer::Kind::version:
            UpdateCheck::storeAnswer (stateManager, answer.version, UpdateCheck::getNowMs());
            compareVersions();
            break;

        case UpdateCheck::Answer::Kind::noVersion:
            updateAvailable = false; // the server knows no newer version; the stored answer stays
            break;

        // Leaves the stored answer and updateAvailable as they were, so an update found earlier
        // can still be announced.
        case UpdateCheck::Answer::Kind::failure: break;
    }

    finish (answer.errorText);
}

void UpdateCheckRunner::asyncUrlFailed (AsyncUrl* source, const juce::String&)
{
    finish (UpdateCheck::describeFailedFetch (source->getStatusCode()));
}

void UpdateCheckRunner::finish (const juce::String& errorText)
{
    if (onCheckFinished)
        onCheckFinished (errorText);
}
