#include <gtest/gtest.h>

#include "ForeignWriter.h"
#include "framework/GlobalParamList.h"
#include "framework/ParamManager.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "support/SettingsFolder.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// What the user (or another program) did to a settings file is respected by every writer: a link
// in the file's place stays a link and nothing is written through it, a read-only file stays as
// it is, a lock held by another process is waited on only briefly; each save then fails and says
// so. A file that another process wrote is read before anything is written over it, and a change
// is seen even when it keeps the file's time stamp.

using namespace gravlow::test;

namespace
{
class ProtectedSettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() { resetMakerFolder(); }
};

const juce::String validDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MorveltLabs>"
                                  "<mouseSensitivity>150</mouseSensitivity><id>123</id>"
                                  "<rendering always_highest_quality=\"no\"/>"
                                  "<presets><preset _No_=\"1001\" _Name_=\"Theirs\" gain=\"10\"/></presets>"
                                  "</MorveltLabs>\r\n");

/** One writer of the maker folder, from a fresh start: true when it reports the save as done. */
struct Writer
{
    const char* name;
    const char* fileName;
    std::function<bool (std::string& problem)> save;
};

const Writer writers[] = {
    { "a maker-wide setting", "global.conf",
      [] (std::string& problem) {
          auto settings = GlobalParamList::createMakerWideSettings();
          settings->getParameter (1).setValueFromText ("170");
          const bool saved = settings->save();
          problem = settings->getWriteProblem().toStdString();
          return saved;
      } },
    { "a product setting", "KZR Gravlow.conf",
      [] (std::string& problem) {
          juce::String path;
          const bool saved =
              ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "yes");
          problem = saved ? "" : "refused";
          return saved;
      } },
    { "a user preset", "KZR Gravlow.conf",
      [] (std::string& problem) {
          std::unique_ptr<ParamManager> pm (makeTestParamManager());
          pm->currentIndex = testFactoryCount; // the first user slot
          const bool saved = pm->saveUserPreset (productFile);
          problem = saved ? "" : "refused";
          return saved;
      } },
};

/** What is in a file's place: the entry's kind and link target, and the bytes and mode a reader
    of the path sees. */
struct Entry
{
    mode_t type = 0;
    std::string linkTarget;
    juce::String bytes;
    mode_t mode = 0;
    bool readable = false;

    bool operator== (const Entry& o) const
    {
        return type == o.type && linkTarget == o.linkTarget && bytes == o.bytes && mode == o.mode
               && readable == o.readable;
    }
};

Entry entryAt (const juce::File& file)
{
    Entry e;
    const auto path = file.getFullPathName();
    struct stat info = {};
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return e;
    e.type = info.st_mode & S_IFMT;
    if (S_ISLNK (info.st_mode))
    {
        char target[4096] = {};
        const auto n = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);
        e.linkTarget.assign (target, n > 0 ? (size_t) n : 0);
    }
    if (::stat (path.toRawUTF8(), &info) == 0)
    {
        e.mode = info.st_mode & 07777;
        e.readable = true;
        e.bytes = file.loadFileAsString();
    }
    return e;
}

std::ostream& operator<< (std::ostream& out, const Entry& e)
{
    return out << "type " << std::oct << e.type << std::dec << " link '" << e.linkTarget << "' mode " << std::oct
               << e.mode << std::dec << " bytes '" << e.bytes << "'";
}

/** What the user put in place of a settings file; linkedFile is where a link points. */
struct Protection
{
    const char* name;
    std::function<void (const juce::File& file, const juce::File& linkedFile)> place;
};

const Protection protections[] = {
    { "a dangling link",
      [] (const juce::File& file, const juce::File& linkedFile) {
          ASSERT_EQ (::symlink (linkedFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
      } },
    { "a link to a regular file",
      [] (const juce::File& file, const juce::File& linkedFile) {
          ASSERT_TRUE (linkedFile.replaceWithText (validDocument));
          ASSERT_EQ (::symlink (linkedFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
      } },
    { "a read-only file",
      [] (const juce::File& file, const juce::File&) {
          ASSERT_TRUE (file.replaceWithText (validDocument));
          ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
      } },
};
} // namespace

TEST_F (ProtectedSettingsFiles, ALinkOrAReadOnlyFileStaysAsItIsAndTheSaveSaysItFailed)
{
    for (const auto& writer : writers)
        for (const auto& protection : protections)
        {
            const auto trace = std::string (writer.name) + " over " + protection.name;
            reset();
            const auto file = makerFile (writer.fileName);
            const auto linkedFile = makeFreshFolder ("linked").getChildFile (writer.fileName);
            protection.place (file, linkedFile);
            const auto before = entryAt (file);
            const auto linkedBefore = entryAt (linkedFile);

            std::string problem;
            EXPECT_FALSE (writer.save (problem)) << trace;
            EXPECT_FALSE (problem.empty()) << trace << ": the failure is told";
            EXPECT_EQ (entryAt (file), before) << trace;
            EXPECT_EQ (entryAt (linkedFile), linkedBefore) << trace << ": nothing written through the link";
        }
}

TEST_F (ProtectedSettingsFiles, TheMakerWideSettingsSayWhyTheyCouldNotBeSaved)
{
    struct Case
    {
        const Protection& protection;
        const char* words;
    };
    for (const auto& c : { Case { protections[0], "link" }, Case { protections[2], "read-only" } })
    {
        reset();
        const auto file = makerFile ("global.conf");
        c.protection.place (file, makeFreshFolder ("linked").getChildFile ("global.conf"));
        auto settings = GlobalParamList::createMakerWideSettings();
        settings->getParameter (0).setValueFromText ("linear");
        EXPECT_FALSE (settings->save()) << c.protection.name;
        EXPECT_TRUE (settings->getWriteProblem().contains (c.words)) << settings->getWriteProblem();
        EXPECT_TRUE (settings->getReadProblem().isEmpty()) << "the file itself is not at fault";
    }
}

TEST_F (ProtectedSettingsFiles, ALockHeldByAnotherProcessRefusesTheSaveAfterABoundedWait)
{
    for (const auto& writer : writers)
    {
        reset();
        const auto file = makerFile (writer.fileName);
        ASSERT_TRUE (file.replaceWithText (validDocument));
        const auto before = entryAt (file);

        const ForeignLock lock;
        ASSERT_TRUE (lock.held());
        std::string problem;
        EXPECT_FALSE (writer.save (problem)) << writer.name;
        EXPECT_FALSE (problem.empty()) << writer.name;
        EXPECT_EQ (entryAt (file), before) << writer.name;
    }
}

TEST_F (ProtectedSettingsFiles, AMakerWideFileThatAppearsAfterItWasFoundMissingIsReadNotOverwritten)
{
    const auto file = makerFile ("global.conf");
    std::unique_ptr<GlobalParamList> settings;
    {
        // Another process holds the lock while this instance starts: the missing file is not
        // created (and nothing is written without the lock); then that process writes it.
        const ForeignLock lock;
        ASSERT_TRUE (lock.held());
        settings = GlobalParamList::createMakerWideSettings();
        EXPECT_FALSE (file.exists()) << "nothing written without the lock";
        EXPECT_TRUE (settings->getWriteProblem().isNotEmpty());
        ASSERT_TRUE (replaceByRename (file, "<MorveltLabs><sliderMode>linear</sliderMode><mouseSensitivity>150"
                                            "</mouseSensitivity><id>123</id><other>keep</other></MorveltLabs>"));
    }

    // This instance changes one setting: only that one is written; the others keep the file's
    // values rather than this instance's defaults.
    settings->getParameter (3).setValueFromText ("yes");
    ASSERT_TRUE (settings->save());
    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    // clang-format off
    struct Expected { const char* id; const char* text; };
    // clang-format on
    for (const auto& e :
         { Expected { "sliderMode", "linear" }, Expected { "mouseSensitivity", "150" }, Expected { "id", "123" },
           Expected { "checkForUpdate", "yes" }, Expected { "other", "keep" } })
    {
        auto* element = root->getChildByName (e.id);
        ASSERT_NE (element, nullptr) << e.id;
        EXPECT_EQ (element->getAllSubText(), e.text) << e.id;
    }
    EXPECT_EQ (settings->getParameter (1).getIntValue(), 150) << "the file's value is taken in memory too";
}

namespace
{
/** Another program's change that keeps the file's modification time to the nanosecond. */
struct SameTimeChange
{
    const char* name;
    std::function<void (const juce::File& file, const juce::String& text)> apply;
};

void setModificationTime (const juce::String& path, const struct timespec& time)
{
    const struct timespec times[2] = { time, time };
    ASSERT_EQ (::utimensat (AT_FDCWD, path.toRawUTF8(), times, 0), 0);
}

struct timespec modificationTimeOf (const juce::File& file)
{
    struct stat info = {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mtim;
}

const SameTimeChange sameTimeChanges[] = {
    { "rewritten in place",
      [] (const juce::File& file, const juce::String& text) {
          const auto time = modificationTimeOf (file);
          juce::FileOutputStream out (file);
          ASSERT_TRUE (out.openedOk());
          out.setPosition (0);
          out.truncate();
          out << text;
          out.flush();
          setModificationTime (file.getFullPathName(), time);
      } },
    { "replaced by a rename",
      [] (const juce::File& file, const juce::String& text) {
          const auto time = modificationTimeOf (file);
          const auto temporary = file.getSiblingFile ("other program's file");
          ASSERT_TRUE (temporary.replaceWithText (text));
          setModificationTime (temporary.getFullPathName(), time);
          ASSERT_EQ (std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
      } },
};
} // namespace

TEST_F (ProtectedSettingsFiles, AChangeThatKeepsTheTimeStampIsStillSeen)
{
    for (const auto& change : sameTimeChanges)
    {
        reset();
        // The maker-wide settings.
        auto settings = GlobalParamList::createMakerWideSettings();
        const juce::int64 clock = 1000000;
        settings->reloadIfModified (clock);
        change.apply (makerFile ("global.conf"), "<MorveltLabs><mouseSensitivity>160</mouseSensitivity></MorveltLabs>");
        settings->reloadIfModified (clock + 1500);
        EXPECT_EQ (settings->getParameter (1).getIntValue(), 160) << change.name;

        // The product settings document.
        juce::String path, out;
        ASSERT_TRUE (ProductSettings::setSetting (productFile, path, "ui", "value", "1"));
        ProductSettings::refreshSettingsDocument (productFile, path);
        change.apply (makerFile (productFile), "<MorveltLabs><ui value=\"2\"/></MorveltLabs>");
        ProductSettings::refreshSettingsDocument (productFile, path);
        ASSERT_TRUE (ProductSettings::getSetting (productFile, path, "ui", "value", {}, out));
        EXPECT_EQ (out, "2") << change.name;
    }
}
