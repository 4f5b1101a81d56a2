#pragma once

// The plug-in bundles of this build, as the tests under tests/plugin/ load them: the build names
// their files in GRAVLOW_VST3_BUNDLE and GRAVLOW_LV2_SO.

#include <juce_core/juce_core.h>

namespace gravlow::test
{
/** The sample rate the tests run the bundles at, one second at that rate, and the block size of
    the tests that play audio through them. */
constexpr double hostRate = 48000.0;
constexpr int hostSecond = 48000;
constexpr int hostBlock = 512;

/** A format's name as the host knows it, and the bundle it loads. */
struct HostFormat
{
    const char* name;
    juce::File bundle;
};

/** The VST3 bundle (0) or the LV2 bundle (1). */
inline HostFormat hostFormat (int i)
{
    return i == 0 ? HostFormat { "VST3", juce::File (GRAVLOW_VST3_BUNDLE) }
                  : HostFormat { "LV2", juce::File (GRAVLOW_LV2_SO).getParentDirectory() };
}
} // namespace gravlow::test
