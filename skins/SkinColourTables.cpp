#include "skins/SkinColourTables.h"

#include <array>
#include <cstdint>

namespace
{
/** One id of the common list, with the framework's classic (V2) default for it. */
struct BaseEntry
{
    juce::uint32 id;
    juce::uint32 classic;
    bool fullTablesOnly; // left out of the two 79-pair tables
};

// The ids in table order. Names are those the ids had when the list was drawn up; where the
// framework has since moved or reused an id, the comment says so.
constexpr BaseEntry baseList[] = {
    { 0x1000100, 0xffbbbbff, false }, // TextButton::buttonColourId
    { 0x1000101, 0xff4444ff, false }, // TextButton::buttonOnColourId
    { 0x1000103, 0xff000000, false }, // TextButton::textColourOnId
    { 0x1000102, 0xff000000, false }, // TextButton::textColourOffId
    { 0x1006501, 0xff000000, false }, // ToggleButton::textColourId
    { 0x1000200, 0xffffffff, false }, // TextEditor::backgroundColourId
    { 0x1000201, 0xff000000, false }, // TextEditor::textColourId
    { 0x1000202, 0x401111ee, false }, // TextEditor::highlightColourId
    { 0x1000203, 0xff000000, false }, // TextEditor::highlightedTextColourId
    { 0x1000205, 0x00000000, false }, // TextEditor::outlineColourId
    { 0x1000206, 0xffbbbbff, false }, // TextEditor::focusedOutlineColourId
    { 0x1000207, 0x38000000, false }, // TextEditor::shadowColourId
    { 0x1000204, 0xff000000, false }, // CaretComponent::caretColourId
    { 0x1000280, 0x00000000, false }, // Label::backgroundColourId
    { 0x1000281, 0xff000000, false }, // Label::textColourId
    { 0x1000282, 0x00000000, false }, // Label::outlineColourId
    { 0x1000300, 0x00000000, false }, // ScrollBar::backgroundColourId
    { 0x1000400, 0xffffffff, false }, // ScrollBar::thumbColourId
    { 0x1000501, 0x4c000000, false }, // TreeView::linesColourId
    { 0x1000500, 0x00000000, false }, // TreeView::backgroundColourId
    { 0x1000502, 0x80ff0000, false }, // TreeView::dragAndDropIndicatorColourId
    { 0x1000700, 0xffffffff, false }, // PopupMenu::backgroundColourId
    { 0x1000600, 0xff000000, false }, // PopupMenu::textColourId
    { 0x1000601, 0xff000000, false }, // PopupMenu::headerTextColourId
    { 0x1000800, 0xffffffff, false }, // PopupMenu::highlightedTextColourId
    { 0x1000900, 0x991111aa, false }, // PopupMenu::highlightedBackgroundColourId
    { 0x1000d00, 0xffbbbbff, false }, // ComboBox::buttonColourId
    { 0x1000c00, 0xb2808080, false }, // ComboBox::outlineColourId
    { 0x1000a00, 0xff000000, false }, // ComboBox::textColourId
    { 0x1000b00, 0xffffffff, false }, // ComboBox::backgroundColourId
    { 0x1000e00, 0x99000000, false }, // ComboBox::arrowColourId
    { 0x100e401, 0xffffffff, false }, // TextPropertyComponent::backgroundColourId
    { 0x100e402, 0xff000000, false }, // TextPropertyComponent::textColourId
    { 0x100e403, 0xb2808080, false }, // TextPropertyComponent::outlineColourId
    { 0x1002800, 0xffffffff, false }, // ListBox::backgroundColourId
    { 0x1002810, 0xb2808080, false }, // ListBox::outlineColourId
    { 0x1002820, 0xff000000, false }, // ListBox::textColourId
    { 0x1001200, 0x00000000, false }, // Slider::backgroundColourId
    { 0x1001300, 0xffbbbbff, false }, // Slider::thumbColourId
    { 0x1001310, 0x7fffffff, false }, // Slider::trackColourId
    { 0x1001311, 0x7f0000ff, false }, // Slider::rotarySliderFillColourId
    { 0x1001312, 0x66000000, false }, // Slider::rotarySliderOutlineColourId
    { 0x1001400, 0xff000000, false }, // Slider::textBoxTextColourId
    { 0x1001500, 0xffffffff, false }, // Slider::textBoxBackgroundColourId
    { 0x1001600, 0x401111ee, false }, // Slider::textBoxHighlightColourId
    { 0x1001700, 0xb2808080, false }, // Slider::textBoxOutlineColourId
    { 0x1005700, 0xff777777, false }, // ResizableWindow::backgroundColourId
    { 0x1001800, 0xffededed, false }, // AlertWindow::backgroundColourId
    { 0x1001810, 0xff000000, false }, // AlertWindow::textColourId
    { 0x1001820, 0xff666666, false }, // AlertWindow::outlineColourId
    { 0x1001900, 0xffeeeeee, false }, // ProgressBar::backgroundColourId
    { 0x1001a00, 0xffaaaaee, false }, // ProgressBar::foregroundColourId
    { 0x1001b00, 0xffeeeebb, false }, // TooltipWindow::backgroundColourId
    { 0x1001c00, 0xff000000, false }, // TooltipWindow::textColourId
    { 0x1001c10, 0x4c000000, false }, // TooltipWindow::outlineColourId
    { 0x1005800, 0x00000000, false }, // TabbedComponent::backgroundColourId
    { 0x1005801, 0xff777777, false }, // TabbedComponent::outlineColourId
    { 0x1005812, 0x80000000, false }, // TabbedButtonBar::tabOutlineColourId
    { 0x1005814, 0x90000000, false }, // TabbedButtonBar::frontOutlineColourId
    { 0x1003200, 0xfff6f8f9, false }, // Toolbar::backgroundColourId
    { 0x1003210, 0x4c000000, false }, // Toolbar::separatorColourId
    { 0x1003220, 0x4c0000ff, false }, // Toolbar::buttonMouseOverBackgroundColourId
    { 0x1003230, 0x800000ff, false }, // Toolbar::buttonMouseDownBackgroundColourId
    { 0x1003240, 0xff000000, false }, // Toolbar::labelTextColourId
    { 0x1003250, 0xffff0000, false }, // Toolbar::editingModeOutlineColourId
    { 0x1004010, 0xff000000, false }, // DrawableButton::textColourId
    { 0x1004013, 0xff000000, false }, // DrawableButton::textColourOnId
    { 0x1004011, 0x00000000, false }, // DrawableButton::backgroundColourId
    { 0x1004012, 0xaabbbbff, false }, // DrawableButton::backgroundOnColourId
    { 0x1001f00, 0xcc1111ee, false }, // HyperlinkButton::textColourId
    { 0x1005400, 0x66000000, false }, // GroupComponent::outlineColourId
    { 0x1005410, 0xff000000, false }, // GroupComponent::textColourId
    { 0x1000af0, 0xeeeeeebb, false }, // BubbleComponent::backgroundColourId
    { 0x1000af1, 0x77000000, false }, // BubbleComponent::outlineColourId
    { 0x1000540, 0x401111ee, false }, // DirectoryContentsDisplayComponent::highlightColourId
    { 0x1000541, 0xff000000, false }, // DirectoryContentsDisplayComponent::textColourId
    { 0x1000284, 0xff000000, false }, // Label::textWhenEditingColourId (not in the framework's list)
    { 0x1000440, 0x66dddddd, true },  // LassoComponent::lassoFillColourId
    { 0x1000441, 0x99111111, true },  // LassoComponent::lassoOutlineColourId
    { 0x1005000, 0xffffffff, true },  // MidiKeyboardComponent::whiteNoteColourId
    { 0x1005001, 0xff000000, true },  // MidiKeyboardComponent::blackNoteColourId
    { 0x1005002, 0x66000000, true },  // MidiKeyboardComponent::keySeparatorLineColourId
    { 0x1005003, 0x80ffff00, true },  // MidiKeyboardComponent::mouseOverKeyOverlayColourId
    { 0x1005004, 0xffb6b600, true },  // MidiKeyboardComponent::keyDownOverlayColourId
    { 0x1005005, 0xff000000, true },  // MidiKeyboardComponent::textLabelColourId
    // The keyboard's up/down-button ids of older framework versions; the buttons now use
    // 0x1004000/0x1004001 and 0x1005006 names the keyboard shadow. No skin draws a keyboard, so
    // these keep the old buttons' defaults.
    { 0x1005006, 0xffd3d3d3, true },  // (older) MidiKeyboardComponent::upDownButtonBackgroundColourId
    { 0x1005007, 0xff000000, true },  // (older) MidiKeyboardComponent::upDownButtonArrowColourId
    { 0x1004500, 0xffffffff, true },  // CodeEditorComponent::backgroundColourId
    { 0x1004502, 0x401111ee, true },  // CodeEditorComponent::highlightColourId
    { 0x1004503, 0xff000000, true },  // CodeEditorComponent::defaultTextColourId
    { 0x1004504, 0x44999999, true },  // CodeEditorComponent::lineNumberBackgroundId
    { 0x1004505, 0x44000000, true },  // CodeEditorComponent::lineNumberTextId
    { 0x1007000, 0xffe5e5e5, true },  // ColourSelector::backgroundColourId
    { 0x1007001, 0xff000000, true },  // ColourSelector::labelTextColourId
    { 0x100ad00, 0x00000000, true },  // KeyMappingEditorComponent::backgroundColourId
    { 0x100ad01, 0xff000000, true },  // KeyMappingEditorComponent::textColourId
    { 0x1004100, 0xffffffff, false }, // FileSearchPathListComponent::backgroundColourId
    { 0x1000850, 0xff000000, false }, // FileChooserDialogBox::titleTextColourId
};

static_assert (std::size (baseList) == 98);

// clang-format off
enum Column { contextMenu, overlay, lfTextEditor, lfBubbleTextEditor, overlayCheckbox, overlayButton, toolbar, numColumns };
// clang-format on

constexpr std::int64_t classic = -1; // the cell keeps the id's classic default

/** One id whose colour differs from the classic default in at least one table. */
struct Difference
{
    juce::uint32 id;
    std::array<std::int64_t, numColumns> cells;
};

// Columns: context menu, overlay, text editor, bubble text editor, check box, overlay button, toolbar.
// Ids that a 79-pair table leaves out are marked classic in its column; they are not applied.
constexpr Difference differences[] = {
    // clang-format off
    { 0x1000100, { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xff666666 } }, // TextButton::buttonColourId
    { 0x1000101, { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } }, // TextButton::buttonOnColourId
    { 0x1000103, { 0xffffffff, 0xff111111, 0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } }, // TextButton::textColourOnId
    { 0x1000102, { 0xffffffff, 0xff111111, 0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } }, // TextButton::textColourOffId
    { 0x1006501, { 0xffffffff, classic,    classic,    classic,    classic,    classic,    0xffffffff } }, // ToggleButton::textColourId
    { 0x1000200, { 0xffe0e0e0, 0xfff2f2f2, 0xffe3e3e3, 0xffe3e3e3, 0xffe3e3e3, classic,    classic    } }, // TextEditor::backgroundColourId
    { 0x1000201, { classic,    0xff222222, 0xff111111, classic,    0xff111111, classic,    classic    } }, // TextEditor::textColourId
    { 0x1000202, { 0xffaaaaaa, 0x20000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } }, // TextEditor::highlightColourId
    { 0x1000203, { classic,    classic,    0xff111111, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff } }, // TextEditor::highlightedTextColourId
    { 0x1000206, { 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0xffffffff, 0xff666666 } }, // TextEditor::focusedOutlineColourId
    { 0x1000207, { classic,    0x30000000, 0x50000000, 0x50000000, 0x50000000, classic,    classic    } }, // TextEditor::shadowColourId
    { 0x1000204, { classic,    classic,    0xff111111, 0xff111111, 0xff111111, classic,    classic    } }, // CaretComponent::caretColourId
    { 0x1000281, { 0xffffffff, classic,    0xff111111, classic,    0xff111111, classic,    0xffffffff } }, // Label::textColourId
    { 0x1000400, { classic,    0xaa222222, 0xaa222222, 0xaa222222, 0xaa222222, classic,    classic    } }, // ScrollBar::thumbColourId
    { 0x1000700, { classic,    0xff383838, 0xff383838, 0xff383838, 0xff383838, 0xff383838, 0xff323232 } }, // PopupMenu::backgroundColourId
    { 0x1000600, { classic,    0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } }, // PopupMenu::textColourId
    { 0x1000601, { classic,    0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff } }, // PopupMenu::headerTextColourId
    { 0x1000800, { 0xff000000, classic,    classic,    classic,    classic,    classic,    classic    } }, // PopupMenu::highlightedTextColourId
    { 0x1000900, { 0xffe0e0e0, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222 } }, // PopupMenu::highlightedBackgroundColourId
    { 0x1000c00, { classic,    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } }, // ComboBox::outlineColourId
    { 0x1000a00, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } }, // ComboBox::textColourId
    { 0x1000b00, { 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000 } }, // ComboBox::backgroundColourId
    { 0x100e403, { classic,    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } }, // TextPropertyComponent::outlineColourId
    { 0x1002810, { classic,    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } }, // ListBox::outlineColourId
    { 0x1001300, { 0xffffffff, 0x00000000, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xff666666 } }, // Slider::thumbColourId
    { 0x1001310, { classic,    0x00ffffff, classic,    classic,    classic,    classic,    classic    } }, // Slider::trackColourId
    { 0x1001312, { classic,    0x00000000, classic,    classic,    classic,    classic,    classic    } }, // Slider::rotarySliderOutlineColourId
    { 0x1001600, { 0xffaaaaaa, 0x00000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } }, // Slider::textBoxHighlightColourId
    { 0x1001700, { classic,    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99808080, 0x99808080 } }, // Slider::textBoxOutlineColourId
    { 0x1001810, { classic,    0xff111111, classic,    classic,    classic,    classic,    classic    } }, // AlertWindow::textColourId
    { 0x1001820, { classic,    0xffffffff, classic,    classic,    classic,    classic,    classic    } }, // AlertWindow::outlineColourId
    { 0x1001b00, { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } }, // TooltipWindow::backgroundColourId
    { 0x1003210, { classic,    classic,    classic,    classic,    classic,    classic,    0x20000000 } }, // Toolbar::separatorColourId
    { 0x1000540, { 0xffaaaaaa, 0x20000000, 0x20000000, 0x20000000, 0x20000000, 0xff000000, 0xff000000 } }, // DirectoryContentsDisplayComponent::highlightColourId
    { 0x1004502, { 0xffaaaaaa, 0x20000000, 0x20000000, classic,    classic,    0xff000000, 0xff000000 } }, // CodeEditorComponent::highlightColourId
    { 0x1007001, { 0xffffffff, 0xffffffff, 0xffffffff, classic,    classic,    0xffffffff, 0xffffffff } }, // ColourSelector::labelTextColourId
    // clang-format on
};

SkinColours::Table buildTable (Column column)
{
    const bool fullTable = column != lfBubbleTextEditor && column != overlayCheckbox;

    SkinColours::Table table;
    table.reserve (std::size (baseList));

    for (const auto& entry : baseList)
    {
        if (entry.fullTablesOnly && ! fullTable)
            continue;

        auto value = entry.classic;

        for (const auto& difference : differences)
            if (difference.id == entry.id && difference.cells[(size_t) column] != classic)
                value = (juce::uint32) difference.cells[(size_t) column];

        table.emplace_back ((int) entry.id, juce::Colour (value));
    }

    return table;
}
} // namespace

namespace SkinColours
{
// clang-format off
const Table& contextMenuColours()        { static const Table t = buildTable (contextMenu);        return t; }
const Table& overlayColours()            { static const Table t = buildTable (overlay);            return t; }
const Table& lfTextEditorColours()       { static const Table t = buildTable (lfTextEditor);       return t; }
const Table& lfBubbleTextEditorColours() { static const Table t = buildTable (lfBubbleTextEditor); return t; }
const Table& overlayCheckboxColours()    { static const Table t = buildTable (overlayCheckbox);    return t; }
const Table& overlayButtonColours()      { static const Table t = buildTable (overlayButton);      return t; }
const Table& toolbarColours()            { static const Table t = buildTable (toolbar);            return t; }
// clang-format on

void apply (juce::LookAndFeel& lookAndFeel, const Table& table)
{
    for (const auto& [id, colour] : table)
        lookAndFeel.setColour (id, colour);
}
} // namespace SkinColours
