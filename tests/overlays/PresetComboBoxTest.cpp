/*
 * Checks which entries the preset selector's state menu offers and how a new scale reaches the
 * look of that menu. The menu tests set presetMenuFlags, call buildStateMenu and flatten the
 * result through entriesOf into plain records that are compared by position. The flags must be set
 * before the menu is built, because its entries and their enablement come from them. The scale
 * test uses CountingBox to tell a call that lays out from one that does not.
 */
#include <gtest/gtest.h>

#include "overlays/PresetComboBox.h"

namespace
{
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;
};

/** The state menu's entries in order; separators as id -1. */
std::vector<MenuItem> entriesOf (const juce::PopupMenu& menu)
{
    // The menu's items are copied into records of their own, so the result stays valid after a
    // temporary menu, such as the one buildStateMenu returns in the calls below, is gone.
    std::vector<MenuItem> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.isSeparator ? -1 : item.itemID, item.text, item.isEnabled });
        // Each test that reads a menu through this function thereby also checks that no entry
        // carries a tick. The check is non-fatal, so the list is still completed.
        EXPECT_FALSE (item.isTicked) << item.text;
    }
    return entries;
}

#if JUCE_MAC
const char* copyText = "Copy State (Cmd+C)";
const char* pasteText = "Paste State (Cmd+V)";
#else
const char* copyText = "Copy State (Ctrl+C)";
const char* pasteText = "Paste State (Ctrl+V)";
#endif

/** A selector that counts its layouts. */
struct CountingBox : PresetComboBox
{
    void resized() override
    {
        ++layouts;
        // The base layout must still run: it is what hands the box's scale to menuLookAndFeel,
        // which the scale test reads.
        PresetComboBox::resized();
    }
    int layouts = 0;
};
} // namespace

TEST (PresetComboBox, WithoutUserSlotsTheStateMenuHoldsOnlyTheReset)
{
    PresetComboBox box;
    box.presetMenuFlags.canReset = true;
    const auto entries = entriesOf (box.buildStateMenu());
    // A fatal check, because the lines below index entry 0 and must not run on an empty list.
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].id, resetToStoredPreset);
    EXPECT_EQ (entries[0].text, "Reset to Original State");
    EXPECT_TRUE (entries[0].enabled);
}

TEST (PresetComboBox, StateMenuItemsAndTheirEnablementFollowTheFlags)
{
    struct Case
    {
        bool canReset, isUser, userStored, defaultStored;
    };
    const Case cases[] = {
        { false, false, false, false },
        { true, false, false, false },
        { false, true, false, false }, // an empty user slot is current
        { true, true, true, true },
    };

    for (const auto& c : cases)
    {
        PresetComboBox box;
        // The fourth flag is true in each case and the full menu appears each time, whatever the
        // other four say. They only switch single entries: with isUser alone set, entry 3 is
        // enabled while 1, 4 and 9 are not.
        box.presetMenuFlags = { c.canReset, c.isUser, c.userStored, true, c.defaultStored };
        const auto entries = entriesOf (box.buildStateMenu());
        const auto label = juce::String::formatted ("reset %d, user %d, stored %d, default %d", c.canReset, c.isUser,
                                                    c.userStored, c.defaultStored);

        // The order is that of display, not of the ids: 8 and 9 stand before 5, 6 and 7. The ids
        // are written as numbers, so renumbering an action shows up here.
        const std::vector<MenuItem> expected = {
            { 1, "Reset to Original State", c.canReset },
            { -1, {}, true },
            { 2, "Save As New Global User Preset...", true },
            { 3, "Overwrite/Rename Selected User Preset...", c.isUser },
            { 4, "Delete Selected User Preset", c.userStored },
            { -1, {}, true },
            { 8, "Save As Default State", true },
            { 9, "Revert Default State To Factory Setting", c.defaultStored },
            { -1, {}, true },
            { 5, copyText, true },
            { 6, pasteText, true },
            { 7, "Share State...", true },
        };
        ASSERT_EQ (entries.size(), expected.size()) << label;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (entries[i].id, expected[i].id) << label << " entry " << i;
            // For a separator only the position counts. Its text and enabled state in the table
            // are fillers that are not compared.
            if (expected[i].id > 0)
            {
                EXPECT_EQ (entries[i].text, expected[i].text) << label;
                EXPECT_EQ (entries[i].enabled, expected[i].enabled) << label << ": " << expected[i].text;
            }
        }
    }
}

TEST (PresetComboBox, AScaleReachesTheMenuLookAndFeelAtTheNextLayoutAndAnUnchangedOneLaysOutNothing)
{
    CountingBox box;
    EXPECT_FLOAT_EQ (box.scale, 1.0f);
    EXPECT_TRUE (box.isPaintingUnclipped());

    // The box already has scale 1, so the same value must return without a layout. The counter
    // therefore stays at 0 here and at 1 when 1.5 is set twice.
    box.setScale (1.0f);
    EXPECT_EQ (box.layouts, 0);

    box.setScale (1.5f);
    EXPECT_EQ (box.layouts, 1);
    EXPECT_FLOAT_EQ (box.menuLookAndFeel.scale, 1.5f);

    box.setScale (1.5f);
    EXPECT_EQ (box.layouts, 1);

    box.scale = 1.25f; // written without a layout: the menu follows at the next one
    EXPECT_FLOAT_EQ (box.menuLookAndFeel.scale, 1.5f);
    // The size change makes JUCE call resized(), and that layout copies 1.25 over the 1.5 still
    // held by the menu.
    box.setBounds (0, 0, 200, 22);
    EXPECT_FLOAT_EQ (box.menuLookAndFeel.scale, 1.25f);
}
