/*
 * Finds a plug-in bundle on disk, makes a running instance from it through one shared format
 * manager, and drives audio through such an instance in blocks of varying length. Loading goes
 * from format name to format object to plug-in descriptions, of which the first found is
 * instantiated. A failure before that last step returns null and puts its own message in error.
 */
#include "PluginHost.h"

namespace gravlow::host
{
const char* const lv2Uri = GRAVLOW_LV2_URI;

namespace
{
// Loaded instances may refer to their format's shared state (the LV2 world), so the formats
// live for the rest of the process: created once on the message thread, never deleted.
juce::AudioPluginFormatManager& getFormatManager()
{
    static auto* manager = [] {
        auto* created = new juce::AudioPluginFormatManager();
        created->addFormat (new juce::VST3PluginFormat());
        created->addFormat (new juce::LV2PluginFormat());
        return created;
    }();
    return *manager;
}

juce::AudioPluginFormat* findFormat (const juce::String& formatName)
{
    auto& manager = getFormatManager();
    for (int i = 0; i < manager.getNumFormats(); ++i)
        if (manager.getFormat (i)->getName() == formatName)
            return manager.getFormat (i);
    return nullptr;
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& formatName, const juce::File& bundle,
                                                       double sampleRate, int blockSize, juce::String& error)
{
    auto* format = findFormat (formatName);
    if (format == nullptr)
    {
        error = "unknown plug-in format " + formatName;
        return {};
    }
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (formatName == "LV2")
    {
        // An LV2 plug-in is looked up by URI, which works only once its bundle has been read. The
        // scan is run for that effect alone, so its result is dropped.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                       false);
        format->findAllTypesForFile (found, lv2Uri);
    }
    else
    {
        format->findAllTypesForFile (found, bundle.getFullPathName());
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }

    return getFormatManager().createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio,
                      const std::vector<int>& blockSizes)
{
    jassert (! blockSizes.empty());
    juce::MidiBuffer midi;
    const int channels = audio.getNumChannels();
    size_t next = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        // The last block is cut to what remains: 1000 samples with sizes 256 and 512 run as 256,
        // 512 and 232. Sizes must be positive, or start would not advance.
        const int length = juce::jmin (blockSizes[next], audio.getNumSamples() - start);
        next = (next + 1) % blockSizes.size();
        // The block refers to audio's own channel memory from start onward, so nothing has to be
        // copied back.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, length);
        plugin.processBlock (block, midi);
        start += length;
    }
}
} // namespace gravlow::host
