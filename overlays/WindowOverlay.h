#pragma once

#include "overlays/AbstractOverlay.h"

/**
    The base of every overlay shown as a dialog (in a KZRDialog window): a title for the window's
    title bar, a panel geometry that follows the UI scale, and the light panel face with the
    shadow the title bar casts on its top edge.

    The geometry is a design of 420 x 200 units whatever the component's size; the dialogs lay
    their children out from padding, panelInset, contentOrigin and contentWidth. Every size is a
    design constant with a half added, times the scale, truncated toward zero.

    Message thread only.
*/
class WindowOverlay : public AbstractOverlay
{
public:
    /** The overlay with the title its window shows. */
    explicit WindowOverlay (const juce::String& title);
    ~WindowOverlay() override;

    /** A press outside the panel asks to be closed (a change message). The panel starts at
        panelInset, which is (0, 0) in every overlay, so a press that reaches the overlay never
        closes it. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** paintWindow with the title. */
    void paint (juce::Graphics& g) override;

    /** Recomputes the panel geometry from the scale. Subclasses begin their own resized with it. */
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    /** The base behaviour, then in every case the scale of overlayButtonLookAndFeel and
        overlaySymbolLookAndFeel. */
    void setScale (float s) override;

    /** The field that takes the keyboard focus when the window gets it (the window manager gives
        it to the window, not to a field): null where there is none, and the window keeps it. */
    virtual juce::Component* getFieldToFocus() { return nullptr; }

    /** The button whose click Escape stands for (Cancel, or the only OK): null where there is
        none, and Escape closes the window as its close button does. */
    virtual juce::Button* getCancelButton() { return nullptr; }

    /** The panel face over the whole component: 0xFFEEEEEE, four (scale 1.0) or five (other
        scales) fading dark lines along the top edge, and a near-white highlight over the first.
        The title is not drawn (the window's title bar shows it). */
    virtual void paintWindow (juce::Graphics& g, const juce::String& title);

    const juce::String title; ///< the title of the dialog window

    // The panel geometry, recomputed by resized().
    int panelWidth = 0;             ///< int(420.5 x scale)
    int panelHeight = 0;            ///< int(200.5 x scale)
    int panelEdge = 0;              ///< int(2.5 x scale)
    juce::Point<int> panelInset;    ///< the panel's offset from the top-left corner: (0, 0)
    int padding = 0;                ///< int(14.5 x scale)
    juce::Point<int> contentOrigin; ///< (padding, 0)
    int contentWidth = 0;           ///< panelWidth - 2 x padding
    int contentHeight = 0;          ///< panelHeight - 2 x padding

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOverlay)
};
