#pragma once

#include "framework/LocalDataReport.h"
#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlayCheckbox.h"
#include "skins/LookAndFeelOverlaySymbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The base of the settings window's pages: one component per page, shown in the window's page
    area and filling it. A page builds its controls in its constructor, lays them out in resized()
    and handles their clicks; what it needs of the window comes through Window.

    The ways a page sets up a control are the same on every page, so they are here: each adds the
    control to the page, makes it visible and draws it with the window's look-and-feel for its
    kind; the buttons also get the page as their listener.

    Message thread only.
*/
class SettingsPage : public juce::Component, protected juce::Button::Listener
{
public:
    /** The look-and-feels the window owns and scales, by the kind of control they draw. */
    struct LookAndFeels
    {
        LookAndFeelOverlay& overlay;          ///< radio toggles, sliders, the mouse switch
        LookAndFeelOverlayButton& label;      ///< the embossed headings
        LookAndFeelBigLabel& bigLabel;        ///< the product name
        LfTextEditor& text;                   ///< the text blocks (always at scale 1.0)
        LookAndFeelOverlayCheckbox& checkbox; ///< check boxes and link buttons
        LookAndFeelOverlaySymbol& symbol;     ///< icon buttons
    };

    /** What the pages use of the window that holds them. */
    class Window
    {
    public:
        virtual ~Window() = default;

        /** n design units at the window's scale: int ((n + 0.5) x scale). */
        virtual int units (float n) const noexcept = 0;

        /** The text blocks' font at the window's scale. */
        virtual juce::Font getTextBlockFont() const = 0;

        /** Sends an action message of the window ("changeSettings_...") to the editor. */
        virtual void tellEditor (const juce::String& message) = 0;

        /** A message box owned by the window: one button (also Return); Escape closes it without.
            onClosed, when given, receives whether the button closed it. */
        virtual void showReport (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed) = 0;

        /** A question box owned by the window whose Cancel is the default: Return, Escape and the
            keyboard focus are Cancel's. onAnswer receives true only for a click on the confirm
            button. */
        virtual void showConfirmation (const LocalDataConfirmation& confirmation,
                                       std::function<void (bool confirmed)> onAnswer) = 0;
    };

    SettingsPage (Window& window, const LookAndFeels& lookAndFeels);
    ~SettingsPage() override;

protected:
    int units (float n) const noexcept { return window.units (n); }

    /** The steps the pages lay their controls out by: the page's width, a heading's row
        (34 units), a link's row (24 units) and a line's height (22 units). */
    struct LayoutSteps
    {
        int width, row, linkRow, line;
    };
    LayoutSteps getLayoutSteps() const noexcept { return { getWidth(), units (34.0f), units (24.0f), units (22.0f) }; }

    /** A heading: no name, no border, text set without notification. */
    void setUpLabel (juce::Label& label, const juce::String& text);
    /** Read-only word-wrapped text without caret, border or (unless defaultIndents) indents. */
    void setUpTextBlock (juce::TextEditor& block, const juce::String& text, bool scrollBars,
                         bool defaultIndents = false);
    /** A toggle of a radio group, captioned with its name. */
    void setUpRadioToggle (juce::ToggleButton& toggle, int groupId, const juce::String& tooltip);
    void setUpCheckBox (juce::ToggleButton& box, const juce::String& text);
    void setUpLinkButton (juce::TextButton& button, const juce::String& text);
    /** A button showing one icon-font glyph. */
    void setUpIconButton (juce::TextButton& button, juce::juce_wchar glyph, const juce::String& tooltip);
    /** A vertical bar slider with whole steps; the page adds itself as listener where it cares. */
    void setUpSlider (juce::Slider& slider, double minimum, double maximum, const juce::String& suffix);

    /** Gives each block, and all the text already in it, the window's text block font. */
    void applyTextBlockFont (std::initializer_list<juce::TextEditor*> blocks);

    /** Opens one of the maker's pages (or the support mail); an empty address opens nothing. */
    static void openPage (const juce::URL& page);

    /** A button of the page that opens an address. */
    struct Link
    {
        juce::Button& button;
        juce::URL (*address)();
    };

    /** openPage with the address of the link whose button was clicked, if any. */
    static void openLinkOf (juce::Button* clicked, std::initializer_list<Link> links);

    Window& window;
    const LookAndFeels lookAndFeels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
