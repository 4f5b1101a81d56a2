/*
 * Prepares the controls that the settings pages own and opens the addresses behind their links.
 * The setUp methods attach one of the window's look-and-feels and make the control a child of the
 * page; where they register the page as listener, clicks arrive in the derived page's own
 * buttonClicked. Fonts are applied separately, since they depend on the window's scale, and
 * openLinkOf passes a clicked link's address on to openPage.
 */
#include "overlays/SettingsPage.h"

#include "framework/SystemLauncher.h"

// Copies a struct of references, so the caller's struct may go, but the look-and-feels themselves
// must outlive the page's controls, which keep pointers to them.
SettingsPage::SettingsPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : window (windowToUse),
      lookAndFeels (lookAndFeelsToUse)
{}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setName ({});
    label.setLookAndFeel (&lookAndFeels.label);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
}

void SettingsPage::setUpTextBlock (juce::TextEditor& block, const juce::String& text, bool scrollBars,
                                   bool defaultIndents)
{
    block.setName ({});
    block.setPasswordCharacter (0);
    block.setLookAndFeel (&lookAndFeels.text);
    block.setMultiLine (true, true);
    block.setReadOnly (true);
    block.setCaretVisible (false);
    block.setBorder (juce::BorderSize<int> (0));
    if (! defaultIndents)
        block.setIndents (0, 0);
    if (! scrollBars)
        block.setScrollbarsShown (false);
    // The false keeps text change listeners from being called for this first text.
    block.setText (text, false);
    addAndMakeVisible (block);
}

void SettingsPage::setUpRadioToggle (juce::ToggleButton& toggle, int groupId, const juce::String& tooltip)
{
    // The caption is the component's name, so the toggle must have been given one before this
    // call.
    toggle.setButtonText (toggle.getName());
    toggle.setLookAndFeel (&lookAndFeels.overlay);
    // JUCE applies a radio group among children of the same parent, so an id needs to be unique
    // only within its page.
    toggle.setRadioGroupId (groupId);
    if (tooltip.isNotEmpty())
        toggle.setTooltip (tooltip);
    toggle.addListener (this);
    addAndMakeVisible (toggle);
}

void SettingsPage::setUpCheckBox (juce::ToggleButton& box, const juce::String& text)
{
    box.setButtonText (text);
    box.setLookAndFeel (&lookAndFeels.checkbox);
    box.addListener (this);
    addAndMakeVisible (box);
}

void SettingsPage::setUpLinkButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setLookAndFeel (&lookAndFeels.checkbox);
    button.addListener (this);
    addAndMakeVisible (button);
}

void SettingsPage::setUpIconButton (juce::TextButton& button, juce::juce_wchar glyph, const juce::String& tooltip)
{
    button.setButtonText (juce::String::charToString (glyph));
    button.setLookAndFeel (&lookAndFeels.symbol);
    button.setTooltip (tooltip);
    button.addListener (this);
    addAndMakeVisible (button);
}

void SettingsPage::setUpSlider (juce::Slider& slider, double minimum, double maximum, const juce::String& suffix)
{
    slider.setLookAndFeel (&lookAndFeels.overlay);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Label::outlineColourId, juce::Colour (0xff444444u));
    addAndMakeVisible (slider);
}

void SettingsPage::applyTextBlockFont (std::initializer_list<juce::TextEditor*> blocks)
{
    // setFont concerns text inserted later, while applyFontToAllText restyles what the block
    // holds; using both covers text written before or after this call.
    const auto font = window.getTextBlockFont();
    for (auto* block : blocks)
    {
        block->setFont (font);
        block->applyFontToAllText (font);
    }
}

void SettingsPage::openPage (const juce::URL& page)
{
    if (page.toString (true).isNotEmpty())
        SystemLauncher::openUrl (page);
}

void SettingsPage::openLinkOf (juce::Button* clicked, std::initializer_list<Link> links)
{
    // The address function runs only for the matching button, so the other links' URLs are not
    // built.
    for (const auto& link : links)
        if (clicked == &link.button)
            openPage (link.address());
}
