#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Runs an action once, on a message of its own after a component first shows on the screen:
    after whatever the code that showed it does next, such as a dialog window entering its modal
    state, so that a box the action opens comes after that window and can be answered.

    The component showing means it and all its parents visible on a window that is not
    minimised. When it is hidden again before the message comes, the action waits for the next
    time it shows. Destroying this object (with the component that owns it) drops an action still
    to come. Message thread.
*/
class AfterShown : private juce::ComponentMovementWatcher
{
public:
    AfterShown (juce::Component& component, std::function<void()> action);
    ~AfterShown() override;

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    std::function<void()> action; ///< empty once it ran
    bool posted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AfterShown)
    JUCE_DECLARE_NON_COPYABLE (AfterShown)
};
