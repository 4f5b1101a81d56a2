/*
 * Sets a save, import or deletion of this process against a lock held by a separate process, then
 * looks at the files to see whose changes survived. A round puts a known document in place, lets
 * the other process take the lock, starts the operation on a background thread and waits until it
 * is seen contending or has ended. The other process then renames its own version into place and
 * lets go, after which both changes are looked for. The refusal test needs no second process: it
 * puts something unusable at the lock's path and runs the same table of writers against it.
 */
#include <gtest/gtest.h>

#include "ForeignWriter.h"
#include "framework/GlobalParamList.h"
#include "framework/LocalDataPackage.h"
#include "framework/MakerFolderLock.h"
#include "framework/ParamManager.h"
#include "framework/ProductSettingsDocument.h"
#include "support/SettingsFolder.h"
#include "support/TestEnvironment.h"
#include "support/TestProcessor.h"

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The maker folder's lock against another process that holds it: every save and the import and
// deletion of the local data wait for it and then keep that process's change; a lock file that
// is not one refuses the saves and says why.

using namespace gravlow::test;

namespace
{
// Holds a value or an absence for each writer to change: the sensitivity is 150 and becomes 170,
// there is no rendering element, and preset 1001 stands where a save adds 1000. A writer's landed
// check is therefore false before its save.
const juce::String lockedDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MorveltLabs>"
                                   "<mouseSensitivity>150</mouseSensitivity><id>123</id>"
                                   "<presets><preset _No_=\"1001\" _Name_=\"Theirs\" gain=\"10\"/></presets>"
                                   "</MorveltLabs>\r\n");

/** What the other process's save makes of lockedDocument. */
const juce::String foreignDocument =
    lockedDocument.replace ("</MorveltLabs>", "<foreign saved=\"yes\"/></MorveltLabs>");

/** One save of this process: it reports done (with the reason when not) and its change is seen
    in the file's root afterwards. */
struct LockedWriter
{
    // Not just a label: the refusal test compares it with "a user preset" to leave out the check
    // of the reason, so a renamed entry changes what is checked.
    const char* name;
    const char* fileName;
    std::function<bool (juce::String& problem)> save;
    std::function<bool (const juce::XmlElement& root)> landed;
};

const LockedWriter lockedWriters[] = {
    { "a maker-wide setting", "global.conf",
      [] (juce::String& problem) {
          auto settings = GlobalParamList::createMakerWideSettings();
          settings->getParameter (1).setValueFromText ("170");
          const bool saved = settings->save();
          problem = settings->getWriteProblem();
          return saved;
      },
      [] (const juce::XmlElement& root) {
          auto* e = findChildIgnoringCase (root, "mouseSensitivity");
          return e != nullptr && e->getAllSubText() == "170";
      } },
    { "a product setting", "KZR Gravlow.conf",
      [] (juce::String& problem) {
          juce::String path;
          return ProductSettings::setSetting (productFile, path, "rendering", "always_highest_quality", "yes",
                                              &problem);
      },
      [] (const juce::XmlElement& root) {
          juce::String value;
          return getChildAttribute (root.getFirstChildElement(), "rendering", "always_highest_quality", {}, value)
                 && value == "yes";
      } },
    { "a user preset", "KZR Gravlow.conf",
      [] (juce::String& problem) {
          std::unique_ptr<ParamManager> pm (makeTestParamManager());
          pm->currentIndex = testFactoryCount; // preset number 1000
          const bool saved = pm->saveUserPreset (productFile);
          // saveUserPreset tells no reason, just success, so a fixed word stands in for it.
          problem = saved ? "" : "refused";
          return saved;
      },
      [] (const juce::XmlElement& root) {
          auto* presets = findChildIgnoringCase (root, "presets");
          int found = 0;
          for (auto* p = presets != nullptr ? presets->getFirstChildElement() : nullptr; p != nullptr;
               p = p->getNextElement())
              found += p->getIntAttribute ("_No_") == 1000 || p->getIntAttribute ("_No_") == 1001 ? 1 : 0;
          // Both numbers have to be there: 1000 is this save's preset and 1001 the one already in
          // the file. A save that rewrote the list with its own preset alone would count 1.
          return found == 2;
      } },
};

class MakerFolderLockAgainstAnotherProcess : public ::testing::Test
{
protected:
    void SetUp() override { resetMakerFolder(); }
    void TearDown() override
    {
        // A case that stopped half-way may have left something else in the lock file's place.
        const auto lock = MakerFolderLock::getLockFilePath();
        // lstat judges the entry itself and not what a link points to, so a link is removed and
        // its target left. unlink does not remove a folder, hence the rmdir after it. A regular
        // lock file stays.
        struct stat info = {};
        if (::lstat (lock.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ::unlink (lock.toRawUTF8()) != 0)
            ::rmdir (lock.toRawUTF8());
        resetMakerFolder();
    }

    /** Runs work on a thread of its own; done tells when it returned. */
    struct Background
    {
        explicit Background (std::function<void()> work)
            : thread ([this, w = std::move (work)] {
                  w();
                  done = true;
              })
        {}
        // Joining here lets a block's closing brace be the point from which the results of work
        // can be read, even those that are not atomic.
        ~Background()
        {
            if (thread.joinable())
                thread.join();
        }
        // Declared before thread because members are built in that order: the new thread may set
        // done at once and needs it to exist.
        std::atomic<bool> done { false };
        std::thread thread;
    };

    /** Until work has either ended or waits for the lock of the other process. */
    static void waitUntilEndedOrWaiting (const Background& work, int contendedBefore)
    {
        // Accepting the end of work as well means an operation that ignores the lock is caught by
        // the caller's check of the file instead of by this wait. A failed ASSERT ends just this
        // helper, so the caller goes on and releases the lock.
        ASSERT_TRUE (
            waitUntil ([&] { return work.done.load() || MakerFolderLock::getContendedTakings() > contendedBefore; }));
    }

    GenerousLockWait generousWait;
};

juce::String textAt (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString() : juce::String ("<missing>");
}
} // namespace

// Shows that a save merges into the file as it is once the lock is free: one that wrote back what
// it had read earlier would drop the foreign element.
TEST_F (MakerFolderLockAgainstAnotherProcess, ASaveWaitsForItAndKeepsTheOtherProcessesChange)
{
    for (const auto& writer : lockedWriters)
    {
        resetMakerFolder();
        const auto file = makerFile (writer.fileName);
        // A null line ending writes the text unchanged, which the later comparison with
        // lockedDocument relies on.
        ASSERT_TRUE (file.replaceWithText (lockedDocument, false, false, nullptr));
        // The other process's save: its new file beside the old one, renamed over it under its lock.
        const auto theirs = makerFile (".foreign-" + juce::String (writer.fileName));
        ASSERT_TRUE (theirs.replaceWithText (foreignDocument, false, false, nullptr));

        LockHolderProcess other;
        ASSERT_TRUE (other.holds()) << writer.name;

        // Sampled before the thread starts. Taken later, it could already include this save's
        // wait, and the rise from, say, 3 to 4 would be missed.
        const int contended = MakerFolderLock::getContendedTakings();
        std::atomic<bool> saved { false };
        juce::String problem;
        {
            Background save ([&] { saved = writer.save (problem); });
            waitUntilEndedOrWaiting (save, contended);
            EXPECT_EQ (textAt (file), lockedDocument) << writer.name << ": nothing written while the lock is held";
            EXPECT_TRUE (other.release ({ { theirs, file } })) << writer.name;
        }

        EXPECT_TRUE (saved.load()) << writer.name << ": " << problem;
        const auto root = juce::parseXML (file);
        ASSERT_NE (root, nullptr) << writer.name;
        EXPECT_NE (root->getChildByName ("foreign"), nullptr) << writer.name << ": the other process's change is kept";
        EXPECT_TRUE (writer.landed (*root)) << writer.name << ": " << textAt (file);
    }
}

TEST_F (MakerFolderLockAgainstAnotherProcess, TheImportAndTheDeletionWaitForItAndLoseNeitherSide)
{
    const auto maker = juce::File (getMakerFolderPath());
    const auto package = makeFreshFolder ("package").getChildFile ("data.zip");
    {
        const auto source = makeFreshFolder ("source").getChildFile ("Morvelt Labs");
        ASSERT_TRUE (source.createDirectory());
        ASSERT_TRUE (source.getChildFile ("global.conf").replaceWithText ("<MorveltLabs><imported/></MorveltLabs>"));
        ASSERT_TRUE (source.getChildFile (productFile).replaceWithText ("<MorveltLabs><imported/></MorveltLabs>"));
        ASSERT_TRUE (LocalDataPackage (source).exportTo (package).wasOk());
    }

    // What differs between the rounds: how the local data is changed and what must be left
    // afterwards. The functions capture locals of the test by reference, which outlive the loop.
    struct Operation
    {
        const char* name;
        std::function<LocalDataReport (LocalDataPackage&)> run;
        std::function<void (const char* name)> checkAfter;
    };
    const Operation operations[] = {
        { "the import", [&] (LocalDataPackage& p) { return p.importFrom (package); },
          [&] (const char* name) {
              // The import is in place, and the other process's save went to the data it replaced.
              EXPECT_TRUE (settingsFile().loadFileAsString().contains ("<imported/>")) << name;
              // The import keeps the replaced data in the backup folder, so the foreign document
              // there shows that the other save landed before the swap. Finding lockedDocument
              // instead would mean the import had not waited.
              const auto backup = LocalDataPackage (maker).getBackupFolder().getChildFile (productFile);
              EXPECT_EQ (textAt (backup), foreignDocument) << name;
          } },
        { "the deletion", [] (LocalDataPackage& p) { return p.deleteLocalData(); },
          [&] (const char* name) { EXPECT_FALSE (maker.exists()) << name; } },
    };

    for (const auto& operation : operations)
    {
        resetMakerFolder();
        LocalDataPackage (maker).getBackupFolder().deleteRecursively();
        ASSERT_TRUE (settingsFile().replaceWithText (lockedDocument, false, false, nullptr));
        const auto theirs = makerFile (".foreign-save");
        ASSERT_TRUE (theirs.replaceWithText (foreignDocument, false, false, nullptr));

        LockHolderProcess other;
        ASSERT_TRUE (other.holds()) << operation.name;

        const int contended = MakerFolderLock::getContendedTakings();
        LocalDataReport report;
        {
            Background work ([&] {
                LocalDataPackage localData (maker);
                report = operation.run (localData);
            });
            waitUntilEndedOrWaiting (work, contended);
            EXPECT_EQ (textAt (settingsFile()), lockedDocument)
                << operation.name << ": the folder stays as it is while the lock is held";
            EXPECT_TRUE (other.release ({ { theirs, settingsFile() } }))
                << operation.name << ": the other process's save went through";
        }

        EXPECT_TRUE (report.wasOk()) << operation.name << ": " << report.message << " " << report.detail;
        operation.checkAfter (operation.name);
    }
    LocalDataPackage (maker).getBackupFolder().deleteRecursively();
}

// Sharing one parent keeps the lock at a fixed path while whole folders beside it change names.
// Were it inside the maker folder, a swap would carry it off and two processes could lock
// different files.
TEST_F (MakerFolderLockAgainstAnotherProcess, TheLockFileLiesBesideTheFolderSoTheSwapNeverMovesIt)
{
    const juce::File maker (getMakerFolderPath());
    EXPECT_EQ (MakerFolderLock::getLockFilePath(),
               maker.getParentDirectory().getFullPathName() + "/.Morvelt Labs.lock");
    LocalDataPackage localData (maker);
    for (const auto& folder : { localData.getStagingFolder(), localData.getBackupFolder() })
        EXPECT_EQ (folder.getParentDirectory(), juce::File (MakerFolderLock::getLockFilePath()).getParentDirectory());
}

//==============================================================================
namespace
{
/** What is in the lock file's place, and the words the refusal has for it. */
struct LockFileKind
{
    const char* name;
    std::function<void (const juce::String& path)> place;
    // A fragment of the reported problem, looked for beside the words "lock file" common to the
    // kinds.
    const char* words;
    // Set where file permissions alone make the lock file unusable, since root is not bound by
    // them.
    bool needsUnprivilegedUser;
};

const LockFileKind lockFileKinds[] = {
    { "a FIFO", [] (const juce::String& path) { ASSERT_EQ (::mkfifo (path.toRawUTF8(), 0666), 0); },
      "is not a regular file", false },
    { "a folder", [] (const juce::String& path) { ASSERT_EQ (::mkdir (path.toRawUTF8(), 0777), 0); },
      "cannot be opened", false },
    { "a link to a regular file",
      [] (const juce::String& path) {
          // The target is an ordinary file that could be locked, so the refusal comes from the
          // link itself and not from where it leads.
          const auto target = makeFreshFolder ("lock-target").getChildFile ("lock");
          ASSERT_TRUE (target.create());
          ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), path.toRawUTF8()), 0);
      },
      "is a link", false },
    { "a dangling link",
      [] (const juce::String& path) { ASSERT_EQ (::symlink ("/nonexistent/lock", path.toRawUTF8()), 0); }, "is a link",
      false },
    { "a file without permissions",
      [] (const juce::String& path) {
          ASSERT_TRUE (juce::File (path).create());
          ASSERT_EQ (::chmod (path.toRawUTF8(), 0), 0);
      },
      "cannot be opened", true },
};

/** Removes whatever is in the lock file's place (a folder too). */
void clearLockFile()
{
    // A link is removed without touching its target. When nothing is there both calls fail, and
    // that is ignored because there is nothing to clear.
    const auto path = MakerFolderLock::getLockFilePath();
    if (::unlink (path.toRawUTF8()) != 0)
        ::rmdir (path.toRawUTF8());
}
} // namespace

TEST_F (MakerFolderLockAgainstAnotherProcess, ALockFileThatIsNoneRefusesEverySaveAndSaysWhy)
{
    for (const auto& kind : lockFileKinds)
        for (const auto& writer : lockedWriters)
        {
            const auto trace = std::string (writer.name) + " with " + kind.name;
            if (kind.needsUnprivilegedUser && ::geteuid() == 0)
            {
                // Root opens any file: the case runs where the tests run unprivileged.
                std::cout << "[ SKIPPED  ] " << trace << ": root opens a file without permissions\n";
                // GTEST_SKIP would end the whole test, so a single round is passed over by hand.
                continue;
            }
            resetMakerFolder();
            // mkfifo, mkdir and symlink fail when the path exists, so the place has to be cleared
            // before kind.place.
            clearLockFile();
            const auto file = makerFile (writer.fileName);
            ASSERT_TRUE (file.replaceWithText (lockedDocument, false, false, nullptr));
            kind.place (MakerFolderLock::getLockFilePath());

            juce::String problem;
            EXPECT_FALSE (writer.save (problem)) << trace;
            EXPECT_EQ (textAt (file), lockedDocument) << trace;
            if (juce::String (writer.name) != "a user preset")
            {
                EXPECT_TRUE (problem.contains ("lock file")) << trace << ": " << problem;
                EXPECT_TRUE (problem.contains (kind.words)) << trace << ": " << problem;
            }
            clearLockFile();
        }
}
