// Hostile saved states handed to the built VST3 and LV2 through JUCE's own hosting, as a DAW hands
// them over from a session someone else made: the frames JUCE's wrappers put around the plug-in's
// chunk (the VST3 stream's private-data trailer, the LV2 state string's size prefix) lie about
// their sizes. A lie is refused as a whole: no crash, the instance goes back to its defaults and
// keeps processing, and the user's files stay as they were.

#include "BuiltBundles.h"
#include "PluginHost.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <regex>

namespace
{
using gravlow::test::hostBlock;
using gravlow::test::hostFormat;
using gravlow::test::hostRate;

/** The values a saved state carries, the values an instance holds before the restore, and the
    names they are set on. */
constexpr const char* probedNames[] = { "Frequency", "Mix", "Odd" };
constexpr float savedValues[] = { 0.7f, 0.25f, 1.0f };
constexpr float earlierValues[] = { 0.4f, 0.6f, 0.0f };

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

std::vector<float> probedValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (const char* name : probedNames)
        values.push_back (parameter (plugin, name)->getValue());
    return values;
}

void setProbedValues (juce::AudioPluginInstance& plugin, const float* values)
{
    for (size_t i = 0; i < std::size (probedNames); ++i)
        parameter (plugin, probedNames[i])->setValueNotifyingHost (values[i]);
}

bool nearlyEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1e-3f)
            return false;
    return true;
}

juce::String describe (const std::vector<float>& values)
{
    juce::StringArray texts;
    for (auto v : values)
        texts.add (juce::String (v, 4));
    return texts.joinIntoString (" ");
}

/** A tone with DC through the instance; true when every sample came out finite and the tone
    passes (the instance still processes). */
bool processesAudio (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> audio (2, 8 * hostBlock);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (
                c, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / hostRate) + 0.2));
    gravlow::host::processInBlocks (plugin, audio, { hostBlock });
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
            if (i >= audio.getNumSamples() / 2)
                peak = std::max (peak, std::abs (audio.getSample (c, i)));
        }
    return peak > 0.1f;
}

/** Every file below the user's settings folder (where the maker folder lives) with its bytes. */
std::map<juce::String, juce::MemoryBlock> userFiles()
{
    std::map<juce::String, juce::MemoryBlock> files;
    const juce::File folder ("~/.config");
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        entry.getFile().loadFileAsData (files[entry.getFile().getFullPathName()]);
    return files;
}

/** One instance of a format, prepared, with a fresh instance's values for comparison. */
struct Hosted
{
    explicit Hosted (int formatIndex)
    {
        const auto f = hostFormat (formatIndex);
        juce::String error;
        plugin = gravlow::host::loadPlugin (f.name, f.bundle, hostRate, hostBlock, error);
        EXPECT_NE (plugin, nullptr) << f.name << ": " << error;
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (hostRate, hostBlock);
        processesAudio (*plugin);
        defaults = probedValues (*plugin);
    }

    /** Sets the values and waits until the plug-in has them: a host hands them over with the
        next blocks, which must come before a restore, or they would overwrite what it restores. */
    bool set (const float* values)
    {
        setProbedValues (*plugin, values);
        processesAudio (*plugin);
        return waitForValues ({ values, values + std::size (probedNames) });
    }

    /** Waits until the host sees the values (an LV2 plug-in announces them with a later block). */
    bool waitForValues (const std::vector<float>& expected)
    {
        return gravlow::test::waitUntil ([&] { return nearlyEqual (probedValues (*plugin), expected); },
                                         gravlow::test::generousTimeoutMs, [&] { processesAudio (*plugin); });
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<float> defaults;
};

//==============================================================================
// The VST3 component's stream: the plug-in's chunk, then JUCE's trailer: 8 zero bytes, the private
// data, its size as a 64-bit number, and the name "JUCEPrivateData".
constexpr const char* trailerName = "JUCEPrivateData";
constexpr size_t trailerFraming = 8 + 8 + 15;

void appendInt64 (juce::MemoryBlock& block, std::uint64_t value)
{
    const auto le = juce::ByteOrder::swapIfBigEndian (value);
    block.append (&le, sizeof (le));
}

juce::MemoryBlock framed (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData,
                          std::uint64_t claimedSize)
{
    auto stream = chunk;
    appendInt64 (stream, 0);
    stream.append (privateData.getData(), privateData.getSize());
    appendInt64 (stream, claimedSize);
    stream.append (trailerName, std::strlen (trailerName));
    return stream;
}

/** The private data a JUCE plug-in without a bypass parameter of its own writes there. */
juce::MemoryBlock bypassPrivateData()
{
    juce::ValueTree privateData (trailerName);
    privateData.setProperty ("Bypass", false, nullptr);
    juce::MemoryOutputStream out;
    privateData.writeToStream (out);
    return out.getMemoryBlock();
}

/** The component's stream inside JUCE's host state (an XML document with it in base64). */
juce::MemoryBlock componentStream (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock stream;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! stream.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return stream;
}

/** The two ways a host hands a component its stream: JUCE's own host state (a session), and a
    .vstpreset file (a preset a user was sent). */
void restoreAsHostState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& stream)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (stream.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

struct PresetAccess : juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> use;
    void visitVST3Client (const VST3Client& client) override { use (client); }
};

/** A .vstpreset with the stream as its one component chunk, under the header (the class id) of
    the preset file the instance itself writes. */
juce::MemoryBlock presetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& stream)
{
    juce::MemoryBlock own;
    PresetAccess access;
    access.use = [&] (const auto& client) { own = client.getPreset(); };
    plugin.getExtensions (access);
    if (own.getSize() < 48)
        return {};

    constexpr size_t headerSize = 48;
    juce::MemoryBlock preset (own.getData(), 40); // "VST3", version, class id
    appendInt64 (preset, headerSize + stream.getSize());
    preset.append (stream.getData(), stream.getSize());
    preset.append ("List", 4);
    const auto one = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) 1);
    preset.append (&one, 4);
    preset.append ("Comp", 4);
    appendInt64 (preset, headerSize);
    appendInt64 (preset, stream.getSize());
    return preset;
}

void restoreAsPresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& stream)
{
    const auto preset = presetFile (plugin, stream);
    ASSERT_GT (preset.getSize(), 0u) << "the instance writes a preset file";
    PresetAccess access;
    access.use = [&] (const auto& client) { client.setPreset (preset); };
    plugin.getExtensions (access);
}
} // namespace

TEST (HostileState, Vst3StreamTrailersAreUsedOnlyWhenTheirSizeFitsTheStream)
{
    Hosted host (0);
    ASSERT_NE (host.plugin, nullptr);
    auto& plugin = *host.plugin;

    // The plug-in's own chunk with the saved values, cut from the stream it writes.
    ASSERT_TRUE (host.set (savedValues));
    const auto own = componentStream (plugin);
    ASSERT_GT (own.getSize(), trailerFraming);
    ASSERT_EQ (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (own.getData()) + own.getSize() - 15),
                             juce::CharPointer_UTF8 (static_cast<const char*> (own.getData()) + own.getSize())),
               trailerName)
        << "the stream ends in JUCE's trailer";
    const juce::MemoryBlock chunk (own.getData(), own.getSize() - trailerFraming);

    // The chunk's header claims 1 GB, as one that reads far past its stream would need.
    auto greedyChunk = chunk;
    const auto greedyLength = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) 0x40000000);
    greedyChunk.copyFrom (&greedyLength, 4, 4);
    juce::MemoryBlock sizeAndNameOnly;
    appendInt64 (sizeAndNameOnly, 0);
    sizeAndNameOnly.append (trailerName, std::strlen (trailerName));

    const auto privateData = bypassPrivateData();
    const auto plain = [&] (const juce::MemoryBlock& c, std::uint64_t claimed) { return framed (c, {}, claimed); };
    const auto withPrivate = [&] (std::uint64_t claimed) { return framed (chunk, privateData, claimed); };
    const auto whole = framed (chunk, {}, 0).getSize();
    struct Case
    {
        const char* name;
        juce::MemoryBlock stream;
        bool accepted;
    };
    const Case cases[] = {
        { "JUCE's own trailer (no private data)", framed (chunk, {}, 0), true },
        { "JUCE's own trailer with private data", withPrivate (privateData.getSize()), true },
        { "no trailer (an older JUCE)", chunk, true },
        // (One byte more would take only the chunk's closing zero, which the marker cannot tell.)
        { "claims four bytes more than its data", plain (chunk, 4), false },
        { "claims one byte less than its private data", withPrivate (privateData.getSize() - 1), false },
        { "claims four bytes more than its private data", withPrivate (privateData.getSize() + 4), false },
        { "claims the whole stream", plain (chunk, whole), false },
        { "claims one byte more than the stream", plain (chunk, whole + 1), false },
        { "claims 2^63", plain (chunk, std::uint64_t (1) << 63), false },
        { "claims 2^64 - 1 (wraps to a size inside the chunk)", plain (chunk, ~std::uint64_t (0)), false },
        { "wraps the stream's size 1 GB past its end", plain (greedyChunk, std::uint64_t (0) - 0x40000000u), false },
        { "only the size and the name", sizeAndNameOnly, false },
    };

    const std::pair<const char*, void (*) (juce::AudioPluginInstance&, const juce::MemoryBlock&)> routes[] = {
        { "host state", restoreAsHostState },
        { ".vstpreset", restoreAsPresetFile },
    };
    for (const auto& [route, restore] : routes)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (route) + ": " + c.name);
            ASSERT_TRUE (host.set (earlierValues));
            const auto filesBefore = userFiles();

            restore (plugin, c.stream);

            const auto expected =
                c.accepted ? std::vector<float> (std::begin (savedValues), std::end (savedValues)) : host.defaults;
            EXPECT_TRUE (host.waitForValues (expected))
                << (c.accepted ? "the saved values" : "the defaults") << " expected, the host sees "
                << describe (probedValues (plugin));
            EXPECT_TRUE (processesAudio (plugin)) << "the instance keeps processing";
            EXPECT_TRUE (userFiles() == filesBefore) << "the user's files are left as they were";
        }
    plugin.releaseResources();
}

TEST (HostileState, Lv2StateStringsWithAHostileSizePrefixAreRefused)
{
    Hosted host (1);
    ASSERT_NE (host.plugin, nullptr);
    auto& plugin = *host.plugin;

    // JUCE's LV2 host state is a Turtle document; the plug-in's state is one string in it, its
    // decoded size, a dot, and the chunk in base64.
    ASSERT_TRUE (host.set (savedValues));
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto document = saved.toString();
    const std::string text = document.toStdString();
    std::smatch found, longest;
    for (auto from = text.cbegin();
         std::regex_search (from, text.cend(), found, std::regex ("\"([0-9]+\\.)([^\"]*)\"")); from = found[0].second)
        if (longest.empty() || found.length (0) > longest.length (0))
            longest = found;
    ASSERT_FALSE (longest.empty()) << "the plug-in's state string in the document: " << document;
    const auto start = (int) (longest[1].first - text.cbegin()), afterDot = (int) (longest[2].first - text.cbegin());
    const juce::String prefix (longest[1].str()), encoded (longest[2].str());
    ASSERT_TRUE (juce::MemoryBlock().fromBase64Encoding (prefix + encoded)) << prefix;
    const auto withPrefix = [&] (const juce::String& p) {
        return document.substring (0, start) + p + document.substring (afterDot);
    };

    struct Case
    {
        const char* prefix;
        bool accepted;
    };
    const juce::String honest = prefix;
    const auto largest = juce::String ((int) (encoded.length() * 3 / 4)) + ".";
    const auto beyond = juce::String ((int) (encoded.length() * 3 / 4) + 1) + ".";
    const Case cases[] = {
        { honest.toRawUTF8(), true },
        { largest.toRawUTF8(), true }, // what the text can hold: the rest of the block is zeros
        { beyond.toRawUTF8(), false },
        { "-1.", false },
        { "-2147483648.", false },
        { "4294967295.", false },
        { "2147483647.", false },
        { "18446744073709551615.", false },
        { "18446744073709551616.", false }, // wraps to zero when read without a check
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        ASSERT_TRUE (host.set (earlierValues));
        const auto filesBefore = userFiles();

        const auto hostile = withPrefix (c.prefix);
        plugin.setStateInformation (hostile.toRawUTF8(), (int) hostile.getNumBytesAsUTF8());

        const auto expected =
            c.accepted ? std::vector<float> (std::begin (savedValues), std::end (savedValues)) : host.defaults;
        EXPECT_TRUE (host.waitForValues (expected)) << (c.accepted ? "the saved values" : "the defaults")
                                                    << " expected, the host sees " << describe (probedValues (plugin));
        EXPECT_TRUE (processesAudio (plugin)) << "the instance keeps processing";
        EXPECT_TRUE (userFiles() == filesBefore) << "the user's files are left as they were";
    }
    plugin.releaseResources();
}
