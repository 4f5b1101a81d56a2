/*
 * Gathers a maker's name, homepage and email in two independent ways: by calling into the loaded
 * VST3 binary, and by parsing the text that a child process prints. Both readers share no state
 * and report failure through the error string, which they leave untouched on success, so callers
 * pass in an empty one.
 */
#include "PluginMakerFields.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace gravlow::test
{
MakerFields readVst3Maker (const juce::File& bundle, juce::String& error)
{
    // The binary is named after the bundle: Name.vst3 holds Contents/x86_64-linux/Name.so.
    const auto binary =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    juce::DynamicLibrary module;
    if (! module.open (binary.getFullPathName()))
    {
        error = "cannot open " + binary.getFullPathName();
        return {};
    }

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetPluginFactory = Steinberg::IPluginFactory* (*) ();
    auto moduleEntry = (ModuleEntry) module.getFunction ("ModuleEntry");
    auto moduleExit = (ModuleExit) module.getFunction ("ModuleExit");
    auto getFactory = (GetPluginFactory) module.getFunction ("GetPluginFactory");
    // The entry call comes last, so it runs only once all three functions are found; if it returns
    // false, the exit function is not called.
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr
        || ! moduleEntry (module.getNativeHandle()))
    {
        error = "the VST3 module's entry points are missing or failed";
        return {};
    }

    MakerFields fields;
    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info;
        if (factory->getFactoryInfo (&info) == Steinberg::kResultOk)
            fields = { info.vendor, info.url, info.email };
        else
            error = "the VST3 factory gave no information";
        // The factory is released before moduleExit, while the module is still initialised; the
        // fields hold their own copies of the text.
        factory->release();
    }
    else
    {
        error = "the VST3 module has no factory";
    }
    moduleExit();
    return fields;
}

MakerFields readLv2Maker (const juce::File& bundle, const juce::String& uri, juce::String& error)
{
    // Only the folder that holds the bundle is searched, as the real-host tests load it.
    juce::ChildProcess lv2info;
    // Going through env sets LV2_PATH for the child alone. A missing lv2info shows up as a
    // non-zero exit code further down.
    if (! lv2info.start (
            juce::StringArray { "env", "LV2_PATH=" + bundle.getParentDirectory().getFullPathName(), "lv2info", uri }))
    {
        error = "env could not be started";
        return {};
    }
    // Drained before the wait, since a child blocked on a full pipe would not exit.
    const auto output = lv2info.readAllProcessOutput();
    if (! lv2info.waitForProcessToFinish (generousTimeoutMs) || lv2info.getExitCode() != 0)
    {
        error = "lv2info (Debian's lilv-utils) failed: " + output;
        return {};
    }

    const auto field = [&output] (const juce::String& label) {
        // The colon in the match keeps "Author" from taking the "Author Email:" line. Only the
        // first colon splits, so "Author Email: mailto:x" gives "mailto:x".
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.trim().startsWith (label + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        // An absent label gives an empty field without setting error.
        return juce::String();
    };
    return { field ("Author"), field ("Author Homepage"), field ("Author Email") };
}
} // namespace gravlow::test
