/*
 * Parses the embedded Open Sans files into typefaces and builds fonts of a requested height from
 * them. The constructor fills the typeface members once, and each static getter passes a pointer
 * to one of those members to makeFont, which reaches the shared store through getInstance(). A
 * face that could not be loaded stays null and is replaced only when a font is asked for.
 */
#include "ui/FontStore.h"

#include "ui/EmbeddedResources.h"

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    // The size arrives as an int, so a negative one has to stop here: the cast below would turn it
    // into a huge size_t.
    if (data == nullptr || size <= 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font makeFont (juce::Typeface::Ptr FontStore::*member, float height)
{
    // The holder is a temporary that goes at the end of this statement, possibly releasing the
    // store with it. The copied pointer has its own reference, so the face survives. With no other
    // holder alive, each call parses every embedded file again.
    const auto typeface = FontStore::getInstance()->*member;

    // Only reachable with an unreadable font file: fall back to the default sans-serif face
    // rather than fail.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}
} // namespace

FontStore::FontStore()
{
    // Heaviest pair first, the upright face of each pair before its italic.
    // clang-format off
    extraBold       = makeTypeface (EmbeddedResources::OpenSansExtraBold_ttf, EmbeddedResources::OpenSansExtraBold_ttfSize);
    extraBoldItalic = makeTypeface (EmbeddedResources::OpenSansExtraBoldItalic_ttf, EmbeddedResources::OpenSansExtraBoldItalic_ttfSize);
    bold            = makeTypeface (EmbeddedResources::OpenSansBold_ttf, EmbeddedResources::OpenSansBold_ttfSize);
    boldItalic      = makeTypeface (EmbeddedResources::OpenSansBoldItalic_ttf, EmbeddedResources::OpenSansBoldItalic_ttfSize);
    semiBold        = makeTypeface (EmbeddedResources::OpenSansSemiBold_ttf, EmbeddedResources::OpenSansSemiBold_ttfSize);
    semiBoldItalic  = makeTypeface (EmbeddedResources::OpenSansSemiBoldItalic_ttf, EmbeddedResources::OpenSansSemiBoldItalic_ttfSize);
    regular         = makeTypeface (EmbeddedResources::OpenSansRegular_ttf, EmbeddedResources::OpenSansRegular_ttfSize);
    italic          = makeTypeface (EmbeddedResources::OpenSansItalic_ttf, EmbeddedResources::OpenSansItalic_ttfSize);
    light           = makeTypeface (EmbeddedResources::OpenSansLight_ttf, EmbeddedResources::OpenSansLight_ttfSize);
    lightItalic     = makeTypeface (EmbeddedResources::OpenSansLightItalic_ttf, EmbeddedResources::OpenSansLightItalic_ttfSize);
    // clang-format on
}

FontStore::~FontStore()
{
    // Last member to first.
    extraBoldItalic = nullptr;
    extraBold = nullptr;
    boldItalic = nullptr;
    bold = nullptr;
    semiBoldItalic = nullptr;
    semiBold = nullptr;
    italic = nullptr;
    regular = nullptr;
    lightItalic = nullptr;
    light = nullptr;
}

// clang-format off
juce::Font FontStore::getRegularFont (float height)  { return makeFont (&FontStore::regular, height); }
juce::Font FontStore::getSemiBoldFont (float height) { return makeFont (&FontStore::semiBold, height); }
juce::Font FontStore::getBoldFont (float height)     { return makeFont (&FontStore::bold, height); }
// clang-format on
