#pragma once

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

#include <utility>
#include <vector>

/** The look-and-feel of the product editor's own controls: the dark colour table applied over
    the framework's defaults, Open Sans from the FontStore, and drawing and layout overrides whose
    sizes all scale with `scale`.

    Integer sizes are int(c x scale) with design constants c ending in .5 (64.5 gives 64, 80 and 96
    at the scales 1.0, 1.25 and 1.5); font heights, corner sizes and line widths stay unrounded.
    Colours come from the components' colour ids (the component's own colour, else this
    look-and-feel's; never the parents'). Message thread only.
*/
class LookAndFeelCustom : public juce::ScalableLookAndFeel
{
public:
    /** One (framework colour id, colour) pair of the table every instance applies. */
    using ColourPair = std::pair<int, juce::Colour>;

    /** Applies the colour table over the V4 defaults; scale starts at 1.0. */
    LookAndFeelCustom();
    ~LookAndFeelCustom() override = default;

    /** The process-wide colour table (98 pairs, in the order applied), built on first use. */
    static const std::vector<ColourPair>& getCustomColours();

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** int(designSize x scale): the integer size rule of every drawing. */
    int scaled (float designSize) const noexcept { return (int) (designSize * scale); }

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelCustom)
};
