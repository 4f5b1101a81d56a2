#pragma once

// The overlays: the panels the editor lays over itself or opens in a window of its own (dialogs,
// banners and windows). This folder builds on skins/ (the overlay look-and-feels) and ui/ (fonts,
// widgets), and through them on framework/; it never sees the editor.

#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlaySymbol.h"
#include "ui/FontStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The base of every overlay: the overlay look-and-feels, the UI scale and two ways of drawing
    engraved text.

    An overlay never closes or deletes itself and never calls the editor. It reports by two
    broadcasts, both delivered later on the message thread in the order sent: an action message
    ("name_action", such as "addUserPresetOverlay_add") says what the user chose, a change message
    asks the editor to close the overlay. The editor owns the overlay and deletes it.

    The four look-and-feels are for subclasses to set on their children; the overlay writes its
    scale into them as each subclass says. The overlay is buffered to an image, so it repaints only
    when something in it changes, not whenever the editor beneath repaints.

    Message thread only.
*/
class AbstractOverlay : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster,
                        public juce::ActionBroadcaster
{
public:
    /** An unnamed component, buffered to an image, at scale 1.0. */
    AbstractOverlay();
    ~AbstractOverlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The UI scale: when s differs from the current one, stores it, lays out and repaints;
        otherwise nothing. The editor calls it when it shows the overlay and whenever its scale
        changes. */
    virtual void setScale (float s);

    /** Engraved single-line text: a white copy (alpha 0x7F) one pixel lower, then the text in
        colour when useColour, else in 0x55000000. Text that does not fit ends in an ellipsis. */
    virtual void drawShadowedText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                                   float fontHeight, bool bold, juce::Justification justification, bool useColour,
                                   juce::Colour colour);

    /** Engraved, word-wrapped caption in Regular 14 x scale: a white copy (alpha 0x99) one pixel
        lower, then the text in colour. Lines wrap at maximumLineWidth and at line breaks. */
    virtual void drawCaption (juce::Graphics& g, const juce::String& text, int x, int baselineY, int maximumLineWidth,
                              juce::Colour colour);

    /** The current UI scale. */
    float getScale() const noexcept { return scale; }

    LookAndFeelOverlay overlayLookAndFeel;             ///< buttons and text fields of the dialogs
    LookAndFeelOverlayButton overlayButtonLookAndFeel; ///< bold embossed labels and buttons
    LookAndFeelBigLabel bigLabelLookAndFeel;           ///< large headings
    LookAndFeelOverlaySymbol overlaySymbolLookAndFeel; ///< icon buttons

protected:
    float scale = 1.0f; ///< the UI scale (1.0, 1.25 or 1.5 in use)

private:
    // Keeps the shared typefaces alive while the overlay draws text.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};
