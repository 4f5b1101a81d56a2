#pragma once

// Mouse and keyboard input for components on the desktop, delivered through their window's peer
// as the windowing system's own events are: the framework finds the component under the mouse,
// tracks buttons, drags and double clicks, and routes keys to the focused component.

#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** One mouse event at a position in the top-level component's coordinates. */
inline void sendMouseEvent (juce::Component& topLevel, juce::Point<float> position, juce::ModifierKeys buttons)
{
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 30; // far enough apart that no two clicks count as a double click

    // The pointer itself goes there too: popup menus and velocity drags read its real position.
    juce::Desktop::setMousePosition (topLevel.localPointToGlobal (position).roundToInt());

    if (auto* peer = topLevel.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

/** The centre of a component in its top-level component's coordinates. */
inline juce::Point<float> centreInTopLevel (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    return top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
}

/** Moves to the component's centre, presses a button and lets it go, then pumps messages. */
inline void clickOn (juce::Component& c,
                     juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    auto& top = *c.getTopLevelComponent();
    const auto at = centreInTopLevel (c);
    sendMouseEvent (top, at, {});
    sendMouseEvent (top, at, button);
    sendMouseEvent (top, at, {});
    pumpMessages (50);
}

/** Presses on the component's centre, drags by (dx, dy) in steps and lets go, then pumps. */
inline void dragOn (juce::Component& c, float dx, float dy)
{
    auto& top = *c.getTopLevelComponent();
    const auto from = centreInTopLevel (c);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    sendMouseEvent (top, from, {});
    sendMouseEvent (top, from, left);
    for (int step = 1; step <= 10; ++step)
        sendMouseEvent (top, from + juce::Point<float> (dx, dy) * ((float) step / 10.0f), left);
    sendMouseEvent (top, from + juce::Point<float> (dx, dy), {});
    pumpMessages (50);
}

/** A key press through the peer of the component's window (to its focused component). */
inline bool pressKey (juce::Component& c, const juce::KeyPress& key)
{
    if (auto* peer = c.getTopLevelComponent()->getPeer())
        return peer->handleKeyPress (key);
    return false;
}

/** The topmost window on the desktop with this name (a popup menu's window is called "menu"). */
inline juce::Component* findDesktopWindow (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c->getName() == name)
            return c;
    return nullptr;
}

/** Puts a component on the desktop as a window of its own and gives it the focus, so that menus
    opened from it stay open. */
inline void showOnDesktop (juce::Component& c, juce::Point<int> position = { 40, 40 })
{
    c.setTopLeftPosition (position);
    c.addToDesktop (0);
    c.setVisible (true);
    c.toFront (true);
    if (auto* peer = c.getPeer())
        peer->grabFocus();
    pumpMessages (500, [] { return juce::Process::isForegroundProcess(); });
}

/** Saves a picture among the test artefacts. */
inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    auto file = getArtefactFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** The brightest channel value of any pixel in the area (0 for an all-black area). */
inline int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int brightest = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            brightest = juce::jmax (brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        }
    return brightest;
}
} // namespace gravlow::test

namespace gravlow::test
{
/** What the screen shows in an area (global coordinates), as the user sees it: OpenGL drawing and
    embedded windows of other modules included. An invalid image when it cannot be read. */
inline juce::Image captureScreen (juce::Rectangle<int> area)
{
    std::vector<juce::uint32> pixels;
    if (! captureScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
    return image;
}
} // namespace gravlow::test
