/*
 * Puts entries that are no usable settings file in a reader's path, runs the reader on a thread
 * with a small stack under a watchdog, and compares a description of the entry before and after.
 * place creates the entry, describeEntry identifies it without following links or opening pipes,
 * and runOnSmallStack turns endless reading or deep recursion into a visible failure. The later
 * tests cover recovery once a file is mended, a deeply nested host state, and the Standalone
 * settings file, whose individual values are checked too.
 */
#include <gtest/gtest.h>

#include "framework/GlobalParamList.h"
#include "framework/OutsideXml.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/StandaloneSettingsFile.h"
#include "support/SettingsFolder.h"
#include "support/TestProcessor.h"
#include "support/Watchdog.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Every reader of the maker folder meets what another program may have left in a settings file's
// place: a pipe, a link to a device, a folder, a file far too large, XML nested deeply enough to
// exhaust a small stack, a typo. Each reads it as a missing file, writes nothing over it, and
// comes back at once, on a thread with a small stack.

using namespace gravlow::test;

namespace
{
enum class Hostile
{
    // Opening a pipe for reading normally blocks until a writer comes, and none does here.
    pipe,
    // The device never reports an end, so reading it to the end would go on until memory runs out.
    deviceLink,
    folder,
    overCap,
    deepXml,
    typo
};

// clang-format off
const std::pair<Hostile, const char*> hostileEntries[] = {
    { Hostile::pipe, "a named pipe" },           { Hostile::deviceLink, "a link to /dev/zero" },
    { Hostile::folder, "a folder" },             { Hostile::overCap, "a file beyond the size cap" },
    { Hostile::deepXml, "XML nested 100000 deep" }, { Hostile::typo, "a typo" },
};
// clang-format on

void place (Hostile kind, const juce::File& file)
{
    // mkfifo and symlink fail on an existing path, so whatever the last round left is removed
    // first; a link is deleted and not followed.
    file.deleteRecursively();
    const auto path = file.getFullPathName();
    switch (kind)
    {
        case Hostile::pipe: ASSERT_EQ (::mkfifo (path.toRawUTF8(), 0600), 0); break;
        case Hostile::deviceLink: ASSERT_EQ (::symlink ("/dev/zero", path.toRawUTF8()), 0); break;
        case Hostile::folder: ASSERT_TRUE (file.createDirectory().wasOk()); break;
        case Hostile::overCap:
        {
            // A valid settings file, padded past the cap with a comment.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out << "<MorveltLabs><mouseSensitivity>150</mouseSensitivity><!--";
            const juce::String padding = juce::String::repeatedString ("x", 1024 * 1024);
            // Nine blocks of 1 MiB make 9 MiB of comment, written from one block of text rather
            // than built as a whole. The document is well formed, so its size is the ground for
            // refusing it.
            for (int i = 0; i < 9; ++i)
                out << padding;
            out << "--></MorveltLabs>";
            break;
        }
        case Hostile::deepXml:
            // 100000 opening tags of three bytes are about 300 KB, a small file whose trouble is
            // its depth, and none of the tags is closed.
            ASSERT_TRUE (file.replaceWithText ("<MorveltLabs>" + juce::String::repeatedString ("<a>", 100000)));
            break;
        case Hostile::typo:
            // presets is opened and not closed. The 150 before it tells a strict reader from a
            // lenient one: a reader that keeps what it parsed shows 150, one that refuses the file
            // shows the default 100.
            ASSERT_TRUE (file.replaceWithText ("<MorveltLabs><mouseSensitivity>150</mouseSensitivity>"
                                               "<otherProduct mode=\"3\">keep</otherProduct><presets></MorveltLabs>"));
            break;
    }
}

/** What is at a path, without reading through it: its type, a link's target, a file's bytes. */
juce::String describeEntry (const juce::File& file)
{
    struct stat info = {};
    // lstat looks at a link itself; stat would describe /dev/zero instead.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    if (S_ISLNK (info.st_mode))
    {
        // readlink adds no terminator and returns -1 on failure, so the length is passed on
        // explicitly and clamped to 0. One byte of the buffer is left unused by the call.
        char target[256] = {};
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        return "link to " + juce::String (target, (size_t) juce::jmax ((ssize_t) 0, length));
    }
    if (S_ISREG (info.st_mode))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        juce::uint64 hash = 14695981039346656037ull; // FNV-1a
        // The cast to an unsigned byte matters: a negative char would be widened with set upper
        // bits before the xor. The product wraps modulo 2^64, as unsigned arithmetic does.
        for (size_t i = 0; i < bytes.getSize(); ++i)
            hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;
        return "file of " + juce::String ((juce::int64) bytes.getSize()) + " bytes, hash "
               + juce::String::toHexString ((juce::int64) hash);
    }
    // Covers pipes and folders by type and permission bits: a pipe made with 0600 gives 0x1000 for
    // the type and 0x180 for the permissions, hence "mode 1180".
    return "mode " + juce::String::toHexString ((int) info.st_mode);
}

/** Runs work on a thread with a 256 KB stack; a hang aborts with what did not finish. */
void runOnSmallStack (const juce::String& what, const std::function<void()>& work)
{
    struct SmallStackThread : juce::Thread
    {
        explicit SmallStackThread (const std::function<void()>& w) : juce::Thread ("small stack", 256 * 1024), work (w)
        {}
        void run() override { work(); }
        const std::function<void()>& work;
    };

    SmallStackThread thread (work);
    // In place before the thread starts, which is then waited for without a limit of its own: a
    // hang is the watchdog's to end. It is destroyed before the thread object, once the wait is
    // over.
    const Watchdog watchdog (what.toRawUTF8(), 60);
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (-1));
}

class OutsideFiles : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() { resetMakerFolder(); }
};

/** One reader of the maker folder: what it reads, and what it must make of a hostile entry. */
struct Reader
{
    const char* name;
    const char* fileName;
    // Does its own checks, with trace in their messages, since it runs on another thread and
    // returns nothing. An ASSERT that fails in it ends this function but not the round.
    std::function<void (const std::string& trace)> readAndWrite;
};
} // namespace

// Five readers against six entries make 30 rounds. What a reader must make of each entry is what
// it would make of no file: default values, no presets, the first user slot free.
TEST_F (OutsideFiles, EveryReaderTakesWhatItCannotUseForAMissingFileAndLeavesItAsItIs)
{
    const Reader readers[] = {
        { "maker-wide settings", "global.conf",
          [] (const std::string& trace) {
              auto settings = GlobalParamList::createMakerWideSettings();
              // The over-large and the mistyped file both contain 150, so 100 shows that nothing
              // of them was used.
              EXPECT_EQ (settings->getParameter (1).getIntValue(), 100) << trace << ": the default";
              EXPECT_TRUE (settings->getReadProblem().isNotEmpty()) << trace;
              settings->getParameter (1).setValue (true, 170.0);
              EXPECT_FALSE (settings->save()) << trace << ": never written over";
              EXPECT_TRUE (settings->getReadProblem().isNotEmpty()) << trace;
          } },
        { "product settings", "KZR Gravlow.conf",
          [] (const std::string& trace) {
              juce::String path, value;
              EXPECT_FALSE (
                  ProductSettings::getSetting (productFile, path, "rendering", "always_highest_quality", {}, value))
                  << trace;
              EXPECT_FALSE (
                  ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "no"))
                  << trace;
          } },
        { "user presets", "KZR Gravlow.conf",
          [] (const std::string& trace) {
              std::unique_ptr<ParamManager> pm (makeTestParamManager());
              EXPECT_EQ (pm->loadUserPresets (productFile), 0) << trace;
              EXPECT_EQ (pm->findFreeUserPresetSlot (productFile), testFactoryCount) << trace;
              pm->currentIndex = testFactoryCount;
              EXPECT_FALSE (pm->saveUserPreset (productFile)) << trace;
              EXPECT_FALSE (pm->deleteUserPreset (productFile, testFactoryCount)) << trace;
          } },
        { "a processor starting and saving a preset", "KZR Gravlow.conf",
          [] (const std::string& trace) {
              TestProcessor p;
              auto& sm = p.stateManager;
              sm.getParamManager().currentIndex = testFactoryCount;
              p.setParameterWithHistory (gainIndex, 0.9f);
              // The precondition of the last check: without a change there would be no mark for
              // the failed save to keep.
              ASSERT_TRUE (sm.modified) << trace;
              EXPECT_FALSE (sm.saveUserPreset()) << trace << ": a failed save is no success";
              EXPECT_TRUE (sm.modified) << trace << ": the preset is still marked as changed";
          } },
        { "a processor starting with the maker-wide settings", "global.conf",
          [] (const std::string& trace) {
              TestProcessor p;
              EXPECT_EQ (p.globalSettings.getParameter (1).getIntValue(), 100) << trace;
              EXPECT_TRUE (p.globalSettings.getReadProblem().isNotEmpty()) << trace;
          } },
    };

    for (const auto& reader : readers)
    {
        for (const auto& [kind, entryName] : hostileEntries)
        {
            const auto trace = juce::String (reader.name) + " with " + entryName;
            reset();
            const auto file = makerFile (reader.fileName);
            place (kind, file);
            const auto before = describeEntry (file);

            runOnSmallStack (trace, [&] { reader.readAndWrite (trace.toStdString()); });

            EXPECT_EQ (describeEntry (file), before) << trace << ": the entry is left exactly as it was";
        }
    }
}

TEST_F (OutsideFiles, AMendedGlobalFileIsReadAndWrittenAgain)
{
    const auto file = makerFile ("global.conf");
    place (Hostile::typo, file);
    auto settings = GlobalParamList::createMakerWideSettings();
    EXPECT_FALSE (settings->save());

    // The user mends the typo; the next write merges into their file, keeping the other entry.
    ASSERT_TRUE (file.replaceWithText ("<MorveltLabs><mouseSensitivity>150</mouseSensitivity>"
                                       "<otherProduct mode=\"3\">keep</otherProduct></MorveltLabs>"));
    // The same object reads the file again, which replaces the default with 150 and clears the
    // problem of the first read.
    settings->readFile ("global.conf");
    EXPECT_EQ (settings->getParameter (1).getIntValue(), 150);
    EXPECT_TRUE (settings->getReadProblem().isEmpty());
    settings->getParameter (1).setValue (true, 170.0);
    ASSERT_TRUE (settings->save());

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (findChildIgnoringCase (*root, "mouseSensitivity")->getAllSubText(), "170");
    EXPECT_EQ (findChildIgnoringCase (*root, "otherProduct")->getAllSubText(), "keep");
}

TEST_F (OutsideFiles, ADeeplyNestedHostStateChunkIsRefusedAndTheInstanceStaysUsable)
{
    // A shared session's state chunk of a few hundred kilobytes: one state element around
    // nesting far beyond what this system writes.
    const auto deep = "<KZRGravlow gain=\"10.0\">" + juce::String::repeatedString ("<a>", 100000);
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    // The length counts the text and its NUL: 24 bytes of opening tag, 300000 of nesting and the
    // NUL make 300025. With the two integers before the text the chunk is 300033 bytes.
    out.writeInt ((int) deep.getNumBytesAsUTF8() + 1);
    out << deep;
    out.writeByte (0);
    out.flush();

    TestProcessor p;
    // Leaves neither the default 50 nor the chunk's 10 in place, so the value checked below has to
    // come from the restoring.
    p.setParameterWithHistory (gainIndex, 0.9f);
    runOnSmallStack ("restoring a deeply nested state chunk",
                     [&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); });

    // Refused like a broken chunk: the default state, and the instance works on.
    EXPECT_DOUBLE_EQ (p.getProductParameter (gainIndex).getValue(), 50.0);
    p.setParameterWithHistory (gainIndex, 0.2f);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    TestProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_DOUBLE_EQ (restored.getProductParameter (gainIndex).getValue(), 20.0);
}

TEST_F (OutsideFiles, TheStandaloneAppReadsOnlyASettingsFileTheFrameworkCanReadSafely)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("KZR Gravlow.settings");

    // What the framework itself writes there is read, and so is nothing at all.
    EXPECT_TRUE (StandaloneSettingsFile::check (file).wasOk()) << "no file yet";
    {
        // The file is written by JUCE's own PropertiesFile, so the check is held to the real
        // format, with XML stored as the text of a value.
        juce::PropertiesFile written (file, {});
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        written.setValue ("audioSetup", &setup);
        written.setValue ("filterState", "AAAA");
        // A value that begins like markup and is not XML: the check must not demand that each
        // value parses.
        written.setValue ("lastStateFile", "<not XML, only text>");
        ASSERT_TRUE (written.save());
    }
    EXPECT_TRUE (StandaloneSettingsFile::check (file).wasOk()) << file.loadFileAsString();

    // Every hostile entry, and deep XML hidden in a value that the framework parses once more.
    const auto deepValue = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"audioSetup\" val=\""
                           + juce::String::repeatedString ("&lt;a&gt;", OutsideXml::maximumDepth + 1)
                           + "\"/></PROPERTIES>";
    for (const auto& [kind, entryName] : hostileEntries)
    {
        const juce::String trace (entryName);
        place (kind, file);
        const auto before = describeEntry (file);
        juce::Result checked = juce::Result::ok();
        runOnSmallStack (trace, [&] { checked = StandaloneSettingsFile::check (file); });
        EXPECT_TRUE (checked.failed()) << trace;
        EXPECT_TRUE (checked.getErrorMessage().isNotEmpty()) << trace;
        EXPECT_EQ (describeEntry (file), before) << trace;
    }
    // The outer document is two levels deep; the nesting is escaped and appears once the value is
    // decoded, one level beyond maximumDepth. The last round's file is removed first.
    ASSERT_TRUE (file.deleteRecursively() && file.replaceWithText (deepValue));
    const auto checked = StandaloneSettingsFile::check (file);
    EXPECT_TRUE (checked.failed()) << "deep XML in a value";
    EXPECT_TRUE (checked.getErrorMessage().contains ("audioSetup")) << checked.getErrorMessage();
    folder.deleteRecursively();
}

TEST_F (OutsideFiles, TheStandaloneAppReadsOnlyValuesItCanDecode)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("KZR Gravlow.settings");

    // The processor's state as the framework writes it: its size, a dot, base64.
    juce::MemoryBlock state;
    TestProcessor().getStateInformation (state);
    const auto encoded = state.toBase64Encoding();
    const auto data = encoded.fromFirstOccurrenceOf (".", false, false);
    // Each character carries 6 bits, so the data holds three bytes for every four characters: 8
    // characters hold 6 bytes, and 10 hold 7 because the half byte is dropped. This is the largest
    // size accepted; one more is refused.
    const auto holds = juce::String ((int) (data.length() * 3 / 4));

    struct Case
    {
        // Also looked for in the error message, so it is the value's real name in the file and may
        // repeat.
        const char* name;
        juce::String value;
        // Several refused numbers sit where a careless conversion goes wrong: 4294967295 is -1 in
        // 32 bits, 18446744073709551616 is 2^64 and becomes 0 in 64 bits, and -6442450944 keeps
        // just 2147483648 in its low 32 bits, which as an int is the lowest one.
        bool read;
    };
    // clang-format off
    const Case cases[] = {
        { "filterState",  encoded,                          true  },
        { "filterState",  holds + "." + data,               true  }, // all the text can hold
        { "filterState",  "AAAA",                           true  }, // no block: ignored
        { "filterState",  "0.",                             true  },
        { "filterState",  juce::String ((int) (data.length() * 3 / 4) + 1) + "." + data, false },
        { "filterState",  "-1." + data,                     false },
        { "filterState",  "4294967295." + data,             false },
        { "filterState",  "2147483647." + data,             false },
        { "filterState",  "18446744073709551616." + data,   false }, // wraps to 0 unchecked
        { "filterState",  " 99999999." + data,              false },
        { "windowX",      "120",                            true  },
        { "windowY",      "-1600",                          true  },
        { "windowX",      "2147483647",                     false },
        { "windowY",      "-2147483647",                    false },
        { "windowX",      "3000000",                        false },
        { "windowX",      "-1000000",                       true  },
        { "windowX",      "-2147483648",                    false }, // the lowest int
        { "windowY",      "-6442450944",                    false }, // its low 32 bits, beyond the range
        { "windowX",      "120px",                          false },
        { "windowY",      "",                               false },
        { "shouldMuteInput", "1",                           true  },
        { "shouldMuteInput", "0",                           true  },
        { "shouldMuteInput", "-2147483647",                 true  },
        { "shouldMuteInput", "-2147483648",                 false },
        { "shouldMuteInput", "99999999999999999999",        false },
        { "shouldMuteInput", "yes",                         false },
        { "lastStateFile", "4294967295.",                   true  }, // a path only shown
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const auto trace = juce::String (c.name) + " = " + c.value.substring (0, 40);
        {
            juce::PropertiesFile written (file, {});
            written.setValue (c.name, c.value);
            ASSERT_TRUE (written.save()) << trace;
        }
        const auto before = describeEntry (file);
        const auto checked = StandaloneSettingsFile::check (file);
        EXPECT_EQ (checked.wasOk(), c.read) << trace << ": " << checked.getErrorMessage();
        if (! c.read)
            EXPECT_TRUE (checked.getErrorMessage().contains (c.name)) << checked.getErrorMessage();
        EXPECT_EQ (describeEntry (file), before) << trace;
        // PropertiesFile loads an existing file when it is built, so without this a refused value
        // would stay on and fail the cases after it.
        ASSERT_TRUE (file.deleteFile());
    }
    folder.deleteRecursively();
}
