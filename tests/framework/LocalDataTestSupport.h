#pragma once

// Helpers of the local data tests: folder trees as comparable snapshots, zip archives crafted byte
// by byte (the cases no well-behaved writer produces), and running a piece of a test as an
// unprivileged user.

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace localdata_test
{
namespace fs = std::filesystem;

/** Every entry below folder (links not followed): "F <content>", "D", "L <target>" or "O" (a pipe,
    device or socket, never opened), with the mode bits, so that two snapshots compare equal only
    for byte-identical trees. */
inline std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    const fs::path root (folder.getFullPathName().toStdString());
    std::error_code error;
    if (! fs::exists (fs::symlink_status (root, error)))
        return entries;

    for (fs::recursive_directory_iterator it (root, fs::directory_options::none, error), end; it != end && ! error;
         it.increment (error))
    {
        // Lexically: a link is named by its own path, not by where it leads.
        const auto relative = it->path().lexically_relative (root).string();
        const auto status = fs::symlink_status (it->path());
        const auto mode = " " + std::to_string ((int) status.permissions());
        if (fs::is_symlink (status))
            entries[relative] = "L " + fs::read_symlink (it->path()).string() + mode;
        else if (fs::is_directory (status))
            entries[relative] = "D" + mode;
        else if (! fs::is_regular_file (status))
            entries[relative] = "O" + mode;
        else
        {
            juce::MemoryBlock data;
            juce::File (juce::String (it->path().string())).loadFileAsData (data);
            entries[relative] = "F " + std::string (static_cast<const char*> (data.getData()), data.getSize()) + mode;
        }
    }
    return entries;
}

/** Writes text to folder/relativePath, making its folders. */
inline void writeFile (const juce::File& folder, const juce::String& relativePath, const juce::String& text)
{
    const auto file = folder.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
}

//==============================================================================
/** One entry of a crafted archive. */
struct CraftedEntry
{
    std::string name;                      ///< raw name bytes
    std::string data;                      ///< the bytes stored (already deflated for method 8)
    juce::uint32 attributes = 0x81a40000u; ///< Unix regular file, rw-r--r--
    int method = 0;
    std::optional<juce::uint32> declaredSize; ///< uncompressed size instead of data.size()
    std::optional<juce::uint32> declaredCrc;  ///< instead of the data's CRC
    std::optional<std::string> plainData;     ///< for method 8: the data before deflating (for the CRC)
    int flags = 0x800;                        ///< UTF-8 names
};

inline juce::uint32 referenceCrc (const std::string& data)
{
    juce::uint32 crc = 0xffffffffu;
    for (unsigned char byte : data)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

/** Raw deflate of text (for method 8 entries). */
inline std::string deflate (const std::string& text)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream compressor (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        compressor.write (text.data(), text.size());
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

inline juce::MemoryBlock craftZip (const std::vector<CraftedEntry>& entries)
{
    juce::MemoryOutputStream out;
    auto put16 = [] (juce::MemoryOutputStream& s, int v) { s.writeShort ((short) v); };
    auto put32 = [] (juce::MemoryOutputStream& s, juce::uint32 v) { s.writeInt ((int) v); };

    // The fields from "version needed" to the extra field's length, alike in both headers.
    const auto putSharedFields = [&] (const CraftedEntry& e) {
        put16 (out, 20);
        put16 (out, e.flags);
        put16 (out, e.method);
        put16 (out, 0);
        put16 (out, 0x21);
        put32 (out, e.declaredCrc.value_or (referenceCrc (e.plainData.value_or (e.data))));
        put32 (out, (juce::uint32) e.data.size());
        put32 (out, e.declaredSize.value_or ((juce::uint32) e.plainData.value_or (e.data).size()));
        put16 (out, (int) e.name.size());
        put16 (out, 0);
    };

    std::vector<juce::uint32> offsets;
    for (const auto& e : entries)
    {
        offsets.push_back ((juce::uint32) out.getPosition());
        put32 (out, 0x04034b50u);
        putSharedFields (e);
        out.write (e.name.data(), e.name.size());
        out.write (e.data.data(), e.data.size());
    }

    const auto directoryStart = (juce::uint32) out.getPosition();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        put32 (out, 0x02014b50u);
        put16 (out, (3 << 8) | 20);
        putSharedFields (e);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 0);
        put32 (out, e.attributes);
        put32 (out, offsets[i]);
        out.write (e.name.data(), e.name.size());
    }
    const auto directoryEnd = (juce::uint32) out.getPosition();

    put32 (out, 0x06054b50u);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (int) entries.size());
    put16 (out, (int) entries.size());
    put32 (out, directoryEnd - directoryStart);
    put32 (out, directoryStart);
    put16 (out, 0);
    return out.getMemoryBlock();
}

/** The names and compression methods of an archive's directory, read from its bytes (no comment). */
inline std::vector<std::pair<std::string, int>> readDirectory (const juce::MemoryBlock& zip)
{
    std::vector<std::pair<std::string, int>> result;
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    const auto size = zip.getSize();
    if (size < 22)
        return result;
    auto u16 = [bytes] (size_t at) { return (int) (bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [bytes] (size_t at) {
        return (size_t) bytes[at] | ((size_t) bytes[at + 1] << 8) | ((size_t) bytes[at + 2] << 16)
               | ((size_t) bytes[at + 3] << 24);
    };

    const auto end = size - 22;
    if (u32 (end) != 0x06054b50u)
        return result;
    auto at = u32 (end + 16);
    for (int i = 0; i < u16 (end + 10); ++i)
    {
        const auto nameLength = (size_t) u16 (at + 28);
        result.emplace_back (std::string (reinterpret_cast<const char*> (bytes + at + 46), nameLength), u16 (at + 10));
        at += 46 + nameLength + (size_t) u16 (at + 30) + (size_t) u16 (at + 32);
    }
    return result;
}

//==============================================================================
/** A fresh folder below /tmp that every user may enter (the test home is private to root). */
inline juce::File makeSharedFolder()
{
    char pattern[] = "/tmp/gravlow-localdata-XXXXXX";
    const char* made = mkdtemp (pattern);
    if (made == nullptr)
        return {};
    chmod (made, 0755);
    return juce::File (made);
}

inline bool isRoot()
{
    return geteuid() == 0;
}

inline uid_t nobodyUid()
{
    const auto* entry = getpwnam ("nobody");
    return entry != nullptr ? entry->pw_uid : (uid_t) 65534;
}

inline gid_t nobodyGid()
{
    const auto* entry = getpwnam ("nobody");
    return entry != nullptr ? entry->pw_gid : (gid_t) 65534;
}

/** Runs body in a child process as the user "nobody" and returns what it returned (empty when
    all was well), or a description of how the child failed. Only for root. */
inline std::string runAsNobody (const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe (channel) != 0)
        return "no pipe";

    const pid_t pid = fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0)
    {
        close (channel[0]);
        std::string out;
        if (setgroups (0, nullptr) != 0 || setgid (nobodyGid()) != 0 || setuid (nobodyUid()) != 0)
            out = "could not become nobody";
        else
            out = body();
        if (write (channel[1], out.data(), out.size()) < 0)
            _exit (3);
        _exit (0);
    }

    close (channel[1]);
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const auto got = read (channel[0], buffer, sizeof (buffer));
        if (got <= 0)
            break;
        text.append (buffer, (size_t) got);
    }
    close (channel[0]);

    int status = 0;
    waitpid (pid, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "the unprivileged child ended abnormally: " + text;
    return text;
}
} // namespace localdata_test
