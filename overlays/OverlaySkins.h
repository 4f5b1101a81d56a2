#pragma once

// The overlay skins the overlays own: the general overlay skin, its bold-label and heading
// variants and the icon-button skin.

#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlaySymbol.h"
