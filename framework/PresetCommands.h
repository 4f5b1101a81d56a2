#pragma once

#include "framework/MorveltLabsAudioProcessor.h"

/**
    The preset commands that the editor's dialogs confirm, carried out on a processor without any
    GUI: add a user preset, overwrite or rename the current user preset, delete it, save the
    state as the default state and revert the default state to the factory setting.

    Locks: each command takes the state manager's mutex and then settingsFileLock, and releases
    them in the opposite order (the free-slot search of addUserPreset first holds settingsFileLock
    alone, and searches again once it holds both, since another instance may have saved in
    between). The host is told (refreshHostParameters, then notifyHostOfChanges) only after both
    are released, after every command that was carried out: each may change the current preset
    or the live values, and after a delete that found a factory preset current. The host may
    restore a state on another thread meanwhile: the mutex keeps the two apart.

    The host may close the editor from inside that notification: a caller on the editor checks
    that it still exists before it goes on.

    A command whose settings-file write fails changes nothing: the slots, their marks, the live
    values, the A/B states and the undo history are as they were before it, and so is the file.
    The caller shows getFailureText of the outcome.

    Message thread (any one thread at a time per processor; the locks serialise it against the
    host's threads).
*/
class PresetCommands
{
public:
    enum class Outcome
    {
        done,       ///< carried out
        refused,    ///< not applicable: an empty name, or the current slot is not of the command's kind
        noFreeSlot, ///< every user slot is in use
        fileError,  ///< the settings file could not be read or written; nothing changed
        fileFull    ///< the settings file would hold more than its reader takes; nothing changed
    };

    explicit PresetCommands (MorveltLabsAudioProcessor& processor);

    /** Stores the live state under name (trimmed; refused when empty) in the first free user slot,
        restores the preset that was current to its saved values, makes the new slot current and
        writes it to the settings file. */
    Outcome addUserPreset (const juce::String& name);

    /** Saves the live state into the current user slot, renamed first when name (trimmed) differs
        from the slot's name. Refused for an empty name and for any slot that is not a user slot:
        a write for a factory slot would override that factory preset from the settings file. */
    Outcome overwriteUserPreset (const juce::String& name);

    /** Deletes the current user preset: marked deleted in the settings file, no longer defined in
        memory (so it cannot be selected again, here or after a reload), removed from the undo
        history (removeFromHistory); the preset that was current before it was selected becomes
        current (slot 0 when the history does not tell). With a factory preset current nothing
        changes; the host is told in both cases. */
    Outcome deleteCurrentUserPreset();

    /** Makes slot 0 current with its factory values (an undo step records the state before) and
        marks the stored default state deleted in the settings file. */
    Outcome revertDefaultPreset();

    /** Stores the live state into slot 0, makes it current and writes it to the settings file as
        the default state. */
    Outcome overwriteDefaultPreset();

    /** Rewrites the undo history once deletedSlot (the current slot) has been deleted: drops the
        redo side and every step taken while the deleted preset was current, drops selections that
        led into it or changed nothing, and compacts the ring from slot 0. A trailing selection
        back to the returned slot is dropped too.
        @returns the slot that was current before the deleted preset was last selected, or -1 when
                 the history does not tell. The caller holds the state manager's mutex. */
    static int removeFromHistory (StateManager& stateManager, int deletedSlot);

    /** The fixed text shown to the user for an outcome other than done (empty for done). */
    static juce::String getFailureText (Outcome outcome);

private:
    /** refreshHostParameters, then notifyHostOfChanges; no lock held. */
    void tellHost();

    MorveltLabsAudioProcessor& processor;
};
