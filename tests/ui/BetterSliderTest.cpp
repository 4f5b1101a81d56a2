// The parameter-bound slider: binding, wheel steps, snapping, reset, typed text and the gestures
// that reach the slider's listeners. Mouse events are synthesised; nothing needs a display.

#include "engine/KzrHighmereParameters.h"
#include "framework/DiscreteParameter.h"
#include "framework/LowFrequencyParameter.h"
#include "framework/Parameter.h"
#include "ui/BetterSlider.h"
#include "ui/RotaryArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The product's three knob parameters as its parameter table defines them, and a stepped one.
std::unique_ptr<Parameter> makeFreq()
{
    // The range runs from 5 to 50 Hz with 20 Hz as default. The mapping to the slider is
    // logarithmic: 20 Hz becomes log(20 / 5) / log(50 / 5), about 0.602, not the linear 0.333.
    auto p = std::make_unique<LowFrequencyParameter> ("freq", "Frequency", "Hz", 2, "", 5.0, 50.0, 20.0,
                                                      (int) Parameter::refreshOnSampleRateChange);
    // The spacing is uneven on purpose for the Ctrl-wheel cases: 20 Hz has neighbours at 18 and
    // 22. The first and last points are the ends of the range, so they coincide with the
    // normalised values 0 and 1.
    p->setSnapPoints ("5,6,7,8,9,10,11,12,14,16,18,20,22,25,28,31.5,35,40,45,50");
    return p;
}

std::unique_ptr<Parameter> makeMix()
{
    // The default is the top of the range, so a freshly bound mix knob sits at 1.0. Tests that
    // need room to move in both directions first set the value to 0.5.
    auto p = std::make_unique<Parameter> ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0);
    p->setDefaultSnapPoints();
    return p;
}

/** slope in percent: range default 100, while its preset default and value are 50. */
std::unique_ptr<Parameter> makeSlope()
{
    auto p = std::make_unique<Parameter> ("slope", "Slope", "%", 1, "", 0.0, 100.0, 100.0, 0);
    p->setSnapPoints (":0:100:10");
    p->setDefaultValue (50.0);
    p->setValue (true, 50.0);
    return p;
}

std::unique_ptr<Parameter> makeStepped()
{
    // Seven choices with indices 0 to 6 leave six gaps, so one step is 1/6 of the normalised
    // range. The default index 3 is 3/6 = 0.5 and reads "100 %".
    return std::make_unique<DiscreteParameter> ("filterEnergyFactor", "Filtered Energy Factor", "%", 0, 6, 3,
                                                "25|50|75|100|125|150|200");
}

/** Records the listener callbacks in order. */
struct GestureLog : juce::Slider::Listener
{
    // Every callback adds to events, but only value changes add to values, so the two lists do not
    // share indices.
    std::vector<juce::String> events;
    std::vector<double> values;

    void sliderDragStarted (juce::Slider*) override { events.push_back ("start"); }
    void sliderDragEnded (juce::Slider*) override { events.push_back ("end"); }
    void sliderValueChanged (juce::Slider* s) override
    {
        events.push_back ("value");
        values.push_back (s->getValue());
    }

    // Folds the whole sequence into one string, so a single comparison checks the order and the
    // number of callbacks. It is empty when nothing was reported.
    juce::String joined() const
    {
        juce::StringArray a;
        for (auto& e : events)
            a.add (e);
        return a.joinIntoString (",");
    }

    void clear()
    {
        events.clear();
        values.clear();
    }
};

/** A knob as the editor sets it up: rotary vertical drag, text box below, no mode-swap key. */
struct BoundKnob
{
    // The listener is added last, after the parameter has been bound, so callbacks made while the
    // knob is being set up do not get into the log.
    explicit BoundKnob (std::unique_ptr<Parameter> p) : parameter (std::move (p))
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
        // The final false switches off the modifier key that would swap the drag into velocity
        // mode. Without it, Ctrl drags would no longer move by a fixed fraction per pixel, and the
        // expected distances in the drag tests would not hold.
        slider.setVelocityModeParameters (1.0, 1, 0.0, false);
        // The 20-pixel text box leaves a 100 by 100 knob area, whose centre is the (50, 50) used
        // for the presses and wheel events.
        slider.setBounds (0, 0, 100, 120);
        slider.setParameter (*parameter, 6);
        slider.addListener (&log);
    }

    // The log is declared after the slider and so is destroyed before it; it has to be
    // unregistered here while both still exist.
    ~BoundKnob() { slider.removeListener (&log); }

    // Builds an event whose target and originator are both the slider. The stored downPosition
    // goes in as the mouse-down point, which is what a drag is measured from, so it must be set
    // before a drag event is made.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1) const
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<BetterSlider*> (&slider), const_cast<BetterSlider*> (&slider), now,
                                 downPosition, now, clicks, false);
    }

    // Sends one wheel event at the knob's centre without any press before it. A delta with smooth
    // set stands for a trackpad, and one without for a notched wheel.
    void wheel (float deltaY, juce::ModifierKeys mods = {}, bool smooth = false, bool reversed = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = smooth;
        details.isInertial = false;
        slider.mouseWheelMove (event ({ 50.0f, 50.0f }, mods), details);
    }

    /** Presses at the centre, drags up by pixels, returns the value while the button is still down. */
    double dragUp (float pixels, juce::ModifierKeys mods)
    {
        // Must come first, because event() copies downPosition into both the press and the drag
        // that follow.
        downPosition = { 50.0f, 50.0f };
        slider.mouseDown (event (downPosition, mods));
        // Screen y grows downwards, so moving up means subtracting the pixels. The button stays
        // down afterwards; the caller ends the gesture with release().
        slider.mouseDrag (event (downPosition.translated (0.0f, -pixels), mods));
        return slider.getValue();
    }

    // The button comes up at the press position, not where the drag ended. The drag test still
    // expects the dragged value afterwards, so releasing must not move the knob.
    void release (juce::ModifierKeys mods) { slider.mouseUp (event (downPosition, mods)); }

    // The result is a float, which is why comparisons against it use tolerances such as 1e-6
    // instead of exact equality.
    float norm (double value) const { return parameter->convertToNormalised (value); }

    // Declared before the slider so that it is destroyed after it; the slider keeps a plain
    // pointer to this object.
    std::unique_ptr<Parameter> parameter;
    BetterSlider slider;
    GestureLog log;
    juce::Point<float> downPosition { 50.0f, 50.0f };
};

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
// This and shiftKey carry no button flag, because they go with wheel events, where nothing is
// pressed.
const juce::ModifierKeys ctrlKey { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys shiftKey { juce::ModifierKeys::shiftModifier };

// The slider's text box is a Label among its children, so the first Label found is taken. The
// result is null for a slider that has no text box, so callers need a style that shows one.
juce::Label* findTextBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

TEST (BetterSlider, BindingTakesRangeIntervalTextBoxAndResetFromTheParameter)
{
    {
        BoundKnob freq (makeFreq());
        // The box is made read-only and the parameter bound a second time, so the editable state
        // found below can only come from setParameter. The new index 0 also differs from the 6
        // given by the fixture.
        freq.slider.setTextBoxIsEditable (false);
        freq.slider.setParameter (*freq.parameter, 0);
        EXPECT_EQ (freq.slider.parameterIndex, 0);
        EXPECT_EQ (freq.slider.parameter, freq.parameter.get());
        EXPECT_DOUBLE_EQ (freq.slider.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (freq.slider.getMaximum(), 1.0);
        // An interval of zero means that the slider does not quantise its value, which is how a
        // continuous parameter appears.
        EXPECT_DOUBLE_EQ (freq.slider.getInterval(), 0.0);
        EXPECT_TRUE (freq.slider.isTextBoxEditable()) << "a continuous parameter gets an editable text box";
        EXPECT_NEAR (freq.slider.getDoubleClickReturnValue(), std::log (20.0 / 5.0) / std::log (10.0), 1e-6);
        EXPECT_NEAR (freq.slider.getValue(), std::log (4.0) / std::log (10.0), 1e-6);
        EXPECT_EQ (findTextBox (freq.slider)->getText(), "20.0 Hz");
    }
    {
        BoundKnob mix (makeMix());
        EXPECT_DOUBLE_EQ (mix.slider.getInterval(), 0.0);
        // One wheel step of 0.02 is 2 % on the 0 to 100 % range. The wheel tests below build their
        // expected values on this number.
        EXPECT_NEAR (mix.slider.wheelStep, 0.02, 1e-7);
        EXPECT_DOUBLE_EQ (mix.slider.getValue(), 1.0);
        EXPECT_EQ (findTextBox (mix.slider)->getText(), "100.0 %");
    }
    // Both starting states are tried, since a binding that forced the box either way would pass
    // with one of them.
    for (bool editableBefore : { false, true })
    {
        BetterSlider slider;
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
        slider.setTextBoxIsEditable (editableBefore);
        auto stepped = makeStepped();
        slider.setParameter (*stepped, 13);
        // Six gaps between seven choices give 1/6, and the default index 3 gives 3/6 = 0.5, which
        // must read back as the fourth choice, "100 %".
        EXPECT_NEAR (slider.getInterval(), 1.0 / 6.0, 1e-12);
        EXPECT_EQ (slider.isTextBoxEditable(), editableBefore) << "a stepped parameter leaves editability alone";
        EXPECT_NEAR (slider.getValue(), 0.5, 1e-7);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "100 %");
    }
}

TEST (BetterSlider, DisplayRangeSetsTheSliderRangeAndTheRulersRange)
{
    auto mix = makeMix();
    // On the 0 to 100 range, the limits 20 and 80 become 0.2 and 0.8. The parameter's value is
    // still 100, or 1.0 normalised, so the slider has to show it at the upper limit of 0.8.
    mix->setDisplayRange (1, 20.0, 80.0, 50.0);
    BetterSlider slider;
    slider.setParameter (*mix, 6);
    EXPECT_NEAR (slider.getMinimum(), 0.2, 1e-7);
    EXPECT_NEAR (slider.getMaximum(), 0.8, 1e-7);
    EXPECT_NEAR (slider.ruler.rangeLow, 0.2f, 1e-7f);
    EXPECT_NEAR (slider.ruler.rangeHigh, 0.8f, 1e-7f);
    EXPECT_NEAR (slider.getValue(), 0.8, 1e-7) << "the value is limited to the display range";
}

TEST (BetterSlider, ADisplayRangeWithoutExtentKeepsAUsableRange)
{
    auto mix = makeMix();
    // Both limits are 40, so the range taken over directly would have no width, and turning a
    // value into a proportion would divide zero by zero. The checks below require a minimum below
    // the maximum and a finite proportion.
    mix->setDisplayRange (1, 40.0, 40.0, 40.0);
    BetterSlider slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setParameter (*mix, 6);
    EXPECT_LT (slider.getMinimum(), slider.getMaximum());
    EXPECT_TRUE (std::isfinite (slider.valueToProportionOfLength (slider.getValue())));

    slider.setBounds (0, 0, 80, 100);
    slider.ruler.setBounds (0, 0, 80, 80);
    juce::Image image (juce::Image::ARGB, 80, 100, true);
    juce::Graphics g (image);
    // This is where 40 lies on the normalised scale, exactly at the collapsed display range.
    // Nothing is asserted about the pixels; the drawing only has to complete.
    slider.ruler.defaultValue = 0.4f;
    slider.ruler.paintEntireComponent (g, false); // the default mark has no place and is left out
}

TEST (BetterSlider, WheelNotchesStepFreelyByTheTickIntervalOrTheSliderInterval)
{
    struct Case
    {
        const char* what;
        bool stepped;
        float delta;
        juce::ModifierKeys mods;
        bool smooth, reversed;
        // The change from the starting value 0.5 on the normalised scale, not the final value.
        double expectedStep;
    };
    // For a notched wheel only the sign of the delta counts: -0.5 still moves a whole step of
    // 0.02. Shift cuts the step to a tenth. A smooth delta scales instead: 25.6 * 0.1 * 0.02 =
    // 0.0512. A stepped parameter moves by one choice, 1/6, and a smooth delta of 0.3 leaves it
    // where it is.
    const Case cases[] = {
        { "notch up", false, 1.0f, {}, false, false, 0.02 },
        { "notch down", false, -0.5f, {}, false, false, -0.02 },
        { "fine with shift", false, 1.0f, shiftKey, false, false, 0.002 },
        { "trackpad", false, 0.1f, {}, true, false, 25.6 * 0.1 * 0.02 },
        { "reversed wheel", false, 1.0f, {}, false, true, -0.02 },
        { "stepped notch", true, 1.0f, {}, false, false, 1.0 / 6.0 },
        { "stepped notch down", true, -1.0f, {}, false, false, -1.0 / 6.0 },
        { "stepped ignores trackpad", true, 0.3f, {}, true, false, 0.0 },
        { "zero delta", false, 0.0f, {}, false, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        BoundKnob knob (c.stepped ? makeStepped() : makeMix());
        // 0.5 is also a valid position of the stepped parameter, 3/6, so adding or taking away 1/6
        // lands exactly on a neighbouring choice. Setting it without notification keeps the log
        // empty.
        knob.slider.setValue (0.5, juce::dontSendNotification);
        knob.wheel (c.delta, c.mods, c.smooth, c.reversed);
        EXPECT_NEAR (knob.slider.getValue(), 0.5 + c.expectedStep, 1e-6) << c.what;
    }
}

TEST (BetterSlider, WheelStaysInsideTheRange)
{
    BoundKnob mix (makeMix());
    // One step from here would reach 0.99 + 0.02 = 1.01, which must be cut to 1.0. The second
    // notch starts at the limit and must stay there.
    mix.slider.setValue (0.99, juce::dontSendNotification);
    mix.wheel (1.0f);
    EXPECT_DOUBLE_EQ (mix.slider.getValue(), 1.0);
    mix.wheel (1.0f);
    EXPECT_DOUBLE_EQ (mix.slider.getValue(), 1.0);
}

TEST (BetterSlider, WheelWithCtrlMovesToTheNeighbouringSnapPoint)
{
    struct Case
    {
        const char* what;
        double startHz;
        float delta;
        bool ctrl, incrementMode, smooth;
        double expectedHz;
    };
    // The cases between points show that the search starts at the actual value, not at its nearest
    // point. From 21.7 Hz, which is nearer 22, a notch down gives 20; rounding to 22 first would
    // happen to give the same, but from 20.5 rounding to 20 first would give 18 instead of the
    // expected 20.
    const Case cases[] = {
        { "up from a point", 20.0, 1.0f, true, false, false, 22.0 },
        { "down from a point", 20.0, -1.0f, true, false, false, 18.0 },
        { "up from between, nearer the lower", 20.5, 1.0f, true, false, false, 22.0 },
        { "down from between, nearer the lower", 20.5, -1.0f, true, false, false, 20.0 },
        { "up from between, nearer the upper", 21.7, 1.0f, true, false, false, 22.0 },
        { "down from between, nearer the upper", 21.7, -1.0f, true, false, false, 20.0 },
        { "incrementMode without ctrl", 20.0, 1.0f, false, true, false, 22.0 },
        { "stops at the last point", 50.0, 1.0f, true, false, false, 50.0 },
        { "stops at the first point", 5.0, -1.0f, true, false, false, 5.0 },
        { "trackpad lands on the nearest", 21.7, 0.2f, true, false, true, 22.0 },
    };

    for (const auto& c : cases)
    {
        BoundKnob freq (makeFreq());
        freq.slider.incrementMode = c.incrementMode;
        freq.slider.setValue (freq.norm (c.startHz), juce::dontSendNotification);
        freq.wheel (c.delta, c.ctrl ? ctrlKey : juce::ModifierKeys(), c.smooth);
        EXPECT_NEAR (freq.slider.getValue(), freq.norm (c.expectedHz), 1e-6) << c.what;
    }

    // With incrementMode, Ctrl frees the wheel again: a plain step of the tick interval.
    BoundKnob freq (makeFreq());
    freq.slider.incrementMode = true;
    // 20.5 Hz lies between two snap points, so a move that still snapped would end on 20 or 22 Hz
    // and not one wheelStep further on.
    const double start = freq.norm (20.5);
    freq.slider.setValue (start, juce::dontSendNotification);
    freq.wheel (1.0f, ctrlKey);
    EXPECT_NEAR (freq.slider.getValue(), start + freq.slider.wheelStep, 1e-6);
}

TEST (BetterSlider, EachWheelNotchIsOneGesture)
{
    BoundKnob mix (makeMix());
    mix.slider.setValue (0.5, juce::dontSendNotification);
    mix.wheel (1.0f);
    // A single notch must open and close its own gesture, with exactly one value change inside it.
    EXPECT_EQ (mix.log.joined(), "start,value,end");
    ASSERT_EQ (mix.log.values.size(), 1u);
    EXPECT_NEAR (mix.log.values[0], 0.52, 1e-6) << "a free wheel step is not snapped";
    // Snapping depends on buttonDown, so a wheel notch must not leave it set for whatever moves
    // the slider next.
    EXPECT_FALSE (mix.slider.buttonDown);
}

TEST (BetterSlider, DraggingSnapsOnlyWithCtrlOrTheRightButtonWhileTheButtonIsDown)
{
    // 250 pixels move the full range; 12 pixels up from 20 Hz land between 20 and 22 Hz.
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool incrementMode;
        bool snaps;
    };
    // incrementMode inverts what Ctrl does: off, a plain drag is free and Ctrl snaps; on, a plain
    // drag snaps and Ctrl frees it.
    const Case cases[] = {
        { "plain drag is free", leftButton, false, false },
        { "ctrl drag snaps", ctrlLeft, false, true },
        { "right-button drag snaps", rightButton, false, true },
        { "incrementMode snaps a plain drag", leftButton, true, true },
        { "incrementMode frees a ctrl drag", ctrlLeft, true, false },
    };

    for (const auto& c : cases)
    {
        BoundKnob freq (makeFreq());
        freq.slider.incrementMode = c.incrementMode;
        const double start = freq.norm (20.0);
        freq.slider.setValue (start, juce::dontSendNotification);

        const double dragged = freq.dragUp (12.0f, c.mods);
        // The 12 pixels add 12 / 250 = 0.048 to 0.602, which gives about 0.650. The point for 22
        // Hz lies at about 0.643 and the one for 25 Hz at about 0.699, so a snapping drag ends on
        // 22 Hz.
        const double free = start + 12.0 / 250.0;
        if (c.snaps)
        {
            // The nearest of 0, the snap points and 1, found naively.
            double nearest = 0.0;
            // The search starts from 0 and needs no separate entry for 1, since 50 Hz normalises
            // to 1. Distances are compared on the normalised scale, not in hertz.
            for (double hz : { 5.0,  6.0,  7.0,  8.0,  9.0,  10.0, 11.0, 12.0, 14.0, 16.0,
                               18.0, 20.0, 22.0, 25.0, 28.0, 31.5, 35.0, 40.0, 45.0, 50.0 })
                if (std::abs (freq.norm (hz) - free) < std::abs (nearest - free))
                    nearest = freq.norm (hz);
            EXPECT_NEAR (dragged, nearest, 1e-6) << c.what;
            EXPECT_NEAR (dragged, freq.norm (22.0), 1e-6) << c.what;
        }
        else
        {
            EXPECT_NEAR (dragged, free, 1e-6) << c.what;
        }

        // The release must clear buttonDown for either mouse button. The modifiers passed are
        // those of the drag, so it is the button state alone that stops snapValue from snapping
        // afterwards.
        freq.release (c.mods);
        EXPECT_FALSE (freq.slider.buttonDown);
        // Released, the same value with the same modifiers is no longer snapped.
        EXPECT_DOUBLE_EQ (freq.slider.snapValue (free, juce::Slider::absoluteDrag), free) << c.what;
    }
}

TEST (BetterSlider, SnappingPicksTheNearestOfZeroTheSnapPointsAndOne)
{
    // An upper snap point below the end, so that 1 is a candidate of its own.
    auto p = std::make_unique<Parameter> ("p", "P", "", 1, "", 0.0, 100.0, 0.0, 0);
    // The text reads as from 30 to 70 in steps of 20, which gives the points 0.3, 0.5 and 0.7.
    // Together with 0 and 1 that makes five candidates.
    p->setSnapPoints (":30:70:20");
    BoundKnob knob (std::move (p));
    // snapValue only snaps while a button is down with a snapping modifier, so the press has to
    // come before the direct calls.
    knob.slider.mouseDown (knob.event ({ 50.0f, 50.0f }, ctrlLeft));

    // clang-format off
    struct Case { double in, out; };
    // clang-format on
    const Case cases[] = { { 0.1, 0.0 }, { 0.2, 0.3 }, { 0.42, 0.5 }, { 0.69, 0.7 }, { 0.86, 1.0 }, { 0.84, 0.7 } };
    // The last two inputs lie on either side of the midpoint 0.85 between 0.7 and 1: 0.86 is 0.14
    // from 1 and 0.16 from 0.7, so it goes to 1, while 0.84 goes to 0.7. Likewise 0.2 is nearer
    // 0.3 than 0.
    for (const auto& c : cases)
        EXPECT_NEAR (knob.slider.snapValue (c.in, juce::Slider::absoluteDrag), c.out, 1e-6) << c.in;

    knob.slider.mouseUp (knob.event ({ 50.0f, 50.0f }, ctrlLeft));
}

TEST (BetterSlider, ADragReportsStartValuesAndEndInOrder)
{
    BoundKnob mix (makeMix());
    mix.slider.setValue (0.5, juce::dontSendNotification);
    // 25 of 250 pixels is a tenth of the range, so 0.5 becomes 0.6. The drag is a single mouse
    // event, hence the single value callback.
    mix.dragUp (25.0f, leftButton);
    mix.release (leftButton);
    EXPECT_EQ (mix.log.joined(), "start,value,end");
    EXPECT_NEAR (mix.slider.getValue(), 0.6, 1e-6);
}

TEST (BetterSlider, DoubleClickAndAltClickReturnToTheNormalisedRangeDefault)
{
    // slope's preset default is 50 %, but a knob returns to the range default of 100 %.
    for (bool altClick : { false, true })
    {
        BoundKnob slope (makeSlope());
        // The start has to differ from the reset target of 1.0, otherwise the reset would change
        // nothing and the test could not tell the two defaults apart.
        EXPECT_NEAR (slope.slider.getValue(), 0.5, 1e-6);
        if (altClick)
        {
            const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
            // The press and the release both go through, so the log also shows that the release
            // adds no second gesture to the one made by the reset.
            slope.slider.mouseDown (slope.event ({ 50.0f, 50.0f }, alt));
            slope.slider.mouseUp (slope.event ({ 50.0f, 50.0f }, alt));
        }
        else
        {
            // The handler is called directly, without the presses and releases of a real
            // double-click, so the log holds only what the reset itself reports.
            slope.slider.mouseDoubleClick (slope.event ({ 50.0f, 50.0f }, leftButton, 2));
        }
        EXPECT_DOUBLE_EQ (slope.slider.getValue(), 1.0) << (altClick ? "alt-click" : "double-click");
        EXPECT_EQ (slope.log.joined(), "start,value,end");
    }
}

TEST (BetterSlider, TypedTextIsReadByTheParametersParser)
{
    struct Case
    {
        const char* text;
        bool reads;
        double expectedHz;
    };
    // The readable texts cover a decimal comma with a unit and a k suffix, where 0.04k is 40 Hz.
    // Among the rejected ones, 1e999 is beyond the range of a double, so it must not get through
    // as infinity.
    const Case cases[] = {
        { "30", true, 30.0 }, { "12,5 Hz", true, 12.5 }, { "0.04k", true, 40.0 }, { "abc", false, 0.0 },
        { "", false, 0.0 },   { "nan", false, 0.0 },     { "inf", false, 0.0 },   { "1e999", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        BoundKnob freq (makeFreq());
        const double before = freq.slider.getValue();
        auto* box = findTextBox (freq.slider);
        ASSERT_NE (box, nullptr);
        // The synchronous notification makes the label report the change as if the user had
        // finished typing, so the slider has reacted before the call returns.
        box->setText (c.text, juce::sendNotificationSync);

        if (c.reads)
        {
            EXPECT_NEAR (freq.slider.getValue(), freq.norm (c.expectedHz), 1e-6) << c.text;
            EXPECT_EQ (freq.log.joined(), "start,value,end") << c.text;
        }
        else
        {
            // A rejected text must leave no trace: the value stays, no gesture is reported and the
            // box goes back to the text of the current value.
            EXPECT_DOUBLE_EQ (freq.slider.getValue(), before) << c.text;
            EXPECT_EQ (freq.log.joined(), "") << c.text;
            EXPECT_EQ (box->getText(), "20.0 Hz") << "the text box shows the value again";
        }
        EXPECT_TRUE (std::isfinite (freq.slider.getValue()));
    }
}

TEST (BetterSlider, UnboundSliderIsAPlainNormalisedSlider)
{
    BetterSlider slider;
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.0);
    slider.setValue (0.25, juce::dontSendNotification);
    EXPECT_EQ (slider.getTextFromValue (0.256), "0.26");
    // Without a parameter there is nothing to read the text with, so the current value 0.25 comes
    // back and not 0.7.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("0.7"), 0.25);
    // Both fields are set by hand to the state in which a bound slider would snap. With no
    // parameter there are no snap points, so the value has to come back unchanged.
    slider.buttonDown = true;
    slider.modifiers = juce::ModifierKeys::ctrlModifier;
    EXPECT_DOUBLE_EQ (slider.snapValue (0.33, juce::Slider::absoluteDrag), 0.33);
}

TEST (BetterSlider, RulerCoversTheKnobAreaAboveTheTextBox)
{
    BetterSlider slider;
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
    slider.setBounds (0, 0, 90, 110);
    // The text box takes 20 of the 110 pixels of height, which leaves a square of 90 by 90 for the
    // ruler.
    EXPECT_EQ (slider.ruler.getBounds(), juce::Rectangle<int> (0, 0, 90, 90));
    EXPECT_EQ (slider.ruler.getParentComponent(), nullptr) << "the ruler is never shown";
    EXPECT_EQ (slider.ruler.ringBounds, juce::Rectangle<float> (0.0f, 0.0f, 90.0f, 90.0f));

    // A wide ruler is centred, a limited ring centred within it, then inset by the scaled inset.
    RotaryRuler ruler;
    ruler.maxRingSize = 60.0f;
    ruler.ringInset = 2.0f;
    ruler.scale = 1.5f;
    ruler.setBounds (0, 0, 120, 80);
    // The 80-pixel square is centred in a width of 120, giving 20 plus the quarter pixel in the
    // expected value. The 60-pixel ring is centred in that square, giving 10, and the inset of 2
    // is scaled by 1.5 to 3. The sum is 33.25.
    EXPECT_FLOAT_EQ (ruler.ringBounds.getX(), 20.25f + 10.0f + 3.0f);
    // Only the inset applies vertically: the limited ring stays at the top and is not centred in
    // the height.
    EXPECT_FLOAT_EQ (ruler.ringBounds.getY(), 3.0f);
    // The inset is taken off on both sides: 60 - 2 * 3 = 54.
    EXPECT_FLOAT_EQ (ruler.ringBounds.getWidth(), 54.0f);
}

TEST (BetterSlider, RotaryArcSitsOnTheLargestSquareAtTheTop)
{
    struct Case
    {
        int width, height;
        int centreX, side;
    };
    // The side is the smaller of width and height, and the square is centred horizontally, so
    // centreX is half the width. For 60 by 50 that gives a side of 50 around x = 30.
    const Case cases[] = { { 40, 50, 20, 40 }, { 60, 50, 30, 50 }, { 50, 50, 25, 50 } };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 80, 80, true);
        {
            // The inner scope ends the Graphics object before any pixel is read back, so all
            // drawing has reached the image.
            juce::Graphics g (image);
            drawRotaryArc (g, c.width, c.height, 0.5f, 1.0f);
        }
        // The wedge at the top centre of the square, white; nothing at the square's centre.
        const auto top = image.getPixelAt (c.centreX, 1);
        EXPECT_GT (top.getAlpha(), 200) << c.width << " x " << c.height;
        EXPECT_GT (top.getRed(), 200) << c.width << " x " << c.height;
        EXPECT_EQ (image.getPixelAt (c.centreX, c.side / 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (c.centreX - 6, 1).getAlpha(), 0) << "the wedge is narrow";
    }

    // A width or height of zero leaves no square to draw on. Both calls must leave every pixel
    // transparent.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        drawRotaryArc (g, 0, 50, 0.5f, 1.0f);
        drawRotaryArc (g, 50, 0, 0.5f, 1.0f);
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (BetterSlider, WheelLeavesADisabledKnobAloneAndAltDoesNotReset)
{
    BoundKnob mix (makeMix());
    mix.slider.setValue (0.5, juce::dontSendNotification);

    mix.slider.setEnabled (false);
    mix.wheel (1.0f);
    EXPECT_EQ (mix.slider.getValue(), 0.5);
    EXPECT_EQ (mix.log.joined(), "");

    // Alt is the reset click's modifier; on the wheel it must still step by one notch.
    mix.slider.setEnabled (true);
    // A reset would take mix to its default of 1.0, so the expected 0.52 shows that Alt was
    // treated as an ordinary notch.
    mix.wheel (1.0f, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (mix.slider.getValue(), 0.52, 1e-6);
    EXPECT_EQ (mix.log.joined(), "start,value,end");
}

TEST (BetterSlider, BindsTheProductsOwnKnobParameters)
{
    // The sliders below are bound to parameters obtained from this manager, so it is declared
    // first and outlives them.
    std::unique_ptr<ParamManager> manager (KzrHighmereParameters::createParamManager());
    using P = KzrHighmereParameters;

    struct Case
    {
        int index;
        double interval;  // 0: continuous
        double resetTo;   // normalised double-click target
        const char* text; // the knob's text at the default
    };
    const Case cases[] = {
        { P::freq, 0.0, std::log (20.0 / 5.0) / std::log (10.0), "20.0 Hz" },
        { P::slope, 0.0, 1.0, nullptr }, // the range default is 100 %, not the preset default 50 %
        { P::mix, 0.0, 1.0, "100.0 %" },
        { P::filterEnergyFactor, 1.0 / 6.0, 0.5, nullptr },
    };

    for (const auto& c : cases)
    {
        auto& parameter = manager->getParameter (c.index);
        BetterSlider slider;
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
        // Starting read-only makes the later check meaningful in both directions: a continuous
        // parameter has to switch editing on, and the stepped one has to leave it off.
        slider.setTextBoxIsEditable (false);
        slider.setBounds (0, 0, 100, 120);
        slider.setParameter (parameter, c.index);

        // Adds the parameter's name to every failure message in this pass of the loop.
        SCOPED_TRACE (parameter.getName().toStdString());
        EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.0);
        EXPECT_NEAR (slider.getInterval(), c.interval, 1e-12);
        EXPECT_EQ (slider.isTextBoxEditable(), c.interval == 0.0) << "only a continuous parameter is typed into";
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.resetTo, 1e-6);
        EXPECT_NEAR (slider.wheelStep, parameter.getTickInterval (true), 1e-9);
        // A null text means that the display is not checked for that parameter.
        if (c.text != nullptr)
            EXPECT_EQ (findTextBox (slider)->getText(), c.text);
    }

    // slope sits at its preset default of 50 % although a double-click returns it to 100 %.
    BetterSlider slope;
    slope.setParameter (manager->getParameter (P::slope), P::slope);
    EXPECT_NEAR (slope.getValue(), 0.5, 1e-6);
}
