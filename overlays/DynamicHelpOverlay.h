#pragma once

#include "overlays/AbstractOverlay.h"
#include "skins/LfTextEditor.h"

#include <memory>

class DynamicHelpOverlay;

/**
    The floating tip of help mode: a white rounded body with a soft shadow, an arrow pointing at
    the help area it explains, the entry's title in bold and its description below (a read-only
    text field drawn with the bubble skin).

    The tip is a window of its own on the desktop (the editor puts it there, always on top and
    ignoring clicks and keys), so it can stand outside the editor. Its window is the body enlarged
    by int(14.5 x scale) on every side; the body is painted 14 px in from the window's edges at
    every scale, which leaves the shadow and the arrow room at 1.0 and a little more above it.

    Message thread only.
*/
class DynamicHelpTip : public juce::Component
{
public:
    /** An invisible, non-opaque tip for owner; neither it nor its children take clicks. */
    explicit DynamicHelpTip (DynamicHelpOverlay& owner);
    ~DynamicHelpTip() override;

    /** Arrow, shadowed body and title; the description is the text field's. */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places textField inside the tip and returns the body rectangle in the overlay's
        coordinates: beside area as placement says, moved or flipped to stay on the screen
        (shift records the move), or centred on area when no placement keeps it on screen. */
    juce::Rectangle<int> layoutTip();

    /** floor (v x scale + 0.5). */
    int scaled (float v) const noexcept;

    /** The most lines of description a tip shows; a longer one ends in an ellipsis. */
    static constexpr int maximumDescriptionLines = 24;

    /** description as the text field shows it at its present width and font: runs wider than a
        line broken where the field would break them, so that its layout takes time linear in the
        text, and at most maximumDescriptionLines lines (WrappedText). */
    juce::String fitDescription (const juce::String& description) const;

    juce::Point<int> shift; ///< how far the last layout moved the body to keep it on screen
    LfBubbleTextEditor bubbleLookAndFeel;
    juce::TextEditor textField; ///< the description: multi-line, word-wrapped, no scroll bars
    juce::String title;
    int placement = 0;         ///< of the help area shown (DynamicHelpOverlay::HelpArea)
    juce::Rectangle<int> area; ///< of the help area shown, in the overlay's coordinates
    int maxWidth = 300;        ///< the widest tip before scaling (the overlay's resized sets it)
    DynamicHelpOverlay& owner;
    float scale = 1.0f;

private:
    /** The body's position for a placement (0 below, 1 left, 2 above, 3 right, 4 over the area's
        lower half; anything else at the origin). */
    juce::Point<int> bodyPositionFor (int side, int bodyWidth, int bodyHeight) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpTip)
};

/**
    Help mode's layer over the whole editor. Ten times a second it looks where the mouse is; when
    the pointer rests on one of the help areas for about 0.6 s it shows the tip for that area's
    key, and moving on to the next area while a tip shows switches the tip at once. A click, a
    wheel move, a pressed button over a new area, leaving all areas and the window losing the
    focus hide the tip; a tip closed by a click stays hidden until the pointer reaches another
    area.

    Tips show only while the pointer is over the overlay and its window (or the host window that
    embeds it) is the active window (isWindowActive).

    The help texts come from five sources that the editor loads: the product's and the
    framework's XML, the product's and the framework's JSON, and the user's own file, each later
    source overriding an earlier one for the keys it defines (findHelpEntry).

    The overlay takes no clicks, is not buffered to an image and sends no messages; the editor
    removes and deletes it when help mode ends. Message thread only.
*/
class DynamicHelpOverlay : public AbstractOverlay, public juce::Timer
{
public:
    /** One rectangle of the editor with the key of its help entry. */
    struct HelpArea
    {
        juce::Rectangle<int> area; ///< in the overlay's coordinates (the editor's)
        juce::String helpKey;
        /** Where the tip goes: 0 below, 1 left, 2 above, 3 right, 4 over the area (its top edge a
            little below the area's centre), -1 automatic (toward the nearer edge of the editor). */
        int placement = 0;
    };

    /** Texts shown for an entry that lacks a part. */
    static constexpr const char* missingXmlTitle = "Warning: Missing headline";
    static constexpr const char* missingJsonTitle = "Error: title";
    static constexpr const char* missingJsonDescription = "Error: description";

    /** The tip's title that covers an area without showing anything. */
    static constexpr const char* blindTitle = "*BLIND*";

    DynamicHelpOverlay();
    /** Stops the timer; the tip window goes with the overlay. */
    ~DynamicHelpOverlay() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The tip's maxWidth = min (int (width / 2.4), 360); forgets the area under the mouse and the
        area shown, so that the next movement starts a new wait. */
    void resized() override;

    /** The base behaviour; then in every case the look-and-feel and the tip take s, the
        description's font becomes Regular floor (15 x s + 0.5) and the tip repaints. */
    void setScale (float s) override;

    /** One look at the mouse (every 100 ms once the editor starts the timer). */
    void timerCallback() override;

    /** Fills and shows the tip for currentArea; nothing when the area has no key or no source
        gives its entry a title. */
    void showTipForArea();

    /** Appends a help area (areas found first win where they overlap). */
    void addHelpArea (juce::Rectangle<int> area, const juce::String& helpKey, int placement);

    /** The entry for key from the five sources in order, each source that defines the key
        replacing both texts: XML elements by tag ignoring case (title attribute, whole text),
        JSON members of "help" by exact name whose value is an object (string members "title"
        and "description"). Both texts stay empty when no source has the key. */
    void findHelpEntry (const juce::String& key, juce::String& title, juce::String& description) const;

    DynamicHelpTip tip;
    juce::Point<int> lastMousePosition;               ///< of the previous tick, overlay coordinates
    std::unique_ptr<juce::XmlElement> productHelpXml; ///< root "helpResources"; null when missing
    std::unique_ptr<juce::XmlElement> frameworkHelpXml;
    juce::var productHelpJson; ///< void when missing
    juce::var frameworkHelpJson;
    juce::var userHelpJson;
    juce::Array<HelpArea> helpAreas; ///< in the order added; the editor renews them each frame
    int lastClickCount = 0;          ///< the desktop's click counter at the previous tick
    int lastWheelCount = 0;          ///< the desktop's wheel counter at the previous tick
    int currentArea = -1;            ///< index of the area under the mouse, -1 for none
    int shownArea = -1;              ///< index of the area whose tip was last shown
    int hoverTicks = 0;              ///< ticks spent waiting on a new area
    int idleTicks = 0;               ///< ticks without a visible tip

private:
    /** Hides the tip and forgets the areas (the window is not active). */
    void resetWaiting();

    /** The tip window's bounds from its layout: the body enlarged by int (14.5 x scale), on the
        screen. */
    void moveTipWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpOverlay)
};
