/*
 * Waits for a component to show, then posts a message that checks again and runs the stored
 * action.
 */
#include "overlays/AfterShown.h"

AfterShown::AfterShown (juce::Component& component, std::function<void()> actionToRun)
    : juce::ComponentMovementWatcher (&component),
      action (std::move (actionToRun))
{
    // The watcher reports changes only: a component already on the screen is not one.
    componentVisibilityChanged();
}

AfterShown::~AfterShown()
{
    // A message still queued then finds self null and does nothing.
    masterReference.clear();
}

void AfterShown::componentVisibilityChanged()
{
    auto* component = getComponent();
    if (action == nullptr || posted || component == nullptr || ! component->isShowing())
        return;

    posted = true;
    juce::WeakReference<AfterShown> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self == nullptr)
            return;
        // Cleared before the check, so that a component hidden meanwhile can post again when it
        // next shows.
        self->posted = false;
        auto* shown = self->getComponent();
        if (shown == nullptr || ! shown->isShowing() || self->action == nullptr)
            return;

        // Moved out first, because the action may destroy this object.
        const auto toRun = std::move (self->action);
        self->action = nullptr;
        toRun();
    });
}
