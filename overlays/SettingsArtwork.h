#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The two drawings of the settings window, as filled paths (non-zero winding) in their own
    coordinates; the window fits them into place keeping their proportions.

    Any thread (they only build paths).
*/
namespace SettingsArtwork
{
/** A computer mouse seen from above, as an outline about 20 units wide: the rounded body with
    its cable (leaving the top centre and curling up to the right), the two buttons and the lower
    part of the body cut out of it, and an upright wheel slot between the buttons. The band
    between the buttons and the lower part lies at 37 % of the body's height. Six sub-paths;
    254 x 475 units, of which the cable takes the top 74. */
juce::Path createMouseDrawing();

/** The product's mark for the "About" page: a rounded frame around a high-pass response that
    rises steeply from the bottom left into a flat top, over four spectrum bars of the band it
    passes. Seven sub-paths; 546 x 454 units. */
juce::Path createLogo();
} // namespace SettingsArtwork
