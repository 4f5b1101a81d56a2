#include "support/TestEnvironment.h"

#include <cstdlib>

namespace gravlow::test
{
juce::File getTestHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeFreshFolder (const juce::String& name)
{
    static std::atomic<int> counter { 0 };
    auto folder = getTestHome().getChildFile ("fresh").getChildFile (name + "_" + juce::String (++counter));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::File getArtefactFolder()
{
    auto path = juce::SystemStats::getEnvironmentVariable ("GRAVLOW_TEST_ARTEFACTS", {});
    auto folder = path.isNotEmpty() ? juce::File (path) : getTestHome().getChildFile ("artefacts");
    folder.createDirectory();
    return folder;
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace gravlow::test
