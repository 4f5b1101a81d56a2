#include "editor/KzrHighmereAudioProcessorEditor.h"

#include <cstdlib>
#include <limits>

// The product editor's window: the stored default size, and the mouse over the window edges and
// the display (resizing, crosshair, freezing the curves, the context menu).

namespace
{
/** The leading decimal integer of a setting's text; 0 when it is missing or not a number. */
int storedSettingInteger (StateManager& sm, const juce::String& section, const juce::String& key)
{
    juce::String text;
    sm.getSetting (section, key, {}, text);
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}

/** The smallest window, in design units below the toolbar. */
constexpr int minimumWidthUnits = 660, minimumHeightUnits = 400;
} // namespace

//==============================================================================
void KzrHighmereAudioProcessorEditor::saveDefaultEditorSize (int w, int h)
{
    stateManager->setSetting ("custom_default_editor_size", "w", juce::String (w));
    stateManager->setSetting ("custom_default_editor_size", "h", juce::String (h));
}

bool KzrHighmereAudioProcessorEditor::storedDefaultSizeIsNone() const
{
    // The stored size is in design units, so it is compared with the smallest window in design
    // units: a default stored at any scale counts at every scale.
    const int w = storedSettingInteger (*stateManager, "custom_default_editor_size", "w");
    const int h = storedSettingInteger (*stateManager, "custom_default_editor_size", "h");
    return w < minimumWidthUnits && h < minimumHeightUnits;
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const int W = getWidth(), H = getHeight();
    if (e.x >= 0 && e.x < W && e.y >= 0 && e.y < juce::jmax (0, H - scaled (160.0f)))
        display.plot.openGLContext.triggerRepaint();

    const auto p = e.position.roundToInt();
    auto cursor = juce::MouseCursor::NormalCursor;
    if (! isFullscreen)
    {
        if (resizeCorner.contains (p))
            cursor = juce::MouseCursor::BottomRightCornerResizeCursor;
        else if (resizeRightEdge.contains (p))
            cursor = juce::MouseCursor::RightEdgeResizeCursor;
        else if (resizeBottomEdge.contains (p))
            cursor = juce::MouseCursor::BottomEdgeResizeCursor;
    }
    setMouseCursor (cursor);
}

void KzrHighmereAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    display.plot.openGLContext.triggerRepaint();
}

void KzrHighmereAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    display.plot.openGLContext.triggerRepaint();
}

void KzrHighmereAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        showContextMenu (e, menu);
    }

    dragStart = { e.x, e.y };

    const auto p = e.position.roundToInt();
    const bool inCorner = resizeCorner.contains (p), inRight = resizeRightEdge.contains (p),
               inBottom = resizeBottomEdge.contains (p);
    resizing = (inCorner || inRight || inBottom) && ! isFullscreen && ! e.mods.isRightButtonDown();
    resizeMode = inCorner ? 0 : (inBottom ? 2 : (inRight ? 1 : 0));

    const juce::Rectangle<int> crosshairArea (display.getX(), display.getY(), display.getWidth(),
                                              juce::jmax (0, getHeight() - scaled (160.0f)));
    const bool crosshair =
        crosshairArea.contains (e.x, e.y) && e.mods.isLeftButtonDown() && ! resizing && ! e.mods.isRightButtonDown();
    {
        const juce::ScopedLock sl (display.plot.lock);
        display.plot.crosshairEnabled = crosshair;
    }
    display.plot.openGLContext.triggerRepaint();

    holdDisplay = storedSettingInteger (*stateManager, "plot", "freeze") == 0 && ! e.mods.isRightButtonDown();
}

void KzrHighmereAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (resizing)
    {
        // Each drag event measures from the last one, so a drag the limits stopped follows the
        // mouse again as soon as it comes back.
        const int dx = e.x - dragStart.x, dy = e.y - dragStart.y;
        const int W = getWidth(), H = getHeight();
        if (resizeMode == 0)
            applyEditorSize (W + dx, H + dy);
        else if (resizeMode == 1)
            applyEditorSize (W + dx, H);
        else
            applyEditorSize (W, H + dy);
    }
    else
    {
        bool crosshair;
        {
            const juce::ScopedLock sl (display.plot.lock);
            crosshair = display.plot.crosshairEnabled;
        }
        if (crosshair)
        {
            display.plot.openGLContext.triggerRepaint();
            setMouseCursor (juce::MouseCursor::NoCursor); // the crosshair replaces it
        }
    }

    dragStart = { e.x, e.y };
}

void KzrHighmereAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    {
        const juce::ScopedLock sl (display.plot.lock);
        display.plot.crosshairEnabled = false;
    }
    resizing = false;
    display.plot.openGLContext.triggerRepaint();
    holdDisplay = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}
