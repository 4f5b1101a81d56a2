#pragma once

#include <juce_core/juce_core.h>

/**
    The files at the top of a maker folder that the plug-ins read: "global.conf" and each
    product's settings file ("*.conf": XML with the root "MorveltLabs", as readSettingsDocument
    reads it) and each product's help file ("*_help.json", as UserHelpFile reads it).

    An import checks the unpacked package with the readers' own functions before the package
    replaces the local data: a file they would refuse (one nested deeply enough to exhaust the
    parser's stack, say) would otherwise leave every plug-in without its settings from then on.

    Any thread; no shared state.
*/
namespace LocalDataFiles
{
struct Refusal
{
    juce::String fileName; ///< empty when every file reads
    juce::String reason;   ///< why its reader refuses it, as a sentence the user can be shown

    bool wasRefused() const noexcept { return fileName.isNotEmpty(); }
};

/** The first file (by name) at the top of folder that its reader would refuse. */
Refusal findUnreadable (const juce::File& folder);
} // namespace LocalDataFiles
