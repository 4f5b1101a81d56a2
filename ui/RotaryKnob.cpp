#include "ui/RotaryKnob.h"

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

#include <cmath>
#include <tuple>

namespace
{
constexpr float degreesToRadians = 0.017453292f;

/** The slider's own colour for the id when it has one, else the look-and-feel's (no
    inheritance from parents, unlike Component::findColour). */
juce::Colour sliderColour (const juce::Slider& slider, const juce::LookAndFeel& lookAndFeel, int colourId)
{
    return slider.isColourSpecified (colourId) ? slider.findColour (colourId) : lookAndFeel.findColour (colourId);
}

/** The colour with its alpha multiplied by factor, the alpha byte rounded to nearest, ties to even. */
juce::Colour withScaledAlpha (juce::Colour colour, float factor)
{
    const auto alpha = std::nearbyint ((float) colour.getAlpha() * factor);
    return colour.withAlpha ((juce::uint8) juce::jlimit (0.0f, 255.0f, alpha));
}

void fillIfVisible (juce::Graphics& g, const juce::Path& path)
{
    if (! path.isEmpty() && ! g.isClipEmpty())
        g.fillPath (path);
}

/** A ring segment between degrees fromDegrees and toDegrees (clockwise from 12 o'clock). */
juce::Path ringSegment (juce::Rectangle<float> area, float fromDegrees, float toDegrees, float innerProportion)
{
    juce::Path path;
    path.addPieSegment (area, fromDegrees * degreesToRadians, toDegrees * degreesToRadians, innerProportion);
    return path;
}

/** A radial glow: transparent from the centre to stop, then rising to the colour's alpha x peak
    at the rectangle's corner. */
juce::ColourGradient makeGlow (juce::Rectangle<int> area, juce::Colour colour, double stop, float peak)
{
    const auto centre = area.toFloat().getCentre();
    const auto corner = area.toFloat().getBottomRight();
    juce::ColourGradient gradient (colour.withAlpha ((juce::uint8) 0), centre, withScaledAlpha (colour, peak), corner,
                                   true);
    gradient.addColour (stop, colour.withAlpha ((juce::uint8) 0));
    return gradient;
}
} // namespace

void drawGlossyEllipse (juce::Graphics& g, float x, float y, float w, float h, float thickness, float reach)
{
    if (! (w > 0.0f && h > 0.0f))
        return;

    juce::Path ring;
    ring.addPieSegment (x, y, w, h, 0.0f, juce::MathConstants<float>::twoPi, 1.0f - 2.0f * thickness / w);

    // The gradient is anchored to the drawing area, not to the ellipse, so every ring of a knob
    // is lit from the same top edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x28ffffffu), 0.5f * w, 0.0f, juce::Colour (0x05ffffffu),
                                             0.5f * w, reach * w, false));
    fillIfVisible (g, ring);
}

void drawRotaryKnob (juce::ScalableLookAndFeel& lookAndFeel, juce::Graphics& g, int x, int y, int width, int height,
                     juce::Slider& slider, KnobArcMode mode)
{
    const float s = lookAndFeel.scale;

    // Knob rectangle.
    const int m = (int) (4.5f * s);
    const int xi = x + m;
    const int yi = y + m;
    const int wi = juce::jmax (0, width - 2 * m);
    const int hi = juce::jmax (0, height - 2 * m);

    // Both factors below divide by a width; an empty knob has nothing to draw.
    if (width <= 0 || wi <= 0 || hi <= 0)
        return;

    const auto X = (float) xi, Y = (float) yi, W = (float) wi, H = (float) hi;
    const juce::Rectangle<float> knob (X, Y, W, H);

    const float k = (100.0f / (float) width) * s;
    const float k2 = 0.64f * k;

    const auto trackColour = sliderColour (slider, lookAndFeel, juce::Slider::trackColourId);
    const auto arcColour = sliderColour (slider, lookAndFeel, juce::Slider::rotarySliderOutlineColourId);
    const auto pointerColour = sliderColour (slider, lookAndFeel, juce::Slider::rotarySliderFillColourId);
    const auto captionColour = sliderColour (slider, lookAndFeel, juce::Slider::thumbColourId);

    // Body.
    {
        const float i = 0.08f * W * k2;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x1a80848au), X, Y + 0.65f * H,
                                                 juce::Colour (0x4c80848au), X, Y, false));
        juce::Path body;
        body.addEllipse (X + i, Y + i, juce::jmax (0.0f, W - 2.0f * i), juce::jmax (0.0f, H - 2.0f * i));
        fillIfVisible (g, body);
    }

    // Gloss rings inside the body; their thicknesses are in pixels on purpose.
    for (auto [inset, thickness, reach] : { std::tuple { 0.085f, 3.0f, 0.65f }, std::tuple { 0.11f, 1.0f, 0.95f } })
    {
        const float i = inset * W * k2;
        drawGlossyEllipse (g, X + i, Y + i, juce::jmax (0.0f, W - 2.0f * i), juce::jmax (0.0f, H - 2.0f * i), thickness,
                           reach);
    }

    // Track.
    const float t = 1.0f - 0.07f * k;
    g.setColour (trackColour);
    fillIfVisible (g, ringSegment (knob, -140.0f, 140.0f, t));

    // Value angles: the pointer spans the value's angle +- the gap F, limited to the travel.
    auto v = (float) slider.getValue();
    v = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
    const float G = 280.0f * v;
    const float F = (80.0f * s / W) * 4.0f;
    const float a0 = juce::jmax (G - 140.0f - F, -140.0f);
    const float a1 = juce::jmin (G - 140.0f + F, 140.0f);

    float b0 = G - 140.0f, b1 = G - 140.0f;
    switch (mode)
    {
        case KnobArcMode::fromStart:
            b0 = -140.0f;
            b1 = a0;
            break;
        case KnobArcMode::toEnd:
            b0 = 140.0f;
            b1 = a1;
            break;
        case KnobArcMode::bipolar:
            // clang-format off
            if (a0 < 0.0f && a1 > 0.0f)  { b0 = a1; b1 = a1; } // within the gap of the centre: no arc
            else if (a1 < 0.0f)          { b0 = 0.0f; b1 = a1; }
            else                         { b0 = 0.0f; b1 = a0; }
            break;
            // clang-format on
        default: break;
    }

    const bool hasArc = b0 != b1;
    if (hasArc)
    {
        g.setColour (arcColour);
        fillIfVisible (g, ringSegment (knob, b0, b1, t));
    }

    // Glows on a smaller ring, in whole pixels from the integer knob rectangle.
    const int J = (int) (0.1f * W * k2);
    const juce::Rectangle<int> glowArea (xi + J, yi + J, juce::jmax (0, wi - 2 * J), juce::jmax (0, hi - 2 * J));
    const float t2 = 1.0f - 0.05f * k;

    if (hasArc)
    {
        g.setGradientFill (makeGlow (glowArea, arcColour, 0.545, 0.72f));
        fillIfVisible (g, ringSegment (glowArea.toFloat(), b0, b1, t2));
    }

    // Pointer and its glow.
    g.setColour (pointerColour);
    fillIfVisible (g, ringSegment (knob, a0, a1, t));

    g.setGradientFill (makeGlow (glowArea, pointerColour, 0.538, 0.9f));
    fillIfVisible (g, ringSegment (glowArea.toFloat(), a0, a1, t2));

    // Final gloss.
    drawGlossyEllipse (g, X, Y, W, H, 0.8f * s, 0.65f);

    // Caption. The offset is scaled twice (inside int (7.5 s) and by the outer s): at scale 1 the
    // baseline sits 6 pixels above the centre, at 1.5 it sits 15 above; a line feed in the name
    // lifts it further (it does not break the line).
    const auto caption = slider.getName();
    const int lift = caption.containsChar ('\n') ? (int) (24.5f * s) : 0;
    const int baseline = yi + hi / 2 + (int) ((0.5f - (float) (int) (7.5f * s) - (float) lift) * s);

    g.setColour (captionColour);
    g.setFont (FontStore::getBoldFont (17.0f * s));
    g.drawSingleLineText (caption, xi + wi / 2, baseline, juce::Justification::horizontallyCentred);
}
