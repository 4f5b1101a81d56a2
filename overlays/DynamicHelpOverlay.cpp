/*
 * Polls the mouse on a timer, finds the help area under it and shows that area's text in a
 * separate tip window. timerCallback decides when to show, switch or hide; showTipForArea looks up
 * the texts, sizes the text field and then has the window placed. layoutTip works in the overlay's
 * coordinates but tests against the displays in screen coordinates, and leaves its correction in
 * shift for paint to aim the arrow. The text field must have its final size before layoutTip runs,
 * since the body is built around it.
 */
#include "overlays/DynamicHelpOverlay.h"

#include "overlays/WindowActivity.h"
#include "ui/WrappedText.h"

#include <cmath>

using namespace juce;

namespace
{
/** A JSON member's text: its string, or the fallback when it is missing or not a string. */
String jsonText (const var& value, const char* fallback)
{
    return value.isString() ? value.toString() : String (fallback);
}
} // namespace

//==============================================================================
DynamicHelpTip::DynamicHelpTip (DynamicHelpOverlay& ownerToUse) : owner (ownerToUse)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);

    textField.setMultiLine (true, true);
    textField.setScrollbarsShown (false);
    textField.setIndents (0, 0);
    textField.setReadOnly (true);
    textField.setCaretVisible (false);
    textField.setLookAndFeel (&bubbleLookAndFeel);
    addAndMakeVisible (textField);

    setVisible (false);
}

DynamicHelpTip::~DynamicHelpTip()
{
    textField.setLookAndFeel (nullptr);
}

int DynamicHelpTip::scaled (float v) const noexcept
{
    // Rounds halves up: 14 at scale 1.25 is 17.5 and gives 18.
    return (int) std::floor (v * scale + 0.5f);
}

void DynamicHelpTip::resized()
{}

// Depends on the field's current width and font, so both must be set before the call.
String DynamicHelpTip::fitDescription (const String& description) const
{
    // The text field's wrap width: its width less its border, its indent and the room it keeps
    // at the right edge (2 px), and one pixel for rounding.
    const int wrapWidth =
        textField.getWidth() - textField.getBorder().getLeftAndRight() - textField.getLeftIndent() - 3;
    return WrappedText::forTextEditor (description, textField.getFont(), (float) wrapWidth, maximumDescriptionLines);
}

// Placements 0 and 2 are opposite sides, as are 1 and 3; layoutTip relies on this numbering when
// it flips a tip with 2 - side or 4 - side.
Point<int> DynamicHelpTip::bodyPositionFor (int side, int bodyWidth, int bodyHeight) const
{
    const int c = scaled (14.0f);
    const int cx = area.getX() + area.getWidth() / 2;
    const int cy = area.getY() + area.getHeight() / 2;

    switch (side)
    {
        // clang-format off
        case 0:  return { cx - bodyWidth / 2, area.getBottom() + c };
        case 1:  return { area.getX() - bodyWidth - c, cy - bodyHeight / 2 };
        case 2:  return { cx - bodyWidth / 2, area.getY() - bodyHeight - c + 1 };
        case 3:  return { area.getRight() + c, cy - bodyHeight / 2 };
        case 4:  return { cx - bodyWidth / 2, cy + c };
        default: return {};
    }
    // clang-format on
}

Rectangle<int> DynamicHelpTip::layoutTip()
{
    const int pad = scaled (9.0f);
    const int tw = textField.getWidth();
    const int th = textField.getHeight();

    // At least 180 scaled pixels wide, even when maxWidth is smaller.
    const int bodyWidth = jmax (jmin (scaled ((float) maxWidth), tw + 2 * pad), scaled (180.0f));
    const int bodyHeight = th + scaled (20.0f) + 3 * pad;

    // Relative to the tip window, which is larger than the body by a margin. At scale 1.0 the text
    // starts at (23, 52); less the margin of 14 that is (9, 38) in the body, and the body height
    // of th + 47 leaves 9 px below the text.
    textField.setTopLeftPosition (pad + scaled (14.0f), scaled (18.0f) + scaled (20.0f) + scaled (14.0f));

    int side = placement;
    if (side == -1)
    {
        // Toward the nearer edge of the editor: sideways near its left and right edges, else up or
        // down. Measured in the editor's own coordinates (its position on the screen plays no part).
        auto* editor = owner.getTopLevelComponent();
        const auto inEditor = editor->getLocalArea (&owner, area);
        const int editorWidth = editor->getWidth();
        const int editorHeight = editor->getHeight();

        // The area's left edge decides: in an editor 1000 px wide, an area starting at 100 gets
        // its tip on the left and one starting at 900 on the right.
        if (inEditor.getX() < (int) (0.18 * editorWidth) || inEditor.getX() > (int) (0.82 * editorWidth))
            side = inEditor.getX() < editorWidth / 2 ? 1 : 3;
        else
            side = inEditor.getY() >= editorHeight / 2 ? 0 : 2;
    }

    const int cx = area.getX() + area.getWidth() / 2;
    const int cy = area.getY() + area.getHeight() / 2;
    const auto position = bodyPositionFor (side, bodyWidth, bodyHeight);
    Rectangle<int> body (position.x, position.y, bodyWidth, bodyHeight);

    const auto& displays = Desktop::getInstance().getDisplays().displays;
    RectangleList<int> userAreas;
    for (const auto& display : displays)
        userAreas.add (display.userArea);

    // Tests against the union of all displays, so a body that spans two adjoining screens counts
    // as on the screen.
    const auto isOnScreen = [&] (Rectangle<int> r) {
        return userAreas.containsRectangle (owner.localAreaToGlobal (r));
    };

    if (isOnScreen (body))
    {
        shift = {};
        return body;
    }

    const auto onScreen = owner.localAreaToGlobal (body);
    bool fitsHorizontally = true, fitsVertically = true;
    int dx = 0, dy = 0;

    for (const auto& display : displays)
    {
        const auto& user = display.userArea;
        if (onScreen.getX() < user.getX() || onScreen.getRight() > user.getRight())
            fitsHorizontally = false;
        if (onScreen.getY() < user.getY() || onScreen.getBottom() > user.getBottom())
            fitsVertically = false;
    }

    // Measures the overhang on the displays the body touches. With a usable bottom edge at 1080
    // and a body ending at 1100, dy becomes -20. Where both opposite edges overhang, the later
    // test wins: bottom over top, right over left.
    for (const auto& display : displays)
    {
        const auto& user = display.userArea;
        if (! user.intersects (onScreen))
            continue;

        if (onScreen.getY() < user.getY())
            dy = user.getY() - onScreen.getY();
        if (onScreen.getBottom() > user.getBottom())
            dy = user.getBottom() - onScreen.getBottom();
        if (onScreen.getX() < user.getX())
            dx = user.getX() - onScreen.getX();
        if (onScreen.getRight() > user.getRight())
            dx = user.getRight() - onScreen.getRight();
    }

    shift = { dx, dy };

    const bool sideways = side == 1 || side == 3;
    const bool upOrDown = side == 0 || side == 2;

    if (! fitsHorizontally)
    {
        if (sideways)
        {
            // Swaps left (1) and right (3). Only x comes from the new side; y keeps the vertical
            // correction.
            side = 4 - side;
            body.setPosition (bodyPositionFor (side, bodyWidth, bodyHeight).x, cy - bodyHeight / 2 + dy);
        }
        else
        {
            // A tip above or below its area keeps its side and slides along it.
            body.translate (dx, 0);
        }
    }

    if (! fitsVertically)
    {
        if (upOrDown)
        {
            // Swaps below (0) and above (2). The x position is worked out afresh with dx, so a
            // slide made in the horizontal step is not added twice.
            side = 2 - side;
            body.setPosition (cx - bodyWidth / 2 + dx, bodyPositionFor (side, bodyWidth, bodyHeight).y);
        }
        else
        {
            body.setPosition (bodyPositionFor (side, bodyWidth, bodyHeight) + Point<int> (dx, dy));
        }
    }

    // Last resort when neither sliding nor flipping was enough: the body covers the middle of its
    // area.
    if (! isOnScreen (body))
        body.setPosition (cx - bodyWidth / 2, cy - bodyHeight / 2);

    // Whatever the placement gave, the body ends on the screen of the area's centre: a tip too
    // tall for either side of a large area (the display at 150 %) would otherwise start above
    // the screen. Its top-left corner wins where it is larger than the screen; the arrow follows
    // the move so that it still points at the area.
    if (const auto* display =
            Desktop::getInstance().getDisplays().getDisplayForPoint (owner.localPointToGlobal (Point<int> (cx, cy))))
    {
        const auto global = owner.localAreaToGlobal (body);
        // The result can be smaller than the body when the screen is, so only its position is used
        // and the body keeps its size.
        const auto kept = global.constrainedWithin (display->userArea);
        const auto move = kept.getPosition() - global.getPosition();
        body.translate (move.x, move.y);
        // Added to the earlier correction: a body moved down 40 px to reach the top of the screen
        // raises shift.y by 40.
        shift += move;
    }

    return body;
}

void DynamicHelpTip::paint (Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float s = scale;

    Path path;

    // These are the window's bounds, margin included, so the arrow can reach the window's edge
    // while the body stays inside it.
    const auto tipOnScreen = getScreenBounds();
    const auto areaOnScreen = owner.localAreaToGlobal (area);

    // A tip lying wholly inside its area gets no arrow, as it has nothing outside itself to point
    // at.
    if (! areaOnScreen.contains (tipOnScreen))
    {
        const int acx = areaOnScreen.getX() + areaOnScreen.getWidth() / 2;
        const int acy = areaOnScreen.getY() + areaOnScreen.getHeight() / 2;
        const int a = scaled (8.0f) / 2;
        const int dx = shift.x, dy = shift.y;

        // When the area's centre lies within the tip's width the arrow sits on the top or bottom
        // edge, otherwise on the left or right one. Each case uses just the part of shift that
        // runs along its edge.
        if (tipOnScreen.getX() <= acx && acx <= tipOnScreen.getRight())
        {
            const bool onTop = acy < tipOnScreen.getY() + tipOnScreen.getHeight() / 2;
            const int baseY = onTop ? 14 : jmax (0, h - 28) + 14;
            const int pointY = onTop ? 0 : h;
            // Subtracting dx undoes the body's move: a tip pushed 20 px left (dx = -20) has its
            // arrow 20 px right of its middle, still under or over the area's centre.
            path.addTriangle ((float) (w / 2 - a - dx), (float) baseY, (float) (w / 2 + a - dx), (float) baseY,
                              (float) (w / 2 - dx), (float) pointY);
        }
        else
        {
            const bool onLeft = acx < tipOnScreen.getX() + tipOnScreen.getWidth() / 2;
            const int baseX = onLeft ? 14 : jmax (0, w - 28) + 14;
            const int pointX = onLeft ? 0 : w;
            path.addTriangle ((float) baseX, (float) (h / 2 - a - dy), (float) baseX, (float) (h / 2 + a - dy),
                              (float) pointX, (float) (h / 2 - dy));
        }
    }

    // The body's inset stays 14 px at every scale.
    path.addRoundedRectangle (14.0f, 14.0f, (float) jmax (0, w - 28), (float) jmax (0, h - 28), (float) scaled (4.0f));

    // Shadow offsets in whole pixels: -1, 1 and 2 at scale 1.0, and -1, 2 and 3 at scale 1.5. The
    // faint copies of the path overlap, so the shadow is darkest near the body and reaches
    // furthest down and to the right.
    const float f1 = std::floor (0.5f - s);
    const float f2 = std::floor (s + 0.5f);
    const float f3 = std::floor (2.0f * s + 0.5f);

    g.setColour (Colour (0x30000000u));
    for (const auto offset : { Point<float> (0.0f, f1), Point<float> (f1, 0.0f), Point<float> (f2, 0.0f) })
        g.fillPath (path, AffineTransform::translation (offset));

    g.setColour (Colour (0x15000000u));
    for (const auto offset : { Point<float> (0.0f, f2), Point<float> (f2, f2), Point<float> (f3, f3) })
        g.fillPath (path, AffineTransform::translation (offset));

    // Filled last, over the shadow copies. Arrow and body share one path, so they get the same
    // shadow without a seam.
    g.setColour (Colour (0xffffffffu));
    g.fillPath (path);

    g.setColour (Colour (0xff000000u));
    g.setFont (FontStore::getBoldFont ((float) scaled (16.0f)));
    g.drawText (title, scaled (24.0f), scaled (22.0f), w - 2 * scaled (23.0f), scaled (20.0f),
                Justification::centredLeft, true);
}

//==============================================================================
DynamicHelpOverlay::DynamicHelpOverlay() : tip (*this)
{
    // Clicks go to the editor beneath, which is why hovering is found by polling and the mouse
    // handlers stay empty.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (false);
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();
}

void DynamicHelpOverlay::mouseMove (const MouseEvent&)
{}
void DynamicHelpOverlay::mouseExit (const MouseEvent&)
{}
void DynamicHelpOverlay::mouseDown (const MouseEvent&)
{}
void DynamicHelpOverlay::mouseUp (const MouseEvent&)
{}
void DynamicHelpOverlay::paint (Graphics&)
{}

void DynamicHelpOverlay::resized()
{
    // A width of 600 gives 250, and one of 1000 gives the limit of 360. The value is unscaled;
    // showTipForArea and layoutTip apply the scale.
    tip.maxWidth = jmin ((int) (getWidth() / 2.4), 360);
    repaint();
    currentArea = shownArea = -1;
}

void DynamicHelpOverlay::setScale (float s)
{
    AbstractOverlay::setScale (s);

    overlayLookAndFeel.scale = s;
    tip.scale = s;
    // fitDescription measures with this font, so the next text shown wraps for the new scale.
    tip.textField.applyFontToAllText (FontStore::getRegularFont (std::floor (15.0f * s + 0.5f)));
    tip.repaint();
}

void DynamicHelpOverlay::addHelpArea (Rectangle<int> area, const String& helpKey, int placement)
{
    helpAreas.add ({ area, helpKey, placement });
}

// Keeps lastMousePosition, and areas are searched only after a movement; a pointer that has not
// moved since therefore brings no tip back.
void DynamicHelpOverlay::resetWaiting()
{
    tip.setVisible (false);
    currentArea = shownArea = -1;
    hoverTicks = 0;
}

void DynamicHelpOverlay::moveTipWindow()
{
    // 14 at scale 1.0, 18 at 1.25 and 21 at 1.5.
    const int margin = (int) (14.5f * scale);
    // The tip is a desktop window, so its bounds are in screen coordinates.
    tip.setBounds (localAreaToGlobal (tip.layoutTip().expanded (margin)));
}

void DynamicHelpOverlay::timerCallback()
{
    auto& desktop = Desktop::getInstance();
    const auto mouseOnScreen = juce::Desktop::getMousePosition();

    // Tips only for the window the user works in, and only while the pointer is over it.
    if (! isWindowActive (*this) || ! getScreenBounds().contains (mouseOnScreen))
    {
        resetWaiting();
        return;
    }

    // The counters keep rising, so comparing them with the last tick's values also catches a click
    // that began and ended between two ticks.
    const int clicks = desktop.getMouseButtonClickCounter();
    const int wheelMoves = desktop.getMouseWheelMoveCounter();
    const bool interrupted = clicks > lastClickCount || wheelMoves > lastWheelCount;
    lastClickCount = clicks;
    lastWheelCount = wheelMoves;

    const auto p = getLocalPoint (nullptr, mouseOnScreen);

    // Runs on every active tick, so that the tip follows when the editor's window is moved.
    moveTipWindow();

    // shownArea is left alone, so it still equals currentArea and the waiting branch below cannot
    // bring the same tip back.
    if (interrupted)
        tip.setVisible (false);

    if (p != lastMousePosition)
    {
        lastMousePosition = p;

        int found = -1;
        for (int i = 0; i < helpAreas.size(); ++i)
            if (helpAreas.getReference (i).area.contains (p))
            {
                found = i;
                break;
            }

        // Compares indexes, not rectangles: when the list is renewed, an area must keep its place
        // in it to count as the same one.
        if (found != currentArea)
        {
            if (found >= 0 && ! desktop.getMainMouseSource().isDragging())
            {
                currentArea = found;
                // No tip since the areas were last forgotten, so the full wait applies.
                if (shownArea == -1)
                {
                    hoverTicks = 0;
                }
                else
                {
                    // Moving on from a tip switches it without a new wait.
                    shownArea = found;
                    showTipForArea();
                }
            }
            else
            {
                // Reached when the pointer is over no area, or when it enters a new one with a
                // button held down.
                tip.setVisible (false);
                currentArea = shownArea = -1;
                tip.shift = {};
            }
        }
    }

    // The wait counts the tick that found the area: hoverTicks rises from 0 to 6 over six ticks
    // and the seventh shows the tip, about 0.6 s after the first. idleTicks stands still
    // meanwhile.
    if (currentArea != -1 && shownArea != currentArea && ! tip.isVisible())
    {
        // A tip that vanished at most two ticks ago is followed at once; otherwise wait six ticks.
        if (hoverTicks <= 5 && idleTicks > 2)
        {
            ++hoverTicks;
            return;
        }

        hoverTicks = 0;
        idleTicks = 0;
        // Set before the call, so that an area without a key or title is not looked up again on
        // each tick.
        shownArea = currentArea;
        showTipForArea();
    }
    else if (! tip.isVisible())
    {
        ++idleTicks;
    }
}

void DynamicHelpOverlay::showTipForArea()
{
    // The list may have become shorter since the index was found.
    if (! isPositiveAndBelow (currentArea, helpAreas.size()))
        return;

    const auto helpArea = helpAreas.getReference (currentArea);
    if (helpArea.helpKey.isEmpty())
        return;

    String title, description;
    findHelpEntry (helpArea.helpKey, title, description);
    if (title.isEmpty())
        return;

    // Placement and area must be set before moveTipWindow, whose layout reads them.
    tip.placement = helpArea.placement;
    tip.area = helpArea.area;
    tip.title = title;

    // Laid out at the final width first, so that the text's height is that of its wrapped lines.
    const int width = (int) (((float) tip.maxWidth - 18.0f + 0.5f) * scale);
    // The height is provisional; only the width matters to fitDescription. With maxWidth 360 at
    // scale 1.0 the field is 342 wide, and layoutTip's padding of 9 on each side brings the body
    // back to 360.
    tip.textField.setBounds (0, 0, width, (int) (200.5f * scale));
    tip.textField.setText (tip.fitDescription (description), false);
    // Measured after setText, so that the height is that of the fitted text.
    tip.textField.setBounds (0, 0, width, tip.textField.getTextHeight() + 2);
    tip.textField.setScrollbarsShown (false);

    moveTipWindow();

    // A blind tip is shown fully transparent rather than skipped, so the tick logic treats it like
    // any other visible tip.
    tip.setAlpha (title == blindTitle ? 0.0f : 1.0f);
    tip.setVisible (true);
    tip.textField.setVisible (true);
    // Above the editor's window even when that was raised later (fullscreen is always on top too).
    raiseWindow (tip);
    tip.repaint();
}

void DynamicHelpOverlay::findHelpEntry (const String& key, String& title, String& description) const
{
    title.clear();
    description.clear();

    // An Identifier must not be made from an empty string, so this check comes before name.
    if (key.isEmpty())
        return;

    const auto fromXml = [&] (const XmlElement* root) {
        if (root == nullptr)
            return;

        // The first matching child wins within one source. A missing title attribute yields the
        // warning text, but one that is present and empty leaves the title empty, and
        // showTipForArea then shows nothing.
        for (auto* element : root->getChildIterator())
            if (element->getTagName().equalsIgnoreCase (key))
            {
                title = element->getStringAttribute ("title", missingXmlTitle);
                description = element->getAllSubText();
                return;
            }
    };

    const Identifier name (key);
    const auto fromJson = [&] (const var& source) {
        // A void source, or one whose "help" is not an object, gives null here and leaves the
        // texts found so far.
        auto* help = source.getProperty ("help", {}).getDynamicObject();
        if (help == nullptr || ! help->hasProperty (name))
            return;

        auto* entry = help->getProperty (name).getDynamicObject();
        if (entry == nullptr)
            return;

        // Members that are not strings count as missing.
        title = jsonText (entry->getProperty ("title"), missingJsonTitle);
        description = jsonText (entry->getProperty ("description"), missingJsonDescription);
    };

    // The order is the precedence, as each call overwrites what earlier ones found. Texts are not
    // merged: a user entry with only a title replaces the built-in description with the
    // missing-description text.
    fromXml (productHelpXml.get());
    fromXml (frameworkHelpXml.get());
    fromJson (productHelpJson);
    fromJson (frameworkHelpJson);
    fromJson (userHelpJson);
}
