#pragma once

#include <juce_graphics/juce_graphics.h>

/** The Open Sans typefaces, parsed once per process from the embedded font files and shared by
    every look-and-feel and widget of every plug-in instance.

    The store is built on the first request (from any thread; in practice the message thread) and
    released by deleteInstance when the last processor of the process goes. Fonts handed out refer
    to the shared typefaces by reference count, so they stay usable after the store is released.
*/
class FontStore
{
public:
    /** The process-wide store, built on first use. Returns nullptr only when called from inside
        the store's own construction. Lock-free once the store exists. */
    static FontStore* getInstance();

    /** Releases the store (its typefaces go when the last font using them goes). A later
        getInstance builds a fresh one. Called by the last processor's destructor. */
    static void deleteInstance();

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

private:
    FontStore() = default;
    ~FontStore();

    JUCE_DECLARE_NON_COPYABLE (FontStore)
};
