#pragma once

#include "framework/LocalDataReport.h"
#include "framework/PackageArchive.h"

#include <juce_core/juce_core.h>

/**
    The local data of all the maker's plug-ins (the maker folder: "global.conf", each product's
    settings file with its user presets, and whatever else they write there) as one package: a zip
    file of every regular file below the folder, stored uncompressed under its path relative to
    the folder, with no folder entries.

    The settings window's "Local Data" page calls these four operations after its file chooser or
    its two confirmations; each returns the message to show. Nothing here shows anything or waits
    for the user:

        export:  if (auto r = p.checkExportable(); ! r.wasOk()) show (r);
                 else choose a file (exportChooserTitle, "*.zip", desktop, overwrite warning)
                      and show (p.exportTo (chosen));
        import:  choose a file (importChooserTitle, "*.zip", desktop) and show (p.importFrom (chosen));
        delete:  confirm getFirstDeletionConfirmation (getUserFullName()), then
                 getSecondDeletionConfirmation(), each with Cancel as the default, then
                 show (p.deleteLocalData());
        reveal:  p.revealFolder().

    Safety: nothing follows a symbolic link below the maker folder (the export skips links and
    anything that is not a regular file and reads files through OutsideFile; deletion removes a
    link, not what it points to, and says so). An import reads the package whole and checks it
    (PackageArchive), unpacks it into a fresh folder beside the maker folder, checks the files
    the plug-ins read as their readers read them (LocalDataFiles), and only then, under the
    settings locks and the maker folder's lock (MakerFolderLock, whose file lies beside the
    folder, so that no other process's save is half-way), moves the maker folder to the backup
    folder and the unpacked folder into its place, moving the backup back when that fails: the
    old data stays in place unless every step succeeded. Afterwards the product settings in memory
    are dropped, so they are read again from the imported file. The export writes no package into
    the maker folder or the two folders beside it, and the import takes none from the two it removes
    (compared by real paths).

    Message thread. The maker folder is given, so that tests use temporary folders.
*/
class LocalDataPackage
{
public:
    /** The maker folder of this user ("Morvelt Labs" in the application-data directory). */
    static juce::File getDefaultMakerFolder();

    explicit LocalDataPackage (const juce::File& makerFolder, PackageArchive::Limits limits = {});
    virtual ~LocalDataPackage() = default;

    const juce::File& getMakerFolder() const noexcept { return makerFolder; }
    /** "<maker folder>.temp": where an import is unpacked; never left behind. */
    juce::File getStagingFolder() const;
    /** "<maker folder>.old": the local data as it was before the last import. */
    juce::File getBackupFolder() const;

    //==============================================================================
    /** Succeeds when there is local data to export (a regular "global.conf" in the maker folder);
        otherwise the "Can't find local data" message. Call before offering the save chooser. */
    LocalDataReport checkExportable() const;

    /** Writes the package to target (the chooser's file), replacing an existing file only once the
        whole package was written beside it. Refuses a target that is or lies inside the maker
        folder, the staging or the backup folder (also through a linked parent folder) and local
        data that a package cannot carry back (names the import would refuse, beyond the limits). */
    LocalDataReport exportTo (const juce::File& target);

    /** Replaces the local data with the package in packageFile (see the class comment). Refuses a
        package that lies in the staging or the backup folder, which the import removes, and one
        with a file at its top that the plug-ins' readers would refuse. */
    LocalDataReport importFrom (const juce::File& packageFile);

    /** Deletes the maker folder with everything in it, under the settings locks and the maker
        folder's lock; fails when anything of it is left (or the lock cannot be taken). A maker
        folder that is a link loses the link only, and the report says that the data it points
        to is still there (not a success). Only after both confirmations. */
    LocalDataReport deleteLocalData();

    /** Shows the maker folder in the file manager (through SystemLauncher); fails without one. */
    juce::Result revealFolder() const;

    //==============================================================================
    /** Texts of the choosers and the deletion confirmations. */
    static const char* const exportChooserTitle; ///< "File to be exported"
    static const char* const importChooserTitle; ///< "Select local data package to be imported"
    static const char* const packageFilePattern; ///< "*.zip"

    static LocalDataConfirmation getFirstDeletionConfirmation (const juce::String& userFullName);
    static LocalDataConfirmation getSecondDeletionConfirmation();

    /** The user's full name from the user database (the GECOS field up to its first comma), or
        the login name when that is empty. */
    static juce::String getUserFullName();

    /** The full-name part of a GECOS field, or loginName when it has none. */
    static juce::String fullNameFromGecos (const juce::String& gecos, const juce::String& loginName);

protected:
    /** Renames a folder in place (rename (2), which never follows a link); a seam for tests that
        make one step of the import's swap fail. */
    virtual bool renameFolder (const juce::File& from, const juce::File& to);

private:
    LocalDataReport replaceLocalData (const juce::File& unpacked);
    bool removeStagingFolder();

    juce::File makerFolder;
    PackageArchive::Limits limits;

    JUCE_DECLARE_NON_COPYABLE (LocalDataPackage)
};
