#pragma once

// Placeholders for the overlay skins while they are being built: plain scalable look-and-feels
// under the skins' own names, so that the overlays can own them, set them on their children and
// write their scale now. This header goes once the skins are in the tree; the overlays then
// include the skins' headers instead.

#include "ui/ScalableLookAndFeel.h"

class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
};

class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
};

class LookAndFeelOverlayButton : public juce::ScalableLookAndFeel
{
};

class LookAndFeelBigLabel : public juce::ScalableLookAndFeel
{
};
