/*
 * Imports packages that are bad in content, in location or in file kind, and checks that each
 * refusal names its reason and changes nothing. The table tests lay out typical data, take a
 * snapshot of the whole test folder, import, and compare the report and a second snapshot.
 * Packages come from craftZip where the content is at fault and from a real export where it must
 * be beyond doubt. The last test works one level lower, opening PackageArchive directly while
 * another thread swaps the file underneath it.
 */
#include <gtest/gtest.h>

#include "framework/LocalDataPackage.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideXml.h"
#include "framework/UserHelpFile.h"
#include "support/Watchdog.h"
#include "LocalDataFixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace localdata_test;

// Imports that must be refused whole: the package file, where it lies, and what it brings. After
// each refusal everything below the test folder (the package included) is byte for byte as before.
namespace
{
class LocalDataImportRefusal : public LocalData
{
protected:
    /** A package as the export writes it, of a folder holding the given files. */
    juce::File exportPackage (const juce::String& name, const std::map<juce::String, juce::String>& files)
    {
        // The source folder is emptied before use so that files of an earlier call can't slip into
        // this package, and removed afterwards so that it plays no part in later snapshots.
        const auto source = root.getChildFile ("source");
        source.deleteRecursively (false);
        for (const auto& [path, text] : files)
            writeFile (source, path, text);
        const auto file = packages.getChildFile (name);
        const auto report = LocalDataPackage (source).exportTo (file);
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE (report.wasOk()) << report.detail;
        source.deleteRecursively (false);
        return file;
    }
};

/** XML whose elements nest depth levels deep below the root "MorveltLabs". */
std::string nestedXml (int depth)
{
    // The root comes on top of the depth: nestedXml (2) gives MorveltLabs with an "a" inside an
    // "a", three levels in all. Passing OutsideXml::maximumDepth therefore makes one level more
    // than that number, counting the root.
    std::string text = "<MorveltLabs>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</MorveltLabs>";
}

// Nested empty arrays with no extra root: nestedJson (3) is "[[[]]]".
std::string nestedJson (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}
} // namespace

//==============================================================================
TEST_F (LocalDataImportRefusal, AFileAtThePackageTopThatItsReaderWouldRefuseRefusesTheWholePackage)
{
    const std::string global = newGlobal;
    // One space more than the cap. White space is allowed inside an XML element and after a JSON
    // value, so the text stays well formed and only its size can be the reason for the refusal.
    const auto overCap = [] (juce::int64 cap) { return std::string ((size_t) cap + 1, ' '); };
    // A help file that is accepted as it stands. The bad cases borrow its name, and the last case
    // packs it whole.
    const CraftedEntry help { "KZR Gravlow_help.json", R"({"help": {"undoRedo": {"title": "Mine"}}})" };

    // clang-format off
    struct Case { const char* label; std::vector<CraftedEntry> entries; const char* refusedFile; };
    // Cases about a second file bring a good global.conf, so the blame has to fall on the file
    // named in refusedFile. A null refusedFile marks the one package that must be accepted. The
    // byte 0xff occurs nowhere in valid UTF-8, and "KZR Gravlow.conf/x" turns the settings name
    // into a folder.
    const Case cases[] = {
        { "global.conf nested too deeply",          { { "global.conf", nestedXml (OutsideXml::maximumDepth) } }, "global.conf" },
        { "global.conf not XML",                    { { "global.conf", "new global" } }, "global.conf" },
        { "global.conf of another root",            { { "global.conf", "<Other/>" } }, "global.conf" },
        { "global.conf with a document type",       { { "global.conf", "<!DOCTYPE x><MorveltLabs/>" } }, "global.conf" },
        { "global.conf beyond the gate's limits",   { { "global.conf", "<MorveltLabs v=\"" + juce::String::repeatedString ("&amp;", OutsideXml::limits.maxReferences + 1).toStdString() + "\"/>" } }, "global.conf" },
        { "global.conf beyond the settings cap",    { { "global.conf", "<MorveltLabs>" + overCap (OutsideFile::maximumSettingsFileBytes) + "</MorveltLabs>" } }, "global.conf" },
        { "a product's settings nested too deeply", { { "global.conf", global }, { "KZR Gravlow.conf", nestedXml (200) } }, "KZR Gravlow.conf" },
        { "another product's settings not XML",     { { "global.conf", global }, { "Other Product.conf", "presets" } }, "Other Product.conf" },
        { "a folder named as settings",             { { "global.conf", global }, { "KZR Gravlow.conf/x", "x" } }, "KZR Gravlow.conf" },
        { "the help file nested too deeply",        { { "global.conf", global }, { help.name, nestedJson (UserHelpFile::maximumNesting + 1) } }, "KZR Gravlow_help.json" },
        { "the help file not JSON",                 { { "global.conf", global }, { help.name, "{ \"help\": " } }, "KZR Gravlow_help.json" },
        { "the help file not UTF-8",                { { "global.conf", global }, { help.name, "{\"\xff\": 1}" } }, "KZR Gravlow_help.json" },
        { "the help file beyond its cap",           { { "global.conf", global }, { help.name, "{}" + overCap (UserHelpFile::maximumBytes) } }, "KZR Gravlow_help.json" },
        // What the plug-ins do not read is not theirs to judge.
        { "files no reader reads",                  { { "global.conf", global }, { "sub/x.conf", nestedXml (200) }, { "notes.txt", "<<" }, help }, nullptr },
    };
    // clang-format on

    makeTypicalData();
    int index = 0;
    for (const auto& c : cases)
    {
        // Each case gets its own file, case1.zip onwards, written before the snapshot so that the
        // package itself is compared too.
        const auto file = writePackage ("case" + juce::String (++index) + ".zip", craftZip (c.entries));
        const auto before = snapshot (root);

        LocalDataPackage package (maker);
        const auto report = package.importFrom (file);
        // Checked ahead of the branch, since neither a refused nor a successful import may leave
        // its staging folder behind.
        EXPECT_FALSE (package.getStagingFolder().exists()) << c.label;

        if (c.refusedFile == nullptr)
        {
            EXPECT_TRUE (report.wasOk()) << c.label << ": " << report.detail;
            // The same 200 levels that are refused in a settings file at the top must arrive
            // unchanged in a sub-folder.
            EXPECT_EQ (maker.getChildFile ("sub/x.conf").loadFileAsString().toStdString(), nestedXml (200));
            continue;
        }
        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, "Invalid local data package") << c.label << " (" << report.detail << ")";
        EXPECT_TRUE (report.message.startsWith ("The file \"" + juce::String (c.refusedFile)
                                                + "\" in the local data package can't be read, so nothing was "
                                                  "imported."))
            << c.label << ": " << report.message;
        EXPECT_EQ (snapshot (root), before) << c.label;
    }
}

TEST_F (LocalDataImportRefusal, APackageInAFolderTheImportRemovesIsRefusedAndKept)
{
    makeTypicalData();
    const LocalDataPackage plain (maker);
    // This instance is only asked for the two paths; each case imports with an instance of its
    // own.
    const auto staging = plain.getStagingFolder();
    const auto backup = plain.getBackupFolder();
    const auto valid = exportPackage ("valid.zip", { { "global.conf", newGlobal } });
    // "up" leads back to the test folder, so packages/up/<staging>/p.zip and <staging>/p.zip are
    // one file under two paths. Comparing path texts alone would miss that.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), packages.getChildFile ("up").getFullPathName().toRawUTF8()),
               0);

    // clang-format off
    struct Case { const char* label; juce::File stored; juce::File given; };
    // "stored" is where the package really lies and "given" the path handed to the import. They
    // differ in the two link cases.
    const Case cases[] = {
        { "in a stale staging folder",        staging.getChildFile ("p.zip"), staging.getChildFile ("p.zip") },
        { "in the backup folder",             backup.getChildFile ("p.zip"),  backup.getChildFile ("p.zip") },
        { "through a linked parent",          staging.getChildFile ("p.zip"), packages.getChildFile ("up/" + staging.getFileName() + "/p.zip") },
        { "through a link to the package",    backup.getChildFile ("p.zip"),  packages.getChildFile ("link.zip") },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // Both folders and the link may be left from the round before, so they are cleared and
        // only the one this case needs is made again.
        staging.deleteRecursively (false);
        backup.deleteRecursively (false);
        packages.getChildFile ("link.zip").deleteFile();
        c.stored.getParentDirectory().createDirectory();
        ASSERT_TRUE (valid.copyFileTo (c.stored));
        if (c.given.getFileName() == "link.zip")
            ASSERT_TRUE (c.stored.createSymbolicLink (c.given, true));
        const auto before = snapshot (root);

        const auto report = LocalDataPackage (maker).importFrom (c.given);

        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, "Local data import failed") << c.label << " (" << report.detail << ")";
        EXPECT_TRUE (report.message.contains ("which the import removes")) << c.label << ": " << report.message;
        EXPECT_EQ (snapshot (root), before) << c.label;
        // Compares with the original export, which shows that the copy was complete to begin with
        // as well as unharmed.
        EXPECT_EQ (loadBytes (c.stored), loadBytes (valid)) << c.label;
    }
}

TEST_F (LocalDataImportRefusal, APackageFileThatIsNoRegularFileWithinItsSizeIsNotRead)
{
    makeTypicalData();
    const auto valid = exportPackage ("valid.zip", { { "global.conf", newGlobal } });
    const auto pipe = packages.getChildFile ("pipe.zip");
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here, so
    // an import that simply opened it would hang until the watchdog steps in.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // This device delivers zeros without end, so reading "the whole file" would never finish.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (packages.getChildFile ("device.zip"), true));
    ASSERT_TRUE (pipe.createSymbolicLink (packages.getChildFile ("link to pipe.zip"), true));
    packages.getChildFile ("folder.zip").createDirectory();

    PackageArchive::Limits small;
    // One byte below the real size, so a valid package just misses the limit: at 1000 bytes, 999
    // would be allowed.
    small.maxPackageBytes = (juce::int64) valid.getSize() - 1;

    // clang-format off
    struct Case { const char* label; juce::File file; const char* reason; PackageArchive::Limits limits = {}; };
    const Case cases[] = {
        { "a pipe",                  pipe,                                      "pipe" },
        { "a link to a pipe",        packages.getChildFile ("link to pipe.zip"), "pipe" },
        { "a link to a device",      packages.getChildFile ("device.zip"),      "device" },
        { "a folder",                packages.getChildFile ("folder.zip"),      "folder" },
        { "beyond the package size", valid,                                     "larger than", small },
    };
    // clang-format on

    const gravlow::test::Watchdog watchdog ("importing a package file that is no regular file", 60);
    for (const auto& c : cases)
    {
        const auto before = snapshot (root);

        const auto report = LocalDataPackage (maker, c.limits).importFrom (c.file);

        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, "Invalid local data package") << c.label;
        EXPECT_TRUE (report.detail.contains (c.reason)) << c.label << ": " << report.detail;
        EXPECT_EQ (snapshot (root), before) << c.label;
    }
}

TEST_F (LocalDataImportRefusal, APackageSwappedForAPipeWhileItIsOpenedIsNeverWaitedOn)
{
    // What the chooser returned may change before it is opened: a second thread keeps turning a
    // link from the package to a pipe and back, and no opening of it may wait for a writer.
    const auto valid = exportPackage ("valid.zip", { { "global.conf", newGlobal } });
    const auto pipe = packages.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // "picked.zip" is the name that gets opened; "swapping" is where the next link is prepared
    // before it takes that name.
    const auto picked = packages.getChildFile ("picked.zip");
    const auto swapping = packages.getChildFile ("swapping");

    std::atomic<bool> stop { false };
    std::thread swapper ([&] {
        for (bool toPipe = true; ! stop.load(); toPipe = ! toPipe)
        {
            // symlink fails on a name that exists, so a link left by a failed rename has to go
            // first.
            swapping.deleteFile();
            // The new link is made aside and then renamed over the old one. A rename replaces its
            // target in one step, so once the first has happened the reader finds either the
            // package or the pipe and never a gap.
            if (symlink ((toPipe ? pipe : valid).getFullPathName().toRawUTF8(), swapping.getFullPathName().toRawUTF8())
                == 0)
                std::rename (swapping.getFullPathName().toRawUTF8(), picked.getFullPathName().toRawUTF8());
        }
    });

    int packagesRead = 0, pipesRefused = 0;
    {
        const gravlow::test::Watchdog watchdog ("opening a package swapped for a pipe", 60);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (std::chrono::steady_clock::now() < end)
        {
            // The archive is opened and judged anew in each pass. An opening before the first link
            // is in place counts for neither side.
            const PackageArchive archive (picked);
            if (archive.hasFile ("global.conf"))
                ++packagesRead;
            else if (archive.getReadProblem().contains ("pipe"))
                ++pipesRefused;
        }
    }
    // The flag must be set before the join, or the thread would loop forever and the join never
    // return.
    stop = true;
    swapper.join();

    // Both counts must be above zero; otherwise the link never changed under the reader and the
    // test proved nothing.
    EXPECT_GT (packagesRead, 0);
    EXPECT_GT (pipesRefused, 0);
}
