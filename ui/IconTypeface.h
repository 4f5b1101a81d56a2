#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one icon typeface (Font Awesome) shared by every look-and-feel that draws icon glyphs.
    Made from the embedded icon font on the first call (thread-safe) and kept until process exit. */
juce::Typeface::Ptr getIconTypeface();

/** A font of the icon typeface at the given height (limited to 0.1 .. 10000); the default
    sans-serif face if the icon font could not be read. */
juce::Font makeIconFont (float height);
