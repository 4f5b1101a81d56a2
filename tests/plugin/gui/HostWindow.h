#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** A DAW's plug-in window: it holds the host-side editor and follows its size. */
class HostWindow : public juce::Component
{
public:
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
} // namespace gravlow::test
