// What reading an outside document costs: each kind this system takes from outside (the host's
// state chunk, the maker-wide and the product settings file, the Standalone app's settings file,
// a pasted preset text, the user's help file), in the shape this system writes and in the shapes
// that cost the framework's parsers most (character references in one value, long text then
// references in one value, attributes on one element, children of one element, distinct names,
// keys of one JSON object), at a quarter, half and the whole of the document's cap and at twice
// the cap (refused).
//
// Arguments: shape, then size in quarters of the cap (1, 2, 4 and 8). Per benchmark:
//   read   the bytes into text (a file read through the outside reader, or the chunk decoded)
//   parse  the text through the XML gate and the parser (for the help file: its JSON reader)
//   writeCheck  the bytes a settings save would write, through the reader's gate first
//   save   what the plug-in writes back: the restored state, the setting saved into the file;
//          makerWideWrite the maker-wide writer alone, on a setting of as many children as the
//          gate takes (in quarters of its element limit)
// The counters say whether the document was accepted and how many bytes it holds.

#include "editor/MorveltLabsEditor.h"
#include "engine/KzrHighmereAudioProcessor.h"
#include "framework/GlobalParamList.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideXml.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/StandaloneSettingsFile.h"
#include "framework/UserHelpFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// The caps the documents are measured against: their readers' own.
constexpr juce::int64 stateCap = OutsideFile::maximumHostStateBytes;
constexpr juce::int64 settingsCap = OutsideFile::maximumSettingsFileBytes;
constexpr juce::int64 standaloneCap = OutsideFile::maximumStandaloneSettingsBytes;
constexpr juce::int64 presetTextCap = MorveltLabsEditor::maximumStateTextLength;
constexpr juce::int64 helpCap = UserHelpFile::maximumBytes;

enum Shape
{
    typical = 0,        ///< what this system writes, repeated
    references,         ///< one attribute value of character references
    attributes,         ///< one element of attributes with distinct names, in descending order
    children,           ///< one element of children (elements and text in turn)
    distinctNames,      ///< elements of distinct names, in descending order
    atLimits,           ///< as much of each of the shapes above as the XML gate takes, then text
    textThenReferences, ///< one attribute value of plain text, then as many references as the gate takes
    numXmlShapes
};

const char* const shapeNames[] = { "typical", "references", "attributes",        "children",
                                   "names",   "limits",     "textThenReferences" };

/** A name that sorts before the one of i - 1: a pool that keeps its names in order inserts each at
    the front. */
juce::String descendingName (int i)
{
    return "n" + juce::String (99999999 - i).paddedLeft ('0', 8);
}

/** Elements of shape, about bytes long. */
juce::String xmlBody (int shape, juce::int64 bytes)
{
    juce::MemoryOutputStream out ((size_t) bytes + 256);
    const auto size = [&] { return (juce::int64) out.getDataSize(); };
    switch (shape)
    {
        case typical:
            out << "<presets>";
            for (int i = 0; size() < bytes; ++i)
            {
                out << "<preset _Name_=\"User " << (i % 30) << "\"";
                for (int a = 0; a < 15; ++a)
                    out << " p" << a << "=\"" << (a * 1.5 + 0.25) << "\"";
                out << "/>";
            }
            out << "</presets>";
            break;
        case references:
            out << "<r v=\"";
            while (size() < bytes)
                out << "&amp;";
            out << "\"/>";
            break;
        case attributes:
            out << "<r";
            for (int i = 0; size() < bytes; ++i)
                out << " " << descendingName (i) << "=\"1\"";
            out << "/>";
            break;
        case children:
            out << "<mouseSensitivity>";
            while (size() < bytes)
                out << "<a/>1";
            out << "</mouseSensitivity>";
            break;
        case distinctNames:
            for (int i = 0; size() < bytes; ++i)
                out << "<" << descendingName (i) << "/>";
            break;
        case atLimits:
        {
            // With the few names, elements and attributes around it, within every limit.
            const auto& limits = OutsideXml::limits;
            out << "<r v=\"";
            // Each part stops where the next step would pass the size. The references go into the
            // value as far as the bytes before them allow, the rest into text.
            int references = 0;
            for (juce::int64 before = 0; references < limits.maxReferences && size() + 5 < bytes
                                         && before + 5 * references <= limits.maxReferenceValueBytes;
                 ++references)
            {
                before += 5 * references;
                out << "&amp;";
            }
            out << "\">";
            for (; references < limits.maxReferences && size() + 5 < bytes; ++references)
                out << "&amp;";
            int elements = 2;
            for (int i = 0; i < limits.maxNames - 280 && size() + 12 < bytes; ++i, ++elements)
                out << "<" << descendingName (i) << "/>";
            for (int attributes = 0;
                 attributes + limits.maxAttributesPerElement <= limits.maxAttributes - 8 && size() + 2600 < bytes;
                 attributes += limits.maxAttributesPerElement, ++elements)
            {
                out << "<e";
                for (int a = 0; a < limits.maxAttributesPerElement; ++a)
                    out << " a" << a << "=\"1\"";
                out << "/>";
            }
            for (; elements < limits.maxElements - 4 && size() + 4 < bytes; ++elements)
                out << "<c/>";
            while (size() + 5 < bytes)
                out << "text ";
            out << "</r>";
            break;
        }
        case textThenReferences:
        {
            // Each reference appends to the value read so far, so the text before them costs once
            // per reference: as many as the gate takes after it.
            const auto& limits = OutsideXml::limits;
            const int count = (int) juce::jmin ((juce::int64) limits.maxReferences, bytes / 16);
            out << "<r v=\"";
            const auto start = size();
            while (size() + 8 * count + 3 < bytes)
                out << "text ";
            juce::int64 before = 0;
            for (int i = 0; i < count && before + size() - start <= limits.maxReferenceValueBytes; ++i)
            {
                before += size() - start;
                out << "&#65536;";
            }
            out << "\"/>";
            break;
        }
        default: break;
    }
    return out.toString();
}

juce::String settingsDocument (int shape, juce::int64 bytes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MorveltLabs>" + xmlBody (shape, bytes) + "</MorveltLabs>";
}

juce::String stateDocument (int shape, juce::int64 bytes)
{
    return "<KZRGravlow freq=\"10.0\" _preset_name=\"User 1\">" + xmlBody (shape, bytes) + "</KZRGravlow>";
}

/** The framework's binary form of a state: magic number, length, UTF-8 text and its NUL. */
juce::MemoryBlock stateChunk (const juce::String& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    out.flush();
    return chunk;
}

enum HelpShape
{
    helpEntries = 0, ///< help entries with texts as long as the built-in ones
    helpKeys,        ///< one object of keys with distinct names, in descending order
    helpLimits,      ///< as many keys as the reader takes, then a long string
};

const char* const helpShapeNames[] = { "typical", "keys", "limits" };

/** The help file's JSON in one of the shapes above. */
juce::String helpDocument (int shape, juce::int64 bytes)
{
    juce::MemoryOutputStream out ((size_t) bytes + 256);
    const auto size = [&] { return (juce::int64) out.getDataSize(); };
    if (shape == helpLimits)
    {
        // "help" and "pad" are keys too.
        out << "{\"help\": [{";
        for (int i = 0, inObject = 0; i < UserHelpFile::maximumKeys - 2 && size() + 16 < bytes; ++i, ++inObject)
        {
            if (inObject == UserHelpFile::maximumKeysPerObject)
            {
                out << "}, {";
                inObject = 0;
            }
            out << (inObject > 0 ? "," : "") << "\"" << descendingName (i) << "\":1";
        }
        out << "}], \"pad\": \"";
        while (size() + 3 < bytes)
            out << "x";
        out << "\"}";
        return out.toString();
    }

    out << "{\"help\": {";
    for (int i = 0; size() + (shape == helpKeys ? 14 : 400) < bytes; ++i)
    {
        if (i > 0)
            out << ",";
        if (shape == helpKeys)
            out << "\"" << descendingName (i) << "\":1";
        else
            out << "\"" << descendingName (i) << "\": {\"title\": \"Undo and redo\", \"text\": "
                << "\"The undo and redo buttons step back and forth through the changes of the "
                   "parameters. A description of each change is shown in a tooltip. Note: a few "
                   "controls are not tracked by the history (the bypass, say), and a preset that is "
                   "loaded counts as one change.\"}";
    }
    out << "}}";
    return out.toString();
}

juce::File scratchFolder()
{
    static const juce::File folder = juce::File::createTempFile ("outside-bench");
    return folder;
}

juce::File makerFile (const juce::String& name)
{
    return juce::File (getMakerFolderPath (name));
}

void writeFile (const juce::File& file, const juce::String& text)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    out << text;
    out.flush();
}

juce::int64 bytesOf (int quarters, juce::int64 cap)
{
    return cap * quarters / 4 - 200;
}

void countDocument (benchmark::State& state, juce::int64 bytes, bool accepted)
{
    state.counters["bytes"] = (double) bytes;
    state.counters["accepted"] = accepted ? 1.0 : 0.0;
    state.SetLabel (shapeNames[state.range (0)]);
}

//==============================================================================
void hostStateParse (benchmark::State& state)
{
    const auto chunk = stateChunk (stateDocument ((int) state.range (0), bytesOf ((int) state.range (1), stateCap)));
    KzrHighmereAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    countDocument (state, (juce::int64) chunk.getSize(),
                   processor.getProductParameter (KzrHighmereParameters::freq).getValue() == 10.0);
}

void hostStateSave (benchmark::State& state)
{
    const auto chunk = stateChunk (stateDocument ((int) state.range (0), bytesOf ((int) state.range (1), stateCap)));
    KzrHighmereAudioProcessor processor;
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    juce::MemoryBlock saved;
    for (auto _ : state)
    {
        saved.reset();
        processor.getStateInformation (saved);
    }
    countDocument (state, (juce::int64) chunk.getSize(), true);
}

/** A settings file of the shape read, and parsed, as the settings readers read it. */
void settingsRead (benchmark::State& state)
{
    const auto file = makerFile ("bench.conf");
    writeFile (file, settingsDocument ((int) state.range (0), bytesOf ((int) state.range (1), settingsCap)));
    juce::String text;
    bool read = false;
    for (auto _ : state)
        read = OutsideFile::readText (file, OutsideFile::maximumSettingsFileBytes, text).wasRead();
    countDocument (state, file.getSize(), read);
}

void settingsParse (benchmark::State& state)
{
    const auto file = makerFile ("bench.conf");
    writeFile (file, settingsDocument ((int) state.range (0), bytesOf ((int) state.range (1), settingsCap)));
    bool accepted = false;
    for (auto _ : state)
        accepted = readSettingsDocument (file).root != nullptr;
    countDocument (state, file.getSize(), accepted);
}

/** The maker-wide settings saved into global.conf of the shape: read, merged and written. */
void makerWideSave (benchmark::State& state)
{
    const auto file = makerFile ("global.conf");
    const auto text = settingsDocument ((int) state.range (0), bytesOf ((int) state.range (1), settingsCap));
    writeFile (file, text);
    auto settings = GlobalParamList::createMakerWideSettings();
    bool saved = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        writeFile (file, text);
        state.ResumeTiming();
        saved = settings->save();
    }
    countDocument (state, (juce::int64) text.getNumBytesAsUTF8(), saved);
}

/** The maker-wide settings put into a document (the writer alone) whose setting holds children
    (elements and text in turn) up to the gate's element limit, in quarters of it. */
void makerWideWrite (benchmark::State& state)
{
    const int children = (int) (OutsideXml::limits.maxElements * state.range (0) / 4);
    auto settings = GlobalParamList::createMakerWideSettings();
    juce::XmlElement root ("MorveltLabs");
    for (auto _ : state)
    {
        state.PauseTiming();
        root.deleteAllChildElements();
        auto* setting = root.createNewChildElement ("mouseSensitivity");
        for (int i = children / 2; --i >= 0;)
        {
            setting->prependChildElement (juce::XmlElement::createTextElement ("1"));
            setting->prependChildElement (new juce::XmlElement ("a"));
        }
        state.ResumeTiming();
        settings->writeToXml (root);
    }
    state.counters["children"] = (double) children;
}

/** A product setting saved into the product settings file of the shape. */
void productSettingsSave (benchmark::State& state)
{
    const juce::String name ("KZR Gravlow.conf");
    const auto file = makerFile (name);
    const auto text = settingsDocument ((int) state.range (0), bytesOf ((int) state.range (1), settingsCap));
    juce::String path;
    bool saved = false;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        writeFile (file, text);
        ProductSettings::releaseSettingsDocument();
        settingsLoadedStamp = {};
        state.ResumeTiming();
        saved = ProductSettings::setSetting (name, path, "rendering", "bench", juce::String (++round));
    }
    ProductSettings::releaseSettingsDocument();
    countDocument (state, (juce::int64) text.getNumBytesAsUTF8(), saved);
}

/** The bytes a settings save writes for a document of the shape, bytes long as generated. */
juce::MemoryBlock writtenSettingsBytes (int shape, juce::int64 bytes)
{
    const auto document = juce::parseXML (settingsDocument (shape, bytes));
    juce::MemoryBlock written;
    juce::MemoryOutputStream out (written, false);
    document->writeTo (out, xmlFileFormat);
    out.flush();
    return written;
}

/** The check of a settings-file write: the bytes a save of a document of the shape would write,
    run through the reader's gate before the file is replaced. At the cap, the document whose
    written form (larger than the generated text, by our line ends and indentation) just fits. */
void settingsWriteCheck (benchmark::State& state)
{
    const auto shape = (int) state.range (0);
    auto bytes = writtenSettingsBytes (shape, bytesOf ((int) state.range (1), settingsCap));
    if (state.range (1) == 4 && (juce::int64) bytes.getSize() > settingsCap)
        bytes =
            writtenSettingsBytes (shape, bytesOf (4, settingsCap) * settingsCap / (juce::int64) bytes.getSize() - 1024);
    bool accepted = false;
    for (auto _ : state)
        accepted = ! OutsideXml::readFromBytes (bytes).wasRefused();
    countDocument (state, (juce::int64) bytes.getSize(), accepted);
}

void standaloneCheck (benchmark::State& state)
{
    const auto file = scratchFolder().getChildFile ("KZR Gravlow.settings");
    const auto bytes = bytesOf ((int) state.range (1), standaloneCap);
    // What the app writes there is mostly its saved state, in base64.
    const auto body = state.range (0) == typical ? "<VALUE name=\"lastState\" val=\""
                                                       + juce::String::repeatedString ("QUJD", (int) bytes / 4) + "\"/>"
                                                 : xmlBody ((int) state.range (0), bytes);
    writeFile (file, "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"filterState\" val=\"AAAA\"/>" + body
                         + "</PROPERTIES>");
    bool accepted = false;
    for (auto _ : state)
        accepted = StandaloneSettingsFile::check (file).wasOk();
    countDocument (state, file.getSize(), accepted);
}

void presetTextParse (benchmark::State& state)
{
    const auto text = stateDocument ((int) state.range (0), bytesOf ((int) state.range (1), presetTextCap));
    bool accepted = false;
    for (auto _ : state)
        accepted = text.length() <= MorveltLabsEditor::maximumStateTextLength
                   && OutsideXml::parse (text, nullptr, OutsideXml::Extent::singleElement) != nullptr;
    countDocument (state, (juce::int64) text.getNumBytesAsUTF8(), accepted);
}

void helpFileRead (benchmark::State& state)
{
    const auto file = scratchFolder().getChildFile ("KZR Gravlow_help.json");
    writeFile (file, helpDocument ((int) state.range (0), bytesOf ((int) state.range (1), helpCap)));
    juce::var parsed;
    bool accepted = false;
    for (auto _ : state)
        accepted = UserHelpFile::read (file, parsed).wasOk();
    state.counters["bytes"] = (double) file.getSize();
    state.counters["accepted"] = accepted ? 1.0 : 0.0;
    state.SetLabel (helpShapeNames[state.range (0)]);
}

void xmlShapes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "shape", "quarters" });
    for (int shape = 0; shape < numXmlShapes; ++shape)
        for (int quarters : { 1, 2, 4, 8 })
            b->Args ({ shape, quarters });
    b->Unit (benchmark::kMillisecond)->MinTime (0.2);
}

void settingsShapes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "shape", "quarters" });
    for (int shape : { (int) typical, (int) children, (int) attributes })
        for (int quarters : { 1, 2, 4, 8 })
            b->Args ({ shape, quarters });
    b->Unit (benchmark::kMillisecond)->MinTime (0.2);
}

void jsonShapes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "shape", "quarters" });
    for (int shape : { (int) helpEntries, (int) helpKeys, (int) helpLimits })
        for (int quarters : { 1, 2, 4, 8 })
            b->Args ({ shape, quarters });
    b->Unit (benchmark::kMillisecond)->MinTime (0.2);
}

BENCHMARK (hostStateParse)->Apply (xmlShapes);
BENCHMARK (hostStateSave)->Apply (xmlShapes);
BENCHMARK (settingsRead)->Apply (xmlShapes);
BENCHMARK (settingsParse)->Apply (xmlShapes);
BENCHMARK (makerWideSave)->Apply (settingsShapes);
BENCHMARK (makerWideWrite)->ArgName ("quarters")->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond);
BENCHMARK (productSettingsSave)->Apply (settingsShapes);
BENCHMARK (settingsWriteCheck)->Apply (settingsShapes);
BENCHMARK (standaloneCheck)->Apply (xmlShapes);
BENCHMARK (presetTextParse)->Apply (xmlShapes);
BENCHMARK (helpFileRead)->Apply (jsonShapes);
} // namespace

int main (int argc, char** argv)
{
    // The maker folder below a scratch folder of the bench's own.
    const auto folder = scratchFolder();
    folder.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    ensureMakerFolderExists();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        ProductSettings::releaseSettingsDocument();
    }
    benchmark::Shutdown();
    folder.deleteRecursively();
    return 0;
}
