#pragma once

// The fixture of the local data package tests.

#include <gtest/gtest.h>

#include "framework/ProductSettingsDocument.h"
#include "support/TestEnvironment.h"
#include "LocalDataTestSupport.h"

namespace localdata_test
{
// A user's application-data folder in miniature: the maker folder, files outside it that links
// point at, and a folder of packages.
class LocalData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = gravlow::test::makeFreshFolder ("localdata");
        maker = root.getChildFile ("Morvelt Labs");
        outside = root.getChildFile ("outside");
        packages = root.getChildFile ("packages");
        outside.createDirectory();
        packages.createDirectory();
        writeFile (outside, "secret.txt", "outside data");
    }

    void TearDown() override { ProductSettings::releaseSettingsDocument(); }

    void makeTypicalData()
    {
        writeFile (maker, "global.conf", "<MorveltLabs><sliderMode>linear</sliderMode></MorveltLabs>");
        writeFile (maker, "KZR Gravlow.conf", "<MorveltLabs><presets/></MorveltLabs>");
        writeFile (maker, "sub/file.ext", "in a sub-folder");
        writeFile (maker, "sub/deeper/x.bin", juce::String ("binary"));
    }

    juce::File writePackage (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = packages.getChildFile (name);
        if (bytes.getSize() == 0)
            file.create(); // replaceWithData would delete the file instead
        else
            file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File root, maker, outside, packages;
};

// A global.conf that its reader accepts.
inline const char* const newGlobal = "<MorveltLabs><sliderMode>velocity</sliderMode></MorveltLabs>";

inline juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace localdata_test
