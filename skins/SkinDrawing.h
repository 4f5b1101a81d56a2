#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** Small drawing helpers shared by the skins. Message thread only. */
namespace SkinDrawing
{
/** The skins' getTypefaceForFont: the given typeface for every font, the framework's own choice
    while there is none (the font store not built). */
inline juce::Typeface::Ptr typefaceOr (juce::Typeface::Ptr typeface, juce::LookAndFeel_V4& lf, const juce::Font& font)
{
    return typeface != nullptr ? typeface : lf.LookAndFeel_V4::getTypefaceForFont (font);
}

/** The width of a toggle button's text in the framework's font of min(0.6 x height, 13), rounded
    up; the skins add the tick box and gaps to it. */
inline int toggleTextWidth (const juce::ToggleButton& button)
{
    const juce::Font font (juce::jmin (0.6f * (float) button.getHeight(), 13.0f));
    return (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
}

/** int(designSize x scale): integer sizes are written with a half (10.5) and truncated, so they
    come out at 10, 13 and 15 at the UI scales 1.0, 1.25 and 1.5. */
inline int truncated (float designSize, float scale) noexcept
{
    return (int) (designSize * scale);
}

/** The vertical text inset of the button captions: min(4, round(height x 0.3)), halves to even. */
inline int textIndent (int height) noexcept
{
    return juce::jmin (4, juce::roundToInt ((float) height * 0.3f));
}

/** Selects a vertical two-colour gradient from y1 to y2 (in g's coordinates). Where the two
    points coincide (a component only a few pixels high) the top colour is used plainly, as a
    gradient needs two distinct points. */
inline void setVerticalGradient (juce::Graphics& g, juce::Colour top, float y1, juce::Colour bottom, float y2)
{
    if (std::abs (y2 - y1) < 0.001f)
        g.setColour (top);
    else
        g.setGradientFill (juce::ColourGradient (top, 0.0f, y1, bottom, 0.0f, y2, false));
}

/** The mark of the control with the keyboard focus: a rounded outline one scaled pixel inside
    the area, in a blue that stands out from the grey skins, so a keyboard user sees where Return
    or Space goes. */
inline void drawKeyboardFocusMark (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    const float thickness = juce::jmax (1.0f, 1.5f * scale);
    g.setColour (juce::Colour (0xff2f6fc8u));
    g.drawRoundedRectangle (area.reduced (thickness * 0.5f), 3.0f * scale, thickness);
}

/** Whether a control shows the focus mark: it holds the keyboard focus. The skins' buttons take the
    focus from the keyboard only (Tab), never from a click, so a clicked button shows no mark. */
inline bool showsKeyboardFocus (const juce::Component& c)
{
    return c.hasKeyboardFocus (false) && c.isEnabled();
}

/** Draws everything painted during its lifetime at half opacity, as one layer (overlapping fills
    are composed first), when the condition holds. */
class ScopedHalfOpacity
{
public:
    ScopedHalfOpacity (juce::Graphics& graphics, bool active) : g (graphics), layered (active)
    {
        if (layered)
            g.beginTransparencyLayer (0.5f);
    }

    ~ScopedHalfOpacity()
    {
        if (layered)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    const bool layered;

    JUCE_DECLARE_NON_COPYABLE (ScopedHalfOpacity)
};
} // namespace SkinDrawing
