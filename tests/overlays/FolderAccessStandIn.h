#pragma once

// Stand-ins for the settings-folder check: a maker folder that the check flags, as only root
// could make one (a folder of another user, or one the process cannot write), and an elevation
// tool that records what it was asked to run instead of asking for a password.

#include "framework/SystemLauncher.h"
#include "support/RecordingLauncher.h"
#include "framework/SettingsFolderAccess.h"
#include "../framework/LocalDataTestSupport.h"

#include <functional>
#include <memory>

namespace gravlow::test
{
/** The check of a real folder whose answers the test decides: it cannot be written, and it
    belongs to "nobody" (ownedByAnotherUser) or to the process's user. Once repaired() is true,
    the folder is the user's again and the real answers count. */
class StandInFolderAccess : public SettingsFolderAccess
{
public:
    StandInFolderAccess (const juce::File& folder, bool ownedByAnotherUserToUse,
                         std::unique_ptr<AdministratorRunner> runner, std::function<bool()> repairedToUse = {})
        : SettingsFolderAccess (folder, "KZR Gravlow", std::move (runner)),
          ownedByAnotherUser (ownedByAnotherUserToUse),
          repaired (std::move (repairedToUse))
    {
        folder.createDirectory();
    }

    bool makeWritable() override
    {
        ++writeTests;
        return isRepaired() && SettingsFolderAccess::makeWritable();
    }

    int writeTests = 0; ///< how often the check tried to write the folder

protected:
    bool readFolderOwner (uid_t& owner) const override
    {
        if (isRepaired() || ! ownedByAnotherUser)
            return SettingsFolderAccess::readFolderOwner (owner);
        owner = localdata_test::nobodyUid();
        return true;
    }

private:
    bool isRepaired() const { return repaired && repaired(); }

    const bool ownedByAnotherUser;
    const std::function<bool()> repaired;
};

/** An executable stand-in for pkexec in folder: it writes its arguments, one a line, to record,
    then waits until gate exists (made at once unless holdAtPrompt), as the real tool waits at its
    password prompt, makes ended as its last step and ends with status 0. It runs nothing it is
    given. */
struct StandInElevationTool
{
    StandInElevationTool (const juce::File& folder, bool holdAtPrompt = false)
        : tool (folder.getChildFile ("pkexec")),
          record (folder.getChildFile ("asked")),
          gate (folder.getChildFile ("gate")),
          ended (folder.getChildFile ("ended"))
    {
        tool.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() + "'\nwhile [ ! -e '"
                                  + gate.getFullPathName() + "' ]; do sleep 0.02; done\n: > '" + ended.getFullPathName()
                                  + "'\n",
                              false, false, nullptr);
        tool.setExecutePermission (true);
        if (! holdAtPrompt)
            gate.create();
    }

    std::unique_ptr<AdministratorRunner> makeRunner() const
    {
        return std::make_unique<PkexecRunner> (tool.getFullPathName());
    }

    /** The arguments it was started with, or an empty list while it was not. */
    juce::StringArray getArguments() const
    {
        juce::StringArray lines;
        if (record.existsAsFile())
            lines.addLines (record.loadFileAsString().trimEnd());
        return lines;
    }

    juce::File tool, record, gate, ended;
};

/** Opens nothing while it exists (the unwritable warning shows the folder in the file manager):
    records each argument list instead, joined with "|". */
struct NothingOpened : RecordingLauncher
{
    NothingOpened() : scoped (*this) {}

    SystemLauncher::ScopedOverride scoped;
};
} // namespace gravlow::test
