#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <set>
#include <vector>

/** Generous bounds of a local data package: the real local data is a few kilobytes in a few
    folders. The export keeps to the same bounds, so that every package it writes can be imported
    again; no entry may lie deeper than FolderWalk::maximumDepth folders. */
struct PackageLimits
{
    int maxEntries = 10000;
    juce::int64 maxTotalBytes = (juce::int64) 64 * 1024 * 1024;
    /** The folders the entries' paths imply, all counted once. */
    int maxFolders = 10000;
    /** The package file itself: the data within maxTotalBytes with the headers and names. */
    juce::int64 maxPackageBytes = (juce::int64) 128 * 1024 * 1024;
};

/**
    A local data package (a zip archive) read for import, checked whole before anything of it is
    written.

    The package file is read whole through OutsideFile (a regular file only, opened without
    blocking, within maxPackageBytes), so that a pipe or a device picked in the chooser is refused
    instead of read. The archive's directory is read from its own bytes rather than through
    juce::ZipFile, which unpacks link entries as links, cuts names at a NUL and trusts the sizes
    it is given. The constructor refuses the whole package when any entry is a link or another
    non-regular file, has an absolute path, a "." or ".." part, a backslash, an empty part, a NUL
    or text that is not UTF-8, repeats a name after case folding, clashes a file with a folder of
    the same name, lies deeper than FolderWalk::maximumDepth folders, is encrypted, uses a method
    other than stored or deflate, or when the entry count, the folders the entries imply or the
    total size are beyond the limits. extractTo then writes every entry into a fresh folder,
    creating each file exclusively and never through a link, and checks every entry's size and
    CRC-32 against the directory.

    Message thread (or any one thread); no shared state.
*/
class PackageArchive
{
public:
    using Limits = PackageLimits;

    struct Entry
    {
        juce::String name;     ///< path in the package, "/" between the parts (no trailing "/")
        bool isFolder = false; ///< a folder entry ("name/" in the archive)
        int method = 0;        ///< 0 stored, 8 deflated
        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0;
        juce::int64 size = 0;       ///< uncompressed size
        juce::int64 dataOffset = 0; ///< where the entry's data starts in the file
    };

    /** Reads and checks the package. */
    explicit PackageArchive (const juce::File& packageFile, Limits limits = {});
    ~PackageArchive();

    /** The file could be read and has a zip end record. A file that is not an archive has no
        entries (and is refused later for want of "global.conf"). */
    bool isArchive() const noexcept { return foundArchive; }

    /** Why the package file was not read (something other than a regular file, or too large);
        empty when it was read or is missing. */
    const juce::String& getReadProblem() const noexcept { return readProblem; }

    /** ok, or why the package is refused (a broken or unsafe archive). */
    const juce::Result& getScanResult() const noexcept { return scanResult; }

    /** The entries in the order of the archive's directory (empty when the scan failed). */
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** True when the package holds a file (not a folder) with exactly this path. */
    bool hasFile (const juce::String& path) const;

    /** Writes every entry below folder, which must be an empty real folder made for it. Fails at the
        first entry that cannot be written exactly as the directory describes; what was written
        stays for the caller to remove with the folder. Only after a successful scan. */
    juce::Result extractTo (const juce::File& emptyFolder);

    //==============================================================================
    /** The checks on one file or folder path (parts between "/"): not empty, not absolute, no
        empty, "." or ".." part, no backslash, no NUL. The export applies them too. */
    static juce::Result checkEntryPath (const juce::String& path);

    /** The names of one package, compared after case folding: refuses a repeated name, a file
        whose name is also a folder of another entry, a path deeper than FolderWalk::maximumDepth
        folders and more folders in all than maxFolders. */
    class NameSet
    {
    public:
        explicit NameSet (int maxFolders);

        juce::Result addFile (const juce::String& path);
        juce::Result addFolder (const juce::String& path);

    private:
        juce::Result addParents (const juce::String& foldedPath, const juce::String& path);

        int maxFolders;
        std::set<juce::String> files, folders, folderEntries;
    };

    /** CRC-32 (the zip polynomial) of data, continuing from crc. */
    static juce::uint32 updateCrc (juce::uint32 crc, const void* data, size_t size) noexcept;

private:
    juce::Result scan();

    juce::MemoryBlock packageBytes;
    std::unique_ptr<juce::MemoryInputStream> input;
    Limits limits;
    juce::String readProblem;
    bool foundArchive = false;
    juce::Result scanResult = juce::Result::ok();
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (PackageArchive)
};
