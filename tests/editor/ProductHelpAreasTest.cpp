/*
 * Checks the help areas an editor registers with a DynamicHelpOverlay. One test builds a fresh
 * processor and editor for each scale and size and compares the overlay with expectedAreas after a
 * first and a repeated registration. The other loads the help sources, registers the areas and
 * looks up each area's key.
 */
#include "ProductHelpAreasSupport.h"

#include <set>

using namespace gravlow::test;

namespace
{
using ProductHelpAreas = EditorFixture;
using Editor = KzrHighmereAudioProcessorEditor;
} // namespace

TEST_F (ProductHelpAreas, TheProductsAreasFollowTheToolbarsWithTheirPlacementsAtEachScaleAndSize)
{
    struct Case
    {
        float scale;
        int width, height; // 0: the default size
    };
    const Case cases[] = { { 1.0f, 0, 0 }, { 1.25f, 0, 0 }, { 1.5f, 0, 0 }, { 1.0f, 1400, 900 } };

    for (const auto& c : cases)
    {
        KzrHighmereAudioProcessor processor;
        // Stored before the editor is built, so that it can start at this scale. Two decimals keep
        // 1.25 intact.
        processor.stateManager.setSetting ("ui_scale", "scale", juce::String (c.scale, 2));
        Editor e (processor);
        if (c.width > 0)
            e.applyEditorSize (c.width, c.height);
        const auto what =
            juce::String (c.scale) + " at " + juce::String (e.getWidth()) + " x " + juce::String (e.getHeight());

        DynamicHelpOverlay overlay;
        // If registerHelpAreas appended to the list instead of replacing it, this earlier area
        // would still be there for expectAreas to find.
        overlay.addHelpArea ({ 1, 2, 3, 4 }, "leftOver", 1);
        e.registerHelpAreas (overlay);
        expectAreas (overlay, expectedAreas (e), what);

        // The plot sits below the toolbar, so a knob's area is not its bounds on the plot.
        EXPECT_GT (overlay.helpAreas[10].area.getY(), e.frequencySlider.getY()) << what;

        // Registered again (as every frame does) they replace, not add.
        e.registerHelpAreas (overlay);
        expectAreas (overlay, expectedAreas (e), what + " again");
    }
}

TEST_F (ProductHelpAreas, EveryProductAreaHasItsBuiltInTitleAndText)
{
    KzrHighmereAudioProcessor processor;
    Editor e (processor);
    DynamicHelpOverlay overlay;
    // An empty result means the sources loaded. A failure ends the test here, since the lookups
    // below need them.
    ASSERT_EQ (MorveltLabsEditor::loadHelpSources (overlay), "");
    e.registerHelpAreas (overlay);

    std::set<juce::String> keys;
    for (const auto& area : overlay.helpAreas)
    {
        keys.insert (area.helpKey);
        juce::String title, description;
        overlay.findHelpEntry (area.helpKey, title, description);
        EXPECT_TRUE (title.isNotEmpty() && ! title.startsWith ("Error") && ! title.startsWith ("Warning"))
            << area.helpKey << ": " << title;
        EXPECT_TRUE (description.isNotEmpty() && ! description.startsWith ("Error")) << area.helpKey;
    }
    // The set drops repeated keys, so two areas with one key leave it smaller than the list.
    EXPECT_EQ ((int) keys.size(), overlay.helpAreas.size()) << "a key registered twice";

    juce::String title, description;
    overlay.findHelpEntry ("frequency", title, description);
    EXPECT_EQ (title, "Frequency");
    EXPECT_EQ (
        description,
        "Controls the highpass filter cutoff frequency, specified as the point at which the filter reaches -3.0dB of attenuation.");
    overlay.findHelpEntry ("bypassall", title, description);
    EXPECT_EQ (title, "Bypass All");
    EXPECT_EQ (description, "Bypasses all KZR Gravlow instances.");
}
