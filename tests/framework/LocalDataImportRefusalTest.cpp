#include <gtest/gtest.h>

#include "framework/LocalDataPackage.h"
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
        const auto source = root.getChildFile ("source");
        source.deleteRecursively (false);
        for (const auto& [path, text] : files)
            writeFile (source, path, text);
        const auto file = packages.getChildFile (name);
        const auto report = LocalDataPackage (source).exportTo (file);
        EXPECT_TRUE (report.wasOk()) << report.detail;
        source.deleteRecursively (false);
        return file;
    }
};
} // namespace

//==============================================================================
TEST_F (LocalDataImportRefusal, APackageFileThatIsNoRegularFileWithinItsSizeIsNotRead)
{
    makeTypicalData();
    const auto valid = exportPackage ("valid.zip", { { "global.conf", newGlobal } });
    const auto pipe = packages.getChildFile ("pipe.zip");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (packages.getChildFile ("device.zip"), true));
    ASSERT_TRUE (pipe.createSymbolicLink (packages.getChildFile ("link to pipe.zip"), true));
    packages.getChildFile ("folder.zip").createDirectory();

    PackageArchive::Limits small;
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
    const auto picked = packages.getChildFile ("picked.zip");
    const auto swapping = packages.getChildFile ("swapping");

    std::atomic<bool> stop { false };
    std::thread swapper ([&] {
        for (bool toPipe = true; ! stop.load(); toPipe = ! toPipe)
        {
            swapping.deleteFile();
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
            const PackageArchive archive (picked);
            if (archive.hasFile ("global.conf"))
                ++packagesRead;
            else if (archive.getReadProblem().contains ("pipe"))
                ++pipesRefused;
        }
    }
    stop = true;
    swapper.join();

    EXPECT_GT (packagesRead, 0);
    EXPECT_GT (pipesRefused, 0);
}
