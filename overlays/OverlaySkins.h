#pragma once

// The overlay skins the overlays own, set on their children and scale.

#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlaySymbol.h"
