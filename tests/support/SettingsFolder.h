#pragma once

// The maker folder the framework keeps its settings files in, as the framework tests set it up.

#include "framework/OutsideFile.h"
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

/** The header of a settings file, without a line end. */
inline const juce::String settingsXmlHeader ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

/** A settings document on one line, as another program writes it, exactly at the settings files'
    cap: the header, the root "MorveltLabs", opening, repeated as often as fits, an element that
    pads it to the cap, and closing. */
inline juce::String oneLineAtTheCap (const juce::String& opening, const juce::String& repeated,
                                     const juce::String& closing)
{
    const auto head = settingsXmlHeader + "<MorveltLabs>" + opening;
    const auto tail = closing + "</MorveltLabs>";
    const juce::String padOpen ("<pad v=\""), padClose ("\"/>");
    const auto fixed =
        (juce::int64) (head.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8() + padOpen.length() + padClose.length());
    const auto each = (juce::int64) repeated.getNumBytesAsUTF8();
    const auto cap = OutsideFile::maximumSettingsFileBytes;
    const auto count = (cap - fixed) / each;

    juce::MemoryOutputStream text;
    text << head;
    for (juce::int64 i = 0; i < count; ++i)
        text << repeated;
    text << padOpen << juce::String::repeatedString ("x", (int) (cap - fixed - count * each)) << padClose << tail;
    return text.toString();
}
} // namespace gravlow::test
