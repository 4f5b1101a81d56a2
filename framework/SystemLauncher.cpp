/*
 * Passes web addresses, mail links, files and folders to the desktop's opener as child processes
 * it does not wait for. The static open calls check their input, then go through get() to the
 * virtual start(), so an installed override receives the argument list instead of a real launch.
 * start() reaps earlier children, calls spawn() and keeps the new process id in a list shared by
 * all launchers. That list has no lock, so start() must stay on one thread.
 */
#include "framework/SystemLauncher.h"

#include <atomic>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
std::atomic<SystemLauncher*> launcherOverride { nullptr };

// The desktop's generic opener: it hands web pages, mailto links, files and folders to the
// programs the user chose.
constexpr const char* desktopOpener = "xdg-open";

// Children that were started and have not been waited for yet: reaped on the next start, so
// short-lived openers leave no zombie behind for long.
void reapFinishedChildren (std::vector<pid_t>& children)
{
    // waitpid gives 0 only while the child still runs; a reaped child and an error (already waited
    // for elsewhere) both drop the id.
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                    children.end());
}
} // namespace

SystemLauncher& SystemLauncher::get()
{
    if (auto* replacement = launcherOverride.load())
        return *replacement;

    static SystemLauncher desktop;
    return desktop;
}

SystemLauncher::ScopedOverride::ScopedOverride (SystemLauncher& replacement)
    : previous (launcherOverride.exchange (&replacement))
{}

SystemLauncher::ScopedOverride::~ScopedOverride()
{
    // Restores the earlier pointer rather than null, so nested overrides work when destroyed in
    // reverse order.
    launcherOverride.store (previous);
}

juce::Result SystemLauncher::openUrl (const juce::URL& url)
{
    const auto text = url.toString (true);
    const auto scheme = text.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    // Without a colon the whole text becomes the scheme, so a bare "http" would pass but for the
    // first test.
    if (! text.containsChar (':') || (scheme != "http" && scheme != "https" && scheme != "mailto"))
        return juce::Result::fail ("Only web and e-mail addresses can be opened.");

    if (text.containsAnyOf ("\r\n") || text.containsChar (0))
        return juce::Result::fail ("The address is not valid.");

    return get().start ({ desktopOpener, text });
}

juce::Result SystemLauncher::openFile (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return juce::Result::fail ("\"" + fileOrFolder.getFullPathName() + "\" does not exist.");

    // A full path starts with "/", so the opener can never read it as an option.
    return get().start ({ desktopOpener, fileOrFolder.getFullPathName() });
}

juce::Result SystemLauncher::revealInFileManager (const juce::File& fileOrFolder)
{
    // A missing path counts as a file here, so its parent folder opens if that exists.
    return openFile (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

juce::Result SystemLauncher::start (const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return juce::Result::fail ("Nothing to start.");

    static std::vector<pid_t> startedChildren;
    reapFinishedChildren (startedChildren);

    pid_t pid = 0;
    if (! spawn (arguments, true, pid))
        return juce::Result::fail ("\"" + arguments[0] + "\" could not be started.");

    startedChildren.push_back (pid);
    return juce::Result::ok();
}

bool SystemLauncher::spawn (const juce::StringArray& arguments, bool searchPath, pid_t& child)
{
    if (arguments.isEmpty())
        return false;

    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    // Pointers are taken only once storage is complete, since its growth can move the strings.
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto started = searchPath ? posix_spawnp (&child, argv[0], nullptr, nullptr, argv.data(), environ)
                                    : posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ);
    // Both calls return an error number, not -1; child is meaningful only after 0.
    return started == 0;
}
