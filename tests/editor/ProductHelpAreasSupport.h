#pragma once

// The help areas the product editor should give the help overlay for its current layout.

#include "ProductEditorTestSupport.h"
#include "overlays/DynamicHelpOverlay.h"

#include <vector>

namespace gravlow::test
{
/** What the overlay should hold for the editor's current layout: the toolbar's five areas, then
    the product's. Controls on the plot are in the plot's coordinates and must reach the overlay
    in the editor's. */
inline std::vector<ExpectedHelpArea> expectedAreas (KzrHighmereAudioProcessorEditor& e)
{
    const auto R = [&e] (float v) { return (int) std::floor (v * e.uiScale + 0.5f); };
    const auto onPlot = [&e] (juce::Component& c) { return c.getBounds() + e.display.getPosition(); };

    auto areas = toolbarHelpAreas (e);
    areas.push_back ({ "fullscreen", e.fullscreenButton.getBounds(), 0 });
    if (! e.isFullscreen)
    {
        const int W = e.getWidth(), H = e.getHeight();
        areas.push_back ({ "resize", { W - R (30), H - R (30), R (30), R (30) }, 3 });
        areas.push_back ({ "resizeH", { W - R (10), 0, R (10), H }, 3 });
        areas.push_back ({ "resizeV", { 0, H - R (10), W, R (10) }, 0 });
        areas.push_back ({ "resizeHandle", onPlot (e.resizeHandle), 2 });
    }
    const std::vector<ExpectedHelpArea> rest = {
        { "frequency", onPlot (e.frequencySlider), 2 },
        { "slope", onPlot (e.slopeSlider), 2 },
        { "mix", onPlot (e.mixSlider), 2 },
        { "dynamic", onPlot (e.dynamicButton), 3 },
        { "bypass", onPlot (e.bypassButton), 3 },
        { "bypassall", onPlot (e.bypassAllButton), 3 },
        { "analyzerIn", e.analyserInButton.getBounds(), 0 },
        { "analyzerOut", e.analyserOutButton.getBounds(), 0 },
        { "dc", { 0, 0, R (10), e.getHeight() }, 3 },
        { "even", onPlot (e.evenButton), 1 },
        { "odd", onPlot (e.oddButton), 3 },
        { "sub", onPlot (e.subButton), 0 },
        { "min", onPlot (e.minPhaseButton), 0 },
        { "lin", onPlot (e.mixedPhaseButton), 0 },
        { "display",
          { e.display.getX(), e.toolbarHeight + R (20), e.display.getWidth(), juce::jmax (0, e.getHeight() - R (170)) },
          2 },
    };
    areas.insert (areas.end(), rest.begin(), rest.end());
    return areas;
}

inline void expectAreas (const DynamicHelpOverlay& overlay, const std::vector<ExpectedHelpArea>& expected,
                         const juce::String& what)
{
    ASSERT_EQ (overlay.helpAreas.size(), (int) expected.size()) << what;
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& area = overlay.helpAreas.getReference (i);
        const auto& e = expected[(size_t) i];
        EXPECT_EQ (area.helpKey, e.key) << what << " #" << i;
        EXPECT_EQ (area.area, e.area) << what << " " << e.key;
        EXPECT_EQ (area.placement, e.placement) << what << " " << e.key;
    }
}
} // namespace gravlow::test
