#include "editor/MorveltLabsEditor.h"
#include "framework/OutsideText.h"
#include "overlays/StateMenuCaptions.h"

// The editor's context menu: the base's items after whatever a derived editor puts first.

juce::PopupMenu MorveltLabsEditor::buildContextMenu (const juce::PopupMenu& productItems)
{
    juce::PopupMenu menu (productItems);
    menu.setLookAndFeel (&contextMenuLookAndFeel);

    if (scalingAllowed)
    {
        menu.addSectionHeader ("User Interface Scale");
        menu.addItem (scale100MenuItem, "100%", true, uiScale == 1.0f);
        menu.addItem (scale125MenuItem, "125%", true, uiScale == 1.25f);
        menu.addItem (scale150MenuItem, "150%", true, uiScale == 1.5f);
        menu.addSeparator();
    }

    menu.addItem (renameInstanceMenuItem, "Instance: " + OutsideText::shownName (audioProcessor.getInstanceName()));
    menu.addSeparator();

    menu.addItem (copyStateText, StateMenuCaptions::copyState);
    menu.addItem (pasteStateText, StateMenuCaptions::pasteState);
    menu.addItem (shareStateText, "Share State...");
    return menu;
}

void MorveltLabsEditor::showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& productItems)
{
    // A menu needs a screen to open on; without a display connection there is none to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto* origin = e.eventComponent != nullptr ? e.eventComponent : static_cast<juce::Component*> (this);
    const auto at = origin->localPointToGlobal (e.position).roundToInt();

    // The callback holds the editor only weakly: a menu that closes after the editor has gone
    // reports to nobody.
    buildContextMenu (productItems)
        .showMenuAsync (
            juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
            juce::ModalCallbackFunction::forComponent (popupMenuCallback, static_cast<juce::Component*> (this)));
}
