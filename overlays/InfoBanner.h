#pragma once

#include "overlays/AbstractOverlay.h"

/**
    A strip over the editor's toolbar with one line of text on a light background and a close
    button (a cross) at its right end: the editor's short notices.

    A click on a banner that carries an action key sends that key as an action message and leaves
    the banner open; a click on any other banner, the close button or the end of the time-out asks
    the editor to close it (a change message). A click that starts in the rightmost 34 pixels does
    nothing. The banner never removes itself; the editor removes and deletes it.

    Message thread only (its timer runs there too).
*/
class InfoBanner : public AbstractOverlay, public juce::Timer
{
public:
    /** The icon glyph of the close button (a cross). */
    static constexpr juce::juce_wchar closeGlyph = 0xf00d;
    /** Clicks that start this close to the right edge are ignored (pixels, not scaled). */
    static constexpr int rightDeadZone = 34;

    /** A banner showing text on (a lighter form of) colour; a click sends actionKey when it is not
        empty. A time-out of 0 starts no timer: the banner stays until it is closed or replaced. */
    InfoBanner (juce::Colour colour, const juce::String& text, const juce::String& actionKey, int timeoutMs);

    /** Stops the timer. */
    ~InfoBanner() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** The close button at the right end, when it is a child of the banner. */
    void resized() override;
    /** The close button closes the banner, unless a component animation is running. */
    void buttonClicked (juce::Button* button) override;
    /** The base behaviour, then in every case the close button's look-and-feel takes s and the
        banner repaints. */
    void setScale (float s) override;

    /** Stops the timer and asks to be closed: the time-out, and the banner's one way of closing. */
    void timerCallback() override;

    /** The background drawn for a configured colour: each of red, green and blue moves two thirds
        of the way toward white (255 - (255 - c) / 3, in single precision, truncated); alpha stays. */
    static juce::Colour getBackgroundColour (juce::Colour configured);

    /** Where the text is drawn: (6, 3, width - int(40.5 x s), height - int(6.5 x s)). */
    juce::Rectangle<int> getTextArea() const;

    LookAndFeelOverlaySymbol symbolLookAndFeel; ///< the close button's
    juce::ToggleButton closeButton;
    juce::Colour colour;    ///< the configured background colour
    juce::String actionKey; ///< sent on a click; empty for a banner that only informs
    juce::String text;      ///< the line shown

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
