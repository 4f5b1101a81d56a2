#pragma once

#include "framework/SystemLauncher.h"

namespace gravlow::test
{
/** Records each program it is asked to start, its arguments joined by "|", instead of starting
    it; install it with SystemLauncher::ScopedOverride. */
struct RecordingLauncher : SystemLauncher
{
    juce::Result start (const juce::StringArray& arguments) override
    {
        started.add (arguments.joinIntoString ("|"));
        return juce::Result::ok();
    }

    juce::StringArray started;
};
} // namespace gravlow::test
