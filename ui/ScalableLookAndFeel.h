#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The base of every look-and-feel of the plug-in: the framework's V4 look-and-feel carrying the
    editor's UI scale.

    The owner writes scale whenever its UI scale changes; nothing is notified, so the owner lays
    out and repaints the components that use the look-and-feel itself. Subclasses read scale afresh
    in every call and cache nothing derived from it. Message thread only.
*/
class ScalableLookAndFeel : public LookAndFeel_V4
{
public:
    ScalableLookAndFeel() = default;

    /** The UI scale (1.0, 1.25, 1.5, ...); design sizes are multiplied by it. */
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (ScalableLookAndFeel)
};
} // namespace juce
