#pragma once

#include "framework/LocalDataReport.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <sys/types.h>

/**
    Runs one program with administrator rights, for the settings folder's ownership repair.

    The program is started from an argument list (never through a shell), and the call returns at
    once: the system's password prompt never holds up the message thread.
*/
class AdministratorRunner
{
public:
    virtual ~AdministratorRunner() = default;

    /** Whether the elevation tool exists on this system. */
    virtual bool isAvailable() const = 0;

    /** Starts arguments (arguments[0]: the program's absolute path) with administrator rights.
        onFinished (true when it ran and ended with exit status 0) comes later on the message
        thread, never from inside this call and never after the runner is destroyed. Fails, and
        then never calls onFinished, when nothing was started (or a run is still going on). */
    virtual juce::Result start (const juce::StringArray& arguments,
                                std::function<void (bool succeeded)> onFinished) = 0;
};

/** The Linux runner: "pkexec" (polkit), which asks for an administrator's password. A timer on
    the message thread waits for it without blocking; when the runner goes first, the program
    runs on and is reaped later. */
class PkexecRunner : public AdministratorRunner, private juce::Timer
{
public:
    /** toolName: found on PATH when it has no "/" (tests pass a stand-in). */
    explicit PkexecRunner (const juce::String& toolName = "pkexec");
    ~PkexecRunner() override;

    bool isAvailable() const override;
    juce::Result start (const juce::StringArray& arguments, std::function<void (bool succeeded)> onFinished) override;

private:
    void timerCallback() override;

    juce::String toolPath; ///< absolute, or empty when the tool is missing
    pid_t child = -1;
    std::function<void (bool)> pendingCallback;
};

//==============================================================================
/**
    The check that the maker folder can be written, which the settings window runs each time it
    opens, with its repairs and warnings.

    1. When the process cannot write the folder, the owner's write permission is added to it and
       to everything in it that belongs to the user (never through a link, never to the folder's
       parent, never for the group or others).
    2. A test file with a fresh name is created exclusively, written, closed and deleted (this
       creates a missing folder); when all of that works, the check ends.
    3. When the folder belongs to another user, the ownership warning is shown; only after its
       OK does the ownership repair start: chown of the folder and its contents, by numeric user
       id and without following links, through the AdministratorRunner. Its end is reported
       later; "corrected" is shown when the folder then belongs to the user. Without an
       elevation tool the warning says which command to run instead.
    4. Step 1 and 2 again; when writing still fails, the unwritable warning is shown and the
       folder is shown in the file manager (SystemLauncher). Where no configuration folder was
       found (makerFolder is File()), the warning says so instead and nothing is shown.

    The object owns the asynchronous steps: destroying it (with the settings window) drops any
    step still to come. Message thread.
*/
class SettingsFolderAccess
{
public:
    /** Shows the check's messages; the settings window implements it with asynchronous boxes. */
    class Presenter
    {
    public:
        virtual ~Presenter() = default;

        /** Shows report without waiting for it. onClosed (confirmed: closed with its OK button),
            when not empty, is to be called once the user closed the box; calling it after the
            SettingsFolderAccess is gone is harmless. */
        virtual void showMessage (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed) = 0;
    };

    enum class State
    {
        writable,
        ownedByAnotherUser,
        unwritable
    };

    struct Status
    {
        State state = State::unwritable;
        juce::String ownerName; ///< the folder's owner (ownedByAnotherUser)
        juce::String userName;  ///< the process's real user (ownedByAnotherUser)
        uid_t userId = 0;
    };

    /** productName: the title of the messages. runner: the elevation tool (pkexec by default). */
    SettingsFolderAccess (const juce::File& makerFolder, const juce::String& productName,
                          std::unique_ptr<AdministratorRunner> runner = std::make_unique<PkexecRunner>());
    virtual ~SettingsFolderAccess();

    /** The whole check (steps 1 to 4) with its messages. presenter must outlive this object. */
    void run (Presenter& presenter);

    //==============================================================================
    /** Steps 1 and 2: true when the folder can be written (and exists) afterwards. */
    virtual bool makeWritable();

    /** makeWritable, and when it fails whether the folder belongs to another user. */
    Status examine();

    /** Step 3's repair, started only after the user's OK: refuses a maker folder that is a link or
        not a folder, one that already belongs to the user, and a missing tool; otherwise starts the
        runner and returns. onFinished (corrected: the folder now belongs to the user) comes later
        on the message thread, unless this object is gone by then. */
    juce::Result startOwnershipRepair (std::function<void (bool corrected)> onFinished);

    /** The repair's argument list: chown, recursive, links themselves rather than what they
        point to, no link traversed, numeric user id ("+uid"), the folder. */
    juce::StringArray getOwnershipRepairArguments() const;

    LocalDataReport getOwnershipWarning (const Status& status) const;
    LocalDataReport getOwnershipCorrectedMessage() const;
    LocalDataReport getUnwritableWarning() const;

    //==============================================================================
    /** Adds the owner's write bit to folder and every entry below it that belongs to the
        effective user and is a folder or a regular file; skips links (a linked folder is left as
        it is) and never changes anything else. */
    static juce::Result addOwnerWritePermission (const juce::File& folder);

    /** Creates folder when missing, then a test file with a fresh name in it (created exclusively,
        never through a link), writes it, closes and deletes it; fails at the first step that does. */
    static juce::Result writeTestFile (const juce::File& folder);

protected:
    /** The maker folder's own owner (not through a link); false when it cannot be examined.
        Virtual, like makeWritable, for tests: a folder of another user takes root to make. */
    virtual bool readFolderOwner (uid_t& owner) const;

private:
    void finish();
    bool canRepair() const;

    juce::File makerFolder;
    juce::String productName;
    std::unique_ptr<AdministratorRunner> runner;
    Presenter* presenter = nullptr;
    bool repairRunning = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsFolderAccess)
    JUCE_DECLARE_NON_COPYABLE (SettingsFolderAccess)
};
