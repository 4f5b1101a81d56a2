#pragma once

#include <juce_graphics/juce_graphics.h>

/** The Open Sans typefaces, parsed once from the embedded font files and shared by every
    look-and-feel and widget of every plug-in instance.

    The store manages its own lifetime: it is built when the first holder appears and released
    when the last one goes. Look-and-feels and long-lived widgets keep a FontStore::Holder as a
    member, so the store lives exactly as long as something draws with it. Fonts handed out refer
    to the shared typefaces by reference count, so they stay usable after the store is released.
*/
class FontStore
{
public:
    /** Shares the process-wide store: the first holder builds it, the last one releases it.
        Safe from any thread; in practice the message thread. */
    using Holder = juce::SharedResourcePointer<FontStore>;

    /** The process-wide store, kept alive by the returned holder; when nobody else holds one it is
        built for the caller and released again with the holder. */
    static Holder getInstance() { return {}; }

    /** Open Sans Regular, SemiBold or Bold at the given height in pixels (limited to 0.1 .. 10000
        as juce::Font::setHeight does). Callers pass design sizes times the UI scale. */
    static juce::Font getRegularFont (float height);
    static juce::Font getSemiBoldFont (float height);
    static juce::Font getBoldFont (float height);

    juce::Typeface::Ptr light;
    juce::Typeface::Ptr lightItalic;
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr italic;
    juce::Typeface::Ptr semiBold;
    juce::Typeface::Ptr semiBoldItalic;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr boldItalic;
    juce::Typeface::Ptr extraBold;
    juce::Typeface::Ptr extraBoldItalic;

    /** Built by the first Holder only. */
    FontStore();
    ~FontStore();

private:
    JUCE_DECLARE_NON_COPYABLE (FontStore)
};
