#pragma once

// The maker folder the framework keeps its settings files in, as the framework tests set it up.

#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"

#include <gtest/gtest.h>

namespace gravlow::test
{
/** The test product's settings file in the maker folder. */
inline const juce::String productFile { "KZR Gravlow.conf" };

/** A file of the maker folder. */
inline juce::File makerFile (const juce::String& name)
{
    return juce::File (getMakerFolderPath (name));
}

/** The test product's settings file. */
inline juce::File settingsFile()
{
    return makerFile (productFile);
}

/** An empty maker folder, and nothing left in memory of a settings file read or written before. */
inline void resetMakerFolder()
{
    juce::File (getMakerFolderPath()).deleteRecursively();
    ProductSettings::releaseSettingsDocument();
    settingsLoadedStamp = {};
    ASSERT_TRUE (ensureMakerFolderExists());
}
} // namespace gravlow::test
