/*
 * Reads a zip package from memory, refuses it whole unless every entry passes the checks, and can
 * then unpack it into a fresh folder. The constructor loads the bytes and runs scan(), which finds
 * the end record at the back, walks the directory it points to and compares each record with the
 * entry's own header. Each accepted record becomes an Entry whose dataOffset, sizes and checksum
 * are what extractTo() later works from, so extraction needs a successful scan first.
 * checkEntryPath() judges one name alone, while NameSet judges a name against those before it.
 * Both steps share the one input stream over packageBytes.
 */
#include "framework/PackageArchive.h"

#include "framework/FolderWalk.h"
#include "framework/OutsideFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;
// The three record sizes cover the fixed part only; names, extra fields and comments of varying
// length follow it.
constexpr int endRecordSize = 22;
constexpr int directoryRecordSize = 46;
constexpr int localRecordSize = 30;
// The comment length is a 16-bit field, so the end record starts at most 22 + 65535 = 65557 bytes
// before the end of the file.
constexpr int maxCommentSize = 65535;
// In a 32-bit size or offset field this value means that the real number stands in a zip64 record,
// so it must not be used as a number.
constexpr juce::uint32 zip64Marker = 0xffffffffu;
constexpr int unixHost = 3;
// Far beyond what 10000 entries with ordinary names need; read into memory whole.
constexpr juce::uint32 maxDirectoryBytes = 16 * 1024 * 1024;

// Zip fields are little-endian: the bytes 0x50 0x4b give 0x4b50. The caller makes sure that the
// bytes are there.
juce::uint16 read16 (const juce::uint8* p) noexcept
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}

juce::uint32 read32 (const juce::uint8* p) noexcept
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

// A short read counts as a failure, so callers never look at a partly filled buffer.
bool readAt (juce::InputStream& in, juce::int64 position, void* destination, int bytes)
{
    return in.setPosition (position) && in.read (destination, bytes) == bytes;
}

// Entry i is what the byte i becomes after eight steps of the bit-reversed polynomial. For
// example, 128 is shifted down to 1 in seven steps and the eighth turns it into 0xedb88320, so
// table[128] holds that value.
std::array<juce::uint32, 256> makeCrcTable() noexcept
{
    std::array<juce::uint32, 256> table {};
    for (juce::uint32 i = 0; i < 256; ++i)
    {
        auto c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}

// Writes all of data, retrying after signals and short writes.
bool writeFully (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);
        if (written < 0)
        {
            // The signal came before any byte was written, so the same pointer and size are tried
            // again. On other errors errno is left for the caller's message.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// The parts of a path between "/" characters, empty ones included ("a//b" has three).
juce::StringArray splitPath (const juce::String& path)
{
    juce::StringArray parts;
    int start = 0;
    for (int slash = path.indexOfChar ('/'); slash >= 0; slash = path.indexOfChar (start, '/'))
    {
        parts.add (path.substring (start, slash));
        start = slash + 1;
    }
    // The rest after the last "/" is added even when it is empty, so the result has at least one
    // part and extractTo() can take the last one without a test.
    parts.add (path.substring (start));
    return parts;
}

// Creates folder path (below an existing real folder) as a real folder, or accepts one that is
// already a real folder; never goes through a link.
bool makeRealFolder (const juce::String& path)
{
    // Creating first and asking afterwards leaves no gap between a test and the creation. mkdir
    // does not follow a link in the last part of the path but reports EEXIST, and then
    // isRealFolder() decides.
    if (mkdir (path.toRawUTF8(), 0777) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    return FolderWalk::isRealFolder (juce::File (path));
}
} // namespace

//==============================================================================
juce::uint32 PackageArchive::updateCrc (juce::uint32 crc, const void* data, size_t size) noexcept
{
    // Built once, at the first call; the language makes this initialisation safe between threads.
    static const auto table = makeCrcTable();
    // The inversion here undoes the one at the return, so a checksum can be continued block by
    // block: start with 0 and pass each result into the next call. Empty data returns crc
    // unchanged.
    auto c = crc ^ 0xffffffffu;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A folder's path must come without its closing "/", since "a/" splits into "a" and an empty part
// and is refused.
juce::Result PackageArchive::checkEntryPath (const juce::String& path)
{
    if (path.isEmpty())
        return juce::Result::fail ("An entry has an empty name");
    if (path.containsChar (0))
        return juce::Result::fail ("An entry name holds a NUL character");
    if (path.containsChar ('\\'))
        return juce::Result::fail (quoted (path) + " holds a backslash");
    if (path.startsWithChar ('/'))
        return juce::Result::fail (quoted (path) + " is an absolute path");

    // Only whole parts count: "a/../b" and "a//b" are refused, while "a..b" is an ordinary name.
    for (const auto& part : splitPath (path))
        if (part.isEmpty() || part == "." || part == "..")
            return juce::Result::fail (quoted (path) + " has an empty, \".\" or \"..\" part");

    return juce::Result::ok();
}

//==============================================================================
PackageArchive::NameSet::NameSet (int maxFoldersToUse) : maxFolders (maxFoldersToUse)
{}

// foldedPath ends with "/" for a folder, so that the folder itself counts among the parents.
juce::Result PackageArchive::NameSet::addParents (const juce::String& foldedPath, const juce::String& path)
{
    // Deeper than the folder walk goes, the entry could never be exported again (and removing
    // thousands of nested folders takes seconds each).
    if (foldedPath.retainCharacters ("/").length() > FolderWalk::maximumDepth)
        return juce::Result::fail (quoted (path) + " lies more than " + juce::String (FolderWalk::maximumDepth)
                                   + " folders deep");

    // Visits every prefix that ends before a "/": "a/b/c.txt" gives "a" and "a/b". The set keeps
    // one copy of each, so a folder shared by many entries counts once towards maxFolders.
    for (int slash = foldedPath.indexOfChar ('/'); slash >= 0; slash = foldedPath.indexOfChar (slash + 1, '/'))
    {
        const auto parent = foldedPath.substring (0, slash);
        if (files.count (parent) != 0)
            return juce::Result::fail (quoted (path) + " lies below a file of the same name");
        folders.insert (parent);
    }
    // Parents already inserted stay in the set on failure, so a caller stops at the first refusal,
    // as scan() does.
    if ((int) folders.size() > maxFolders)
        return juce::Result::fail ("The names make more than " + juce::String (maxFolders) + " folders");
    return juce::Result::ok();
}

// Names are compared in lower case, because "Readme" and "README" would be one file on a file
// system that ignores case. The name is inserted only after all checks pass.
juce::Result PackageArchive::NameSet::addFile (const juce::String& path)
{
    const auto folded = path.toLowerCase();
    if (files.count (folded) != 0)
        return juce::Result::fail (quoted (path) + " appears more than once");
    // Catches a file that comes after entries below the same name; addParents() catches the
    // reverse order, where the file came first.
    if (folders.count (folded) != 0)
        return juce::Result::fail (quoted (path) + " is both a file and a folder");

    const auto parents = addParents (folded, path);
    if (parents.failed())
        return parents;
    files.insert (folded);
    return juce::Result::ok();
}

juce::Result PackageArchive::NameSet::addFolder (const juce::String& path)
{
    // Explicit folder entries have their own set: "a/" may follow "a/x", which already implied the
    // folder "a", and only a second "a/" is a repeat.
    const auto folded = path.toLowerCase();
    if (folderEntries.count (folded) != 0)
        return juce::Result::fail (quoted (path + "/") + " appears more than once");
    if (files.count (folded) != 0)
        return juce::Result::fail (quoted (path) + " is both a file and a folder");

    const auto parents = addParents (folded + "/", path);
    if (parents.failed())
        return parents;
    folderEntries.insert (folded);
    return juce::Result::ok();
}

//==============================================================================
PackageArchive::PackageArchive (const juce::File& packageFile, Limits limitsToUse) : limits (limitsToUse)
{
    // Read whole, and only when it is a regular file: a folder, a device or a pipe is no archive
    // (a pipe would block the reader, a device never end). A link to a file is followed; reading
    // through it writes nothing.
    const auto read = OutsideFile::readBytes (packageFile, limits.maxPackageBytes, packageBytes);
    // The stream refers to packageBytes without copying it, so the block must not change or go
    // away while input exists. When nothing was read, input stays null and scanResult stays ok, so
    // a caller needs getReadProblem() and isArchive() as well.
    if (read.wasRead())
        input = std::make_unique<juce::MemoryInputStream> (packageBytes, false);
    else
        readProblem = read.reason;

    if (input != nullptr)
        scanResult = scan();
    // scan() adds entries as it goes, so a refusal halfway leaves some behind; clearing them keeps
    // a refused package from being used in part.
    if (scanResult.failed())
        entries.clear();
}

PackageArchive::~PackageArchive() = default;

// The comparison is exact, case included, unlike the folded one in NameSet.
bool PackageArchive::hasFile (const juce::String& path) const
{
    for (const auto& entry : entries)
        if (! entry.isFolder && entry.name == path)
            return true;
    return false;
}

// A file without an end record returns ok with foundArchive still false; a failure means an
// archive that was found and refused, or a read that failed.
juce::Result PackageArchive::scan()
{
    auto& in = *input;
    const auto fileSize = in.getTotalLength();
    if (fileSize < endRecordSize)
        return juce::Result::ok();

    // The end record: the last 22 bytes unless the archive carries a comment. Its comment length
    // must reach exactly to the end of the file, so a signature inside a comment is not taken.
    const auto tailSize = (int) juce::jmin (fileSize, (juce::int64) (endRecordSize + maxCommentSize));
    juce::HeapBlock<juce::uint8> tail ((size_t) tailSize);
    if (! readAt (in, fileSize - tailSize, tail.get(), tailSize))
        return juce::Result::fail ("The file could not be read");

    int endAt = -1;
    // Searches backwards, so the match nearest the end wins. Starting 22 bytes before the end
    // keeps every field inside the tail. With a tail of 1000 bytes and a comment of 10, the record
    // matches at 968, as 968 + 22 + 10 = 1000.
    for (int p = tailSize - endRecordSize; p >= 0; --p)
    {
        if (read32 (tail + p) == endSignature && p + endRecordSize + read16 (tail + p + 20) == tailSize)
        {
            endAt = p;
            break;
        }
    }
    if (endAt < 0)
        return juce::Result::ok();

    // Set before the checks below, so that a damaged archive still reports isArchive().
    foundArchive = true;
    const auto* end = tail + endAt;
    // Turns the index in the tail into a file position: in a file of 100000 bytes the tail starts
    // at 34443, and a record at index 65535 lies at 99978.
    const auto endPosition = fileSize - tailSize + endAt;
    const int thisDisk = read16 (end + 4), directoryDisk = read16 (end + 6);
    const int entriesHere = read16 (end + 8), entryCount = read16 (end + 10);
    const auto directorySize = read32 (end + 12), directoryOffset = read32 (end + 16);

    if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entryCount)
        return juce::Result::fail ("The archive is split over several files");
    // 0xffff is the same kind of marker for the 16-bit entry count.
    if (entryCount == 0xffff || directorySize == zip64Marker || directoryOffset == zip64Marker)
        return juce::Result::fail ("The archive uses the 64-bit zip format");
    if (entryCount > limits.maxEntries)
        return juce::Result::fail ("The archive has more than " + juce::String (limits.maxEntries) + " entries");
    // Added in 64 bits, since two 32-bit values can together exceed 32 bits.
    if ((juce::int64) directoryOffset + (juce::int64) directorySize > endPosition)
        return juce::Result::fail ("The archive's directory lies outside the file");
    // Must come before the allocation, which takes its size from the file; it also keeps the cast
    // to int below in range.
    if (directorySize > maxDirectoryBytes)
        return juce::Result::fail ("The archive's directory is too large");

    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);
    if (directorySize > 0 && ! readAt (in, directoryOffset, directory.get(), (int) directorySize))
        return juce::Result::fail ("The archive's directory could not be read");

    NameSet names (limits.maxFolders);
    juce::int64 totalSize = 0;
    size_t at = 0;

    for (int i = 0; i < entryCount; ++i)
    {
        // The length test comes first, so the signature is read only when a whole fixed record is
        // left. at is the start of the next record and never passes directorySize.
        if (at + directoryRecordSize > directorySize || read32 (directory + at) != directorySignature)
            return juce::Result::fail ("The archive's directory is damaged");

        const auto* record = directory + at;
        const int madeByHost = read16 (record + 4) >> 8;
        const int flags = read16 (record + 8);
        const int method = read16 (record + 10);
        const auto crc = read32 (record + 16);
        const auto compressedSize = read32 (record + 20);
        const auto size = read32 (record + 24);
        const size_t nameLength = read16 (record + 28);
        const size_t extraLength = read16 (record + 30);
        const size_t commentLength = read16 (record + 32);
        const auto attributes = read32 (record + 38);
        const auto localOffset = read32 (record + 42);

        if (at + directoryRecordSize + nameLength + extraLength + commentLength > directorySize)
            return juce::Result::fail ("The archive's directory is damaged");
        // Moves on to the next record already; record still points to the current one, whose name
        // is read below.
        at += directoryRecordSize + nameLength + extraLength + commentLength;

        // The name: UTF-8 (the zip writers' usual encoding, and the only one the export writes)
        // that reads back to the very same bytes, so no NUL or broken sequence hides in it.
        const auto* rawName = reinterpret_cast<const char*> (record + directoryRecordSize);
        if (std::memchr (rawName, 0, nameLength) != nullptr)
            return juce::Result::fail ("An entry name holds a NUL character");
        if (! juce::CharPointer_UTF8::isValidString (rawName, (int) nameLength))
            return juce::Result::fail ("An entry name is not UTF-8 text");
        const auto rawText = juce::String::fromUTF8 (rawName, (int) nameLength);
        const auto* decoded = rawText.toRawUTF8();
        if (std::strlen (decoded) != nameLength || std::memcmp (decoded, rawName, nameLength) != 0)
            return juce::Result::fail ("An entry name is not UTF-8 text");

        Entry entry;
        // The closing "/" is what makes a folder entry. Only one is dropped, so "a//" becomes "a/"
        // and checkEntryPath() refuses its empty part.
        entry.isFolder = rawText.endsWithChar ('/');
        entry.name = entry.isFolder ? rawText.dropLastCharacters (1) : rawText;
        entry.method = method;
        entry.crc = crc;
        entry.compressedSize = compressedSize;
        entry.size = size;

        // An entry named just "/" would be left empty here; passing the raw text has it refused as
        // an absolute path.
        const auto pathCheck = checkEntryPath (entry.name.isEmpty() && entry.isFolder ? rawText : entry.name);
        if (pathCheck.failed())
            return pathCheck;

        // The file type sits in the upper half of the attributes when a Unix tool wrote the
        // archive; juce::ZipFile takes type 0xA as a link whoever wrote it, so that is refused too.
        const auto unixType = (attributes >> 16) & 0xf000u;
        if (unixType == 0xa000u || (attributes >> 28) == 0xau)
            return juce::Result::fail (quoted (rawText) + " is a symbolic link");
        // Type 0 means that the writer recorded none, and then the name alone decides between file
        // and folder.
        if (madeByHost == unixHost && unixType != 0)
        {
            // A regular file's upper half such as 0x81a4 gives 0x8000, a folder's such as 0x41ed
            // gives 0x4000.
            const auto expected = entry.isFolder ? 0x4000u : 0x8000u;
            if (unixType != expected)
                return juce::Result::fail (quoted (rawText) + " is not a regular file or folder");
        }
        // 0x10 is the DOS folder attribute; on a name without a closing "/" the two contradict
        // each other.
        if (! entry.isFolder && (attributes & 0x10u) != 0)
            return juce::Result::fail (quoted (rawText) + " is marked as a folder");

        // Bit 0 marks encryption and bit 6 strong encryption.
        if ((flags & 0x41) != 0)
            return juce::Result::fail (quoted (rawText) + " is encrypted");
        if (compressedSize == zip64Marker || size == zip64Marker)
            return juce::Result::fail ("The archive uses the 64-bit zip format");
        if (entry.isFolder)
        {
            if (size != 0)
                return juce::Result::fail (quoted (rawText) + " is a folder with data");
        }
        else if (method == 0)
        {
            if (compressedSize != size)
                return juce::Result::fail (quoted (rawText) + " has inconsistent sizes");
        }
        else if (method != 8)
        {
            return juce::Result::fail (quoted (rawText) + " uses an unknown compression method");
        }

        // Comparing with what is left avoids an overflowing sum and keeps totalSize within the
        // limit: with 60 of 64 MiB used, an entry of 5 MiB is refused because only 4 remain.
        if ((juce::int64) size > limits.maxTotalBytes - totalSize)
            return juce::Result::fail ("The archive unpacks to more than " + juce::String (limits.maxTotalBytes)
                                       + " bytes");
        totalSize += (juce::int64) size;

        // The entry's own header must name the same file, and its data must lie before the
        // directory.
        juce::uint8 local[localRecordSize];
        // The order matters: the position is checked, then the header read, and only then is its
        // signature looked at.
        if ((juce::int64) localOffset + localRecordSize > (juce::int64) directoryOffset
            || ! readAt (in, localOffset, local, localRecordSize) || read32 (local) != localSignature)
            return juce::Result::fail (quoted (rawText) + " has a damaged header");
        const size_t localNameLength = read16 (local + 26);
        // The local extra field may differ in length from the directory's, so the data offset has
        // to be worked out from this one.
        const size_t localExtraLength = read16 (local + 28);
        juce::HeapBlock<char> localName (localNameLength + 1);
        if (localNameLength != nameLength
            || ! readAt (in, (juce::int64) localOffset + localRecordSize, localName.get(), (int) localNameLength)
            || std::memcmp (localName.get(), rawName, nameLength) != 0)
            return juce::Result::fail (quoted (rawText) + " has a damaged header");

        // A header at 0 with a name of 10 bytes and an extra field of 28 puts the data at 0 + 30 +
        // 10 + 28 = 68.
        entry.dataOffset = (juce::int64) localOffset + localRecordSize + (juce::int64) localNameLength
                           + (juce::int64) localExtraLength;
        if (entry.dataOffset + entry.compressedSize > (juce::int64) directoryOffset)
            return juce::Result::fail (quoted (rawText) + " has data outside the archive");

        const auto added = entry.isFolder ? names.addFolder (entry.name) : names.addFile (entry.name);
        if (added.failed())
            return added;

        entries.push_back (entry);
    }

    // Bytes left over mean that the entry count and the directory disagree, so the package is
    // refused.
    if (at != directorySize)
        return juce::Result::fail ("The archive's directory is damaged");

    return juce::Result::ok();
}

// Each entry is created, filled, compared with its directory record and synced before the next one
// starts. The folder must be empty, since a file that already exists makes the creation fail.
juce::Result PackageArchive::extractTo (const juce::File& emptyFolder)
{
    // Both tests are needed, because scanResult is also ok when no file was read. A file that is
    // no archive passes with no entries and writes nothing.
    if (input == nullptr || scanResult.failed())
        return juce::Result::fail ("The package was not read");
    if (! FolderWalk::isRealFolder (emptyFolder))
        return juce::Result::fail ("The unpacking folder is not a folder");

    const auto root = emptyFolder.getFullPathName();
    juce::HeapBlock<char> buffer (16384);

    for (const auto& entry : entries)
    {
        // Parents first: each one is made here or already made by an earlier entry; the names
        // were checked, so none of them leaves the folder.
        const auto parts = splitPath (entry.name);
        auto path = root;
        // A file's last part is left for open() below, so "a/b.txt" makes only "a"; a folder entry
        // "a/b" makes both.
        for (int i = 0; i < parts.size() - (entry.isFolder ? 0 : 1); ++i)
        {
            path << "/" << parts[i];
            if (! makeRealFolder (path))
                return juce::Result::fail ("Could not create the folder " + quoted (path));
        }
        if (entry.isFolder)
            continue;

        path << "/" << parts[parts.size() - 1];
        // O_EXCL fails on any existing name, a link included, so nothing is overwritten. O_CLOEXEC
        // keeps the descriptor out of programs the process starts.
        const int descriptor = open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return juce::Result::fail ("Could not create " + quoted (path) + ": "
                                       + juce::String (std::strerror (errno)));

        // Limits reading to this entry's compressed bytes, so neither a stored entry nor the
        // inflater runs on into the next header. The false leaves input owned by the archive.
        juce::SubregionStream data (input.get(), entry.dataOffset, entry.compressedSize, false);
        std::unique_ptr<juce::InputStream> inflater;
        // Zip holds raw deflate data without a zlib or gzip header, hence deflateFormat. The
        // inflater only borrows data, which is declared first and so outlives it.
        if (entry.method == 8)
            inflater = std::make_unique<juce::GZIPDecompressorInputStream> (
                &data, false, juce::GZIPDecompressorInputStream::deflateFormat);
        auto& source = inflater != nullptr ? *inflater : static_cast<juce::InputStream&> (data);

        juce::int64 written = 0;
        juce::uint32 crc = 0;
        bool ok = true;
        juce::String failure;
        for (;;)
        {
            const int got = source.read (buffer.get(), 16384);
            // Any count of 0 or less ends the loop; whether everything arrived is settled by the
            // size and checksum tests after it.
            if (got <= 0)
                break;
            written += got;
            // Tested before writing, so the file never grows beyond its declared size, which
            // scan() counted towards the total. For a size of 20000, a first block of 16384 may be
            // followed by at most 3616 bytes.
            if (written > entry.size)
            {
                ok = false;
                failure = quoted (entry.name) + " holds more data than its size";
                break;
            }
            crc = updateCrc (crc, buffer.get(), (size_t) got);
            if (! writeFully (descriptor, buffer.get(), (size_t) got))
            {
                ok = false;
                failure = "Could not write " + quoted (path) + ": " + juce::String (std::strerror (errno));
                break;
            }
        }

        if (ok && written != entry.size)
        {
            ok = false;
            failure = quoted (entry.name) + " is shorter than its size";
        }
        if (ok && crc != entry.crc)
        {
            ok = false;
            failure = quoted (entry.name) + " is damaged (its checksum differs)";
        }
        // Has the data written to the disk before success is reported, so that late write errors
        // show up here.
        if (ok && fsync (descriptor) != 0)
        {
            ok = false;
            failure = "Could not write " + quoted (path) + ": " + juce::String (std::strerror (errno));
        }
        // close() stands first in the condition so that it runs after a failure too and the
        // descriptor is not leaked; its own error is reported only when there was no earlier one.
        if (close (descriptor) != 0 && ok)
        {
            ok = false;
            failure = "Could not write " + quoted (path) + ": " + juce::String (std::strerror (errno));
        }
        if (! ok)
            return juce::Result::fail (failure);
    }

    // Reached only when every entry succeeded; a failure here still fails the whole extraction,
    // although the files are written.
    if (! FolderWalk::syncFolder (emptyFolder))
        return juce::Result::fail ("Could not write the folder " + quoted (root));

    return juce::Result::ok();
}
