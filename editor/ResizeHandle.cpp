/*
 * Draws a filled triangle from the component's current size at each paint, so no geometry is
 * stored that resizing could leave stale.
 */
#include "editor/ResizeHandle.h"

ResizeHandle::ResizeHandle() : juce::Button ({})
{
    setInterceptsMouseClicks (false, false);
}

ResizeHandle::~ResizeHandle() = default;

void ResizeHandle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path triangle;
    triangle.addTriangle (0.0f, h, w, h, w, 0.0f);
    g.setColour (juce::Colour (colour));
    g.fillPath (triangle);
}
