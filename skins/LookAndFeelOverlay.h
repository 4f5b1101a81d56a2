#pragma once

#include "ui/FontStore.h"
#include "ui/ScalableLookAndFeel.h"

/** The look of the plug-in's panels and dialogs: light grey embossed buttons with a soft shadow,
    round radio-style tick boxes, alert boxes with a gradient header, dialog windows with a
    gradient title bar and a single dark cross as close button.

    The editor makes one instance the process-wide default look-and-feel, so components without a
    look-and-feel of their own (the framework's alert and document windows included) draw with it;
    every overlay owns a further one. The owner writes scale. Menus drawn with it use the
    framework's V4 items with this font and these sizes. Its tooltips report their bounds at
    (0, 0), so it is never given to a TooltipWindow. Message thread only.
*/
class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
public:
    /** The V4 defaults overwritten by the overlay colour table; scale 1.0. */
    LookAndFeelOverlay();
    ~LookAndFeelOverlay() override = default;

    /** Open Sans Regular for every font. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    /** A black shadow of radius int(1.5 x scale), no offset. */
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    //==============================================================================
    // Buttons, tick boxes and combo boxes: one embossed body.

    /** The font of drawButtonText: Regular 14 x scale. */
    virtual juce::Font getButtonFont();
    /** The button body shared by buttons, combo boxes and check boxes: a soft shadow, a white rim
        and a light vertical gradient (darker when down), at half opacity when disabled. The
        gradient runs from y 2 to h - 4 in g's coordinates, whatever x and y. */
    virtual void drawButtonShape (juce::Graphics&, bool isOver, bool isDown, bool isEnabled, float x, float y, float w,
                                  float h);

    /** drawButtonShape over the whole button, and the keyboard focus mark while the button has the
        focus; the colour argument is not used. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    /** A round box, enlarged by the scale; a ticked box shows a black dot. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;

    /** The button shape from the arrow button's origin with the whole box's size. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    /** Regular, min(0.85 x box height, 15), not scaled. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    //==============================================================================
    // Alert windows and dialog windows.

    /** A non-opaque alert window. One button returns 0 (Escape and Return); with two, the first
        returns 1 (Return and its first letter) and the second 0 (Escape and its first letter);
        with three, 1, 2 (their first letters) and 0 (Escape); any other count gets no buttons. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    /** 0: no task-bar entry and no native drop shadow. */
    int getAlertBoxWindowFlags() override;
    /** int(22.5 x scale). */
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** A light gradient with the title left-aligned in bold, kept clear of any control that the
        window holds in its title bar (WindowTitleSpace::clearOfControls). */
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    /** A dark cross for the close button; no minimise or maximise buttons. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    //==============================================================================
    // Text fields, labels and bar-style number fields.

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** A label at rest gets a 1-px black frame, its text inside the label's side borders; one
        being edited its outline colour; one whose text colour is transparent (there for screen
        readers only) nothing but its background. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** Regular 14 x scale; the label's own font is not used. */
    juce::Font getLabelFont (juce::Label&) override;

    /** No track and no thumb: a frame and a bevel (bar-style number fields). */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    //==============================================================================
    // Tooltips and menus. The framework's ...WithOptions menu calls forward to the menu operations.

    /** The tooltip text word-wrapped, left-justified, Regular 14 x scale, balanced lines at most
        int(300.5 x scale) wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
    /** The tip's size at (0, 0), whatever the mouse position and parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** Regular 14 x scale. */
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    // Keeps the shared typefaces alive while this look-and-feel draws.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlay)
};
