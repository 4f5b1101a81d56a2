/*
 * Narrows the span left for a title by walking the window's child components and cutting it back
 * at those inside the title bar.
 */
#include "skins/WindowTitleSpace.h"

namespace WindowTitleSpace
{
juce::Range<int> clearOfControls (juce::DocumentWindow& window, int titleSpaceX, int titleSpaceW)
{
    const auto bar = window.getTitleBarArea();
    auto space = juce::Range<int>::withStartAndLength (titleSpaceX, juce::jmax (0, titleSpaceW));
    // Taken before the loop, so a component's side doesn't depend on earlier cuts: a space from
    // 100, 200 wide, keeps 200 as its middle.
    const int middle = space.getStart() + space.getLength() / 2;

    for (int i = 0; i < window.getNumChildComponents(); ++i)
    {
        const auto* child = window.getChildComponent (i);
        // The content and the resizing border reach below the title bar, so they are passed over.
        const auto bounds = child->getBounds() - bar.getPosition();
        if (! child->isVisible() || bounds.isEmpty() || bounds.getY() < 0 || bounds.getBottom() > bar.getHeight())
            continue;

        if (bounds.getCentreX() < middle)
            space.setStart (juce::jmax (space.getStart(), bounds.getRight()));
        else
            space.setEnd (juce::jmin (space.getEnd(), bounds.getX()));
    }
    return space;
}
} // namespace WindowTitleSpace
