#pragma once

#include <juce_core/juce_core.h>

/** The captions of the copy and paste state commands, in the preset selector's state menu and the
    editor's context menu alike: the keys they name are the platform's own. */
namespace StateMenuCaptions
{
#if JUCE_MAC
inline constexpr const char* copyState = "Copy State (Cmd+C)";
inline constexpr const char* pasteState = "Paste State (Cmd+V)";
#else
inline constexpr const char* copyState = "Copy State (Ctrl+C)";
inline constexpr const char* pasteState = "Paste State (Ctrl+V)";
#endif
} // namespace StateMenuCaptions
