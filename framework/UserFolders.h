#pragma once

#include <juce_core/juce_core.h>

/**
    Where the user's own folders are: the configuration folder that holds the maker folder (and
    the Standalone app's settings file), the home folder, and the desktop folder the package
    chooser opens at.

    The configuration folder follows the XDG base directory rules from the environment alone:
    $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when HOME is one, else the
    home folder of the user database's entry for this user followed by "/.config". A variable that
    is empty or relative is ignored, as the rules say. No file is read for it: the framework's own
    look-up ignores XDG_CONFIG_HOME, takes HOME as it is, and reads ~/.config/user-dirs.dirs on
    every call.

    Any thread; no shared state (each call reads the environment afresh).
*/
namespace UserFolders
{
/** user-dirs.dirs holds a dozen short lines; a file far beyond that is not one. */
constexpr juce::int64 maximumUserDirsBytes = 64 * 1024;

/** HOME when it is an absolute path, else the user database's home folder when that is one;
    File() when neither is. */
juce::File getHomeFolder();

/** The user's configuration folder as above; File() when nothing usable is found. It need not
    exist yet. */
juce::File getConfigFolder();

/** The desktop folder: XDG_DESKTOP_DIR in user-dirs.dirs of the configuration folder, when that
    file is a regular file within maximumUserDirsBytes (read without blocking) and names an
    existing folder; else the home folder's "Desktop" when it is a folder; else the home folder
    (File() when there is none). */
juce::File getDesktopFolder();

} // namespace UserFolders
