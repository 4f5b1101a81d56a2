#pragma once

#include "overlays/WindowOverlay.h"

/**
    The modal desktop window that holds one WindowOverlay: the overlay's title in a title bar of
    its own (not the system's), a close button as the only title-bar button, no resizing, no entry
    in the system's window lists.

    The window owns the overlay and deletes it with itself. It never closes or deletes itself: its
    close button only tells the listeners (the editor, which deletes the window at once). While it
    is shown the window is modal, so the editor beneath takes no mouse input; modal loops are off,
    so nothing waits for it to end.

    Message thread only.
*/
class KZRDialog : public juce::DocumentWindow
{
public:
    /** Told when the window's close button is pressed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The close button of dialog was pressed; the listener may delete dialog. */
        virtual void dialogClosed (KZRDialog* dialog) = 0;
    };

    /** A window on the desktop with the title, background 0xFFEEEEEE and a close button, not
        resizable, not yet visible. */
    explicit KZRDialog (const juce::String& title);

    /** Dismisses every open popup menu first, then deletes the overlay with the window. */
    ~KZRDialog() override;

    /** Shows overlay as the window's owned content: both get the scale, the window fits the
        overlay, gets its drop shadow, stays on top, becomes visible and modal (without taking the
        keyboard focus) and is centred over centreAround (the screen when it is null). */
    void showOverlay (WindowOverlay* overlay, float uiScale, juce::Component* centreAround);

    /** When s differs from the last scale given (always on the first call): a title bar of
        int(30.5 x s) pixels, the window laid out again around its content and the title bar
        repainted. The editor calls the overlay's own setScale after it. */
    void setScale (float s);

    /** The last scale given; 0 before the first setScale. */
    float getScale() const noexcept { return scale; }

    /** Appends a listener unless it is already there. */
    void addListener (Listener* listener);

    /** Removes a listener (the editor does so before it goes). */
    void removeListener (Listener* listener);

    /** The overlay shown (the window's content), or null. */
    WindowOverlay* getOverlay() const;

    /** The window's flags without the task-bar entry: a drop shadow and a close button. */
    int getDesktopWindowStyleFlags() const override;

    /** Tells the listeners, last added first, stopping as soon as one of them deleted the window. */
    void closeButtonPressed() override;

    /** Escape clicks the overlay's cancel button, or presses the close button where it has none. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The window itself got the keyboard focus (from the window manager, or a click on its title
        bar): it goes on to the overlay's field at once, so keys typed straight away reach it. */
    void focusGained (juce::Component::FocusChangeType cause) override;

    /** The first time the window is active, the field takes the focus even when the window itself
        did not get it (a child of it already had it). */
    void activeWindowStatusChanged() override;

private:
    void focusField();

    bool fieldHasHadFocus = false;    ///< the field has held the focus once
    juce::Array<Listener*> listeners; ///< not owned, no duplicates, in the order added
    float scale = 0.0f;               ///< 0 until the first setScale

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KZRDialog)
};
