#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The mark in the editor's bottom-right corner that shows where the window can be dragged to a
    new size. It only draws: it ignores the mouse, and the editor's own mouse handlers do the
    dragging. Message thread.
*/
class ResizeHandle : public juce::Button
{
public:
    ResizeHandle();
    ~ResizeHandle() override;

    void resized() override {}

    /** A translucent white triangle over the lower right half of the bounds, in every state. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 colour = 0x2bffffff;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeHandle)
};
