/*
 * Checks that the skins show the colours their tables say. The expected values sit in a
 * hand-written grid, differenceRows, whose columns follow the order of the skins built by
 * tableSkins(). One test compares each grid cell with what the built skin reports, another ties
 * the grid's list values to a bare LookAndFeel_V2, and a third covers the table ids that have no
 * grid row. The others check table size and order, the layering of derived skins over the overlay
 * table, and ids that fall through to the V4 defaults.
 */
#include <gtest/gtest.h>

#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelContextMenu.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlayCheckbox.h"
#include "skins/LookAndFeelOverlaySymbol.h"
#include "skins/LookAndFeelToolbar.h"
#include "skins/LookAndFeelToolbarAB.h"
#include "skins/LookAndFeelToolbarSymbol.h"
#include "skins/SkinColourTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

using namespace juce;

namespace
{
// Both markers are negative and the cells are 64-bit because every 32-bit ARGB value is a possible
// colour: 0xffffffff is opaque white here, and in a 32-bit int it would have the same bits as -1.
constexpr std::int64_t v2 = -1;     // the cell keeps the framework's list value (second column)
constexpr std::int64_t absent = -2; // the id is not in that table

/** The rows whose colours differ from the framework's list in at least one table. */
struct Row
{
    const char* name;
    int id;
    // A cell marked v2 is replaced by this value before comparing, so a row whose listValue is
    // absent must spell out each of its cells.
    std::int64_t listValue; // the framework list's value; absent where the list lacks the id
    // Indexed by the position of the skin in tableSkins(). A new skin needs a cell at the same
    // position in each row and a larger array size; a cell left out would be zero and be read as
    // transparent black.
    std::array<std::int64_t, 7> cells;
};

// Columns: context menu, overlay, text editor, bubble text editor, check box, overlay button, toolbar.
const Row differenceRows[] = {
    // clang-format off
    { "TextButton::buttonColourId",         TextButton::buttonColourId,           0xffbbbbff, { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xff666666 } },
    { "TextButton::buttonOnColourId",       TextButton::buttonOnColourId,         0xff4444ff, { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { "TextButton::textColourOnId",         TextButton::textColourOnId,           0xff000000, { 0xffffffff, 0xff111111, 0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } },
    { "TextButton::textColourOffId",        TextButton::textColourOffId,          0xff000000, { 0xffffffff, 0xff111111, 0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } },
    { "ToggleButton::textColourId",         ToggleButton::textColourId,           0xff000000, { 0xffffffff, v2, v2, v2, v2, v2, 0xffffffff } },
    { "TextEditor::backgroundColourId",     TextEditor::backgroundColourId,       0xffffffff, { 0xffe0e0e0, 0xfff2f2f2, 0xffe3e3e3, 0xffe3e3e3, 0xffe3e3e3, v2, v2 } },
    { "TextEditor::textColourId",           TextEditor::textColourId,             0xff000000, { v2, 0xff222222, 0xff111111, v2, 0xff111111, v2, v2 } },
    { "TextEditor::highlightColourId",      TextEditor::highlightColourId,        0x401111ee, { 0xffaaaaaa, 0x20000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } },
    { "TextEditor::highlightedTextColourId", TextEditor::highlightedTextColourId, 0xff000000, { v2, v2, 0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } },
    { "TextEditor::focusedOutlineColourId", TextEditor::focusedOutlineColourId,   0xffbbbbff, { 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0xffffffff, 0xff666666 } },
    { "TextEditor::shadowColourId",         TextEditor::shadowColourId,           0x38000000, { v2, 0x30000000, 0x50000000, 0x50000000, 0x50000000, v2, v2 } },
    { "CaretComponent::caretColourId",      CaretComponent::caretColourId,        0xff000000, { v2, v2, 0xff111111, 0xff111111, 0xff111111, v2, v2 } },
    { "Label::textColourId",                Label::textColourId,                  0xff000000, { 0xffffffff, v2, 0xff111111, v2, 0xff111111, v2, 0xffffffff } },
    { "ScrollBar::thumbColourId",           ScrollBar::thumbColourId,             0xffffffff, { v2, 0xaa222222, 0xaa222222, 0xaa222222, 0xaa222222, v2, v2 } },
    { "PopupMenu::backgroundColourId",      PopupMenu::backgroundColourId,        0xffffffff, { v2, 0xff383838, 0xff383838, 0xff383838, 0xff383838, 0xff383838, 0xff323232 } },
    { "PopupMenu::textColourId",            PopupMenu::textColourId,              0xff000000, { v2, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { "PopupMenu::headerTextColourId",      PopupMenu::headerTextColourId,        0xff000000, { v2, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff } },
    { "PopupMenu::highlightedTextColourId", PopupMenu::highlightedTextColourId,   0xffffffff, { 0xff000000, v2, v2, v2, v2, v2, v2 } },
    { "PopupMenu::highlightedBackgroundColourId", PopupMenu::highlightedBackgroundColourId, 0x991111aa, { 0xffe0e0e0, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222 } },
    { "ComboBox::outlineColourId",          ComboBox::outlineColourId,            0xb2808080, { v2, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } },
    { "ComboBox::textColourId",             ComboBox::textColourId,               0xff000000, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { "ComboBox::backgroundColourId",       ComboBox::backgroundColourId,         0xffffffff, { 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000 } },
    { "TextPropertyComponent::outlineColourId", TextPropertyComponent::outlineColourId, 0xb2808080, { v2, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } },
    { "ListBox::outlineColourId",           ListBox::outlineColourId,             0xb2808080, { v2, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } },
    { "Slider::thumbColourId",              Slider::thumbColourId,                0xffbbbbff, { 0xffffffff, 0x00000000, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xff666666 } },
    { "Slider::trackColourId",              Slider::trackColourId,                0x7fffffff, { v2, 0x00ffffff, v2, v2, v2, v2, v2 } },
    { "Slider::rotarySliderOutlineColourId", Slider::rotarySliderOutlineColourId, 0x66000000, { v2, 0x00000000, v2, v2, v2, v2, v2 } },
    { "Slider::textBoxHighlightColourId",   Slider::textBoxHighlightColourId,     0x401111ee, { 0xffaaaaaa, 0x00000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } },
    { "Slider::textBoxOutlineColourId",     Slider::textBoxOutlineColourId,       0xb2808080, { v2, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } },
    { "AlertWindow::textColourId",          AlertWindow::textColourId,            0xff000000, { v2, 0xff111111, v2, v2, v2, v2, v2 } },
    { "AlertWindow::outlineColourId",       AlertWindow::outlineColourId,         0xff666666, { v2, 0xffffffff, v2, v2, v2, v2, v2 } },
    { "TooltipWindow::backgroundColourId",  TooltipWindow::backgroundColourId,    0xffeeeebb, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
    { "Toolbar::separatorColourId",         Toolbar::separatorColourId,           0x4c000000, { v2, v2, v2, v2, v2, v2, 0x20000000 } },
    { "DirectoryContentsDisplayComponent::highlightColourId", DirectoryContentsDisplayComponent::highlightColourId, 0x401111ee, { 0xffaaaaaa, 0x20000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } },
    { "Label::textWhenEditingColourId",     Label::textWhenEditingColourId,       absent,     { 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000 } },
    { "CodeEditorComponent::highlightColourId", 0x1004502,                        0x401111ee, { 0xffaaaaaa, 0x20000000, 0x20000000, absent, absent, 0xff000000, 0xff000000 } },
    { "ColourSelector::labelTextColourId",  0x1007001,                            0xff000000, { 0xffffffff, 0xffffffff, 0xffffffff, absent, absent, 0xffffffff, 0xffffffff } },
    // clang-format on
};

// One column of the grid: how to build the skin and which table it should follow. The tables are
// held as functions, so a skin's table can also be recognised by the function's address, as the
// size check does.
struct Skin
{
    const char* name;
    std::function<std::unique_ptr<LookAndFeel>()> make;
    const SkinColours::Table& (*ownTable)();
    const SkinColours::Table& (*baseTable)(); // applied first, or null
};

// Wraps the construction of T in a function that returns the base type, which lets skins of
// different classes sit in one vector. T needs a default constructor and must derive from
// LookAndFeel.
template <typename T>
std::function<std::unique_ptr<LookAndFeel>()> maker()
{
    return [] { return std::make_unique<T>(); };
}

/** The skins in the column order of the table above. */
std::vector<Skin> tableSkins()
{
    using namespace SkinColours;
    // The first test uses a skin's index here as its index into cells, so LfBubbleTextEditor at
    // index 3 reads the fourth cell of a row. Reordering these entries without reordering the
    // cells would compare skins with each other's colours.
    return {
        // clang-format off
        { "LookAndFeelContextMenu",     maker<LookAndFeelContextMenu>(),     contextMenuColours,        nullptr },
        { "LookAndFeelOverlay",         maker<LookAndFeelOverlay>(),         overlayColours,            nullptr },
        { "LfTextEditor",               maker<LfTextEditor>(),               lfTextEditorColours,       overlayColours },
        { "LfBubbleTextEditor",         maker<LfBubbleTextEditor>(),         lfBubbleTextEditorColours, overlayColours },
        { "LookAndFeelOverlayCheckbox", maker<LookAndFeelOverlayCheckbox>(), overlayCheckboxColours,    overlayColours },
        { "LookAndFeelOverlayButton",   maker<LookAndFeelOverlayButton>(),   overlayButtonColours,      nullptr },
        { "LookAndFeelToolbar",         maker<LookAndFeelToolbar>(),         toolbarColours,            nullptr },
        // clang-format on
    };
}

bool contains (const SkinColours::Table& table, int id)
{
    for (const auto& pair : table)
        if (pair.first == id)
            return true;
    return false;
}

// The keyboard up/down-button ids of the older framework list, and the one id the list lacks.
constexpr int olderUpDownBackground = 0x1005006, olderUpDownArrow = 0x1005007;

/** The framework's own list value of an id (through a bare V2 look-and-feel). */
uint32 listValue (int id)
{
    // Builds a plain V2 here instead of asking a skin, whose tables replace some of these values.
    const LookAndFeel_V2 classic;
    return classic.findColour (id).getARGB();
}
} // namespace

// Walks the grid one skin at a time. For example, the TextEditor::textColourId row expects
// 0xff222222 from LookAndFeelOverlay, while its v2 cell for LfBubbleTextEditor turns into the
// row's list value 0xff000000.
TEST (SkinColourTables, EveryDifferingRowHasItsValueInEverySkin)
{
    const auto skins = tableSkins();

    for (size_t column = 0; column < skins.size(); ++column)
    {
        const auto lf = skins[column].make();

        for (const auto& row : differenceRows)
        {
            auto expected = row.cells[column];

            if (expected == absent)
            {
                // Not in the own table: a derived skin shows its base table's value.
                EXPECT_FALSE (contains (skins[column].ownTable(), row.id)) << skins[column].name << " " << row.name;
                continue;
            }

            // Resolved before the cast below: -1 cast to uint32 would be 0xffffffff and would pass
            // for opaque white.
            if (expected == v2)
                expected = row.listValue;

            EXPECT_EQ (lf->findColour (row.id).getARGB(), (uint32) expected)
                << skins[column].name << " " << row.name << " got 0x"
                << String::toHexString (lf->findColour (row.id).getARGB());
        }
    }
}

TEST (SkinColourTables, ListValueCellsAreTheFrameworksOwn)
{
    // The second column is the framework's list, so the test table cannot drift from it.
    for (const auto& row : differenceRows)
        if (row.listValue != absent)
            EXPECT_EQ (listValue (row.id), (uint32) row.listValue) << row.name;
}

TEST (SkinColourTables, TablesHoldTheirIdsOnceInOneOrder)
{
    const auto skins = tableSkins();
    const auto& reference = SkinColours::contextMenuColours();

    for (const auto& skin : skins)
    {
        const auto& table = skin.ownTable();
        // Compares function addresses, not table contents. The two short tables hold 79 pairs, 19
        // fewer than the full 98, and the ids they lack come from the overlay table they are laid
        // over.
        const bool shortTable = skin.ownTable == SkinColours::lfBubbleTextEditorColours
                                || skin.ownTable == SkinColours::overlayCheckboxColours;
        EXPECT_EQ (table.size(), shortTable ? 79u : 98u) << skin.name;

        // A set drops repeats, so a table with an id listed twice gives fewer ids than pairs. The
        // order walk below would not notice two equal ids side by side, because j stays on the
        // matched entry.
        std::set<int> ids;
        for (const auto& pair : table)
            ids.insert (pair.first);
        EXPECT_EQ (ids.size(), table.size()) << skin.name;

        // Same order as the full list, with the short tables' gaps.
        size_t j = 0;
        for (const auto& pair : table)
        {
            // j only moves forward and is kept between ids, so the walk succeeds only if the table
            // is the reference with some entries left out. With a reference of A, B, C, the table
            // A, C passes; for C, A the search for A starts at C and runs off the end.
            while (j < reference.size() && reference[j].first != pair.first)
                ++j;
            ASSERT_LT (j, reference.size()) << skin.name << " id 0x" << String::toHexString (pair.first);
        }
    }

    // Where the list begins and ends, and where the added label id sits.
    EXPECT_EQ (reference.front().first, TextButton::buttonColourId);
    EXPECT_EQ (reference.back().first, FileChooserDialogBox::titleTextColourId);
    // Looks at the entry just before the added label id, so that id must not be the first one; the
    // front check above names another id there.
    for (size_t i = 0; i < reference.size(); ++i)
        if (reference[i].first == Label::textWhenEditingColourId)
            EXPECT_EQ (reference[i - 1].first, DirectoryContentsDisplayComponent::textColourId);

    // The ids the framework list carries but the tables leave out.
    for (int id : { (int) ToggleButton::tickColourId, (int) ToggleButton::tickDisabledColourId,
                    (int) TreeView::selectedItemBackgroundColourId, (int) ComboBox::focusedOutlineColourId,
                    (int) PropertyComponent::backgroundColourId, (int) TableHeaderComponent::textColourId,
                    (int) SidePanel::backgroundColour, (int) FileBrowserComponent::filenameBoxTextColourId,
                    (int) DirectoryContentsDisplayComponent::highlightedTextColourId })
        EXPECT_FALSE (contains (reference, id)) << String::toHexString (id);
}

TEST (SkinColourTables, RowsOutsideTheDifferencesKeepTheListValue)
{
    const auto skins = tableSkins();

    for (const auto& skin : skins)
    {
        const auto lf = skin.make();

        for (const auto& [id, colour] : skin.ownTable())
        {
            // An id counts as differing if it has a grid row at all, even when this skin's own
            // cell is v2, since the first test checks that cell.
            bool differs = false;
            for (const auto& row : differenceRows)
                differs = differs || row.id == id;
            if (differs)
                continue;

            // The two older keyboard ids have no value in today's list: they keep the old
            // up/down-button defaults.
            uint32 expected = listValue (id);
            // Replaces what listValue gave, so these two ids are tested against fixed colours:
            // 0xffd3d3d3 for 0x1005006 and 0xff000000 for 0x1005007.
            if (id == olderUpDownBackground)
                expected = 0xffd3d3d3;
            else if (id == olderUpDownArrow)
                expected = 0xff000000;

            EXPECT_EQ (lf->findColour (id).getARGB(), expected) << skin.name << " id 0x" << String::toHexString (id);
        }
    }
}

// The derived skins start from the overlay table and put their own on top, so the order decides
// which value stays. The single checks pin known cases; the loop at the end applies the rule to
// each overlay id.
TEST (SkinColourTables, DerivedSkinsApplyTheirOwnTableOverTheOverlayTable)
{
    LfBubbleTextEditor bubble;
    // Left out of its 79 pairs: the overlay value stays.
    EXPECT_EQ (bubble.findColour (0x1007001).getARGB(), 0xffffffffu);
    // This id has no row in the grid, so the overlay's value for it should equal the list's, and
    // V2 can supply the expected number.
    EXPECT_EQ (bubble.findColour (0x1000440).getARGB(), listValue (0x1000440));
    // Carried by its own table, even where that is the list value.
    EXPECT_EQ (bubble.findColour (TextEditor::textColourId).getARGB(), 0xff000000u);
    // The overlay alone gives 0xff222222, so the black above shows that the bubble's own pair is
    // applied last.
    EXPECT_EQ (LookAndFeelOverlay().findColour (TextEditor::textColourId).getARGB(), 0xff222222u);

    LookAndFeelOverlayCheckbox checkbox;
    EXPECT_EQ (checkbox.findColour (0x1004502).getARGB(), 0x20000000u); // the overlay's, not the list's

    // For every derived skin: own-table ids take the own value, the rest the overlay's.
    const std::vector<std::pair<std::unique_ptr<LookAndFeel>, const SkinColours::Table*>> derived = [] {
        // Filled step by step because unique_ptr cannot be copied, which rules out a braced
        // initialiser list; the lambda still lets the result be const. The stored addresses rely
        // on the table functions returning references to tables that outlive the vector.
        std::vector<std::pair<std::unique_ptr<LookAndFeel>, const SkinColours::Table*>> v;
        v.emplace_back (std::make_unique<LfTextEditor>(), &SkinColours::lfTextEditorColours());
        v.emplace_back (std::make_unique<LfBubbleTextEditor>(), &SkinColours::lfBubbleTextEditorColours());
        v.emplace_back (std::make_unique<LookAndFeelOverlayCheckbox>(), &SkinColours::overlayCheckboxColours());
        return v;
    }();

    for (const auto& [lf, own] : derived)
        for (const auto& [id, overlayColour] : SkinColours::overlayColours())
        {
            // Starts from the overlay's colour and lets a match in the own table replace it. For
            // the bubble, TextEditor::textColourId goes from 0xff222222 to 0xff000000, while
            // 0x1007001 finds no match and keeps 0xffffffff.
            auto expected = overlayColour;
            for (const auto& [ownId, ownColour] : *own)
                if (ownId == id)
                    expected = ownColour;
            EXPECT_EQ (lf->findColour (id), expected) << String::toHexString (id);
        }
}

// Compares skins with each other instead of with written-out numbers, so a changed colour in a
// table needs no change here.
TEST (SkinColourTables, SkinsWithoutATableOfTheirOwnShowTheirBase)
{
    LookAndFeelOverlay overlay;
    LookAndFeelOverlaySymbol overlaySymbol;
    LookAndFeelToolbar toolbar;
    LookAndFeelToolbarSymbol toolbarSymbol;
    LookAndFeelToolbarAB ab;
    LookAndFeelToolbarBA ba;
    LookAndFeelBigLabel bigLabel;
    LookAndFeel_V4 v4;

    for (const auto& [id, colour] : SkinColours::overlayColours())
        EXPECT_EQ (overlaySymbol.findColour (id), overlay.findColour (id));

    for (const auto& [id, colour] : SkinColours::toolbarColours())
        for (LookAndFeel* lf : { (LookAndFeel*) &toolbarSymbol, (LookAndFeel*) &ab, (LookAndFeel*) &ba })
            EXPECT_EQ (lf->findColour (id), toolbar.findColour (id));

    // LookAndFeelBigLabel is compared with a plain V4 and not with an overlay; the overlay table
    // only supplies a set of ids to probe.
    for (const auto& [id, colour] : SkinColours::overlayColours())
        EXPECT_EQ (bigLabel.findColour (id), v4.findColour (id)) << String::toHexString (id);
}

// A table overrides just the ids it holds. For the four ids probed here the fallback must be V4's
// own default, not the V2 list that the grid is measured against.
TEST (SkinColourTables, IdsInNoTableKeepTheV4Defaults)
{
    LookAndFeel_V4 v4;
    const auto skins = tableSkins();

    for (const auto& skin : skins)
    {
        const auto lf = skin.make();
        for (int id : { (int) ToggleButton::tickColourId, (int) ComboBox::focusedOutlineColourId,
                        (int) TreeView::oddItemsColourId, (int) SidePanel::titleTextColour })
            EXPECT_EQ (lf->findColour (id), v4.findColour (id)) << skin.name << " " << String::toHexString (id);
    }
}
