#pragma once

// Placeholders for the editor's skins (context menu, overlay, toolbar) while they are being built:
// plain scalable look-and-feels under the skins' own names, so that the editor and the preset
// selector can own and set them now. They go when the skins are in the tree.

#include "ui/ScalableLookAndFeel.h"

class LookAndFeelToolbar : public juce::ScalableLookAndFeel
{
};

class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
};

class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
};

class LookAndFeelToolbarBA : public LookAndFeelToolbar
{
};

class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
};

class LookAndFeelContextMenu : public juce::ScalableLookAndFeel
{
};
