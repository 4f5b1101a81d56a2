/*
 * Keeps a dialog's panel measurements in step with the UI scale and paints the face the dialog's
 * children stand on. resized() derives the measurements from the scale alone, while painting and
 * the test of a mouse press use the component's real size. Subclasses read the measurements after
 * calling the base resized().
 */
#include "overlays/WindowOverlay.h"

WindowOverlay::WindowOverlay (const juce::String& titleToUse) : title (titleToUse)
{
    // Inside this constructor the call reaches this class's own resized(), so the geometry is
    // filled in before a subclass constructor's body runs.
    resized();
}

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool inside = panelInset.x <= p.x && p.x <= getWidth() - panelInset.x && panelInset.y <= p.y
                        && p.y <= getHeight() - panelInset.y;
    if (! inside)
        sendChangeMessage();
}

void WindowOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
}

void WindowOverlay::resized()
{
    // At scale 1.5 the panel is 630 x 300, the edge 3 and the padding 21, so the content measures
    // 630 - 42 = 588 by 300 - 42 = 258.
    panelWidth = (int) (420.5f * scale);
    panelHeight = (int) (200.5f * scale);
    panelEdge = (int) (2.5f * scale);
    panelInset = { 0, 0 };
    padding = (int) (14.5f * scale);
    contentOrigin = { padding, 0 };
    contentWidth = panelWidth - 2 * padding;
    contentHeight = panelHeight - 2 * padding;
}

void WindowOverlay::buttonClicked (juce::Button*)
{}

void WindowOverlay::setScale (float s)
{
    AbstractOverlay::setScale (s);
    overlayButtonLookAndFeel.scale = s;
    overlaySymbolLookAndFeel.scale = s;
}

void WindowOverlay::paintWindow (juce::Graphics& g, const juce::String&)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The face starts above the top edge, so it fills the whole component.
    g.setColour (juce::Colour (0xffeeeeeeu));
    g.fillRoundedRectangle (0.0f, -10.0f, w, h + 10.0f, 0.0f);

    // The title bar's shadow on the top rows: sharper at 1.0, one row longer at other scales.
    static const juce::uint32 shadowAtOne[] = { 0x99000000u, 0x55000000u, 0x22000000u, 0x11000000u };
    static const juce::uint32 shadowScaled[] = { 0x99000000u, 0x50000000u, 0x20000000u, 0x10000000u, 0x09000000u };
    const bool atOne = scale == 1.0f;
    const auto* shadow = atOne ? shadowAtOne : shadowScaled;
    const int rows = atOne ? 4 : 5;
    const float x0 = atOne ? 0.0f : 1.0f;
    for (int i = 0; i < rows; ++i)
    {
        const float y = (float) i + 0.5f;
        g.setColour (juce::Colour (shadow[i]));
        g.drawLine (x0, y, w - 0.5f, y);
    }

    // Drawn last, because the highlight lies on the first shadow row and would be darkened by it
    // in the other order.
    g.setColour (juce::Colour (0xeeffffffu));
    g.drawLine (0.0f, 0.5f, w, 0.5f);
}
