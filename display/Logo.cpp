/*
 * Builds the mark as a vector path and paints it with two centred lines of text below it. The
 * layout hangs on two values, a centre x and the baseline of the maker name measured from the
 * bottom edge, which getOutlineArea() and paint() each compute for themselves and which must stay
 * equal in both.
 */
#include "display/Logo.h"

#include "ui/FontStore.h"

const juce::String Logo::productName { "GRAVLOW" };
const juce::String Logo::makerName { "MORVELT LABS" };

Logo::Logo()
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

juce::Path Logo::createOutline()
{
    // Design units: a 160 x 98 stadium. The ring is the difference of two rounded rectangles
    // (even-odd filling), and the curve lies well inside the hole so the two never overlap.
    juce::Path outline;
    // With even-odd filling the hole is enclosed twice and stays empty, while the curve's stroke
    // inside it is enclosed three times and is filled.
    outline.setUsingNonZeroWinding (false);
    outline.addRoundedRectangle (0.0f, 0.0f, 160.0f, 98.0f, 49.0f);
    // Inset by 8 on each side with the radius cut from 49 to 41, so the ring is 8 thick all round,
    // like the curve's stroke.
    outline.addRoundedRectangle (8.0f, 8.0f, 144.0f, 82.0f, 41.0f);

    juce::Path response;
    response.startNewSubPath (34.0f, 70.0f);
    response.cubicTo (46.0f, 66.0f, 52.0f, 38.0f, 74.0f, 36.0f);
    response.lineTo (126.0f, 36.0f);

    juce::Path stroke;
    juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, response);

    outline.addPath (stroke);
    return outline;
}

juce::Rectangle<int> Logo::getOutlineArea() const noexcept
{
    const auto c = scaled (78.5f);
    const auto b = getHeight() - scaled (40.5f);
    // Centred on c, the area ends about 20 design units above the maker name's baseline.
    return { c - scaled (40.5f), b - scaled (69.5f), scaled (80.5f), scaled (49.5f) };
}

void Logo::paint (juce::Graphics& g)
{
    const auto s = scale;
    const auto c = scaled (78.5f);
    const auto b = getHeight() - scaled (40.5f);

    if (auto outline = createOutline(); ! outline.isEmpty())
    {
        const auto area = getOutlineArea().toFloat();
        outline.scaleToFit (area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
        g.setColour (juce::Colour (outlineColour));
        g.fillPath (outline);
    }

    const auto drawWithShadow = [&] (const juce::String& text, const juce::Font& font, int baseline,
                                     juce::uint32 colour) {
        // The shadow goes first, so the text covers it; its offset is one pixel at any scale.
        g.setFont (font);
        g.setColour (juce::Colour (shadowColour));
        g.drawSingleLineText (text, c + 1, baseline + 1, juce::Justification::horizontallyCentred);
        g.setColour (juce::Colour (colour));
        g.drawSingleLineText (text, c, baseline, juce::Justification::horizontallyCentred);
    };

    drawWithShadow (productName, FontStore::getRegularFont (28.75f * s), b + scaled (20.5f), productNameColour);
    drawWithShadow (makerName, FontStore::getSemiBoldFont (17.75f * s), b, makerNameColour);
}
