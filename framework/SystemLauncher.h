#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Opens web pages, e-mail drafts, files and folders with the desktop's own programs.

    Every open in the plug-in goes through here: the opener is started directly with an argument
    list (never through a shell), so no text from a setting, a file name or an answer from the
    network can change what is run. Only http, https and mailto URLs and absolute paths of
    existing files or folders are passed on.

    Tests install a recorder with ScopedOverride, so nothing a test does opens a real program.
    Message thread.
*/
class SystemLauncher
{
public:
    virtual ~SystemLauncher() = default;

    /** A web page (http or https) or an e-mail draft (mailto). */
    static juce::Result openUrl (const juce::URL& url);

    /** A file with its default program, or a folder in the file manager. */
    static juce::Result openFile (const juce::File& fileOrFolder);

    /** A folder in the file manager (for a file: the folder that holds it). */
    static juce::Result revealInFileManager (const juce::File& fileOrFolder);

    /** Runs a program with its arguments (arguments[0] is the program, looked up on PATH) and
        does not wait for it. Returns whether it started. */
    virtual juce::Result start (const juce::StringArray& arguments);

    /** Starts arguments[0] (looked up on PATH when searchPath) with the whole list as its argument
        vector, never through a shell; child is its process id. False when it did not start. */
    static bool spawn (const juce::StringArray& arguments, bool searchPath, pid_t& child);

    /** Replaces the launcher for the lifetime of this object (tests). */
    struct ScopedOverride
    {
        explicit ScopedOverride (SystemLauncher& replacement);
        ~ScopedOverride();

    private:
        SystemLauncher* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

    /** The launcher in use: the desktop's opener unless a test replaced it. */
    static SystemLauncher& get();
};
