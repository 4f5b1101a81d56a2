/*
 * Builds the palette at load in steps that rely on their order: base colours first, then the table
 * computed from them, with the public names as references into that table. C++ runs the dynamic
 * initialisers of one file in order of definition, so the base colours must stay above the table,
 * or it could be computed from colours not yet set. Changing a base colour also changes every
 * entry derived from it.
 */
#include "ui/ThemeColours.h"

namespace
{
// The top byte is alpha: 0x30000000 is black at 48/255, about 19 percent, while 0xff in front
// makes a colour opaque.
juce::Colour c (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// The muted and the softened variants of a base colour (entries 30 to 41).
// clang-format off
juce::Colour muted (juce::Colour base)     { return base.withMultipliedSaturation (0.35f).withMultipliedBrightness (0.69f); }
// Hue, brightness and alpha stay as they are. Red's saturation drops from about 0.63 to 0.44,
// while white has none to lose, so entry 36 is still plain white.
juce::Colour softened (juce::Colour base)  { return base.withMultipliedSaturation (0.7f); }
// clang-format on

// clang-format off
const juce::Colour blue   = c (0xff50bfef);
// darker (0.6f) multiplies each colour channel by 1 / 1.6 = 0.625, so the green channel of 250
// becomes 156 in entry 5.
const juce::Colour cream  = c (0xfffafad2);
const juce::Colour red    = c (0xffff5f5f);
// Green has a muted variant but no softened one; white opens that group instead. Blue, pink,
// yellow and cream therefore sit six entries apart in the two groups, but red seven.
const juce::Colour green  = c (0xffa3d900);
const juce::Colour pink   = c (0xffff4dff);
const juce::Colour yellow = c (0xffffff4d);
// The hue is 210 degrees and rotation wraps round the circle: 0.5 gives 30 degrees, 0.25 gives 300
// and 0.625 gives 75.
const juce::Colour sky    = c (0xff99ccff);
// clang-format on
} // namespace

// Table order; every derived entry uses entries set before it.
const juce::Colour ThemeColours::entries[ThemeColours::numEntries] = {
    // clang-format off
    c (0xffffffff),                                            //  0 text
    blue,                                                      //  1
    blue.withMultipliedSaturation (0.3f).darker (0.6f),        //  2
    cream,                                                     //  3
    cream.withMultipliedSaturation (0.3f).darker (0.6f),       //  4
    cream.darker (0.6f),                                       //  5
    c (0xff848484),                                            //  6 neutral
    c (0xffaaaaaa),                                            //  7
    c (0xff444444),                                            //  8
    c (0xff141414),                                            //  9 background
    c (0xff303030),                                            // 10
    c (0xff878787),                                            // 11
    red,                                                       // 12
    green,                                                     // 13
    pink,                                                      // 14
    yellow,                                                    // 15
    c (0x30000000),                                            // 16
    sky,                                                       // 17 accent
    sky.withRotatedHue (0.625f),                               // 18
    sky.withRotatedHue (0.25f),                                // 19
    c (0xffffff99),                                            // 20
    c (0xffcde399),                                            // 21
    c (0xff7583ff),                                            // 22
    c (0xffa980ff),                                            // 23
    c (0xffa8a8b7),                                            // 24
    c (0xff646473),                                            // 25
    sky.withRotatedHue (0.5f),                                 // 26 accentComplement
    c (0xff99ffc1),                                            // 27
    c (0xffff7c8e),                                            // 28 highlight
    c (0xffb0b0b0),                                            // 29 dimText
    muted (red), muted (green), muted (blue), muted (pink), muted (yellow), muted (cream),                             // 30-35
    softened (c (0xffffffff)), softened (red), softened (blue), softened (pink), softened (yellow), softened (cream),  // 36-41
    // clang-format on
};

// clang-format off
const juce::Colour& ThemeColours::text             = ThemeColours::entries[0];
// The names are tied to positions, so a row inserted or removed above one of them silently gives
// it another colour. Add new entries at the end and raise numEntries with them.
const juce::Colour& ThemeColours::neutral          = ThemeColours::entries[6];
const juce::Colour& ThemeColours::background       = ThemeColours::entries[9];
const juce::Colour& ThemeColours::accent           = ThemeColours::entries[17];
const juce::Colour& ThemeColours::accentComplement = ThemeColours::entries[26];
const juce::Colour& ThemeColours::highlight        = ThemeColours::entries[28];
const juce::Colour& ThemeColours::dimText          = ThemeColours::entries[29];
// clang-format on
