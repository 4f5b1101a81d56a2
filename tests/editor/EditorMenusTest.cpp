/*
 * Checks the editor's context menu and the commands of its menus without showing a menu on screen.
 * The fixture gives each test a fresh processor and editor; a menu is built, flattened into a list
 * and compared by position, while a command runs by handing its id to the static menu callback or
 * to menuItemChosen(). The outcome is read from the editor, the processor's state manager and the
 * stored settings.
 */
#include "DialogTestSupport.h"
#include "overlays/SharePresetOverlay.h"

// The base part of the editor's context menu and the commands of both menus.

using namespace gravlow::test;

namespace
{
// Copies of what the tests compare, so the list can outlive the temporary menus that are passed to
// itemsOf().
struct MenuItem
{
    int id;
    juce::String text;
    // itemsOf() fills these by position; two swapped bools would still compile.
    bool enabled, ticked, header, separator;
};

/** The top level of a menu, item by item. */
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // next() has to succeed before getItem() may be called. By default the iterator does not enter
    // submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back (
            { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
    }
    return items;
}

class EditorMenus : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor = std::make_unique<TestProcessor>();
        editor = std::make_unique<TestEditor> (*processor);
    }

    void TearDown() override
    {
        // Reverse order of SetUp(): the editor was made on the processor and has to go before it.
        editor.reset();
        processor.reset();
        EditorFixture::TearDown();
    }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};
} // namespace

// Expected positions: product items 0 and 1, scale header 2, scales 3 to 5, separator 6, instance
// 7, separator 8. That leaves 9 to 11 of the 12 for the state commands, whose ids and texts are
// checked on the shorter menu at the end.
TEST_F (EditorMenus, TheContextMenuListsTheScalesTheInstanceAndTheStateCommandsAfterTheProductItems)
{
    auto& e = *editor;
    processor->setInstanceName ("Bass Bus", false);

    juce::PopupMenu productItems;
    productItems.addItem (10000, "Product command");
    productItems.addSeparator();

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        e.setScale (scale);
        const auto items = itemsOf (e.buildContextMenu (productItems));
        const auto label = "scale " + juce::String (scale);
        // Fatal, because the checks below index into the list.
        ASSERT_EQ (items.size(), 12u) << label;

        EXPECT_EQ (items[0].id, 10000) << label;
        EXPECT_TRUE (items[1].separator) << label;
        EXPECT_TRUE (items[2].header) << label;
        EXPECT_EQ (items[2].text, "User Interface Scale") << label;

        const std::tuple<int, const char*, float> scales[] = { { 20, "100%", 1.0f },
                                                               { 21, "125%", 1.25f },
                                                               { 22, "150%", 1.5f } };
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& [id, caption, itemScale] = scales[k];
            const auto& item = items[3 + k];
            EXPECT_EQ (item.id, id) << label;
            EXPECT_EQ (item.text, caption) << label;
            EXPECT_TRUE (item.enabled) << label;
            // Just the current scale is ticked: at 1.25 that is item 4, not 3 or 5. Comparing with
            // == works as all three scales are exact in binary.
            EXPECT_EQ (item.ticked, itemScale == scale) << label << " " << caption;
        }
        EXPECT_TRUE (items[6].separator) << label;

        EXPECT_EQ (items[7].id, MorveltLabsEditor::renameInstanceMenuItem) << label;
        EXPECT_EQ (items[7].text, "Instance: Bass Bus") << label;
        EXPECT_FALSE (items[7].ticked) << label;
        EXPECT_TRUE (items[8].separator) << label;
    }

    // Ids 5 to 7, with the command key of this platform; then without scaling allowed (as in
    // fullscreen) no scale section.
    e.scalingAllowed = false;
    // Of the 12 items, the two product items, the header, three scales and their separator drop
    // out, which leaves 5.
    const auto items = itemsOf (e.buildContextMenu ({}));
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0].id, MorveltLabsEditor::renameInstanceMenuItem);
    EXPECT_TRUE (items[1].separator);
#if JUCE_MAC
    const juce::String copyText = "Copy State (Cmd+C)", pasteText = "Paste State (Cmd+V)";
#else
    const juce::String copyText = "Copy State (Ctrl+C)", pasteText = "Paste State (Ctrl+V)";
#endif
    const std::pair<int, juce::String> commands[] = { { copyStateText, copyText },
                                                      { pasteStateText, pasteText },
                                                      { shareStateText, "Share State..." } };
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ (items[2 + k].id, commands[k].first);
        EXPECT_EQ (items[2 + k].text, commands[k].second);
        EXPECT_TRUE (items[2 + k].enabled);
    }
}

TEST_F (EditorMenus, TheScaleItemsSetTheScale)
{
    auto& e = *editor;
    // Starting at 150% makes each step a real change from the initial 1.0. Widths are 680 times
    // the scale, so 1.25 gives 850.
    for (const auto& [id, scale, width] : { std::tuple { 22, 1.5f, 1020 }, { 21, 1.25f, 850 }, { 20, 1.0f, 680 } })
    {
        MorveltLabsEditor::popupMenuCallback (id, &e);
        EXPECT_EQ (e.uiScale, scale) << id;
        EXPECT_EQ (e.getWidth(), width) << id;
        EXPECT_EQ (e.contextMenuLookAndFeel.scale, scale) << id;
        EXPECT_EQ (storedSetting ("ui_scale", "scale"), juce::String (scale, 2)) << id;
    }
}

TEST_F (EditorMenus, ResetGoesBackToTheCurrentPresetAsOneUndoStep)
{
    auto& e = *editor;
    auto& gain = processor->getProductParameter (gainIndex);
    auto& sm = processor->stateManager;
    sm.selectPreset (1);
    processor->setParameterWithHistory (gainIndex, gain.convertToNormalised (66.0));
    // Counted after the gain change, so the one extra step can only be the reset.
    const int steps = sm.history.getNumUndoable();
    // Attached after the set-up, so that the changes it counts come from the reset.
    HostThatReacts host (*processor);

    e.menuItemChosen (resetToStoredPreset, &e);
    EXPECT_EQ (gain.getValue(), 20.0);
    EXPECT_FALSE (sm.modified.load());
    EXPECT_EQ (sm.history.getNumUndoable(), steps + 1);
    EXPECT_GE (host.changes, 1);

    ASSERT_TRUE (sm.undo());
    // Not an exact comparison: 66.0 went in through convertToNormalised() and may come back
    // slightly rounded.
    EXPECT_NEAR (gain.getValue(), 66.0, 1e-4);
}

TEST_F (EditorMenus, ShareStateOpensTheShareWindowWithTheStateText)
{
    auto& e = *editor;
    processor->getProductParameter (gainIndex).setValue (true, 12.3);

    e.menuItemChosen (shareStateText, &e);
    // The cast gives null both for no dialog and for a different one.
    auto* share = dynamic_cast<SharePresetOverlay*> (e.dialogOverlay);
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->title, "SHARE PRESET");
    EXPECT_EQ (share->stateText, e.makeStateText());
    EXPECT_EQ (share->codeEditor.getText(), e.makeStateText());
    EXPECT_EQ (e.dialogWindow->getName(), "SHARE PRESET");

    // The window has no button that closes it; only its close button does.
    e.dialogWindow->closeButtonPressed();
    EXPECT_EQ (e.dialogWindow, nullptr);
}

TEST_F (EditorMenus, OtherIdsAndOtherComponentsDoNothing)
{
    auto& e = *editor;
    const auto before = summarise (*processor);
    const auto text = e.makeStateText();

    // 0 is a dismissed menu; 10000 and up are a product's; 70001 reaches the base from one.
    for (int id : { 0, 10, 23, 98, 100, 10000, 60002, 70001, -1 })
    {
        MorveltLabsEditor::popupMenuCallback (id, &e);
        EXPECT_EQ (e.dialogWindow, nullptr) << id;
        EXPECT_EQ (e.uiScale, 1.0f) << id;
    }
    EXPECT_EQ (summarise (*processor), before);
    EXPECT_EQ (e.makeStateText(), text);

    // A result for a component that is no editor (or for none: the editor is gone) is dropped.
    juce::Component other;
    // The editor is at 1.0, so a 150% command that got through would show in uiScale.
    MorveltLabsEditor::popupMenuCallback (MorveltLabsEditor::scale150MenuItem, &other);
    MorveltLabsEditor::popupMenuCallback (MorveltLabsEditor::scale150MenuItem, nullptr);
    EXPECT_EQ (e.uiScale, 1.0f);
    // The unchanged scale alone would not show whether the id was passed on; the editor's list of
    // chosen items does.
    EXPECT_EQ (std::count (e.chosenMenuItems.begin(), e.chosenMenuItems.end(), MorveltLabsEditor::scale150MenuItem), 0);
}
