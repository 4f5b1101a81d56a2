/*
 * Opens real editors on real processors, drives them through menu commands, mouse callbacks and
 * applyEditorSize, and compares the resulting pixels, flags and stored texts with worked-out
 * numbers. Three kinds of state meet here: user settings shared by the instances, a size kept in
 * the editorProperties of one processor, and the state of the open editor. A new editor takes its
 * scale from the settings, then its size from the instance, or else the user's default, or else
 * the factory size. The tests therefore write settings before they open an editor, and clear them
 * where an earlier loop pass would leak into the next.
 */
#include "ProductEditorTestSupport.h"

#include "engine/SlopeParameter.h"

// The product editor's window: scales and sizes, the size kept per instance, the user's default
// size, resizing by the window edges, and the product's part of the context menu with its
// commands.

using namespace gravlow::test;

namespace
{
using Editor = KzrHighmereAudioProcessorEditor;

// A processor has to outlive its editors, so the tests declare the processor first and let reverse
// destruction order close the editor before it.
class ProductWindow : public EditorFixture
{
protected:
    // Opens an editor the way a returning user would: the scale is already in the settings when
    // the constructor runs. Storing it after construction would leave the new editor at the old
    // scale.
    std::unique_ptr<Editor> open (KzrHighmereAudioProcessor& processor, float scale)
    {
        // Two decimals match the form the editor itself stores, for example "1.25".
        processor.stateManager.setSetting ("ui_scale", "scale", juce::String (scale, 2));
        return std::make_unique<Editor> (processor);
    }

    static juce::Point<int> sizeOf (const Editor& e) { return { e.getWidth(), e.getHeight() }; }
};

/** Left-button press, drags to each point and release, all in editor coordinates. */
void dragEditor (Editor& e, juce::Point<float> from, std::initializer_list<juce::Point<float>> to,
                 juce::ModifierKeys buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    // The handlers are called directly, so no window or real mouse is involved, and the same
    // buttons stay held from the press through the drags.
    e.mouseDown (mouseEventOn (e, from, buttons));
    for (auto p : to)
        e.mouseDrag (mouseEventOn (e, p, buttons));
    // The release happens at the last drag point, or at the press point when the list is empty,
    // and carries no button because none is held any more.
    e.mouseUp (mouseEventOn (e, to.size() > 0 ? *(to.end() - 1) : from, juce::ModifierKeys()));
}

// Holds copies of the item's values, so a result stays valid after the menu it came from is gone.
// This matters because callers often pass a temporary menu.
struct MenuEntry
{
    juce::String text;
    bool enabled = false, ticked = false, found = false;
};

/** An item anywhere in the menu, submenus included. */
MenuEntry findItem (const juce::PopupMenu& menu, int id)
{
    // The second argument makes the iterator descend into submenus, which is how the energy factor
    // and smoothing items are reached by id alone.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // An entry that only opens a submenu is no command, so it is passed over even if its id
        // matches.
        if (item.itemID == id && item.subMenu == nullptr)
            return { item.text, item.isEnabled, item.isTicked, true };
    }
    // A missing item comes back with found false, and also with enabled and ticked false. A test
    // that expects "not enabled" therefore does not prove on its own that the item exists.
    return {};
}

/** A top-level submenu by its caption (null when there is none). */
const juce::PopupMenu::Item* findSubMenu (const juce::PopupMenu& menu, const juce::String& caption)
{
    // The returned pointer refers to an item inside the given menu, so that menu must stay alive
    // and unchanged while the pointer is used; never pass a temporary.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == caption)
            return &it.getItem();
    return nullptr;
}

/** What the slider's text box shows. */
juce::String textBoxOf (juce::Slider& slider)
{
    // A juce::Slider shows its text in a child Label, so the first Label among the children is
    // taken as the text box.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    // A text no slider would show, so a missing box fails a comparison visibly instead of passing
    // as an empty text.
    return "<no text box>";
}

// Looks at the top level only and needs the header flag as well as the text, so an ordinary item
// with the same caption does not count.
bool hasSectionHeader (const juce::PopupMenu& menu, const juce::String& caption)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isSectionHeader && it.getItem().text == caption)
            return true;
    return false;
}
} // namespace

//==============================================================================
TEST_F (ProductWindow, TheScaleSnapsAndSizesTheWindowAndIsStoredWithTwoDecimals)
{
    struct Case
    {
        float asked, scale;
        int toolbar, width, height;
        const char* stored;
    };
    // The size is 680 x 510 design units times the scale, rounded, plus the toolbar. At 1.25 that
    // is 850 wide and 637.5, rounded to 638, plus 36 = 674 high. Snapping is not to the nearest
    // step: 1.3 goes to 1.0, not to 1.25, and so do 2.0 and 0.5.
    const Case cases[] = {
        // clang-format off
        { 1.0f, 1.0f, 29, 680, 539, "1.00" },   { 1.25f, 1.25f, 36, 850, 674, "1.25" },
        { 1.5f, 1.5f, 43, 1020, 808, "1.50" },  { 2.0f, 1.0f, 29, 680, 539, "1.00" },
        { 1.3f, 1.0f, 29, 680, 539, "1.00" },   { 0.5f, 1.0f, 29, 680, 539, "1.00" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // A first editor of a new instance opens at the factory size of its scale.
        KzrHighmereAudioProcessor processor;
        // The previous case stored its own scale, so each pass first goes back to 100 % and
        // setScale starts from the same place.
        processor.stateManager.setSetting ("ui_scale", "scale", "1.00");
        Editor e (processor);
        e.setScale (c.asked);
        SCOPED_TRACE (c.asked);
        // Exact float comparison works here because 1.0, 1.25 and 1.5 have exact binary
        // representations.
        EXPECT_EQ (e.uiScale, c.scale);
        EXPECT_EQ (e.toolbarHeight, c.toolbar);
        // The look-and-feels, sliders, rulers and logo each hold a copy of the scale, so one that
        // setScale forgets would keep drawing at the old size. A new scaled part needs a line here
        // too.
        EXPECT_EQ (e.controlLookAndFeel.scale, c.scale);
        EXPECT_EQ (e.toolbarLookAndFeel.scale, c.scale);
        EXPECT_EQ (e.contextMenuLookAndFeel.scale, c.scale);
        EXPECT_EQ (e.frequencySlider.scale, c.scale);
        EXPECT_EQ (e.slopeSlider.ruler.scale, c.scale);
        EXPECT_EQ (e.display.scale, c.scale);
        EXPECT_EQ (e.display.horizontalRuler.scale, c.scale);
        EXPECT_EQ (e.display.logo.scale, c.scale);
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), c.stored);
        // No size of its own stored yet: the factory size of the scale.
        EXPECT_EQ (sizeOf (e), juce::Point<int> (c.width, c.height));

        // A new editor opens at the stored scale (the stored text is limited to 1.0 ... 1.5
        // before it is snapped).
        if (c.asked == c.scale)
        {
            // A second processor has no size of its own, so its editor must work out the factory
            // size from the stored scale alone. Only steps that exist are reopened: a stored 2.0
            // would be limited to 1.5 first, while setScale (2.0) gives 1.0.
            KzrHighmereAudioProcessor fresh;
            auto opened = open (fresh, c.asked);
            EXPECT_EQ (sizeOf (*opened), juce::Point<int> (c.width, c.height));
        }
    }
}

TEST_F (ProductWindow, ANewScaleReachesTheBannerAndTheOpenDialog)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);
    // The banner and the dialog are made before the scale changes, so they can only reach 1.25 if
    // the change is passed on to components that are already open.
    e->showInfoBanner (juce::Colours::white, "note", {}, 0);
    e->menuItemChosen (MorveltLabsEditor::renameInstanceMenuItem, e.get());
    ASSERT_NE (e->infoBanner, nullptr);
    ASSERT_NE (e->dialogWindow, nullptr);
    ASSERT_NE (e->dialogOverlay, nullptr);

    e->menuItemChosen (MorveltLabsEditor::scale125MenuItem, e.get());
    EXPECT_EQ (e->infoBanner->getScale(), 1.25f);
    EXPECT_EQ (e->dialogWindow->getScale(), 1.25f);
    EXPECT_EQ (e->dialogOverlay->getScale(), 1.25f);
    EXPECT_EQ (sizeOf (*e), juce::Point<int> (850, 674));
}

TEST_F (ProductWindow, SizesStayWithinTheLimitsOfEachScale)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        KzrHighmereAudioProcessor processor;
        auto e = open (processor, scale);
        SCOPED_TRACE (scale);
        // The smallest plot is 660 x 400 design units, and the toolbar is added in pixels because
        // its height is already scaled. At 1.25 this gives 825 x 536, at 1.5 it gives 990 x 643.
        const int minW = (int) std::floor (660.0f * scale + 0.5f);
        const int minH = (int) std::floor (400.0f * scale + 0.5f) + e->toolbarHeight;

        e->applyEditorSize (10, 10);
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (minW, minH));
        // Width and height are limited separately: a negative width rises to the minimum while the
        // height in the same call falls to 8192.
        e->applyEditorSize (-5000, 100000);
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (minW, 8192));
        e->applyEditorSize (9000, 9000);
        // The upper limit is in plain pixels and does not grow with the scale.
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (8192, 8192));

        // The host's resizing has the same limits.
        auto* constrainer = e->getConstrainer();
        // The constrainer is asked as well because a host resizes through it and not through
        // applyEditorSize; if the two disagreed, the window would jump between two limits.
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), minW);
        EXPECT_EQ (constrainer->getMinimumHeight(), minH);
        EXPECT_EQ (constrainer->getMaximumWidth(), 8192);
        EXPECT_EQ (constrainer->getMaximumHeight(), 8192);
    }
}

TEST_F (ProductWindow, EachInstanceReopensAtItsOwnLastSize)
{
    // Both processors live through the whole test while their editors come and go, so a size that
    // survives a block can only have been kept by the processor.
    KzrHighmereAudioProcessor first, second;
    {
        auto e = open (first, 1.0f);
        // If opening stored its size, the instance would be pinned to the factory size and a
        // default saved later would no longer reach it.
        EXPECT_FALSE (first.editorProperties.hasAttribute ("width")) << "the first sizing is not stored";
        e->applyEditorSize (900, 640);
        EXPECT_EQ (first.editorProperties.getIntAttribute ("width"), 900);
        EXPECT_EQ (first.editorProperties.getIntAttribute ("height"), 640);
    }
    {
        auto e = open (first, 1.0f);
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (900, 640));
        auto other = open (second, 1.0f);
        // The size just given to the first instance must not leak into the second, which still
        // opens at the factory size.
        EXPECT_EQ (sizeOf (*other), juce::Point<int> (680, 539));
        other->applyEditorSize (700, 560);
    }
    {
        auto e = open (first, 1.0f);
        auto other = open (second, 1.0f);
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (900, 640));
        EXPECT_EQ (sizeOf (*other), juce::Point<int> (700, 560));
    }

    // A stored size is in pixels of its scale; at 150 % it only grows to the larger limits.
    second.editorProperties.setAttribute ("width", 700);
    // The instance holds 700 x 560 from its editor at 100 %. These pixels are not multiplied by
    // 1.5, which would give 1050; they are only raised to the minimum at 150 %, 660 * 1.5 = 990
    // and 400 * 1.5 + 43 = 643.
    auto e = open (second, 1.5f);
    EXPECT_EQ (e->getWidth(), 990);
    EXPECT_EQ (e->getHeight(), 643);
}

TEST_F (ProductWindow, TheDefaultSizeReadsDesignUnitsAndFallsBackPerDimension)
{
    struct Case
    {
        const char *w, *h;
        float scale;
        // The loaded size is what the settings ask for in pixels, and the opened size is the same
        // after the window limits.
        juce::Point<int> loaded, opened;
    };
    // The stored height leaves out the toolbar: "600" at 100 % loads as 600 + 29 = 629. A value
    // that is refused, such as "50" or "abc", is replaced by the factory value of that dimension
    // only. "101" is accepted, though opening raises it to 660, and "800x" is read by its leading
    // digits: 800 * 1.25 = 1000.
    const Case cases[] = {
        // clang-format off
        { nullptr, nullptr, 1.0f, { 680, 539 }, { 680, 539 } },   { "50", "600", 1.0f, { 680, 629 }, { 680, 629 } },
        { "900", "50", 1.0f, { 900, 539 }, { 900, 539 } },        { "900", "50", 1.5f, { 1350, 808 }, { 1350, 808 } },
        { "101", "abc", 1.0f, { 101, 539 }, { 660, 539 } },       { "800x", "500", 1.25f, { 1000, 661 }, { 1000, 661 } },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        // Settings outlive a processor, so without this the default of one case would still be
        // there for the next.
        clearSettings();
        KzrHighmereAudioProcessor processor;
        if (c.w != nullptr)
        {
            processor.stateManager.setSetting ("custom_default_editor_size", "w", c.w);
            processor.stateManager.setSetting ("custom_default_editor_size", "h", c.h);
        }
        auto e = open (processor, c.scale);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " at " + juce::String (c.scale));
        EXPECT_EQ (e->loadDefaultEditorSize(), c.loaded);
        // A new editor opens at the default, within the limits.
        EXPECT_EQ (sizeOf (*e), c.opened);
    }
}

TEST_F (ProductWindow, TheDefaultSizeIsSavedAndRevertedAtEachScale)
{
    for (float scale : { 1.0f, 1.5f })
    {
        clearSettings();
        SCOPED_TRACE (scale);
        KzrHighmereAudioProcessor processor;
        auto e = open (processor, scale);
        // Taken at the scale under test; it no longer fits once the reset command below has moved
        // the editor to 100 %.
        const int T = e->toolbarHeight;

        // Nothing stored yet: the factory size, nothing to revert.
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::revertDefaultSizeMenuItem).enabled);

        // The smallest window as the new default: 660 x 400 units at any scale.
        e->applyEditorSize (0, 0);
        // Saving undoes the scaling: at 1.5 the window is 990 x 643, which becomes 990 / 1.5 = 660
        // and (643 - 43) / 1.5 = 400.
        e->menuItemChosen (Editor::saveDefaultSizeMenuItem, e.get());
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "w"), "660");
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "h"), "400");
        EXPECT_TRUE (findItem (e->buildProductMenu ({}), Editor::revertDefaultSizeMenuItem).enabled)
            << "a default stored at this scale counts at this scale";

        // A larger one, then a new instance opens at it.
        e->applyEditorSize ((int) std::lround (800 * scale), (int) std::lround (500 * scale) + T);
        e->menuItemChosen (Editor::saveDefaultSizeMenuItem, e.get());
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "w"), "800");
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "h"), "500");
        {
            // A separate processor is needed because the first one now has a size of its own,
            // which would win over the default.
            KzrHighmereAudioProcessor other;
            auto opened = open (other, scale);
            EXPECT_EQ (sizeOf (*opened), sizeOf (*e));
        }

        // "Reset Plugin Size To Default" goes to 100 % and the stored default's size there.
        e->menuItemChosen (Editor::resetSizeMenuItem, e.get());
        EXPECT_EQ (e->uiScale, 1.0f);
        // The height is 500 units plus the 29 pixel toolbar of 100 %, whatever scale the loop
        // started at.
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (800, 529));

        // Reverted: none stored, new instances open at the factory size.
        e->menuItemChosen (Editor::revertDefaultSizeMenuItem, e.get());
        // Reverting writes zeros instead of removing the keys, so a stored "0" has to count as no
        // default, both for the menu item and for new editors.
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "w"), "0");
        EXPECT_EQ (storedSetting ("custom_default_editor_size", "h"), "0");
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::revertDefaultSizeMenuItem).enabled);
        KzrHighmereAudioProcessor other;
        // The reset left the stored scale at 100 %, so open() has to write the scale of this pass
        // again. At 1.5 the expected size is 1020 x 808.
        auto opened = open (other, scale);
        EXPECT_EQ (sizeOf (*opened), juce::Point<int> ((int) std::floor (680 * scale + 0.5f),
                                                       (int) std::floor (510 * scale + 0.5f) + opened->toolbarHeight));
    }
}

TEST_F (ProductWindow, ANewDefaultAt150PercentIsTheSizeInDesignUnits)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.5f);
    e->applyEditorSize (990, 643);
    // The "400" expected below rests on this height: 643 - 43 = 600 pixels, which is 400 units at
    // 1.5.
    ASSERT_EQ (e->toolbarHeight, 43);
    e->menuItemChosen (Editor::saveDefaultSizeMenuItem, e.get());
    EXPECT_EQ (storedSetting ("custom_default_editor_size", "w"), "660");
    EXPECT_EQ (storedSetting ("custom_default_editor_size", "h"), "400");
}

TEST_F (ProductWindow, TheEdgesAndTheCornerResizeTheWindowWithTheLeftButton)
{
    struct Case
    {
        const char* where;
        juce::Point<float> at; ///< relative to the bottom-right corner
        juce::Point<float> by;
        juce::ModifierKeys buttons;
        juce::Point<int> growth;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier),
        right (juce::ModifierKeys::rightButtonModifier);
    // The growth shows which axes a zone controls: the corner takes both parts of the movement, an
    // edge drops the part along itself, and a press elsewhere or with the right button resizes
    // nothing.
    const Case cases[] = {
        { "corner", { -5.0f, -5.0f }, { 40.0f, 30.0f }, left, { 40, 30 } },
        { "right edge", { -5.0f, -200.0f }, { 40.0f, 30.0f }, left, { 40, 0 } },
        { "bottom edge", { -300.0f, -5.0f }, { 40.0f, 30.0f }, left, { 0, 30 } },
        { "corner, right button", { -5.0f, -5.0f }, { 40.0f, 30.0f }, right, { 0, 0 } },
        { "middle of the display", { -300.0f, -200.0f }, { 40.0f, 30.0f }, left, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        KzrHighmereAudioProcessor processor;
        auto e = open (processor, 1.0f);
        SCOPED_TRACE (c.where);
        e->applyEditorSize (800, 600);
        // Read once, after the size is set. The window grows during the drag, so positions worked
        // out from the live size would move along with it.
        const juce::Point<float> corner ((float) e->getWidth(), (float) e->getHeight());
        const auto from = corner + c.at;
        // Two steps: each measures from the one before.
        dragEditor (*e, from, { from + c.by * 0.5f, from + c.by }, c.buttons);
        // Each half step adds (20, 15). An editor that added the whole distance from the press on
        // every drag would end 20 + 40 = 60 wider instead of 40.
        EXPECT_EQ (sizeOf (*e), juce::Point<int> (800, 600) + c.growth);
        // The flag must also be clear where no resize began, otherwise a later drag would start to
        // resize the window.
        EXPECT_FALSE (e->resizing);
    }
}

TEST_F (ProductWindow, ADragStoppedByTheLimitsFollowsAsSoonAsTheMouseComesBack)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);
    e->applyEditorSize (700, 539);
    // Five pixels inside the right edge of the 700 pixel window and far above its bottom, so only
    // the width is dragged.
    const juce::Point<float> start (695.0f, 300.0f); // right edge

    e->mouseDown (mouseEventOn (*e, start, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    e->mouseDrag (mouseEventOn (*e, start.translated (-100.0f, 0.0f), left));
    // 700 - 100 would be 600, and the limit holds it at 660.
    EXPECT_EQ (e->getWidth(), 660);
    e->mouseDrag (mouseEventOn (*e, start.translated (-80.0f, 0.0f), left));
    // The second drag counts from the previous mouse position, so 20 pixels back give 660 + 20 =
    // 680. Measured from the press it would be 700 - 80 = 620, still stuck at the limit.
    EXPECT_EQ (e->getWidth(), 680);
    e->mouseUp (mouseEventOn (*e, start.translated (-80.0f, 0.0f), juce::ModifierKeys()));
    // The width reached by dragging is kept for the instance, just as one set by applyEditorSize.
    EXPECT_EQ (processor.editorProperties.getIntAttribute ("width"), 680);
}

TEST_F (ProductWindow, APressOnTheDisplayFreezesTheCurvesAndShowsTheCrosshairUnlessTold)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier),
        right (juce::ModifierKeys::rightButtonModifier);
    // The stored value works the opposite way to its key: with "0" a press holds the display, with
    // "1" it does not. The crosshair appears in both cases.
    for (const char* freeze : { "0", "1" })
    {
        clearSettings();
        KzrHighmereAudioProcessor processor;
        processor.stateManager.setSetting ("plot", "freeze", freeze);
        auto e = open (processor, 1.0f);
        const juce::Point<float> onPlot (300.0f, 200.0f), lowStrip (300.0f, 500.0f);
        SCOPED_TRACE (freeze);

        e->mouseDown (mouseEventOn (*e, onPlot, left));
        EXPECT_EQ (e->holdDisplay, juce::String (freeze) == "0");
        EXPECT_TRUE (e->display.plot.crosshairEnabled);
        e->mouseUp (mouseEventOn (*e, onPlot, {}));
        // The release has to undo both effects, or the curves would stay frozen after the click.
        EXPECT_FALSE (e->holdDisplay);
        EXPECT_FALSE (e->display.plot.crosshairEnabled);

        // The strip of the controls has no crosshair.
        e->mouseDown (mouseEventOn (*e, lowStrip, left));
        EXPECT_FALSE (e->display.plot.crosshairEnabled);
        e->mouseUp (mouseEventOn (*e, lowStrip, {}));
    }
}

//==============================================================================
TEST_F (ProductWindow, TheProductMenuHasItsItemsInOrderBeforeTheBaseItems)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);

    juce::PopupMenu incoming;
    // Stands for entries the caller has already collected; the product must add its own after them
    // and not replace them.
    incoming.addItem (5555, "From the caller");
    const auto menu = e->buildProductMenu (incoming);

    std::vector<juce::String> top;
    // Separators become "-" so that their places are compared too. The iterator stays at the top
    // level, so submenus appear by caption only.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        top.push_back (it.getItem().isSeparator ? "-" : it.getItem().text);
    const std::vector<juce::String> expected = { "From the caller",
                                                 "Fixed Latency (Click Free A/B-ing)",
                                                 "-",
                                                 "Filtered Energy Factor",
                                                 "-",
                                                 "Analyzer Smoothing",
                                                 "Filter Slope in dB",
                                                 "Fast Animations",
                                                 "High Contrast",
                                                 "-",
                                                 "Plugin Size",
                                                 "Fullscreen",
                                                 "Reset Plugin Size To Default",
                                                 "Defaults",
                                                 "-" };
    EXPECT_EQ (top, expected);
    // The list above compares texts only, so it cannot tell a header from an ordinary item.
    EXPECT_TRUE (hasSectionHeader (menu, "Plugin Size"));

    // The energy factors, largest first, exactly one ticked.
    const auto* energy = findSubMenu (menu, "Filtered Energy Factor");
    ASSERT_NE (energy, nullptr);
    std::vector<juce::String> factors;
    int ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (*energy->subMenu); it.next();)
    {
        factors.push_back (it.getItem().text);
        ticked += it.getItem().isTicked ? 1 : 0;
    }
    EXPECT_EQ (factors, (std::vector<juce::String> { "200%", "150%", "125%", "100%", "75%", "50%", "25%" }));
    EXPECT_EQ (ticked, 1);
    // Ids count upwards from the smallest factor although the menu lists the largest first: base +
    // 0 is 25%, base + 3 is 100% and base + 6 is 200%.
    EXPECT_TRUE (findItem (menu, Editor::energyFactorMenuItemBase + 3).ticked);

    // Everything but "Revert To Factory Settings" is enabled, with nothing stored.
    EXPECT_TRUE (findItem (menu, Editor::resetSizeMenuItem).enabled);
    EXPECT_TRUE (findItem (menu, Editor::saveDefaultSizeMenuItem).enabled);
    EXPECT_FALSE (findItem (menu, Editor::revertDefaultSizeMenuItem).enabled);
    EXPECT_FALSE (findItem (menu, Editor::exitFullscreenMenuItem).found);

    // Then the base's items, with the scale section.
    const auto whole = e->buildContextMenu (menu);
    EXPECT_TRUE (hasSectionHeader (whole, "User Interface Scale"));
}

TEST_F (ProductWindow, EachProductCommandChangesItsParameterAsOneUndoStep)
{
    struct Case
    {
        int id;
        const char* caption;
        int index;
        double expected; ///< the parameter's value afterwards
    };
    // Within a group, the offset from the base id is also the parameter value the command sets, so
    // reordering the ids would change what is chosen.
    const Case cases[] = {
        { Editor::fixedLatencyMenuItem, "Fixed Latency (Click Free A/B-ing)", P::fixedLatency, 1.0 },
        { Editor::energyFactorMenuItemBase + 6, "200%", P::filterEnergyFactor, 6.0 },
        { Editor::energyFactorMenuItemBase + 0, "25%", P::filterEnergyFactor, 0.0 },
        { Editor::smoothingMenuItemBase + 0, "Raw", P::analyzerSmoothing, 0.0 },
        { Editor::smoothingMenuItemBase + 1, "1/12 oct", P::analyzerSmoothing, 1.0 },
        { Editor::smoothingMenuItemBase + 2, "1/3 oct", P::analyzerSmoothing, 2.0 },
    };

    for (const auto& c : cases)
    {
        KzrHighmereAudioProcessor processor;
        auto e = open (processor, 1.0f);
        auto& parameter = processor.getProductParameter (c.index);
        SCOPED_TRACE (c.caption);

        const auto before = findItem (e->buildProductMenu ({}), c.id);
        ASSERT_TRUE (before.found);
        EXPECT_EQ (before.text, c.caption);
        EXPECT_TRUE (before.enabled);
        // A parameter may already hold the value of its case at the start, so the tick is compared
        // with the current value instead of being expected off.
        EXPECT_EQ (before.ticked, parameter.getValue() == c.expected);

        // The count and the comparison are taken before the command, because afterwards it can no
        // longer be seen whether the value changed.
        const int steps = undoSteps (processor);
        const bool changes = parameter.getValue() != c.expected;
        e->menuItemChosen (c.id, e.get());
        EXPECT_EQ (parameter.getValue(), c.expected);
        EXPECT_TRUE (findItem (e->buildProductMenu ({}), c.id).ticked);

        // One undo step for a change of a parameter in the history; the fixed latency stays out
        // of it (it is no sound setting to step back to).
        const bool inHistory = (parameter.getFlags() & Parameter::notInHistory) == 0;
        // Choosing the value that is already set must add no step, or the user would meet an undo
        // that does nothing.
        EXPECT_EQ (undoSteps (processor) - steps, changes && inHistory ? 1 : 0);
        if (changes && inHistory)
        {
            ASSERT_TRUE (processor.stateManager.undo());
            EXPECT_NE (parameter.getValue(), c.expected);
        }
    }

    // The fixed latency turns back off from the menu.
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);
    e->menuItemChosen (Editor::fixedLatencyMenuItem, e.get());
    // The same id switches both ways, unlike the factor and smoothing items, which each set one
    // fixed value.
    e->menuItemChosen (Editor::fixedLatencyMenuItem, e.get());
    EXPECT_FALSE (processor.getProductParameter (P::fixedLatency).getBoolValue());
}

TEST_F (ProductWindow, TheDisplayOptionsToggleTheirSettingsAndTheDisplayFollows)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);
    auto& plot = e->display.plot;

    struct Case
    {
        int id;
        const char *caption, *section, *key;
        // The lambdas refer to the plot of the editor opened above, so the editor has to outlive
        // the table.
        std::function<bool()> displayOn;
    };
    const Case cases[] = {
        { Editor::fastAnimationsMenuItem, "Fast Animations", "animations", "fast",
          [&] { return plot.animationsFast; } },
        { Editor::highContrastMenuItem, "High Contrast", "highcontrast", "active", [&] { return plot.highContrast; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        EXPECT_EQ (findItem (e->buildProductMenu ({}), c.id).text, c.caption);
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), c.id).ticked);

        e->menuItemChosen (c.id, e.get());
        EXPECT_EQ (storedSetting (c.section, c.key), "1");
        EXPECT_TRUE (findItem (e->buildProductMenu ({}), c.id).ticked);
        // The command only has to store the setting; the plot is checked after this callback,
        // which the test runs by hand instead of waiting for a timer.
        e->timerThreadCallback();
        EXPECT_TRUE (c.displayOn());

        e->menuItemChosen (c.id, e.get());
        // Switching off stores "0" and leaves the key in place.
        EXPECT_EQ (storedSetting (c.section, c.key), "0");
        e->timerThreadCallback();
        EXPECT_FALSE (c.displayOn());
    }
}

TEST_F (ProductWindow, SlopeInDecibelsSwapsTheSnapPointsAndTheKnobText)
{
    KzrHighmereAudioProcessor processor;
    auto* slope = dynamic_cast<SlopeParameter*> (&processor.getProductParameter (P::slope));
    ASSERT_NE (slope, nullptr);
    // The bar separates two lists of three points, and the mode decides which one is in use. They
    // are set before the editor opens, so the comparisons below start from known points.
    slope->setSnapPoints ("10,20,30|6,12,24");
    auto e = open (processor, 1.0f);

    // Points and text are kept from before the switch, to show that switching back restores both
    // exactly.
    const auto percentPoints = slope->getSnapPoints();
    const auto percentText = e->slopeSlider.getTextFromValue (e->slopeSlider.getValue());
    EXPECT_EQ (findItem (e->buildProductMenu ({}), Editor::slopeInDecibelsMenuItem).text, "Filter Slope in dB");
    EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::slopeInDecibelsMenuItem).ticked);

    e->menuItemChosen (Editor::slopeInDecibelsMenuItem, e.get());
    EXPECT_EQ (storedSetting ("filterslope", "decibel"), "1");
    EXPECT_TRUE (slope->decibelMode);
    EXPECT_NE (slope->getSnapPoints(), percentPoints);
    // Both lists have three points, so the count shows that the two ends of the range are added: 3
    // + 2 = 5.
    EXPECT_EQ (slope->getSnapPoints().size(), 5) << "the three dB points and the range ends";
    EXPECT_NE (e->slopeSlider.getTextFromValue (e->slopeSlider.getValue()), percentText);
    // Only the formatting changes here, not the value, and a juce::Slider does not rewrite its box
    // by itself for that, so the command has to refresh it.
    EXPECT_EQ (textBoxOf (e->slopeSlider), e->slopeSlider.getTextFromValue (e->slopeSlider.getValue()))
        << "the knob's text box shows the new text";
    EXPECT_TRUE (findItem (e->buildProductMenu ({}), Editor::slopeInDecibelsMenuItem).ticked);

    e->menuItemChosen (Editor::slopeInDecibelsMenuItem, e.get());
    EXPECT_EQ (storedSetting ("filterslope", "decibel"), "0");
    EXPECT_FALSE (slope->decibelMode);
    EXPECT_EQ (slope->getSnapPoints(), percentPoints);
    EXPECT_EQ (textBoxOf (e->slopeSlider), percentText);
}

TEST_F (ProductWindow, OtherIdsReachTheBaseAndDismissingChangesNothing)
{
    KzrHighmereAudioProcessor processor;
    auto e = open (processor, 1.0f);
    const auto state = processor.stateManager.getParamManager().getParameter (0).getValue();

    // JUCE reports 0 when a popup menu is dismissed without a choice. None of these ids may touch
    // the first parameter, the undo history or the size.
    for (int id : { 0, 10002, 81007, 90013, 69999 })
        e->menuItemChosen (id, e.get());
    EXPECT_EQ (processor.stateManager.getParamManager().getParameter (0).getValue(), state);
    EXPECT_EQ (undoSteps (processor), 0);
    EXPECT_EQ (sizeOf (*e), juce::Point<int> (680, 539));

    // The base's scale items still work through the product.
    e->menuItemChosen (MorveltLabsEditor::scale150MenuItem, e.get());
    EXPECT_EQ (e->uiScale, 1.5f);
    EXPECT_EQ (sizeOf (*e), juce::Point<int> (1020, 808));
}

//==============================================================================
TEST_F (ProductWindow, TheHostClosesTheEditorWhileItIsFullscreen)
{
    // The host deletes the editor and then its window, or its window first.
    for (bool windowFirst : { false, true })
    {
        SCOPED_TRACE (windowFirst ? "window first" : "editor first");
        KzrHighmereAudioProcessor processor;
        // Stands in for the host's window. It does not own the editor, since a juce::Component
        // leaves its children undeleted, so either one can be destroyed first.
        auto hostWindow = std::make_unique<juce::Component>();
        auto e = open (processor, 1.0f);
        hostWindow->setSize (e->getWidth(), e->getHeight());
        hostWindow->addChildComponent (*e); // hidden: without a display no GL surface can be made

        e->menuItemChosen (Editor::fullscreenMenuItem, e.get());
        ASSERT_TRUE (e->isFullscreen);
        // Fullscreen takes the editor out of the host window, so deleting that window no longer
        // tells the editor anything as its parent.
        EXPECT_EQ (e->getParentComponent(), nullptr);
        EXPECT_FALSE (e->resizeHandle.isVisible());
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::fullscreenMenuItem).found);
        EXPECT_TRUE (findItem (e->buildProductMenu ({}), Editor::exitFullscreenMenuItem).found);
        // Sizing commands are disabled because the window cannot be resized while it fills the
        // screen.
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::resetSizeMenuItem).enabled);
        EXPECT_FALSE (findItem (e->buildProductMenu ({}), Editor::saveDefaultSizeMenuItem).enabled);

        if (windowFirst)
            hostWindow.reset();
        // Resetting an empty unique_ptr does nothing, so these lines serve both orders.
        e.reset();
        hostWindow.reset();
        // The Desktop is a singleton that outlives the editor; a kiosk component left behind would
        // be a dangling pointer and would disturb the next pass.
        EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    }
}

TEST_F (ProductWindow, LeavingFullscreenAfterTheHostWindowWentKeepsTheEditorOutOfIt)
{
    KzrHighmereAudioProcessor processor;
    auto hostWindow = std::make_unique<juce::Component>();
    auto e = open (processor, 1.25f);
    hostWindow->setSize (e->getWidth(), e->getHeight());
    hostWindow->addChildComponent (*e);
    e->setTopLeftPosition (0, 0);
    // The place and size to return to, 850 x 674 at the origin, recorded before fullscreen changes
    // them.
    const auto before = e->getBounds();

    e->enterFullscreen();
    ASSERT_TRUE (e->isFullscreen);
    e->applyEditorSize (700, 700); // no resizing in fullscreen
    // The parent disappears while the editor is away from it, so exitFullscreen has to notice this
    // and must not add the editor to a deleted component.
    hostWindow.reset();
    e->exitFullscreen();
    EXPECT_FALSE (e->isFullscreen);
    EXPECT_EQ (e->getParentComponent(), nullptr);
    // With no parent left, the editor must not become a window of its own either. It stays
    // unattached, with its old bounds, until its owner deletes it.
    EXPECT_FALSE (e->isOnDesktop());
    EXPECT_EQ (e->getBounds(), before);
    EXPECT_TRUE (e->resizeHandle.isVisible());
}
