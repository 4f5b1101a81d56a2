#include <gtest/gtest.h>

#include "ForeignWriter.h"
#include "framework/OutsideFile.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <thread>

// Another process rewrites the maker folder's files while instances are built here and their
// settings, maker-wide settings and user presets are saved. Neither side's write is lost, and a
// reader never sees a file half-written or gone.

using namespace gravlow::test;

namespace
{
/** The document in file, or a new root when there is none. */
std::unique_ptr<juce::XmlElement> readOrNew (const juce::File& file)
{
    auto root = file.existsAsFile() ? juce::parseXML (file) : nullptr;
    return root != nullptr ? std::move (root) : std::make_unique<juce::XmlElement> ("MorveltLabs");
}

/** A whole document as this system writes it: it parses and ends with its root's end tag. */
bool isWholeDocument (const juce::String& text)
{
    return text.endsWith ("</MorveltLabs>\r\n") && juce::parseXML (text) != nullptr;
}

juce::XmlElement* presetNumbered (const juce::XmlElement& root, int number)
{
    if (auto* presets = findChildIgnoringCase (root, "presets"))
        for (auto* p = presets->getFirstChildElement(); p != nullptr; p = p->getNextElement())
            if (p->getIntAttribute ("_No_") == number)
                return p;
    return nullptr;
}
} // namespace

TEST (SharedMakerFolderThreading, NoWriteOfEitherProcessIsLostAndNoReaderSeesAPartialFile)
{
    juce::File (getMakerFolderPath()).deleteRecursively();
    ProductSettings::releaseSettingsDocument();
    ASSERT_TRUE (ensureMakerFolderExists());

    constexpr int rounds = 12;
    std::atomic<int> ownRounds { 0 };
    std::atomic<bool> foreignDone { false }, readersDone { false };
    std::atomic<int> partialReads { 0 }, vanished { 0 }, foreignFailures { 0 };

    // The other process: after each round here, one locked read-modify-write of each file.
    std::thread foreign ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            if (! waitUntil ([&] { return ownRounds.load() > i || ownRounds.load() >= rounds; }))
                break;
            const ForeignLock lock;
            if (! lock.held())
            {
                ++foreignFailures;
                break;
            }
            auto product = readOrNew (makerFile (productFile));
            setChildAttribute (*product, "foreign", "k" + juce::String (i), juce::String (i));
            auto* presets = findChildIgnoringCase (*product, "presets");
            if (presets == nullptr)
                presets = product->createNewChildElement ("presets");
            if (auto* preset = presetNumbered (*product, 1001))
                preset->setAttribute ("gain", i);
            else
            {
                auto* created = presets->createNewChildElement ("preset");
                created->setAttribute ("_No_", 1001);
                created->setAttribute ("_Name_", "Theirs");
                created->setAttribute ("gain", i);
            }

            auto global = readOrNew (makerFile ("global.conf"));
            global->createNewChildElement ("foreignEntry" + juce::String (i));
            auto* sensitivity = findChildIgnoringCase (*global, "mouseSensitivity");
            if (sensitivity == nullptr)
                sensitivity = global->createNewChildElement ("mouseSensitivity");
            sensitivity->deleteAllChildElements();
            sensitivity->addTextElement (juce::String (101 + i));

            if (! replaceByRename (makerFile (productFile), product->toString (xmlFileFormat))
                || ! replaceByRename (makerFile ("global.conf"), global->toString (xmlFileFormat)))
                ++foreignFailures;
        }
        foreignDone = true;
    });

    // A reader of both files, as any process reads them: once a file is there, every read finds a
    // whole document.
    std::thread reader ([&] {
        bool seen[2] = { false, false };
        while (! readersDone)
            for (int f = 0; f < 2; ++f)
            {
                const auto file = makerFile (f == 0 ? productFile : juce::String ("global.conf"));
                juce::MemoryBlock bytes;
                const auto read = OutsideFile::readBytes (file, OutsideFile::maximumSettingsFileBytes, bytes);
                if (! read.wasRead())
                {
                    if (seen[f] || ! read.isMissing())
                        ++vanished;
                    continue;
                }
                seen[f] = true;
                if (! isWholeDocument (bytes.toString()))
                    ++partialReads;
            }
    });

    // This process: an instance per round, built while the other process writes, saving a
    // product setting, a maker-wide setting and a user preset.
    for (int j = 0; j < rounds; ++j)
    {
        TestProcessor processor;
        auto& sm = processor.stateManager;
        EXPECT_TRUE (sm.setSetting ("own", "k" + juce::String (j), juce::String (j))) << j;

        processor.globalSettings.getParameter (3).setValueFromText (j % 2 == 0 ? "yes" : "no");
        EXPECT_TRUE (processor.globalSettings.save()) << j << ": " << processor.globalSettings.getWriteProblem();

        auto& pm = sm.getParamManager();
        {
            const juce::ScopedLock sl (sm.mutex);
            pm.currentIndex = testFactoryCount; // preset number 1000
            pm.getParameter (gainIndex).setValue (true, (double) j);
        }
        EXPECT_TRUE (sm.saveUserPreset()) << j;
        ++ownRounds;
    }

    foreign.join();
    readersDone = true;
    reader.join();
    ASSERT_EQ (foreignFailures.load(), 0);
    EXPECT_EQ (partialReads.load(), 0);
    EXPECT_EQ (vanished.load(), 0);

    const auto product = juce::parseXML (makerFile (productFile));
    const auto global = juce::parseXML (makerFile ("global.conf"));
    ASSERT_NE (product, nullptr);
    ASSERT_NE (global, nullptr);
    juce::String value;
    for (int i = 0; i < rounds; ++i)
    {
        const auto key = "k" + juce::String (i);
        EXPECT_TRUE (getChildAttribute (product->getFirstChildElement(), "own", key, {}, value)) << key;
        EXPECT_TRUE (getChildAttribute (product->getFirstChildElement(), "foreign", key, {}, value)) << key;
        EXPECT_NE (global->getChildByName ("foreignEntry" + juce::String (i)), nullptr) << i;
    }
    auto* own = presetNumbered (*product, 1000);
    auto* theirs = presetNumbered (*product, 1001);
    ASSERT_NE (own, nullptr);
    ASSERT_NE (theirs, nullptr);
    EXPECT_EQ (own->getDoubleAttribute ("gain"), (double) (rounds - 1));
    EXPECT_EQ (theirs->getIntAttribute ("gain"), rounds - 1);
    // The other process wrote last: its value stands, and this side's last change too.
    EXPECT_EQ (findChildIgnoringCase (*global, "mouseSensitivity")->getAllSubText(), juce::String (100 + rounds));
    EXPECT_EQ (findChildIgnoringCase (*global, "checkForUpdate")->getAllSubText(),
               (rounds - 1) % 2 == 0 ? "yes" : "no");

    ProductSettings::releaseSettingsDocument();
    juce::File (getMakerFolderPath()).deleteRecursively();
}
