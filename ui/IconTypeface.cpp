#include "ui/IconTypeface.h"

#include "GravlowIconFontData.h"

juce::Typeface::Ptr getIconTypeface()
{
    // Function-local static: made once, thread-safely, on the first call; released at exit.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (IconFontData::IconFont_ttf, (size_t) IconFontData::IconFont_ttfSize);
    return typeface;
}

juce::Font makeIconFont (float height)
{
    auto typeface = getIconTypeface();
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}
