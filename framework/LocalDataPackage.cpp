#include "framework/LocalDataPackage.h"

#include "framework/FolderWalk.h"
#include "framework/LocalDataFiles.h"
#include "framework/MakerFolderLock.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/SystemLauncher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const packageMarker = "global.conf";

juce::String inQuotes (const juce::String& text)
{
    return "\"" + OutsideText::oneLine (text, OutsideText::maximumPathLength) + "\"";
}

LocalDataReport makeReport (bool succeeded, const juce::String& title, const juce::String& message,
                            const juce::String& detail = {})
{
    LocalDataReport report;
    report.succeeded = succeeded;
    report.title = title;
    report.message = message;
    report.buttonText = "Ok";
    report.detail = detail;
    return report;
}

LocalDataReport cantFindLocalData()
{
    return makeReport (false, "Can't find local data", "Error: Invalid local data structure.");
}

LocalDataReport exportFailed (const juce::String& message, const juce::String& detail)
{
    return makeReport (false, "Local data export failed", message, detail);
}

LocalDataReport openingFailed (const juce::String& detail)
{
    return makeReport (false, "Opening file failed", "Failed to unzip the provided file.", detail);
}

LocalDataReport invalidPackage (const juce::String& detail)
{
    return makeReport (false, "Invalid local data package",
                       "The file doesn't appear to be a valid local data package. Only packages created via the "
                       "export function can be imported.",
                       detail);
}

LocalDataReport unreadableFile (const juce::String& fileName, const juce::String& reason)
{
    return makeReport (false, "Invalid local data package",
                       "The file " + inQuotes (fileName)
                           + " in the local data package can't be read, so nothing was "
                             "imported. "
                           + reason,
                       inQuotes (fileName) + ": " + reason);
}

LocalDataReport importFailed (const juce::String& message, const juce::String& detail)
{
    return makeReport (false, "Local data import failed", message, detail);
}

const char* const importFailedKeepingData =
    "The local data could not be replaced, so the previous local data is still in place.";

// A file of the maker folder read for the package.
struct PackageFile
{
    juce::String name;
    juce::MemoryBlock data;
    juce::int64 modifiedMs = 0;
};

// Reads the regular file name in folder descriptor (never through a link) whole.
juce::Result readRegularFile (int folderDescriptor, const char* name, juce::int64 maxBytes, PackageFile& file)
{
    const auto read = OutsideFile::readBytesAt (folderDescriptor, name, true, maxBytes, file.data);
    if (read.wasRead())
    {
        file.modifiedMs = read.modifiedMs;
        return juce::Result::ok();
    }
    if (read.isMissing())
        return juce::Result::fail (inQuotes (file.name) + " is gone");
    return juce::Result::fail (inQuotes (file.name) + " could not be read. " + read.reason);
}

// A zip entry's time holds the years 1980 to 2107 only (and the writer's arithmetic goes wrong
// outside them): a file time beyond them is stored as the nearest one it can hold.
juce::Time toZipTime (juce::int64 modifiedMs)
{
    const juce::Time earliest (1980, 0, 1, 0, 0, 0, 0, true);
    const juce::Time latest (2107, 11, 31, 23, 59, 58, 0, true);
    const juce::Time time (modifiedMs);
    return time < earliest ? earliest : (time > latest ? latest : time);
}

// The path with every link resolved; empty when it does not exist.
juce::File resolve (const juce::File& file)
{
    char* resolved = realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    juce::File result (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
}

// The path with the links of its parent folder resolved, which works for a file or folder that
// does not exist (yet) too; empty when the parent does not exist.
juce::File resolveParentOf (const juce::File& file)
{
    const auto parent = resolve (file.getParentDirectory());
    return parent == juce::File() ? juce::File() : parent.getChildFile (file.getFileName());
}

// Whether place is folder or lies inside it, by the paths as given or as the system resolves their
// links. The folders beside the maker folder often do not exist, so the folder's parent is resolved
// too; followPlace: the place's own link counts (a package that is read through it), not only the
// links of its parent (a target that a new file replaces).
bool isInside (const juce::File& place, bool followPlace, const juce::File& folder)
{
    const juce::File places[] = { place, resolveParentOf (place), followPlace ? resolve (place) : juce::File() };
    const juce::File folders[] = { folder, resolveParentOf (folder), resolve (folder) };

    for (const auto& p : places)
        for (const auto& f : folders)
            if (p != juce::File() && f != juce::File() && (p == f || p.isAChildOf (f)))
                return true;
    return false;
}
} // namespace

//==============================================================================
const char* const LocalDataPackage::exportChooserTitle = "File to be exported";
const char* const LocalDataPackage::importChooserTitle = "Select local data package to be imported";
const char* const LocalDataPackage::packageFilePattern = "*.zip";

juce::File LocalDataPackage::getDefaultMakerFolder()
{
    const auto path = getMakerFolderPath();
    return path.isEmpty() ? juce::File() : juce::File (path);
}

LocalDataPackage::LocalDataPackage (const juce::File& folder, PackageArchive::Limits limitsToUse)
    : makerFolder (folder),
      limits (limitsToUse)
{}

juce::File LocalDataPackage::getStagingFolder() const
{
    return makerFolder.getSiblingFile (makerFolder.getFileName() + ".temp");
}

juce::File LocalDataPackage::getBackupFolder() const
{
    return makerFolder.getSiblingFile (makerFolder.getFileName() + ".old");
}

bool LocalDataPackage::renameFolder (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool LocalDataPackage::removeStagingFolder()
{
    const auto staging = getStagingFolder();
    if (FolderWalk::isAbsent (staging))
        return true;
    // Never follows a link: a link in its place is removed itself.
    staging.deleteRecursively (false);
    return FolderWalk::isAbsent (staging);
}

//==============================================================================
LocalDataReport LocalDataPackage::checkExportable() const
{
    if (makerFolder == juce::File() || ! FolderWalk::isRealFile (makerFolder.getChildFile (packageMarker)))
        return cantFindLocalData();
    return makeReport (true, {}, {});
}

LocalDataReport LocalDataPackage::exportTo (const juce::File& target)
{
    auto exportable = checkExportable();
    if (! exportable.wasOk())
        return exportable;

    if (target == juce::File() || target.isDirectory())
        return exportFailed ("Please choose a file to export to.", "The target is not a file");
    if (isInside (target, false, makerFolder) || isInside (target, false, getStagingFolder())
        || isInside (target, false, getBackupFolder()))
        return exportFailed (
            "The local data package can't be saved inside the local data folder. Please choose another "
            "place.",
            "The target lies inside the local data folder");

    // Every regular file below the folder, read now (never through a link). Names the import
    // would refuse, and data beyond the package limits, stop the export: a package that cannot be
    // imported again would be a backup that fails when it is needed.
    std::vector<PackageFile> files;
    PackageArchive::NameSet names (limits.maxFolders);
    juce::int64 totalBytes = 0;
    juce::String failure;

    const auto walked = FolderWalk::walk (makerFolder, true, [&] (const FolderWalk::Entry& entry) {
        if (! S_ISREG (entry.info.st_mode))
            return true; // links, folders (they get no entry), devices, pipes, sockets

        PackageFile file;
        file.name = entry.relativePath;

        juce::Result check = juce::Result::ok();
        if (! juce::CharPointer_UTF8::isValidString (entry.name, (int) std::strlen (entry.name)))
            check = juce::Result::fail ("A file name in the local data is not UTF-8 text");
        if (check.wasOk())
            check = PackageArchive::checkEntryPath (file.name);
        if (check.wasOk())
            check = names.addFile (file.name);
        if (check.wasOk() && (int) files.size() >= limits.maxEntries)
            check = juce::Result::fail ("The local data holds more files than a package may");
        if (check.wasOk() && (juce::int64) entry.info.st_size > limits.maxTotalBytes - totalBytes)
            check = juce::Result::fail ("The local data is larger than a package may be");
        if (check.wasOk())
            check = readRegularFile (entry.folderDescriptor, entry.name, limits.maxTotalBytes - totalBytes, file);

        if (check.failed())
        {
            failure = check.getErrorMessage();
            return false;
        }
        totalBytes += (juce::int64) file.data.getSize();
        files.push_back (std::move (file));
        return true;
    });

    if (walked.failed())
        return exportFailed ("The local data could not be read completely, so no package was written.",
                             failure.isNotEmpty() ? failure : walked.getErrorMessage());

    juce::ZipFile::Builder builder;
    for (auto& file : files)
        builder.addEntry (new juce::MemoryInputStream (std::move (file.data)), 0, file.name,
                          toZipTime (file.modifiedMs));

    // Written beside the target and moved over it only when complete, so a failed write leaves an
    // existing file as it was.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto couldNotWrite =
        "The local data package could not be written to " + inQuotes (target.getFullPathName()) + ".";
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk())
            return exportFailed (couldNotWrite, out.getStatus().getErrorMessage());

        const bool written = builder.writeToStream (out, nullptr);
        out.flush();
        if (! written || out.getStatus().failed())
            return exportFailed (couldNotWrite,
                                 written ? out.getStatus().getErrorMessage() : "A file could not be read");
    }

    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return exportFailed (couldNotWrite, juce::String (std::strerror (errno)));

    // An import that stopped half-way (the process ended) may have left its folder behind.
    removeStagingFolder();

    return makeReport (true, "Local data export complete", "The local data package has been exported.");
}

//==============================================================================
LocalDataReport LocalDataPackage::importFrom (const juce::File& packageFile)
{
    PackageArchive archive (packageFile, limits);
    if (archive.getScanResult().failed())
        return openingFailed (archive.getScanResult().getErrorMessage());
    if (! archive.hasFile (packageMarker))
        return invalidPackage (archive.getReadProblem().isNotEmpty()
                                   ? "The file was not read. " + archive.getReadProblem()
                                   : (archive.isArchive() ? "The package has no \"global.conf\" at its top"
                                                          : "The file is not a zip archive"));
    if (makerFolder == juce::File())
        return importFailed (importFailedKeepingData, "No local data folder is known");

    // The import removes these two folders: a package in one of them would go with it.
    for (const auto& removed : { getStagingFolder(), getBackupFolder() })
        if (isInside (packageFile, true, removed))
            return importFailed ("The local data package lies in " + inQuotes (removed.getFullPathName())
                                     + ", which the import removes. Please move the package to another place first.",
                                 "The package lies in a folder the import removes");

    // A fresh folder of our own beside the maker folder (on the same file system, so that the
    // swap is two renames). A stale one from an import that never finished goes first.
    const auto staging = getStagingFolder();
    if (! removeStagingFolder())
        return importFailed (importFailedKeepingData, "An old unpacking folder could not be removed");
    makerFolder.getParentDirectory().createDirectory();
    if (mkdir (staging.getFullPathName().toRawUTF8(), 0777) != 0 || ! FolderWalk::isRealFolder (staging))
    {
        const auto reason = juce::String (std::strerror (errno));
        removeStagingFolder();
        return importFailed (importFailedKeepingData, "Could not create the unpacking folder: " + reason);
    }

    const auto extracted = archive.extractTo (staging);
    if (extracted.failed())
    {
        removeStagingFolder();
        return openingFailed (extracted.getErrorMessage());
    }
    if (! FolderWalk::isRealFile (staging.getChildFile (packageMarker)))
    {
        removeStagingFolder();
        return invalidPackage ("\"global.conf\" was not unpacked as a file");
    }

    // The plug-ins read these files on their next start: one their readers refuse would leave
    // them without settings, so the whole package is refused.
    const auto unreadable = LocalDataFiles::findUnreadable (staging);
    if (unreadable.wasRefused())
    {
        removeStagingFolder();
        return unreadableFile (unreadable.fileName, unreadable.reason);
    }

    auto report = replaceLocalData (staging);
    removeStagingFolder();
    return report;
}

LocalDataReport LocalDataPackage::replaceLocalData (const juce::File& unpacked)
{
    // The settings lock (with the document's own lock after it) keeps every instance in this
    // process from reading or writing the settings file while the folder changes under it, and
    // the folder's lock every other process: a save that began before the swap ends before it.
    const juce::ScopedLock fileLock (settingsFileLock);
    const juce::ScopedLock documentLock (settingsDocumentLock);
    const MakerFolderLock folderLock (makerFolder);
    if (! folderLock.isHeld())
        return importFailed (importFailedKeepingData, folderLock.getProblem());

    const auto backup = getBackupFolder();
    if (! FolderWalk::isAbsent (backup))
    {
        backup.deleteRecursively (false);
        if (! FolderWalk::isAbsent (backup))
            return importFailed (importFailedKeepingData, "The backup of an earlier import could not be removed");
    }

    const bool hadData = ! FolderWalk::isAbsent (makerFolder);
    if (hadData && ! renameFolder (makerFolder, backup))
        return importFailed (importFailedKeepingData, "The local data folder could not be moved to the backup");

    if (! renameFolder (unpacked, makerFolder))
    {
        if (hadData && ! renameFolder (backup, makerFolder))
            return importFailed ("The local data could not be replaced, and the previous local data could not be moved "
                                 "back: it is now in "
                                     + inQuotes (backup.getFullPathName()) + ".",
                                 "Both the swap and its undoing failed");
        return importFailed (importFailedKeepingData, "The unpacked folder could not be moved into place");
    }

    FolderWalk::syncFolder (makerFolder.getParentDirectory());

    // The product settings are read again from the imported file on their next use. The
    // imported files carry fresh modification times, so every other open instance (in this
    // process or another) sees them change and reads them again too.
    ProductSettings::releaseSettingsDocument();

    juce::String message ("The local data package has been imported.");
    if (hadData)
        message << " The previous local data was kept in " << inQuotes (backup.getFullPathName()) << ".";
    message << " Plug-ins that are open now show the imported presets once they are loaded again.";
    return makeReport (true, "Local data import complete", message);
}

//==============================================================================
LocalDataReport LocalDataPackage::deleteLocalData()
{
    auto deleted = makeReport (true, "Local data deleted",
                               "Local data has been deleted. Plug-ins that are open now write their current settings "
                               "again.");
    deleted.buttonText = {};
    deleted.overSettingsWindow = false;

    const auto deletionFailed = [&deleted] (const juce::String& message, const juce::String& detail) {
        auto failed = deleted;
        failed.succeeded = false;
        failed.title = "Deleting local data failed";
        failed.message = message;
        failed.detail = detail;
        return failed;
    };
    if (makerFolder == juce::File())
        return deletionFailed ("The local data folder is unknown.", {});

    // A linked maker folder: the link goes, never what it points to (that may be any folder).
    const bool linked = makerFolder.isSymbolicLink();
    const auto linkTarget = linked ? makerFolder.getLinkedTarget().getFullPathName() : juce::String();

    {
        const juce::ScopedLock fileLock (settingsFileLock);
        const juce::ScopedLock documentLock (settingsDocumentLock);
        // Under the folder's lock, so that no other process's save is half-way while the folder
        // goes. Without a folder to hold the maker folder there is nothing to delete or lock.
        std::unique_ptr<MakerFolderLock> folderLock;
        if (makerFolder.getParentDirectory().isDirectory())
        {
            folderLock = std::make_unique<MakerFolderLock> (makerFolder);
            if (! folderLock->isHeld())
                return deletionFailed ("The local data could not be deleted: " + folderLock->getProblem(),
                                       "The settings folder's lock could not be taken");
        }

        if (! FolderWalk::isAbsent (makerFolder))
            makerFolder.deleteRecursively (false);

        if (! FolderWalk::isAbsent (makerFolder))
            return deletionFailed ("Some of the local data could not be deleted. It is in "
                                       + inQuotes (makerFolder.getFullPathName()) + ".",
                                   "The folder is still there");

        ProductSettings::releaseSettingsDocument();
    }

    if (linked)
    {
        // The plug-ins start afresh, but the data is still there: no success to report.
        auto unlinked = deleted;
        unlinked.succeeded = false;
        unlinked.title = "Local data link removed";
        unlinked.message = "The local data folder was a link to " + inQuotes (linkTarget)
                           + ". The link has been removed, but the data in that folder was not deleted. Plug-ins "
                             "that are open now write their current settings again.";
        unlinked.detail = "The local data folder was a link";
        return unlinked;
    }
    return deleted;
}

juce::Result LocalDataPackage::revealFolder() const
{
    if (makerFolder == juce::File() || ! makerFolder.isDirectory())
        return juce::Result::fail ("There is no local data folder");
    return SystemLauncher::revealInFileManager (makerFolder);
}

//==============================================================================
LocalDataConfirmation LocalDataPackage::getFirstDeletionConfirmation (const juce::String& userFullName)
{
    return { "Deletion of local data",
             "You are about to delete all settings and presets associated with the user \""
                 + OutsideText::shownName (userFullName)
                 + "\".\n\nPlug-ins that are open now write their current settings again.\n\n"
                   "Do you really want to proceed?",
             "Yes", "Cancel" };
}

LocalDataConfirmation LocalDataPackage::getSecondDeletionConfirmation()
{
    return { "Confirm deletion of local data", "You are absolutely sure?", "Yes, totally!", "Cancel" };
}

juce::String LocalDataPackage::fullNameFromGecos (const juce::String& gecos, const juce::String& loginName)
{
    const auto name = gecos.upToFirstOccurrenceOf (",", false, false).trim();
    return name.isNotEmpty() ? name : loginName;
}

juce::String LocalDataPackage::getUserFullName()
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    std::vector<char> buffer (16384);
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return juce::SystemStats::getLogonName();

    return fullNameFromGecos (juce::String::fromUTF8 (found->pw_gecos != nullptr ? found->pw_gecos : ""),
                              juce::String::fromUTF8 (found->pw_name != nullptr ? found->pw_name : ""));
}
