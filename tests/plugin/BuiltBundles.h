#pragma once

// The plug-in bundles of this build, as the tests under tests/plugin/ load them: the build names
// their files in GRAVLOW_VST3_BUNDLE and GRAVLOW_LV2_SO.

#include <juce_core/juce_core.h>

namespace gravlow::test
{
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
