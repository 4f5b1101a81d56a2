#pragma once

#include "display/ScalableComponent.h"
#include "ui/FontStore.h"

/**
    The common part of the display's two rulers: the frequency and level range they label, the
    Nyquist frequency and the crosshair marker. The subclasses draw; this class paints nothing.

    A ruler is buffered to an image and ignores the mouse, for itself and its children. Its owner
    writes the members on the message thread and repaints the ruler when one of them changed.
*/
class Ruler : public ScalableComponent
{
public:
    Ruler();
    ~Ruler() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** A text of the ruler and the rectangle it is drawn in. */
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    /** The crosshair marker as it is drawn: a box with curved corners, a triangle that points at
        the value, and the value's text. */
    struct Marker
    {
        juce::Rectangle<float> box;
        juce::Path triangle;
        Label label;
        juce::Colour textColour;
    };

    /** True when the four range members already hold these values (exact comparison). */
    bool hasRange (float newFMin, float newFMax, float newDBMin, float newDBMax) const noexcept;

    float fMin = 20.0f, fMax = 40000.0f;  ///< frequency range, Hz, logarithmic across the width
    float dBMin = -180.0f, dBMax = 10.0f; ///< level range, dB, linear from the bottom up
    float nyquistFrequency = 0.0f;        ///< half the sample rate, Hz
    float markerValue = 2.0f;             ///< the marker's value: Hz (frequency ruler) or dB (level ruler)
    bool markerVisible = false;           ///< the marker is drawn

    /** The fill of a marker box and its triangle: the accent colour at half saturation, darkened. */
    static juce::Colour getMarkerFillColour();

    /** Paints a marker: its box and triangle in the marker fill, its text with the justification. */
    void paintMarker (juce::Graphics& g, const Marker& marker, float fontHeight,
                      juce::Justification justification) const;

private:
    // Keeps the shared typefaces alive while this component draws with them.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ruler)
};

/** Draws a ruler text: Open Sans SemiBold at fontHeight pixels in the given colour, placed in the
    rectangle with the justification and shortened with an ellipsis when it does not fit. */
void drawRulerText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, float fontHeight,
                    juce::Justification justification, juce::Colour colour);
