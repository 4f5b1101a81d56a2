#include "ui/BetterSlider.h"

#include "framework/Parameter.h"
#include "ui/RotaryArc.h"

#include <cmath>

BetterSlider::BetterSlider()
{
    // Unbound, the slider is a plain normalised one.
    setRange (0.0, 1.0, 0.0);
    setOpaque (false);
    setRepaintsOnMouseActivity (false);
    setBufferedToImage (true);
}

BetterSlider::~BetterSlider() = default;

// The framework slider's hover handling (popup display on hover) is not wanted.
void BetterSlider::mouseEnter (const juce::MouseEvent&)
{}
void BetterSlider::mouseExit (const juce::MouseEvent&)
{}

void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    buttonDown = true;
    modifiers = e.mods.getRawFlags();
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    buttonDown = true;
    modifiers = e.mods.getRawFlags();

    // isEnabled covers the parents too.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    buttonDown = false;
}

void BetterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto textBox = getLookAndFeel().getSliderLayout (*this).textBoxBounds;
    if (isEnabled() && isTextBoxEditable() && getTextBoxPosition() != juce::Slider::NoTextBox
        && textBox.contains (e.getEventRelativeTo (this).getPosition()))
    {
        showTextBox();
        return;
    }
    juce::Slider::mouseDoubleClick (e);
}

bool BetterSlider::isTickSnappingActive() const
{
    const bool modifierHeld =
        (modifiers & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0;
    return buttonDown && modifierHeld != incrementMode;
}

float BetterSlider::findNearestSnapCandidate (float x) const
{
    float nearest = 0.0f;
    float distance = std::abs (x);

    auto consider = [&] (float candidate) {
        const float d = std::abs (candidate - x);
        if (d < distance)
        {
            nearest = candidate;
            distance = d;
        }
    };

    if (parameter != nullptr)
        for (auto point : parameter->getSnapPoints())
            consider (parameter->convertToNormalised (point));

    consider (1.0f);
    return nearest;
}

double BetterSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    if (parameter == nullptr || parameter->getSnapPoints().isEmpty() || ! isTickSnappingActive())
        return attemptedValue;

    return findNearestSnapCandidate ((float) attemptedValue);
}

double BetterSlider::stepToNeighbourSnapPoint (const juce::MouseWheelDetails& wheel) const
{
    const auto& points = parameter->getSnapPoints();
    const int count = points.size();
    const auto c = (float) getValue();

    // The snap point at the nearest candidate; when the nearest is an end without a snap point
    // there, the first or last point by the half the value lies in.
    const float nearestCandidate = findNearestSnapCandidate (c);
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (parameter->convertToNormalised (points[i]) == nearestCandidate)
            index = i;
    if (index < 0)
        index = c < 0.5f ? 0 : count - 1;

    int direction = wheel.isSmooth ? 0 : (wheel.deltaY > 0.0f ? 1 : -1);
    if ((parameter->flags & Parameter::inverted) != 0 && incrementMode)
        direction = -direction;
    if (wheel.isReversed)
        direction = -direction;

    // From a value between two points the first notch lands on the one in the wheel's direction;
    // a smooth wheel lands on the nearest.
    const float nearest = parameter->convertToNormalised (points[index]);
    if (direction > 0 && c >= nearest)
        ++index;
    else if (direction < 0 && nearest >= c)
        --index;

    index = juce::jlimit (0, count - 1, index);
    return parameter->convertToNormalised (points[index]);
}

double BetterSlider::stepFreely (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) const
{
    const double interval = getInterval();
    const double sign = wheel.deltaY > 0.0f ? 1.0 : -1.0;
    double step = 0.0;

    if (interval == 0.0)
    {
        step = (wheel.isSmooth ? (double) wheel.deltaY * 25.6 : sign) * wheelStep;
        if (e.mods.isShiftDown() && ! e.mods.isCommandDown())
            step *= 0.1;
    }
    else
    {
        // A stepped slider ignores trackpad scrolling.
        step = wheel.isSmooth ? 0.0 : sign * interval;
    }

    if (parameter != nullptr && (parameter->flags & Parameter::inverted) != 0 && incrementMode)
        step = -step;
    if (wheel.isReversed)
        step = -step;

    return getValue() + step;
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // As the framework's slider: a disabled knob passes the wheel on to its parent.
    if (! isEnabled())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    if (wheel.deltaY == 0.0f)
        return;

    const bool tickStepping =
        e.mods.isCtrlDown() != incrementMode && parameter != nullptr && ! parameter->getSnapPoints().isEmpty();

    double newValue = tickStepping ? stepToNeighbourSnapPoint (wheel) : stepFreely (e, wheel);
    if (! std::isfinite (newValue))
        return;
    newValue = juce::jlimit (getMinimum(), getMaximum(), newValue);

    // Wrapped in the framework's mouse-down and mouse-up so that each notch reaches the listeners
    // as one gesture. buttonDown stays false, so snapValue does not snap here.
    // Alt is taken out: the framework's mouse-down would read Alt as a click that resets the knob.
    const juce::MouseEvent withoutAlt (e.source, e.position, e.mods.withoutFlags (juce::ModifierKeys::altModifier),
                                       e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent,
                                       e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                                       e.getNumberOfClicks(), false);
    juce::Slider::mouseDown (withoutAlt);
    setValue (snapValue (newValue, juce::Slider::notDragging), juce::sendNotificationSync);
    juce::Slider::mouseUp (withoutAlt);
}

void BetterSlider::visibilityChanged()
{}

void BetterSlider::paint (juce::Graphics&)
{}

void BetterSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (markerOn)
        drawRotaryArc (g, getWidth(), getHeight() - getTextBoxHeight(), markerPosition, scale);

    drawIndicator (g);
}

void BetterSlider::drawIndicator (juce::Graphics& g)
{
    if (! indicatorOn || indicatorColour.getAlpha() == 0)
        return;

    juce::Rectangle<float> area;
    if (indicatorBounds.getWidth() > 0.0f && indicatorBounds.getHeight() > 0.0f)
    {
        area = indicatorBounds;
    }
    else if (getWidth() == 54)
    {
        area = { 15.785714f, 14.285714f, 21.428572f, 21.428572f };
    }
    else
    {
        const float t = (float) getTextBoxWidth() / 3.5f;
        area = { t - 1.0f, t, juce::jmax (0.0f, (float) getWidth() - 2.0f * t),
                 juce::jmax (0.0f, (float) getTextBoxHeight() - 2.0f * t) };
    }

    g.setColour (indicatorColour);
    g.fillEllipse (area);
}

void BetterSlider::modifierKeysChanged (const juce::ModifierKeys&)
{}

void BetterSlider::resized()
{
    juce::Slider::resized();
    ruler.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - getTextBoxHeight()));
}

double BetterSlider::getValueFromText (const juce::String& text)
{
    if (parameter == nullptr)
        return getValue();

    float normalised = 0.0f;
    if (parameter->parseTypedTextNormalised (text, normalised) && std::isfinite (normalised))
        return normalised;

    return getValue();
}

juce::String BetterSlider::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return juce::String (value, 2);

    return parameter->getTextWithUnitForNormalisedValue ((float) value);
}

void BetterSlider::setParameter (Parameter& newParameter, int index)
{
    ParamManagerComponent::setParameter (newParameter, index);
    auto& p = newParameter;

    // The display range in normalised positions, low end first whichever way the mapping runs.
    float lo = p.convertToNormalised (p.displayLow);
    float hi = p.convertToNormalised (p.displayHigh);
    if (lo > hi)
        std::swap (lo, hi);

    if (lo != ruler.rangeLow || hi != ruler.rangeHigh)
    {
        ruler.rangeLow = lo;
        ruler.rangeHigh = hi;
        ruler.repaint();
    }

    // A display range without extent has no normalised span to move in: keep the whole one
    // rather than a range that divides by zero.
    if (! (hi > lo))
    {
        lo = 0.0f;
        hi = 1.0f;
    }

    const int steps = p.getNumSteps();
    setRange (lo, hi, steps >= 2 ? 1.0 / (double) (steps - 1) : 0.0);

    setValue (snapValue (p.getNormalisedValue(), juce::Slider::notDragging), juce::dontSendNotification);
    wheelStep = p.getTickInterval (true);
    setDoubleClickReturnValue (true, p.convertToNormalised (p.rangeDefault), juce::ModifierKeys::altModifier);

    if (steps == 0)
        setTextBoxIsEditable (true);

    // The text box shows the parameter's text even when the value itself did not move.
    updateText();
}
