#pragma once

#include <juce_core/juce_core.h>

/**
    The Standalone app's own settings file: the framework's properties file ("KZR Gravlow.settings"
    in the user's configuration folder, ~/.config unless XDG_CONFIG_HOME says otherwise), where the app keeps its audio device set-up and the last state of the processor.

    The framework reads that file with a plain open (a FIFO in its place blocks the app before its
    window opens) and its recursive XML parser, then decodes some of its values once more: the
    device set-up as XML, the processor's state from base64 (whose size prefix it allocates), the
    window's position and the input's mute flag as numbers. check() reads the file as every
    outside file is read (a regular file within the app's settings size cap, within the XML gate's
    limits) and checks each of those values as the framework decodes it, before the framework may
    read it.

    Any thread; no shared state.
*/
namespace StandaloneSettingsFile
{
/** ok when nothing is at the path or the framework can read the file safely; else fail with the
    reason, and the file must be left as it is. */
juce::Result check (const juce::File& file);
} // namespace StandaloneSettingsFile
