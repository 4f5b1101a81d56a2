#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A component that carries the editor's UI scale. Every size its subclasses use is a design
    constant times scale, truncated toward zero where it is a whole number of pixels.

    The owner writes scale directly and then repaints or lays the component out again; nothing is
    notified. Message thread only.
*/
class ScalableComponent : public juce::Component
{
public:
    ScalableComponent() = default;
    ~ScalableComponent() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** A design size in whole pixels at the current scale: trunc (designSize x scale). */
    int scaled (float designSize) const noexcept { return (int) (designSize * scale); }

    /** The UI scale (1.0, 1.25 or 1.5). */
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableComponent)
};
