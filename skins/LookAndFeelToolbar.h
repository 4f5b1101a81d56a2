#pragma once

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

/** The skin of the editor's top bar: dark, bevelled, rounded button bodies built from three
    gradient layers of one base colour, white text over a faint black shadow, a dark drop-down
    list with thin light and dark rules, and a white tooltip box below and to the right of the
    mouse. The editor sets it on the top bar's text buttons, the preset selector (so its drop-down
    list too) and its TooltipWindow, and writes scale when the UI scale changes.

    Drawing changes one piece of state: drawComboBox copies the box's popup-menu background colour
    into this look-and-feel, so the list the box opens takes it. Message thread only.
*/
class LookAndFeelToolbar : public juce::ScalableLookAndFeel
{
public:
    /** The V4 defaults overwritten by the toolbar colour table; scale 1.0. */
    LookAndFeelToolbar();
    ~LookAndFeelToolbar() override = default;

    /** Open Sans Regular for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    // Buttons.

    /** The button body: three rounded rectangles, each a vertical gradient of the base colour's
        brightness multiples, darker again when darkened, dimmed when disabled. */
    void drawToolbarButtonShape (juce::Graphics&, bool darkened, bool enabled, juce::Colour base, float width,
                                 float height);
    /** The body of drawToolbarButtonShape, darkened while down; hovering changes nothing. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    /** The font drawButtonText starts from: Regular 14, not scaled. */
    virtual juce::Font getButtonFont();
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    /** Drawn as a text button whose body is darkened while down or on. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

    //==============================================================================
    // The preset selector and the list it opens. The framework's ...WithOptions menu calls
    // forward to the menu operations.

    /** The button body over the whole box; no arrow. Copies the box's popup-menu background
        colour into this look-and-feel for the list the box opens. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    /** Regular 14 x scale. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    /** Regular 14 x scale. */
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    /** Items are round(1.5 x font height) high whatever the standard height; separators 50 wide. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    //==============================================================================
    // The tooltips of the editor's TooltipWindow.

    /** The tooltip text centred and word-wrapped, Regular 13 x scale, balanced lines at most
        int(360.5 x scale) wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
    /** Below and to the right of the mouse, not kept inside the parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    // Labels and text editors.

    /** The text over a dark copy right under it; only the background while being edited. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** Regular 14 x scale. */
    juce::Font getLabelFont (juce::Label&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbar)
};
