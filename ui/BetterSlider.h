#pragma once

#include "ui/ParamManagerComponent.h"
#include "ui/RotaryRuler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The product's slider: a juce::Slider in the normalised range (0..1) of one bound Parameter,
    taking its steps, snap points, wheel step, reset value and texts from it.

    - Range: the normalised image of the parameter's display range; a stepped parameter of n steps
      gets the interval 1 / (n - 1).
    - Tick snapping (to 0, a snap point or 1, whichever is nearest) applies only while a mouse button
      is down and (Ctrl or the right button held) differs from incrementMode: by default a drag is
      free and Ctrl-drag snaps, with incrementMode the reverse.
    - The wheel steps by wheelStep (a tenth with Shift), by the interval on a stepped slider, or from
      snap point to snap point when Ctrl differs from incrementMode. Each notch is one gesture
      (drag started, value changed, drag ended) for the slider's listeners.
    - Double-click and Alt-click return to the parameter's normalised rangeDefault.
    - Typed text is read with the parameter's parser for typed input; text that does not read leaves
      the value where it was.
    The knob is drawn by the look-and-feel, in paintOverChildren. Unbound, it works as a plain
    normalised slider. Message thread.
*/
class BetterSlider : public juce::Slider, public ParamManagerComponent
{
public:
    BetterSlider();
    ~BetterSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    /** On an editable value text, opens it for typing; elsewhere the framework's (a return to the
        default value). The text lets presses and drags through to the knob, so this is where
        its double-click arrives. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    /** Binds the slider to a parameter: range, interval, value, wheel step, reset value, text box. */
    void setParameter (Parameter& newParameter, int index) override;

    bool indicatorOn = false;                     ///< draw the indicator ellipse
    juce::Colour indicatorColour { 0xff000000u }; ///< colour of the indicator
    bool markerOn = false;                        ///< draw the marker wedge
    float markerPosition = 0.5f;                  ///< normalised position of the marker
    RotaryRuler ruler;                            ///< tick ring; sized here, never attached to a parent
    float scale = 1.0f;                           ///< UI scale, written by the editor
    juce::Rectangle<float> indicatorBounds;       ///< where the indicator goes; empty: a default place
    double wheelStep = 0.05;                      ///< normalised step of one notch on a continuous slider
    bool incrementMode = false;                   ///< true: snapping is the default and the modifier frees it
    bool buttonDown = false;                      ///< a mouse button is down on the slider
    int modifiers = 0;                            ///< juce::ModifierKeys flags of the last mouse-down or drag

protected:
    /** Fills the indicator ellipse when it is on and its colour is not transparent. */
    void drawIndicator (juce::Graphics& g);

    /** True while a button is down and (Ctrl or the right button) differs from incrementMode. */
    bool isTickSnappingActive() const;

    /** The candidate (0, a snap point's position, 1) nearest to x; ties keep the earlier one. */
    float findNearestSnapCandidate (float x) const;

private:
    /** The new value of a wheel move that steps between snap points. */
    double stepToNeighbourSnapPoint (const juce::MouseWheelDetails& wheel) const;

    /** The new value of a free wheel move. */
    double stepFreely (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterSlider)
};
