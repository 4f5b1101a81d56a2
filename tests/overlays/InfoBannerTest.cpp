/*
 * Checks what a banner tells its listeners when it is clicked, closed by its button or left to
 * time out. The tests attach a MessageRecorder to a banner 600 pixels wide and compare the
 * recorded strings: "change" is the request to close, and the action key is sent as it stands.
 * Messages arrive asynchronously, so the queue is delivered before they are compared.
 */
#include <gtest/gtest.h>

#include "OverlayTestSupport.h"
#include "overlays/InfoBanner.h"

using namespace gravlow::test;

namespace
{
/** A click (press and release) on the banner whose press started at x, released at releaseX. */
void clickBanner (InfoBanner& banner, float x, float releaseX)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> down (x, 10.0f), up (releaseX, 10.0f);
    // One mouseUp call is enough for the whole click, because the event carries the press position
    // (down) beside the release position (up).
    banner.mouseUp (juce::MouseEvent (source, up, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &banner, &banner,
                                      now, down, now, 1, false));
    MessageRecorder::settle();
}

std::unique_ptr<InfoBanner> makeBanner (const juce::String& actionKey, int timeoutMs = 0)
{
    auto banner =
        std::make_unique<InfoBanner> (juce::Colour (0xff9acd32u), "Version 2.0 now available!", actionKey, timeoutMs);
    banner->setBounds (0, 0, 600, 28);
    banner->resized();
    return banner;
}
} // namespace

TEST (InfoBanner, AClickSendsTheActionKeyAndLeavesTheBannerOpen)
{
    auto banner = makeBanner ("updateNotificationBanner_download");
    MessageRecorder recorder (*banner);
    clickBanner (*banner, 100.0f, 100.0f);
    // The list holds the key alone; a "change" after it would mean that the banner also asked to
    // be closed.
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "updateNotificationBanner_download" }));
}

TEST (InfoBanner, AClickOnABannerWithoutActionKeyClosesIt)
{
    auto banner = makeBanner ({});
    MessageRecorder recorder (*banner);
    clickBanner (*banner, 100.0f, 100.0f);
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "change" }));
}

TEST (InfoBanner, AClickStartingInTheLastThirtyFourPixelsDoesNothing)
{
    for (const juce::String key : { juce::String(), juce::String ("updateNotificationBanner_download") })
    {
        auto banner = makeBanner (key);
        MessageRecorder recorder (*banner);
        // The strip starts at x = 566. The press decides, not the release: this click ends at 10
        // and is still ignored, while the one from 565 counts although it ends at 590, inside the
        // strip.
        clickBanner (*banner, 600.0f - 34.0f, 10.0f); // released far from the edge
        clickBanner (*banner, 590.0f, 590.0f);
        EXPECT_TRUE (recorder.messages.isEmpty()) << key;
        clickBanner (*banner, 600.0f - 35.0f, 590.0f); // one pixel further left counts
        EXPECT_EQ (recorder.messages.size(), 1) << key;
    }
}

TEST (InfoBanner, TheCloseButtonClosesUnlessAnAnimationRuns)
{
    auto banner = makeBanner ("updateNotificationBanner_download");
    MessageRecorder recorder (*banner);
    EXPECT_EQ (banner->closeButton.getButtonText(), juce::String::charToString (0xf00d));

    // The animator belongs to the whole desktop, so moving an unrelated component is enough to
    // block the button. Two seconds keep it running well past the click.
    juce::Component moving;
    moving.setBounds (0, 0, 10, 10);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.animateComponent (&moving, { 100, 0, 10, 10 }, 1.0f, 2000, false, 1.0, 1.0);
    ASSERT_TRUE (animator.isAnimating());
    clickButton (banner->closeButton);
    EXPECT_TRUE (recorder.messages.isEmpty()) << "a click while an animation runs is ignored";
    animator.cancelAllAnimations (false);

    clickButton (banner->closeButton);
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "change" }));
}

TEST (InfoBanner, TheTimeOutClosesItOnceAndZeroStartsNoTimer)
{
    auto timed = makeBanner ({}, 150);
    auto lasting = makeBanner ({}, 0);
    EXPECT_TRUE (timed->isTimerRunning());
    EXPECT_FALSE (lasting->isTimerRunning());

    MessageRecorder timedRecorder (*timed), lastingRecorder (*lasting);
    // Waits for the first message, then delivers whatever else is queued, so that a second
    // "change" would show up in the comparison.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! timedRecorder.messages.isEmpty(); }) && deliverPostedMessages());
    EXPECT_EQ (timedRecorder.messages, juce::StringArray ({ "change" }));
    EXPECT_FALSE (timed->isTimerRunning());
    EXPECT_TRUE (lastingRecorder.messages.isEmpty());
}
