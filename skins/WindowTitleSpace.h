#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a document window's title may be drawn without running under a control. */
namespace WindowTitleSpace
{
/** The title space that the window leaves between its title-bar buttons (x and width, in the
    title bar's coordinates), less every other visible component that lies wholly inside the title
    bar: one left of the space's middle moves its start past the component's right edge, one right
    of the middle moves its end to the component's left edge. JUCE's Standalone window puts its
    "Options" button in the title bar's left end, where the title would otherwise begin. */
juce::Range<int> clearOfControls (juce::DocumentWindow& window, int titleSpaceX, int titleSpaceW);
} // namespace WindowTitleSpace
