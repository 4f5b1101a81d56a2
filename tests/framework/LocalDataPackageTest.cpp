/*
 * Runs LocalDataPackage through export, import, deletion and reveal on a small folder tree made
 * for each test, and checks the texts shown to the user. Most tests loop over a table: they
 * rebuild the maker folder or write a package, take a snapshot, run one operation, then compare
 * the report's title or detail and a second snapshot. Entries with hand-set names, sizes,
 * checksums and attributes make archives that an ordinary writer would not produce. The report
 * tells why something was refused, the snapshot that nothing was touched.
 */
#include <gtest/gtest.h>

#include "framework/FolderWalk.h"
#include "framework/LocalDataPackage.h"
#include "framework/MakerFolderLock.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SystemLauncher.h"
#include "support/Watchdog.h"
#include "LocalDataFixture.h"
#include "support/RecordingLauncher.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace localdata_test;
using namespace gravlow::test;

namespace
{
// name below the given number of nested folders ("d/d/.../name").
std::string belowFolders (int folders, const std::string& name)
{
    // belowFolders (2, "x") gives "d/d/x". With an empty name the path ends in a slash, which is
    // how a zip names a folder.
    std::string path;
    for (int i = 0; i < folders; ++i)
        path += "d/";
    return path + name;
}

std::vector<std::string> sortedNames (const juce::MemoryBlock& zip)
{
    // Sorted so that the order in which entries were written doesn't matter. A name stored twice
    // stays in the list twice and would fail a comparison.
    std::vector<std::string> names;
    for (const auto& [name, method] : readDirectory (zip))
        names.push_back (name);
    std::sort (names.begin(), names.end());
    return names;
}

std::vector<std::string> childNames (const juce::File& folder)
{
    // Hidden names are left out of the first search and collected by the second, so each child
    // appears once and a hidden temporary file is noticed as well.
    std::vector<std::string> names;
    for (const auto& child :
         folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.push_back (child.getFileName().toStdString());
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.push_back (child.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}

} // namespace

//==============================================================================
TEST_F (LocalData, ExportStoresEveryRegularFileUncompressedUnderItsRelativePath)
{
    makeTypicalData();
    // Only files become entries, so this folder must leave no trace in the package.
    maker.getChildFile ("empty folder").createDirectory();
    // The two links lead to data outside the maker folder, once directly and once through a
    // folder. Following either would carry foreign files into the package.
    ASSERT_EQ (symlink (outside.getChildFile ("secret.txt").getFullPathName().toRawUTF8(),
                        maker.getChildFile ("link-to-file").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(),
                        maker.getChildFile ("link-to-folder").getFullPathName().toRawUTF8()),
               0);
    // A pipe has no content to store, and opening it for reading would wait for a writer that
    // never comes.
    ASSERT_EQ (mkfifo (maker.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    // Older than a zip entry can say.
    ASSERT_TRUE (maker.getChildFile ("sub/file.ext").setLastModificationTime (juce::Time ((juce::int64) 86400000)));

    LocalDataPackage package (maker);
    const auto target = root.getChildFile ("export.zip");
    const auto report = package.exportTo (target);

    ASSERT_TRUE (report.wasOk()) << report.detail;
    EXPECT_EQ (report.title, "Local data export complete");
    EXPECT_EQ (report.message, "The local data package has been exported.");

    const auto zip = loadBytes (target);
    // The list must match exactly, which shows at once that the empty folder, both links and the
    // pipe are missing. Upper case sorts before lower case here, so "KZR" comes first.
    EXPECT_EQ (sortedNames (zip),
               (std::vector<std::string> { "KZR Gravlow.conf", "global.conf", "sub/deeper/x.bin", "sub/file.ext" }));
    // Method 0 is the zip format's "stored", meaning the bytes are kept without compression.
    for (const auto& [name, method] : readDirectory (zip))
        EXPECT_EQ (method, 0) << name << " is not stored";

    // What a standard reader unpacks equals the files.
    juce::ZipFile reader (target);
    // Read back with JUCE's own zip reader, so the package is also judged by code that had no part
    // in choosing the names above.
    for (int i = 0; i < reader.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (reader.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        EXPECT_EQ (in->readEntireStreamAsString(),
                   maker.getChildFile (reader.getEntry (i)->filename).loadFileAsString());
    }
    ASSERT_NE (reader.getEntry ("sub/file.ext"), nullptr);
    // The file's time was set to 86400000 ms, one day after the start of 1970. Zip times begin in
    // 1980, so the entry must carry that year and not a wrapped one.
    EXPECT_EQ (reader.getEntry ("sub/file.ext")->fileTime.getYear(), 1980);
    EXPECT_EQ (zip.toString().indexOf ("outside data"), -1) << "a linked file went into the package";
}

TEST_F (LocalData, ExportReplacesAnExistingFileInsteadOfAppendingToIt)
{
    makeTypicalData();
    const auto target = root.getChildFile ("export.zip");
    // The old file is far larger than any package of the four small files. If the export appended
    // to it or overwrote only its start, the size would stay at 200000 bytes or more and fail the
    // limit of 10000.
    target.replaceWithText (juce::String::repeatedString ("x", 200000));

    const auto report = LocalDataPackage (maker).exportTo (target);

    ASSERT_TRUE (report.wasOk()) << report.detail;
    const auto zip = loadBytes (target);
    EXPECT_LT (zip.getSize(), (size_t) 10000);
    EXPECT_EQ (zip.toString().indexOf ("xxxx"), -1);
    EXPECT_EQ (sortedNames (zip).size(), (size_t) 4);
    // The full listing of the folder, hidden names included, shows that nothing but the package
    // was added.
    EXPECT_EQ (childNames (root), (std::vector<std::string> { "Morvelt Labs", "export.zip", "outside", "packages" }))
        << "a temporary file was left beside the package";
}

TEST_F (LocalData, ExportWithoutGlobalConfIsRefusedAndWritesNothing)
{
    // clang-format off
    struct Case { const char* label; std::function<void()> prepare; };
    // clang-format on
    const Case cases[] = {
        { "no maker folder", [] {} },
        { "no global.conf", [this] { writeFile (maker, "KZR Gravlow.conf", "presets"); } },
        { "global.conf is a folder", [this] { maker.getChildFile ("global.conf").createDirectory(); } },
        { "global.conf is a link",
          [this] {
              // The maker folder was just removed by the loop, and a link can't be made in a
              // folder that doesn't exist.
              maker.createDirectory();
              symlink (outside.getChildFile ("secret.txt").getFullPathName().toRawUTF8(),
                       maker.getChildFile ("global.conf").getFullPathName().toRawUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        // Each case starts without a maker folder, so the first one needs no preparation.
        maker.deleteRecursively (false);
        c.prepare();
        const auto before = snapshot (root);
        LocalDataPackage package (maker);

        // checkExportable gives the verdict before a target is chosen. exportTo must come to the
        // same one by itself, as the next call shows.
        const auto checked = package.checkExportable();
        EXPECT_FALSE (checked.wasOk()) << c.label;
        EXPECT_EQ (checked.title, "Can't find local data") << c.label;
        EXPECT_EQ (checked.message, "Error: Invalid local data structure.") << c.label;

        const auto report = package.exportTo (root.getChildFile ("export.zip"));
        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, "Can't find local data") << c.label;
        EXPECT_EQ (snapshot (root), before) << c.label;
    }
}

TEST_F (LocalData, ExportRefusesATargetInTheMakerFolderOrTheFoldersBesideIt)
{
    // The staging folder is removed by the export itself and the backup folder by the next
    // import: a package written there would be lost. Links lead there under other names.
    makeTypicalData();
    // "alias" leads into the maker folder and "up" to the folder around it, so the forbidden
    // places can also be reached by paths that don't look like them.
    ASSERT_EQ (symlink (maker.getChildFile ("sub").getFullPathName().toRawUTF8(),
                        root.getChildFile ("alias").getFullPathName().toRawUTF8()),
               0);
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), packages.getChildFile ("up").getFullPathName().toRawUTF8()),
               0);
    const auto staging = LocalDataPackage (maker).getStagingFolder();
    const auto backup = LocalDataPackage (maker).getBackupFolder();
    const auto up = packages.getChildFile ("up");
    // Filled with files so that the snapshot also proves that a refused export leaves an earlier
    // import's leftovers alone.
    const auto makeBesideFolders = [&] {
        writeFile (staging, "left.txt", "from an import that stopped");
        writeFile (backup, "global.conf", "<MorveltLabs/>");
    };

    // clang-format off
    struct Case { juce::File target; bool besideFoldersExist; };
    // The targets are the maker folder, its sub-folder and files, the two folders beside it, and
    // the same places through links. The flag is set where the path goes through a staging or
    // backup folder, which must exist for the target to have a parent.
    const Case cases[] = {
        { maker.getChildFile ("export.zip"),                          false },
        { maker.getChildFile ("sub/export.zip"),                      false },
        { root.getChildFile ("alias/export.zip"),                     false },
        { maker.getChildFile ("global.conf"),                         false },
        { staging,                                                    false },
        { backup,                                                     false },
        { up.getChildFile (staging.getFileName()),                    false },
        { up.getChildFile (backup.getFileName()),                     false },
        { up.getChildFile (staging.getFileName() + "/export.zip"),    true },
        { up.getChildFile (backup.getFileName() + "/export.zip"),     true },
        { up.getChildFile (maker.getFileName() + "/export.zip"),      false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // Clears what the previous case made, so that the cases without the flag really run with
        // neither folder present.
        staging.deleteRecursively (false);
        backup.deleteRecursively (false);
        if (c.besideFoldersExist)
            makeBesideFolders();
        const auto before = snapshot (root);

        const auto report = LocalDataPackage (maker).exportTo (c.target);

        EXPECT_FALSE (report.wasOk()) << c.target.getFullPathName();
        EXPECT_EQ (report.title, "Local data export failed") << c.target.getFullPathName();
        EXPECT_EQ (snapshot (root), before) << c.target.getFullPathName();
    }
}

TEST_F (LocalData, ExportReportsWhatItCannotWriteOrCarryBack)
{
    // clang-format off
    struct Case { const char* label; std::function<void()> prepare; juce::String target; PackageArchive::Limits limits = {}; };
    // clang-format on
    const Case cases[] = {
        { "target folder missing", [] {}, "missing folder/export.zip" },
        { "names equal after case folding", [this] { writeFile (maker, "Sub/FILE.EXT", "other"); }, "export.zip" },
        { "a backslash in a name", [this] { writeFile (maker, "back\\slash", "x"); }, "export.zip" },
        { "folders deeper than a package may hold",
          [this] { writeFile (maker, belowFolders (FolderWalk::maximumDepth + 1, "x.txt"), "x"); }, "export.zip" },
        { "more folders than a package may hold",
          [this] { writeFile (maker, "a/b/x.txt", "x"); },
          "export.zip",
          { 100, 100000, 3 } },
    };

    // The last case allows 3 folders, while the data then has 4: "sub", "sub/deeper", "a" and
    // "a/b". "Sub/FILE.EXT" clashes with "sub/file.ext" from the typical data only once case is
    // ignored.
    for (const auto& c : cases)
    {
        // Rebuilt for each case, since a bad name left from the one before would make the export
        // fail for the wrong reason.
        maker.deleteRecursively (false);
        makeTypicalData();
        c.prepare();
        const auto before = snapshot (root);

        const auto report = LocalDataPackage (maker, c.limits).exportTo (root.getChildFile (c.target));

        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, "Local data export failed") << c.label;
        EXPECT_EQ (snapshot (root), before) << c.label;
    }
}

//==============================================================================
TEST_F (LocalData, ImportRefusesUnsafeAndInvalidPackagesWithoutChangingAnything)
{
    // Two titles are told apart: "invalid" is for a file that is no package at all or lacks its
    // global.conf, "failed" for a package in which an entry is refused.
    const auto invalid = juce::String ("Invalid local data package");
    const auto failed = juce::String ("Opening file failed");
    const CraftedEntry global { "global.conf", "<MorveltLabs/>" };
    // An absolute path that still lies in the test folder, so a file written there by mistake
    // would show in the snapshot and go away with the folder.
    const auto abs = (root.getFullPathName() + "/abs-evil").toStdString();
    const auto bomb = std::string (1000, 'z');
    auto entry = [] (std::string name, std::string data = "evil") {
        return CraftedEntry { std::move (name), std::move (data) };
    };

    struct Case
    {
        const char* label;
        juce::MemoryBlock bytes;
        juce::String title;
        const char* reason;
        PackageArchive::Limits limits = {};
    };
    CraftedEntry link = entry ("link", outside.getChildFile ("secret.txt").getFullPathName().toStdString());
    // The upper 16 bits of a zip entry's external attributes hold the Unix mode. 0xa1ff is a
    // symbolic link with mode 0777, and the entry's data is the link's target.
    link.attributes = 0xa1ff0000u;
    CraftedEntry pipe = entry ("pipe", "");
    // 0x11a4 in the upper half is a pipe with mode 0644.
    pipe.attributes = 0x11a40000u;
    // The data unpacks to only 1000 bytes but declares 0xf0000000, almost 4 GB, so the refusal has
    // to come from the declared size. Method 8 is deflate.
    CraftedEntry oversize = entry ("big", deflate (bomb));
    oversize.method = 8;
    oversize.declaredSize = 0xf0000000u;
    CraftedEntry damaged = entry ("KZR Gravlow.conf", "presets");
    // A checksum that doesn't belong to the data; everything else about the entry is in order.
    damaged.declaredCrc = 12345u;
    // Four bytes are packed while ten are declared, so the data runs out before the promised size
    // is reached.
    CraftedEntry shortData = entry ("short", "1234");
    shortData.method = 8;
    shortData.data = deflate ("1234");
    shortData.declaredSize = 10;
    shortData.plainData = "1234";
    CraftedEntry encrypted = entry ("secret", "xxxx");
    // Bit 0 of the flags marks an entry as encrypted.
    encrypted.flags |= 1;
    // Here the size isn't falsified: the 1000 bytes become too many only through the limit of 500
    // that its case sets.
    CraftedEntry inflated = entry ("bomb", deflate (bomb));
    inflated.method = 8;
    inflated.plainData = bomb;
    CraftedEntry folderGlobal = entry ("global.conf/", "");
    // 0x41ed is a folder with mode 0755, and the low 0x10 is the DOS folder bit.
    folderGlobal.attributes = 0x41ed0010u;
    auto folderEntry = [&entry] (std::string name) {
        auto folder = entry (std::move (name), "");
        folder.attributes = 0x41ed0010u;
        return folder;
    };
    std::vector<CraftedEntry> manyDeepEntries { global };
    // Each entry gets a top folder of its own, so no path shares folders with another. Creating
    // them all would mean 36 times 2001 folders, which is why they must be refused before anything
    // is made.
    for (int i = 0; i < 36; ++i)
        manyDeepEntries.push_back (entry (std::to_string (i) + "/" + belowFolders (2000, "x")));

    juce::MemoryBlock text;
    // The length is given without the closing null, so the block holds the 27 characters and
    // nothing else.
    text.append ("not a zip at all, only text", 27);

    // Most cases include a good global.conf so that the other entry is the only fault. The NUL
    // name is built with its length of 10, since a plain literal would end at the NUL. 65 folders
    // are one more than allowed. The last case makes 4 folders, "a", "a/b", "c" and "c/d", against
    // a limit of 3.
    const Case cases[] = {
        // clang-format off
        { "global.conf only in a sub-folder", craftZip ({ entry ("sub/global.conf", "x"), entry ("a.txt") }), invalid, "no \"global.conf\"" },
        { "a text file named .zip", text, invalid, "not a zip" },
        { "an empty file", juce::MemoryBlock(), invalid, "not a zip" },
        { "global.conf as a folder", craftZip ({ folderGlobal, entry ("global.conf/x") }), invalid, "no \"global.conf\"" },
        { "../evil", craftZip ({ global, entry ("../evil") }), failed, "part" },
        { "/abs", craftZip ({ global, entry (abs) }), failed, "absolute" },
        { "a/../../evil", craftZip ({ global, entry ("a/../../evil") }), failed, "part" },
        { "..\\x", craftZip ({ global, entry ("..\\x") }), failed, "backslash" },
        { "./global.conf", craftZip ({ entry ("./global.conf") }), failed, "part" },
        { "an empty part", craftZip ({ global, entry ("sub//x") }), failed, "part" },
        { "an empty name", craftZip ({ global, entry ("") }), failed, "empty name" },
        { "a NUL in a name", craftZip ({ global, entry (std::string ("evil\0.conf", 10)) }), failed, "NUL" },
        { "not UTF-8", craftZip ({ global, entry ("\xff\xfe.conf") }), failed, "UTF-8" },
        { "a symlink entry", craftZip ({ global, link }), failed, "symbolic link" },
        { "a pipe entry", craftZip ({ global, pipe }), failed, "not a regular file" },
        { "a duplicate name", craftZip ({ global, entry ("global.conf") }), failed, "more than once" },
        { "a duplicate after case folding", craftZip ({ global, entry ("Global.Conf") }), failed, "more than once" },
        { "a file where a folder is", craftZip ({ global, entry ("sub"), entry ("sub/x") }), failed, "below a file" },
        { "an oversize entry", craftZip ({ global, oversize }), failed, "unpacks to more than" },
        { "more data than the limit", craftZip ({ global, inflated }), failed, "unpacks to more than 500", { 100, 500 } },
        { "more entries than the limit", craftZip ({ global, entry ("a"), entry ("b"), entry ("c") }), failed, "more than 3 entries", { 3, 1000 } },
        { "a damaged entry (its CRC differs)", craftZip ({ global, damaged }), failed, "checksum" },
        { "an entry shorter than its size", craftZip ({ global, shortData }), failed, "shorter" },
        { "an encrypted entry", craftZip ({ global, encrypted }), failed, "encrypted" },
        { "a file deeper than the export walks", craftZip ({ global, entry (belowFolders (65, "x")) }), failed, "more than 64 folders deep" },
        { "a folder deeper than the export walks", craftZip ({ global, folderEntry (belowFolders (65, "")) }), failed, "more than 64 folders deep" },
        { "an entry 2000 folders deep", craftZip ({ global, entry (belowFolders (2000, "x")) }), failed, "more than 64 folders deep" },
        { "three dozen entries 2000 folders deep", craftZip (manyDeepEntries), failed, "more than 64 folders deep" },
        { "more folders than the limit", craftZip ({ global, entry ("a/b/x"), entry ("c/d/x") }), failed, "more than 3 folders", { 100, 1000, 3 } },
        // clang-format on
    };

    // Thousands of nested folders take seconds each to make and to remove.
    const gravlow::test::Watchdog watchdog ("refusing the unsafe packages", 120);
    makeTypicalData();
    int index = 0;
    for (const auto& c : cases)
    {
        // Written before the snapshot, so the package file itself is part of what must stay
        // unchanged.
        const auto file = writePackage ("case" + juce::String (++index) + ".zip", c.bytes);
        const auto before = snapshot (root);

        LocalDataPackage package (maker, c.limits);
        const auto report = package.importFrom (file);

        EXPECT_FALSE (report.wasOk()) << c.label;
        EXPECT_EQ (report.title, c.title) << c.label << " (" << report.detail << ")";
        // The title alone is shared by many cases; the detail shows that the entry was refused for
        // the intended reason and not for some other flaw.
        EXPECT_TRUE (report.detail.contains (c.reason)) << c.label << ": " << report.detail;
        EXPECT_EQ (snapshot (root), before) << c.label;
        EXPECT_FALSE (package.getStagingFolder().exists()) << c.label;
        EXPECT_FALSE (juce::File (abs).exists()) << c.label;
    }

    // A package file that cannot be opened reads as an empty archive.
    const auto missing = LocalDataPackage (maker).importFrom (packages.getChildFile ("missing.zip"));
    EXPECT_EQ (missing.title, invalid);
}

TEST_F (LocalData, ImportingAValidPackageTwiceReplacesTheDataAndKeepsTheDataBeforeIt)
{
    // The package: an export of another folder.
    const auto source = root.getChildFile ("source");
    writeFile (source, "global.conf", "<MorveltLabs><sliderMode>velocity</sliderMode></MorveltLabs>");
    writeFile (source, "KZR Gravlow.conf", "<MorveltLabs><presets/></MorveltLabs>");
    writeFile (source, "sub/a.txt", "new sub file");
    const auto file = packages.getChildFile ("local data.zip");
    ASSERT_TRUE (LocalDataPackage (source).exportTo (file).wasOk());

    // None of these files matches the package, and one has no counterpart in it. Only an import
    // that replaces the whole folder, rather than merging into it, gets rid of stale/only-old.txt.
    writeFile (maker, "global.conf", "old global");
    writeFile (maker, "KZR Gravlow.conf", "old presets");
    writeFile (maker, "stale/only-old.txt", "old only");

    LocalDataPackage package (maker);
    for (int round = 0; round < 2; ++round)
    {
        // In the first round this is the old data, in the second the imported files plus
        // later.txt. The backup must match it both times, so the second import has to replace the
        // backup of the first.
        const auto before = snapshot (maker);
        const auto report = package.importFrom (file);

        ASSERT_TRUE (report.wasOk()) << report.detail;
        EXPECT_EQ (report.title, "Local data import complete");
        EXPECT_TRUE (report.message.startsWith ("The local data package has been imported."));
        EXPECT_EQ (snapshot (maker), snapshot (source)) << "round " << round;
        EXPECT_EQ (snapshot (package.getBackupFolder()), before) << "round " << round;
        EXPECT_FALSE (package.getStagingFolder().exists());

        // Makes the folder differ from the package again; without it the second import would have
        // nothing to change and could pass by doing nothing.
        writeFile (maker, "later.txt", "written after the import");
    }
}

TEST_F (LocalData, ImportAcceptsCompressedEntriesAndFolderEntries)
{
    juce::ZipFile::Builder compressed;
    const auto now = juce::Time::getCurrentTime();
    // The stream is told to keep its own copy, because the memory block is a temporary that is
    // gone before writeToStream reads it. The builder takes ownership of the stream. Level 9 makes
    // the entries deflated, unlike those of the export.
    compressed.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (newGlobal, std::strlen (newGlobal)), true), 9,
                         "global.conf", now);
    compressed.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("deep data", 9), true), 9, "a/b/c.txt", now);
    juce::MemoryOutputStream written;
    ASSERT_TRUE (compressed.writeToStream (written, nullptr));

    CraftedEntry folder { "sub/", "" };
    folder.attributes = 0x41ed0010u;
    CraftedEntry emptyFolder { "empty/", "" };
    emptyFolder.attributes = 0x41ed0010u;
    // The entries for "sub/" and "empty/" are folders in their own right. One also gets a file,
    // the other can exist after the import only if its entry is honoured.
    const auto withFolders = craftZip ({ folder, { "sub/x.txt", "x" }, { "global.conf", newGlobal }, emptyFolder });

    // clang-format off
    struct Case { const char* label; juce::MemoryBlock bytes; std::map<std::string, std::string> expected; };
    // clang-format on
    const Case cases[] = {
        { "deflated", written.getMemoryBlock(), { { "global.conf", newGlobal }, { "a/b/c.txt", "deep data" } } },
        { "folder entries", withFolders, { { "global.conf", newGlobal }, { "sub/x.txt", "x" } } },
    };

    for (const auto& c : cases)
    {
        maker.deleteRecursively (false);
        // An old file under the same name, so finding the new content proves that it was replaced.
        writeFile (maker, "global.conf", "old");
        const auto report = LocalDataPackage (maker).importFrom (writePackage ("p.zip", c.bytes));

        ASSERT_TRUE (report.wasOk()) << c.label << ": " << report.detail;
        for (const auto& [name, content] : c.expected)
            EXPECT_EQ (maker.getChildFile (name).loadFileAsString().toStdString(), content) << c.label << " " << name;
    }
    // The maker folder still holds the last case of the loop, the one with the folder entries.
    EXPECT_TRUE (maker.getChildFile ("empty").isDirectory());
}

TEST_F (LocalData, APackageAsDeepAsTheExportWalksImportsAndExportsAgain)
{
    // Exactly at the limit: the name is empty, so the path consists of maximumDepth folders and
    // nothing more.
    CraftedEntry deepFolder { belowFolders (FolderWalk::maximumDepth, ""), "" };
    deepFolder.attributes = 0x41ed0010u;
    // "e/" counts as one folder, hence one less below it: with a limit of 64 that is 1 + 63. The
    // separate top folder keeps the other deep folder empty.
    const CraftedEntry deepFile { "e/" + belowFolders (FolderWalk::maximumDepth - 1, "x.txt"), "deep" };
    const auto file = writePackage ("deep.zip", craftZip ({ { "global.conf", newGlobal }, deepFolder, deepFile }));

    LocalDataPackage package (maker);
    const auto imported = package.importFrom (file);
    ASSERT_TRUE (imported.wasOk()) << imported.detail;
    EXPECT_EQ (maker.getChildFile (deepFile.name).loadFileAsString(), "deep");

    const auto exported = package.exportTo (packages.getChildFile ("again.zip"));
    ASSERT_TRUE (exported.wasOk()) << exported.detail;
    // The deep empty folder was imported but isn't exported again, because an export stores files
    // only.
    EXPECT_EQ (sortedNames (loadBytes (packages.getChildFile ("again.zip"))),
               (std::vector<std::string> { deepFile.name, "global.conf" }));
}

TEST_F (LocalData, AFailedSwapLeavesThePreviousDataInPlace)
{
    // Fails the one rename named by the case; every other rename goes through.
    struct FailingSwap : LocalDataPackage
    {
        FailingSwap (const juce::File& folder, juce::File failFrom) : LocalDataPackage (folder), from (failFrom) {}
        // Compares the source of the rename, so one chosen step fails while others, such as moving
        // the old data back, still work.
        bool renameFolder (const juce::File& a, const juce::File& b) override
        {
            // Counted before the decision, so the failing rename is included.
            ++renames;
            return a == from ? false : LocalDataPackage::renameFolder (a, b);
        }
        juce::File from;
        int renames = 0;
    };

    const auto source = root.getChildFile ("source");
    writeFile (source, "global.conf", newGlobal);
    const auto file = packages.getChildFile ("p.zip");
    ASSERT_TRUE (LocalDataPackage (source).exportTo (file).wasOk());
    makeTypicalData();
    // The folder's lock file, made by the first lock taking, stays beside the folder.
    ASSERT_TRUE (juce::File (MakerFolderLock::getLockFilePath (maker)).create());
    const auto before = snapshot (root);

    LocalDataPackage plain (maker);
    // With the staging folder the new data can't be moved in; with the maker folder the old data
    // can't be moved away. Either way the import must end with the old data under its own name and
    // no leftovers.
    for (const auto& failing : { plain.getStagingFolder(), maker })
    {
        FailingSwap package (maker, failing);
        const auto report = package.importFrom (file);

        EXPECT_FALSE (report.wasOk()) << failing.getFileName();
        EXPECT_EQ (report.title, "Local data import failed");
        EXPECT_EQ (report.message,
                   "The local data could not be replaced, so the previous local data is still in place.");
        EXPECT_EQ (snapshot (root), before) << failing.getFileName();
        // At least one rename must have been tried, or the import stopped earlier and the failed
        // swap was never tested.
        EXPECT_GE (package.renames, 1);
    }
}

TEST_F (LocalData, ImportedSettingsAreReadAgainFromTheFile)
{
    // The real maker folder of this test process (its home is private).
    const auto folder = LocalDataPackage::getDefaultMakerFolder();
    folder.deleteRecursively (false);
    writeFile (folder, "global.conf", "<MorveltLabs/>");
    writeFile (folder, "KZR Gravlow.conf", "<MorveltLabs><ui_scale scale=\"1.0\"/></MorveltLabs>");

    juce::String path, value;
    // This first read matters: it lets the settings be held in memory. If the import didn't cause
    // them to be read again, the second read below would still give 1.0.
    ASSERT_TRUE (ProductSettings::getSetting ("KZR Gravlow.conf", path, "ui_scale", "scale", {}, value));
    ASSERT_EQ (value, "1.0");

    const auto source = root.getChildFile ("source");
    writeFile (source, "global.conf", "<MorveltLabs/>");
    writeFile (source, "KZR Gravlow.conf", "<MorveltLabs><ui_scale scale=\"1.5\"/></MorveltLabs>");
    const auto file = packages.getChildFile ("p.zip");
    ASSERT_TRUE (LocalDataPackage (source).exportTo (file).wasOk());

    ASSERT_TRUE (LocalDataPackage (folder).importFrom (file).wasOk());

    ASSERT_TRUE (ProductSettings::getSetting ("KZR Gravlow.conf", path, "ui_scale", "scale", {}, value));
    EXPECT_EQ (value, "1.5");
    // This folder lies outside the test's own root, so it and the backup beside it are removed by
    // hand to keep them from other tests in the process.
    folder.deleteRecursively (false);
    folder.getSiblingFile ("Morvelt Labs.old").deleteRecursively (false);
}

//==============================================================================
TEST_F (LocalData, DeleteRemovesTheFolderButNothingALinkPointsTo)
{
    makeTypicalData();
    // A recursive deletion that followed links would go through this one and empty the outside
    // folder.
    ASSERT_EQ (
        symlink (outside.getFullPathName().toRawUTF8(), maker.getChildFile ("sub/link").getFullPathName().toRawUTF8()),
        0);
    const auto outsideBefore = snapshot (outside);

    const auto report = LocalDataPackage (maker).deleteLocalData();

    ASSERT_TRUE (report.wasOk()) << report.detail;
    EXPECT_EQ (report.title, "Local data deleted");
    EXPECT_TRUE (report.message.startsWith ("Local data has been deleted."));
    EXPECT_TRUE (report.message.contains ("write their current settings again"));
    EXPECT_TRUE (report.buttonText.isEmpty());
    EXPECT_FALSE (report.overSettingsWindow);
    EXPECT_FALSE (maker.exists());
    EXPECT_EQ (snapshot (outside), outsideBefore);

    // A maker folder that is itself a link: the link goes, its target stays, and the report says
    // so rather than that the data was deleted.
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), maker.getFullPathName().toRawUTF8()), 0);
    const auto unlinked = LocalDataPackage (maker).deleteLocalData();
    EXPECT_FALSE (unlinked.wasOk());
    EXPECT_EQ (unlinked.title, "Local data link removed");
    EXPECT_TRUE (unlinked.message.startsWith ("The local data folder was a link to \"" + outside.getFullPathName()
                                              + "\". The link has been removed, but the data in that folder was not "
                                                "deleted."))
        << unlinked.message;
    // exists() follows links and would also be false for one whose target is gone, so the link
    // itself is asked about separately.
    EXPECT_FALSE (maker.exists() || maker.isSymbolicLink());
    EXPECT_EQ (snapshot (outside), outsideBefore);
}

TEST_F (LocalData, DeleteReportsWhatItCouldNotRemove)
{
    // Only root can give files to another user and then act as that user. Root itself could delete
    // everything, which is why the deletion below runs as nobody.
    if (! isRoot())
        GTEST_SKIP() << "needs root to make a folder another user cannot empty";

    const auto shared = makeSharedFolder();
    const auto folder = shared.getChildFile ("Morvelt Labs");
    writeFile (folder, "global.conf", "mine");
    writeFile (folder, "locked/held.conf", "root's");
    // The folder and global.conf go to nobody, while "locked" stays with root. Nobody can
    // therefore delete the first file but can't take held.conf out of root's folder, and the
    // deletion succeeds only in part.
    ASSERT_EQ (chown (folder.getFullPathName().toRawUTF8(), nobodyUid(), nobodyGid()), 0);
    ASSERT_EQ (chown (folder.getChildFile ("global.conf").getFullPathName().toRawUTF8(), nobodyUid(), nobodyGid()), 0);

    // The result comes back as text, empty when the report was as expected, so the checks
    // themselves are made here in the test.
    const auto problem = runAsNobody ([folder] {
        const auto report = LocalDataPackage (folder).deleteLocalData();
        if (report.wasOk())
            return std::string ("reported success");
        if (report.title != "Deleting local data failed")
            return "title " + report.title.toStdString();
        return std::string();
    });

    EXPECT_EQ (problem, "");
    // Confirms that the reported failure was real and the file is still there.
    EXPECT_TRUE (folder.getChildFile ("locked/held.conf").existsAsFile());
    shared.deleteRecursively (false);
}

TEST (LocalDataTexts, DeletionConfirmationsNameTheUserAndWarnAboutOpenInstances)
{
    const auto first = LocalDataPackage::getFirstDeletionConfirmation ("Jane Doe");
    EXPECT_EQ (first.title, "Deletion of local data");
    // Only the start, one phrase and the end are fixed, so the wording between them may change
    // without breaking the test.
    EXPECT_TRUE (first.message.startsWith (
        "You are about to delete all settings and presets associated with the user \"Jane Doe\"."));
    EXPECT_TRUE (first.message.contains ("write their current settings again"));
    EXPECT_TRUE (first.message.endsWith ("\n\nDo you really want to proceed?"));
    EXPECT_EQ (first.confirmButton, "Yes");
    EXPECT_EQ (first.cancelButton, "Cancel");

    const auto second = LocalDataPackage::getSecondDeletionConfirmation();
    EXPECT_EQ (second.title, "Confirm deletion of local data");
    EXPECT_EQ (second.message, "You are absolutely sure?");
    EXPECT_EQ (second.confirmButton, "Yes, totally!");
    EXPECT_EQ (second.cancelButton, "Cancel");
}

TEST (LocalDataTexts, FullNameIsTheGecosFieldUpToItsFirstComma)
{
    // clang-format off
    struct Case { const char* gecos; const char* expected; };
    // clang-format on
    const Case cases[] = {
        { "Jane Doe,Room 4,555-1234,,", "Jane Doe" },
        { "Jane Doe", "Jane Doe" },
        { ",,,", "jdoe" },
        { "", "jdoe" },
    };
    // When nothing stands before the first comma, as in ",,," or an empty field, the login name
    // given as second argument is used instead.
    for (const auto& c : cases)
        EXPECT_EQ (LocalDataPackage::fullNameFromGecos (c.gecos, "jdoe"), c.expected) << c.gecos;

    // The real account running the test may have no full name, but the fallback still leaves some
    // text.
    EXPECT_TRUE (LocalDataPackage::getUserFullName().isNotEmpty());
}

TEST_F (LocalData, RevealOpensTheMakerFolderThroughTheLauncher)
{
    RecordingLauncher recorder;
    // The override lasts for this scope, and the recorder is declared before it so that it
    // outlives it.
    const SystemLauncher::ScopedOverride scoped (recorder);

    // The fixture doesn't create the maker folder, so the reveal must fail at this point and start
    // no program.
    EXPECT_TRUE (LocalDataPackage (maker).revealFolder().failed());
    EXPECT_TRUE (recorder.started.isEmpty());

    maker.createDirectory();
    EXPECT_TRUE (LocalDataPackage (maker).revealFolder().wasOk());
    // Exactly one start is recorded, the program and its argument joined by "|". The refused
    // attempt before it added nothing.
    EXPECT_EQ (recorder.started, juce::StringArray ("xdg-open|" + maker.getFullPathName()));
}
