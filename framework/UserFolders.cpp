/*
 * Finds the user's home, configuration and desktop folders from environment variables, the user
 * database and the desktop's folder list. Each lookup builds on the one before: the configuration
 * folder falls back to home, and the desktop lookup needs both. An empty File means "not found"
 * throughout and is tested before a child path is built on it. Home and configuration folders are
 * not checked for existence; a desktop folder named by the list is.
 */
#include "framework/UserFolders.h"

#include "framework/OutsideFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace UserFolders
{
namespace
{
/** The variable's value when it is an absolute path; else empty (unset, empty or relative). */
juce::String absoluteVariable (const char* name)
{
    const char* value = std::getenv (name);
    // An empty value fails here too, since its first character is the terminator.
    if (value == nullptr || *value != '/')
        return {};
    return juce::String::fromUTF8 (value);
}

juce::String homeFromUserDatabase()
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    const auto suggested = sysconf (_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no suggestion; the minimum size covers that.
    std::vector<char> buffer ((size_t) juce::jmax (16384L, suggested));
    // A return of 0 with found still null means the user has no entry. The found strings lie
    // inside buffer, so the path is copied out before it goes.
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return juce::String::fromUTF8 (found->pw_dir);
}

/** The folder an XDG_DESKTOP_DIR assignment names: "$HOME/..." below home, or an absolute path
    (the only forms the file's format allows); the last assignment counts, as when a shell reads
    the file. File() when there is none. */
juce::File findDesktopEntry (const juce::String& text, const juce::File& home)
{
    juce::File found;
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
    {
        const auto trimmed = line.trimStart();
        if (! trimmed.startsWith ("XDG_DESKTOP_DIR="))
            continue;
        const auto value = trimmed.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        // "$HOME/" is six characters, so "$HOME/Desk" gives the child "Desk". With no home known,
        // both $HOME forms end in the last branch.
        if (value.startsWith ("$HOME/") && home != juce::File())
            found = home.getChildFile (value.substring (6));
        else if (value == "$HOME" && home != juce::File())
            found = home;
        else if (value.startsWithChar ('/'))
            found = juce::File (value);
        else
            found = juce::File();
    }
    return found;
}
} // namespace

juce::File getHomeFolder()
{
    auto home = absoluteVariable ("HOME");
    if (home.isEmpty())
        home = homeFromUserDatabase();
    return home.isEmpty() ? juce::File() : juce::File (home);
}

juce::File getConfigFolder()
{
    const auto configHome = absoluteVariable ("XDG_CONFIG_HOME");
    if (configHome.isNotEmpty())
        return juce::File (configHome);
    const auto home = getHomeFolder();
    return home == juce::File() ? juce::File() : home.getChildFile (".config");
}

juce::File getDesktopFolder()
{
    const auto home = getHomeFolder();
    const auto config = getConfigFolder();
    // Handled before the test for a missing home, because XDG_CONFIG_HOME may be set without one
    // and the list can name an absolute path.
    if (config != juce::File())
    {
        juce::String text;
        if (OutsideFile::readText (config.getChildFile ("user-dirs.dirs"), maximumUserDirsBytes, text).wasRead())
            if (const auto named = findDesktopEntry (text, home); named.isDirectory())
                return named;
    }
    if (home == juce::File())
        return {};
    const auto desktop = home.getChildFile ("Desktop");
    return desktop.isDirectory() ? desktop : home;
}
} // namespace UserFolders
