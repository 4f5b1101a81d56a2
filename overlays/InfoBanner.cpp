/*
 * Shows a one-line notice until something asks for it to be closed. The time-out, the close button
 * and a click without an action key all run through timerCallback, which ends the timer and sends
 * the change message. Painting works out its pixels from the current size and scale on each call,
 * while the button is placed only in resized.
 */
#include "overlays/InfoBanner.h"

InfoBanner::InfoBanner (juce::Colour colourToUse, const juce::String& textToShow, const juce::String& actionKeyToSend,
                        int timeoutMs)
    : closeButton (juce::String::charToString (closeGlyph))
{
    closeButton.setLookAndFeel (&symbolLookAndFeel);

    text = textToShow;
    actionKey = actionKeyToSend;
    colour = colourToUse;

    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    setOpaque (true);

    // JUCE raises an interval of 0 to 1 ms, so without this test a banner meant to stay would ask
    // to be closed almost at once.
    if (timeoutMs != 0)
        startTimer (timeoutMs);
}

InfoBanner::~InfoBanner()
{
    stopTimer();
}

juce::Colour InfoBanner::getBackgroundColour (juce::Colour configured)
{
    // In single precision on purpose: 255 - 255 x 0.33333334f is exactly 170, where double
    // precision would give 169.99999... and truncate to 169.
    const auto lighten = [] (juce::uint8 c) {
        // A channel of 100 lies 155 below white; a third of that is about 51.67, which leaves
        // 203.33, cut to 203.
        const float distance = (float) (255 - (int) c) * 0.33333334f;
        const float lightened = 255.0f - distance;
        return (juce::uint8) (int) lightened;
    };
    return juce::Colour (lighten (configured.getRed()), lighten (configured.getGreen()), lighten (configured.getBlue()),
                         configured.getAlpha());
}

juce::Rectangle<int> InfoBanner::getTextArea() const
{
    return { 6, 3, getWidth() - (int) (40.5f * scale), getHeight() - (int) (6.5f * scale) };
}

void InfoBanner::paint (juce::Graphics& g)
{
    g.setColour (getBackgroundColour (colour));
    g.fillRect (0, 0, getWidth(), getHeight());

    const auto area = getTextArea();
    drawShadowedText (g, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 15.5f * scale, false,
                      juce::Justification::centredLeft, true, juce::Colour (0xff000000u));
}

void InfoBanner::resized()
{
    if (closeButton.getParentComponent() != this)
        return;

    // At scale 1 and a width of 300 these are 20 and 3: the button starts at 277 and ends 3 pixels
    // before the right edge.
    const int a = (int) (20.5f * scale);
    const int m = (int) (3.5f * scale);
    closeButton.setBounds (getWidth() - a - m, m, a, getHeight() - (int) (6.5f * scale));
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    const int x = e.getMouseDownPosition().x; // where the button went down, rounded
    if (x >= getWidth() - rightDeadZone)
        return;

    if (actionKey.isNotEmpty())
        sendActionMessage (actionKey);
    else
        timerCallback();
}

void InfoBanner::buttonClicked (juce::Button* button)
{
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    if (button == &closeButton)
        timerCallback();
}

void InfoBanner::setScale (float s)
{
    AbstractOverlay::setScale (s);
    symbolLookAndFeel.scale = s;
    repaint();
}

void InfoBanner::timerCallback()
{
    // JUCE timers repeat, so without this the request would go out again after every interval.
    stopTimer();
    sendChangeMessage();
}
