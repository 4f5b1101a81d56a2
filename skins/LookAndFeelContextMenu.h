#pragma once

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

/** The light look of the plug-in's pop-up menus (the editor's context menu and the preset
    selector's state menu): white background, black text, a light grey highlight, hair-thin
    separators, Open Sans at the UI scale.

    The owner writes scale (the editor from its UI scale, the preset selector when it is laid
    out). Buttons, labels and combo boxes given this look-and-feel draw only their captions; its
    tooltips report their bounds at (0, 0), so it is never given to a TooltipWindow.
    Message thread only.
*/
class LookAndFeelContextMenu : public juce::ScalableLookAndFeel
{
public:
    /** The V4 defaults overwritten by the context-menu colour table; scale 1.0. */
    LookAndFeelContextMenu();
    ~LookAndFeelContextMenu() override = default;

    /** Open Sans Regular for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    // The menus. The framework's ...WithOptions menu calls forward to these.

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    /** Regular 14 x scale. */
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    //==============================================================================
    // Buttons, combo boxes, labels and tooltips given this look-and-feel; the menus use none of it.

    /** Draws nothing: buttons of this look-and-feel have no body. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    /** The font of drawButtonText: Regular 14, not scaled. */
    virtual juce::Font getButtonFont();
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

    /** Draws nothing: a combo box shows only its text. */
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    /** Regular, min(0.85 x box height, 15), not scaled. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override {}
    /** Regular 14, not scaled. */
    juce::Font getLabelFont (juce::Label&) override;

    /** The tooltip text centred and word-wrapped, Regular 14, balanced lines at most 200 wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
    /** The tip's size at (0, 0), whatever the mouse position and parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelContextMenu)
};
