#pragma once

#include "support/DesktopInput.h"
#include "support/MessagePump.h"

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

/** Puts the editor into the window, shows the window at (30, 30) and waits until the editor has
    the size and the screen shows it drawn: an area of it (in the editor's coordinates) brighter
    than the level. Returns the last picture of the editor taken (invalid if none was). */
inline juce::Image showUntilDrawn (HostWindow& window, juce::Component& editor, juce::Rectangle<int> size,
                                   juce::Rectangle<int> area, int level)
{
    window.addAndMakeVisible (editor);
    window.setSize (juce::jmax (10, editor.getWidth()), juce::jmax (10, editor.getHeight()));
    showOnDesktop (window, { 30, 30 });

    juce::Image shot;
    const auto drawnBy = juce::Time::getMillisecondCounter() + (juce::uint32) generousTimeoutMs;
    while (juce::Time::getMillisecondCounter() < drawnBy)
    {
        pumpMessages (250);
        if (editor.getLocalBounds() != size)
            continue;
        shot = captureScreen (editor.getScreenBounds());
        if (shot.isValid() && brightestIn (shot, area) > level)
            break;
    }
    return shot;
}
} // namespace gravlow::test
