#pragma once

// The editor's skins: the menu, overlay and toolbar look-and-feels. This folder builds on ui/
// (fonts, icon typeface, the scalable look-and-feel base) and through it on framework/.

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** The constant colour tables of the skins. Each table is a list of (framework colour id, colour)
    pairs, each id once; a skin's constructor applies its table over the framework's defaults, in
    table order, and a derived skin applies its own table after its base's.

    The ids are numeric so the tables do not follow the framework's own colour list as it changes
    between versions. All tables hold the same 98 ids in the same order, except the two 79-pair
    tables (bubble text editor and check box), which leave out the lasso, keyboard, code editor,
    colour selector and key-mapping ids. Built on first use; any thread may read them.
*/
namespace SkinColours
{
using ColourPair = std::pair<int, juce::Colour>;
using Table = std::vector<ColourPair>;

const Table& contextMenuColours();        ///< 98 pairs: LookAndFeelContextMenu
const Table& overlayColours();            ///< 98 pairs: LookAndFeelOverlay and the skins derived from it
const Table& lfTextEditorColours();       ///< 98 pairs: LfTextEditor, after overlayColours
const Table& lfBubbleTextEditorColours(); ///< 79 pairs: LfBubbleTextEditor, after overlayColours
const Table& overlayCheckboxColours();    ///< 79 pairs: LookAndFeelOverlayCheckbox, after overlayColours
const Table& overlayButtonColours();      ///< 98 pairs: LookAndFeelOverlayButton
const Table& toolbarColours();            ///< 98 pairs: LookAndFeelToolbar and the skins derived from it

/** setColour for every pair of the table, in table order (replacing earlier settings). */
void apply (juce::LookAndFeel& lookAndFeel, const Table& table);
} // namespace SkinColours
