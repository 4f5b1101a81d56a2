/*
 * Tests whether the settings folder can be written and, where it cannot, repairs it or tells the
 * user. A writable folder ends the check in silence; one that belongs to another user leads
 * through a warning and an elevated chown to a last attempt, and other failures go to that attempt
 * directly. Steps that wait for the user or for a program go on in callbacks, which hold a weak
 * reference and stop when the object is gone. The program is polled by a timer, and one that
 * outlives its runner goes into a list shared by all runners.
 */
#include "framework/SettingsFolderAccess.h"

#include "framework/OutsideText.h"

#include "framework/FolderWalk.h"
#include "framework/SystemLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Programs whose runner went before them: reaped whenever a runner starts or ends, so that none
// stays a zombie for long.
std::vector<pid_t>& orphanedChildren()
{
    // Shared by all runners and not locked, so runners must be created, started and destroyed on
    // one thread.
    static std::vector<pid_t> children;
    return children;
}

void reapOrphans()
{
    auto& children = orphanedChildren();
    // With WNOHANG, waitpid returns 0 only while the program still runs. Its pid (reaped just now)
    // and -1 (no longer our child) both take the entry off the list.
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                    children.end());
}

bool isExecutableFile (const juce::String& path)
{
    // stat follows links, so a link to an executable counts as one. A relative path is refused
    // before the file system is asked.
    struct stat info = {};
    return path.startsWithChar ('/') && stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
           && access (path.toRawUTF8(), X_OK) == 0;
}

juce::String findProgram (const juce::String& name)
{
    // A name with a slash is never searched for on PATH: it is taken as it stands or not at all.
    if (name.containsChar ('/'))
        return isExecutableFile (name) ? name : juce::String();

    const char* path = std::getenv ("PATH");
    juce::StringArray folders;
    folders.addTokens (path != nullptr && *path != 0 ? juce::String::fromUTF8 (path) : juce::String ("/usr/bin:/bin"),
                       ":", {});
    // Relative and empty entries are skipped, so the working folder cannot supply the program:
    // with PATH ".:/usr/bin" only /usr/bin is searched.
    for (const auto& folder : folders)
        if (folder.startsWithChar ('/') && isExecutableFile (folder + "/" + name))
            return folder + "/" + name;
    return {};
}

juce::String userNameOf (uid_t uid)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    // getpwuid_r puts the strings of the entry into this buffer, so the name has to be copied into
    // a String before the function returns. A user without an entry, or a failed look-up, gives an
    // empty name.
    std::vector<char> buffer (16384);
    if (getpwuid_r (uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_name == nullptr)
        return {};
    return juce::String::fromUTF8 (found->pw_name);
}

// The folder's own owner (lstat); false when it cannot be examined.
bool readOwner (const juce::File& folder, uid_t& owner)
{
    struct stat info = {};
    if (! FolderWalk::statWithoutFollowing (folder, info))
        return false;
    owner = info.st_uid;
    return true;
}

// Adds the owner's write bit to one entry without following a link.
void addOwnerWriteBit (int folderDescriptor, const char* name, mode_t mode)
{
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    // A regular file with mode 0100444 gives 0444, and with the write bit 0644.
    const auto wanted = (mode & 07777) | S_IWUSR;
    if (fchmodat (folderDescriptor, name, wanted, AT_SYMLINK_NOFOLLOW) == 0)
        return;

    // Older C libraries cannot change a mode without following; then only an entry that is still
    // no link is changed.
    if (errno == ENOTSUP || errno == EOPNOTSUPP)
    {
        struct stat again = {};
        if (fstatat (folderDescriptor, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && ! S_ISLNK (again.st_mode))
            fchmodat (folderDescriptor, name, wanted, 0);
    }
}

juce::String shellQuoted (const juce::String& text)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String findChown()
{
    // Only fixed system paths are tried, not PATH, because the result is run with administrator
    // rights. When neither is found the first is still returned, so that the argument list starts
    // with an absolute path as the runner requires.
    for (const auto* candidate : { "/usr/bin/chown", "/bin/chown" })
        if (isExecutableFile (candidate))
            return candidate;
    return "/usr/bin/chown";
}
} // namespace

//==============================================================================
PkexecRunner::PkexecRunner (const juce::String& toolName) : toolPath (findProgram (toolName))
{}

PkexecRunner::~PkexecRunner()
{
    // The pending callback is dropped uncalled. A program that has already ended is reaped by this
    // waitpid; one that still runs goes on the shared list, where a later runner picks it up.
    stopTimer();
    if (child > 0 && waitpid (child, nullptr, WNOHANG) == 0)
        orphanedChildren().push_back (child);
    reapOrphans();
}

bool PkexecRunner::isAvailable() const
{
    return toolPath.isNotEmpty();
}

juce::Result PkexecRunner::start (const juce::StringArray& arguments, std::function<void (bool)> onFinished)
{
    reapOrphans();
    if (toolPath.isEmpty())
        return juce::Result::fail ("No elevation tool");
    if (child > 0)
        return juce::Result::fail ("A run is still going on");
    if (arguments.isEmpty() || ! arguments[0].startsWithChar ('/'))
        return juce::Result::fail ("The program needs an absolute path");

    // The tool goes in front and runs the rest: "/usr/bin/chown", "-R" becomes "/usr/bin/pkexec",
    // "/usr/bin/chown", "-R".
    auto toolArguments = arguments;
    toolArguments.insert (0, toolPath);
    pid_t pid = 0;
    if (! SystemLauncher::spawn (toolArguments, false, pid))
        return juce::Result::fail ("\"" + toolPath + "\" could not be started");

    // Stored only after the program has started, so a failed start leaves no callback behind and
    // the runner can be used again. From here the timer asks every 100 ms whether the program has
    // ended.
    child = pid;
    pendingCallback = std::move (onFinished);
    startTimer (100);
    return juce::Result::ok();
}

void PkexecRunner::timerCallback()
{
    int status = 0;
    const auto done = waitpid (child, &status, WNOHANG);
    if (done == 0)
        return;

    // Reaped by someone else (a host that collects every child) counts as ended, outcome unknown.
    const bool succeeded = done == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    stopTimer();
    // The run is closed completely before the callback is called, and the callback is moved to a
    // local first: it may start the next run or destroy this runner, so no member may be touched
    // after it.
    child = -1;
    auto callback = std::move (pendingCallback);
    pendingCallback = nullptr;
    if (callback)
        callback (succeeded);
}

//==============================================================================
SettingsFolderAccess::SettingsFolderAccess (const juce::File& folder, const juce::String& name,
                                            std::unique_ptr<AdministratorRunner> runnerToUse)
    : makerFolder (folder),
      productName (name),
      runner (std::move (runnerToUse))
{}

SettingsFolderAccess::~SettingsFolderAccess()
{
    // Turns every weak reference to null before the members are destroyed, so a box closed later
    // finds nothing to act on.
    masterReference.clear();
}

juce::Result SettingsFolderAccess::addOwnerWritePermission (const juce::File& folder)
{
    struct stat info = {};
    if (! FolderWalk::statWithoutFollowing (folder, info))
        return juce::Result::fail ("The folder does not exist");
    if (! S_ISDIR (info.st_mode))
        return juce::Result::fail ("The folder is a link or not a folder");

    // The effective user counts here, because the system judges a mode change by it.
    const auto user = geteuid();
    // The folder itself comes before its contents; a mode of 0555 becomes 0755.
    if (info.st_uid == user && (info.st_mode & S_IWUSR) == 0)
        addOwnerWriteBit (AT_FDCWD, folder.getFullPathName().toRawUTF8(), info.st_mode);

    return FolderWalk::walk (folder, false, [user] (const FolderWalk::Entry& entry) {
        // Entries are changed by name relative to their open folder, not by full path. A change
        // that fails is not reported here; makeWritable relies on the test file for the real
        // outcome.
        const auto mode = entry.info.st_mode;
        if ((S_ISDIR (mode) || S_ISREG (mode)) && entry.info.st_uid == user && (mode & S_IWUSR) == 0)
            addOwnerWriteBit (entry.folderDescriptor, entry.name, mode);
        return true;
    });
}

juce::Result SettingsFolderAccess::writeTestFile (const juce::File& folder)
{
    // An empty File would turn the pattern below into "/.tmp-XXXXXX", a file in the root of the
    // file system.
    if (folder == juce::File())
        return juce::Result::fail ("No folder");

    if (FolderWalk::isAbsent (folder))
    {
        const auto created = folder.createDirectory();
        if (created.failed())
            return created;
    }
    if (! folder.isDirectory())
        return juce::Result::fail ("Not a folder");

    // A fresh name each time, created exclusively: a test file left behind earlier (or planted as
    // a link) can neither pass the test nor be written through.
    auto pattern = (folder.getFullPathName() + "/.tmp-XXXXXX").toStdString();
    // mkostemp writes the chosen name into pattern itself, which is why unlink can use the same
    // string afterwards.
    const int descriptor = mkostemp (pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        return juce::Result::fail ("Could not create a test file: " + juce::String (std::strerror (errno)));

    bool ok = ::write (descriptor, "x", 1) == 1;
    const auto writeError = errno;
    // close stands to the left of && so that the descriptor is closed even after a failed write.
    ok = (close (descriptor) == 0) && ok;
    // Deleted before either result is looked at, so that a failed write leaves no test file
    // behind.
    const bool removed = unlink (pattern.c_str()) == 0;

    if (! ok)
        return juce::Result::fail ("Could not write a test file: " + juce::String (std::strerror (writeError)));
    if (! removed)
        return juce::Result::fail ("Could not delete the test file: " + juce::String (std::strerror (errno)));
    return juce::Result::ok();
}

bool SettingsFolderAccess::readFolderOwner (uid_t& owner) const
{
    return readOwner (makerFolder, owner);
}

bool SettingsFolderAccess::makeWritable()
{
    const auto path = makerFolder.getFullPathName();
    // A missing folder is passed over, since writeTestFile creates it. The result of the repair is
    // ignored on purpose: only a file that was really written and deleted counts as success.
    if (path.isNotEmpty() && ! FolderWalk::isAbsent (makerFolder) && access (path.toRawUTF8(), W_OK) != 0)
        addOwnerWritePermission (makerFolder);
    return writeTestFile (makerFolder).wasOk();
}

SettingsFolderAccess::Status SettingsFolderAccess::examine()
{
    Status status;
    status.userId = getuid();
    if (makeWritable())
    {
        status.state = State::writable;
        return status;
    }

    // Only a real folder is offered the ownership repair; a link or a file in its place is
    // reported as unwritable.
    uid_t owner = 0;
    // Status starts as unwritable, so each early return from here on reports that state. A folder
    // that already belongs to the user gains nothing from a change of owner.
    if (! FolderWalk::isRealFolder (makerFolder) || ! readFolderOwner (owner) || owner == status.userId)
        return status;

    status.ownerName = userNameOf (owner);
    status.userName = userNameOf (status.userId);
    // The warning quotes both names, so both must be known. Two user ids that share one name would
    // make it say that the owner is and should be the same user.
    if (status.ownerName.isEmpty() || status.userName.isEmpty() || status.ownerName == status.userName)
        return status;

    status.state = State::ownedByAnotherUser;
    return status;
}

bool SettingsFolderAccess::canRepair() const
{
    return runner != nullptr && runner->isAvailable();
}

juce::StringArray SettingsFolderAccess::getOwnershipRepairArguments() const
{
    // The user id has to be read here, in the user's own process: under the elevation tool it
    // would be the administrator's. The "+" makes chown take the digits as an id even where a user
    // has such a name.
    return {
        findChown(), "-R", "-h", "-P", "--", "+" + juce::String ((juce::int64) getuid()), makerFolder.getFullPathName()
    };
}

juce::Result SettingsFolderAccess::startOwnershipRepair (std::function<void (bool corrected)> onFinished)
{
    if (repairRunning)
        return juce::Result::fail ("A repair is running");
    // The folder is examined again instead of relying on the earlier status, since it can change
    // while the warning is open.
    if (! FolderWalk::isRealFolder (makerFolder))
        return juce::Result::fail ("The settings folder is a link or not a folder");

    uid_t owner = 0;
    if (! readFolderOwner (owner))
        return juce::Result::fail ("The settings folder cannot be examined");
    if (owner == getuid())
        return juce::Result::fail ("The settings folder already belongs to the user");
    if (! canRepair())
        return juce::Result::fail ("No elevation tool");

    juce::WeakReference<SettingsFolderAccess> self (this);
    // The runner's own verdict is ignored and the owner is read again. The runner reports failure
    // when someone else reaped the program, although the change may have worked.
    auto started = runner->start (getOwnershipRepairArguments(), [self, onFinished] (bool) {
        if (self == nullptr)
            return;
        self->repairRunning = false;
        uid_t ownerAfter = 0;
        const bool corrected = self->readFolderOwner (ownerAfter) && ownerAfter == getuid();
        if (onFinished)
            onFinished (corrected);
    });
    // Set after the start, which works only because a runner never calls back from inside start;
    // otherwise the flag would stay true after the run had ended and block the next repair.
    repairRunning = started.wasOk();
    return started;
}

//==============================================================================
LocalDataReport SettingsFolderAccess::getOwnershipWarning (const Status& status) const
{
    LocalDataReport report;
    report.title = productName;
    report.icon = LocalDataReport::Icon::warning;
    report.overSettingsWindow = false;
    report.message = "Warning: The config directory is currently owned by '" + status.ownerName
                     + "'. To function properly, the owner should be '" + status.userName + "'. ";

    // run asks the same question to choose its callback, so the text offers the repair only where
    // OK starts it.
    if (canRepair())
        report.message << "Press 'OK' to fix it.";
    else
        report.message << "To fix it, run this command as an administrator:\n\nsudo chown -R -h " << status.userName
                       << " " << shellQuoted (makerFolder.getFullPathName());
    return report;
}

LocalDataReport SettingsFolderAccess::getOwnershipCorrectedMessage() const
{
    LocalDataReport report;
    report.succeeded = true;
    report.title = productName;
    report.message = "The ownership of the config directory has been corrected.";
    report.icon = LocalDataReport::Icon::information;
    report.overSettingsWindow = false;
    return report;
}

LocalDataReport SettingsFolderAccess::getUnwritableWarning() const
{
    LocalDataReport report;
    report.title = productName;
    if (makerFolder == juce::File())
    {
        report.message = "Can't find a config directory: neither XDG_CONFIG_HOME nor HOME is an absolute path, "
                         "and the user database names no home folder. Settings are not saved.\n"
                         "Please verify the environment of the host application.";
    }
    else
    {
        // No-break spaces in the path: the box wraps its text at blanks, and a path broken at one
        // ("Morvelt" / "Labs") reads as two.
        const auto path = OutsideText::oneLine (makerFolder.getFullPathName(), OutsideText::maximumPathLength)
                              .replaceCharacter (' ', (juce::juce_wchar) 0x00a0);
        report.message = "Can't get write access to config directory: " + path + "\n"
                         + "Please verify the access rights for your computer user.";
    }
    report.buttonText = "OK";
    report.icon = LocalDataReport::Icon::warning;
    report.overSettingsWindow = false;
    return report;
}

//==============================================================================
void SettingsFolderAccess::run (Presenter& presenterToUse)
{
    // Stored before anything else, because finish and the later callbacks show their messages
    // through it.
    presenter = &presenterToUse;

    const auto status = examine();
    if (status.state == State::writable)
        return;
    if (status.state == State::unwritable)
    {
        finish();
        return;
    }

    juce::WeakReference<SettingsFolderAccess> self (this);
    if (! canRepair())
    {
        // Both ways of closing the box lead to finish, which tests the folder again: the user may
        // have run the command in the meantime.
        presenter->showMessage (getOwnershipWarning (status), [self] (bool) {
            if (self != nullptr)
                self->finish();
        });
        return;
    }

    presenter->showMessage (getOwnershipWarning (status), [self] (bool confirmed) {
        if (self == nullptr)
            return;
        if (! confirmed)
        {
            self->finish();
            return;
        }

        const auto started = self->startOwnershipRepair ([self] (bool corrected) {
            if (self == nullptr)
                return;
            // This message has no callback and is not waited for; finish follows at once and stays
            // silent if the folder can now be written.
            if (corrected)
                self->presenter->showMessage (self->getOwnershipCorrectedMessage(), {});
            self->finish();
        });
        // A start that failed never calls back, so the check has to be ended here or the user
        // would hear nothing more.
        if (started.failed())
            self->finish();
    });
}

void SettingsFolderAccess::finish()
{
    // Whatever came before, the folder is tried once more, and success ends the check without a
    // message.
    if (makeWritable())
        return;

    if (presenter != nullptr)
        presenter->showMessage (getUnwritableWarning(), {});

    // Without a folder there is nothing to show (the file manager would open at the working folder).
    if (makerFolder == juce::File())
        return;
    // A folder that could not be created is represented by its parent.
    const auto shown = makerFolder.exists() ? makerFolder : makerFolder.getParentDirectory();
    SystemLauncher::revealInFileManager (shown);
}
