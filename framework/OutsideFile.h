#pragma once

#include <juce_core/juce_core.h>

/**
    The one reader of files this plug-in did not just write: the settings files and presets in the
    maker folder, the user's help file and the files of a local data package. Any of them may have
    been replaced by something that is not a file (a FIFO, which blocks a plain open, or a link to
    a device, which never ends), or grown far beyond what its format holds.

    A file is opened without blocking (O_NONBLOCK), checked on its open descriptor to be a regular
    file (a link is followed to its target unless noFollow is asked for) and read up to a size cap;
    anything else is refused with a reason the caller can show, and nothing is read from it.

    Any thread; no shared state.
*/
namespace OutsideFile
{
/** The size caps of the documents this system takes from outside. What it writes of each is a
    few kilobytes; a document far beyond that is not one of them, and refusing it at once keeps
    the cost of every reader small (the XML gate's limits bound what a document within its cap
    may hold). A local data package brings only files that these readers accept. */
constexpr juce::int64 megabyte = 1024 * 1024;
/** global.conf and each product's settings file, which holds its user presets. */
constexpr juce::int64 maximumSettingsFileBytes = 1 * megabyte;
/** The host's state chunk, as setStateInformation receives it. */
constexpr juce::int64 maximumHostStateBytes = 1 * megabyte;
/** The Standalone app's settings file, which holds a state chunk in base64 besides the audio
    set-up. */
constexpr juce::int64 maximumStandaloneSettingsBytes = 2 * megabyte;
/** The user's help file (texts of a few hundred help entries). */
constexpr juce::int64 maximumHelpFileBytes = 256 * 1024;

struct ReadResult
{
    enum class State
    {
        read,     ///< the whole file is in the bytes
        missing,  ///< nothing at the path (a dangling link counts as missing)
        notAFile, ///< a folder, pipe, device, socket (or a link, when not followed) is there: see reason
        refused   ///< a file is there, but it cannot be read within the cap or used: see reason
    };

    State state = State::missing;
    juce::String reason; ///< for refused: why, as a sentence the user can be shown
    juce::int64 modifiedMs = 0;

    bool wasRead() const noexcept { return state == State::read; }
    bool isMissing() const noexcept { return state == State::missing; }
    /** Something is there that cannot be used: it must be left as it is. */
    bool wasRefused() const noexcept { return state == State::refused || state == State::notAFile; }
    bool isNotAFile() const noexcept { return state == State::notAFile; }
};

/** Why a reader with the cap maxBytes refuses a file of bytes bytes ("It is larger than 1 MB."); empty
    within the cap. */
juce::String checkSize (juce::int64 bytes, juce::int64 maxBytes);

/** Reads name (relative to the folder descriptor folderDescriptor, or AT_FDCWD for a path) into
    bytes; noFollow refuses a link instead of reading its target. bytes is empty unless read. */
ReadResult readBytesAt (int folderDescriptor, const char* name, bool noFollow, juce::int64 maxBytes,
                        juce::MemoryBlock& bytes);

/** readBytesAt for a path, following links. */
ReadResult readBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** Reads the file as text: UTF-16 with its byte order mark, else UTF-8 (a UTF-8 byte order mark
    skipped), as the framework's own file reading decodes it. text is empty unless read. */
ReadResult readText (const juce::File& file, juce::int64 maxBytes, juce::String& text);

/** The text of bytes as readText decodes a file. */
juce::String decodeText (const juce::MemoryBlock& bytes);
} // namespace OutsideFile
