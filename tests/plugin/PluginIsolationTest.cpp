// The plug-in binaries in a host process: they export their entry points only, and two builds in
// one process keep to their own code and state even when the host loads them into its global
// namespace.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
juce::File vst3Library (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

/** The names an ELF shared object defines in its dynamic symbol table. */
std::set<std::string> definedDynamicSymbols (const juce::File& library)
{
    juce::MemoryBlock image;
    std::set<std::string> names;
    if (! library.loadFileAsData (image) || image.getSize() < sizeof (Elf64_Ehdr))
        return names;

    const auto* base = static_cast<const char*> (image.getData());
    const auto size = image.getSize();
    const auto* header = reinterpret_cast<const Elf64_Ehdr*> (base);
    if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_shoff + (size_t) header->e_shnum * sizeof (Elf64_Shdr) > size)
        return names;

    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i)
    {
        const auto& table = sections[i];
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= header->e_shnum)
            continue;
        const auto& strings = sections[table.sh_link];
        if (table.sh_offset + table.sh_size > size || strings.sh_offset + strings.sh_size > size)
            return names;

        const auto* symbols = reinterpret_cast<const Elf64_Sym*> (base + table.sh_offset);
        for (size_t k = 0; k < table.sh_size / sizeof (Elf64_Sym); ++k)
            if (symbols[k].st_shndx != SHN_UNDEF && symbols[k].st_name < strings.sh_size
                && ELF64_ST_BIND (symbols[k].st_info) != STB_LOCAL)
                names.insert (base + strings.sh_offset + symbols[k].st_name);
    }
    return names;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

/** Mean of channel 0 over the last quarter second after 2 s of DC plus a 1 kHz tone. */
double dcLeftAfterTwoSeconds (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> audio (2, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (
                c, i, (float) (0.25 + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    gravlow::host::processInBlocks (plugin, audio, { 512 });
    double sum = 0.0;
    for (int i = 84000; i < 96000; ++i)
        sum += audio.getSample (0, i);
    return sum / 12000.0;
}
} // namespace

TEST (PluginIsolation, BinariesExportOnlyTheirEntryPoints)
{
    const struct
    {
        juce::File library;
        std::set<std::string> entryPoints;
    } cases[] = {
        { vst3Library (juce::File (GRAVLOW_VST3_BUNDLE)), { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { juce::File (GRAVLOW_LV2_SO), { "lv2_descriptor", "lv2ui_descriptor" } },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.library.existsAsFile()) << c.library.getFullPathName();
        const auto exported = definedDynamicSymbols (c.library);
        EXPECT_EQ (exported, c.entryPoints) << c.library.getFileName() << " exports " << exported.size() << " symbols";
    }
}

TEST (PluginIsolation, TwoBuildsInOneProcessKeepTheirOwnState)
{
    // A second build of the VST3 (a copy under another name), loaded the way some hosts load
    // plug-ins: into the global namespace, where the dynamic linker looks first for every name
    // another library asks for. Then the build-tree VST3 through JUCE's hosting.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto original = juce::File (GRAVLOW_VST3_BUNDLE);
    const auto copy = folder.getFile().getChildFile ("KZR Gravlow Second Build.vst3");
    ASSERT_TRUE (original.copyDirectoryTo (copy));
    ASSERT_TRUE (copy.getChildFile ("Contents/x86_64-linux/" + original.getFileNameWithoutExtension() + ".so")
                     .moveFileTo (vst3Library (copy)));
    void* global = dlopen (vst3Library (copy).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE (global, nullptr) << dlerror();

    {
        juce::String error;
        auto first = gravlow::host::loadPlugin ("VST3", copy, 48000.0, 512, error);
        ASSERT_NE (first, nullptr) << error;
        auto second = gravlow::host::loadPlugin ("VST3", original, 48000.0, 512, error);
        ASSERT_NE (second, nullptr) << error;
        first->prepareToPlay (48000.0, 512);
        second->prepareToPlay (48000.0, 512);

        // "Bypass All" holds for every instance of one build, and for no other build.
        findParameter (*first, "Bypass All")->setValueNotifyingHost (1.0f);
        EXPECT_NEAR (dcLeftAfterTwoSeconds (*first), 0.25, 1e-3) << "the first build bypasses itself";
        EXPECT_NEAR (dcLeftAfterTwoSeconds (*second), 0.0, 1e-3) << "the second build still filters";

        first->releaseResources();
        second->releaseResources();
    }
    dlclose (global);
}
