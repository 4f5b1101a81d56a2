#pragma once

// The overlay skins the overlays own: the skins' own classes once they are in the tree, until then
// plain scalable look-and-feels under the skins' names, so that the overlays can own them, set
// them on their children and write their scale. The placeholders go with the skins' arrival.

#if __has_include("skins/LookAndFeelOverlayButton.h")

 #include "skins/LookAndFeelOverlay.h"
 #include "skins/LookAndFeelOverlayButton.h"
 #include "skins/LookAndFeelOverlaySymbol.h"

#else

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

#endif
