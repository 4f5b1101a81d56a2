/*
 * Turns a state text and an optional name into a share code, shows it, and hands it to the
 * clipboard or an e-mail draft. Every edit of the name goes through textEditorTextChanged(), which
 * rebuilds stateText from itself and the name field and then refreshes the read-only field. Both
 * buttons read stateText, not the field, so the two have to be updated together. setScale() sets
 * the window's size, and resized() places the children and sets their fonts from the same scale.
 */
#include "overlays/SharePresetOverlay.h"

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/SystemLauncher.h"
#include "overlays/PresetDialogs.h"
#include "ui/TextClipboard.h"

namespace
{
const juce::Colour captionColour { 0xff000000u };
const juce::Colour placeholderColour { 0xff808080u };

int scaled (float units, float s)
{
    // The cast drops the fraction, so the half in the design constants does the rounding: 15.5
    // gives 15 at scale 1.0 and 23 (from 23.25) at 1.5.
    return (int) (units * s);
}
} // namespace

SharePresetOverlay::SharePresetOverlay (const juce::String& text, const juce::String& titleToUse)
    : WindowOverlay (titleToUse)
{
    for (auto* button : { &copyButton, &emailButton })
    {
        button->setMouseClickGrabsKeyboardFocus (false); // the focus mark only after Tab
        button->setLookAndFeel (&overlayLookAndFeel);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The skin is declared before codeEditor in the class, so it is destroyed after the field that
    // uses it.
    codeEditor.setLookAndFeel (&textEditorLookAndFeel);
    codeEditor.setReadOnly (true);
    codeEditor.setMultiLine (true, true);
    // A click into the field selects the whole code, so that a copy from the keyboard takes all of
    // it and not a fragment.
    codeEditor.setSelectAllWhenFocused (true);
    addAndMakeVisible (codeEditor);

    nameEditor.setName ("sharePresetNameEditor");
    nameEditor.setInputRestrictions (AddUserPresetOverlay::maximumNameLength,
                                     AddUserPresetOverlay::allowedNameCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.setEscapeAndReturnKeysConsumed (false); // Escape goes on to the window, which closes
    nameEditor.setTextToShowWhenEmpty ("Preset Name (optional)", placeholderColour);
    nameEditor.setLookAndFeel (&overlayLookAndFeel);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    // The size change runs resized(), so the children have their bounds and fonts before the text
    // goes in.
    setSize (440, 370);

    // buildShareCode() reads stateText and the name field, so the text has to be stored first.
    stateText = text;
    codeEditor.setText (buildShareCode(), true);
    nameEditor.setText ({}, false);
}

SharePresetOverlay::~SharePresetOverlay()
{
    nameEditor.removeListener (this);
}

//==============================================================================
void SharePresetOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);

    const int x = scaled (15.5f, scale);
    // Takes off the left and the right margin of 15 units each: 440 px leave 410 px for a caption
    // at scale 1.0.
    const int lineWidth = getWidth() - scaled (30.5f, scale);
    drawCaption (g, "Copy & paste the following code to share or recall the current plug-in state.", x,
                 contentOrigin.y + scaled (30.5f, scale), lineWidth, captionColour);
    drawCaption (g,
                 "Optional: By specifying a preset name, this code will automatically try to create a user preset "
                 "(when pasted).",
                 x, contentOrigin.y + scaled (49.5f, scale), lineWidth, captionColour);
}

void SharePresetOverlay::resized()
{
    WindowOverlay::resized();

    const float s = scale;
    const int w = getWidth(), h = getHeight();

    codeEditor.setScrollBarThickness (scaled (8.5f, s));
    codeEditor.applyFontToAllText (FontStore::getRegularFont (13.0f * s));
    // The name field's text follows the scale as in the other name dialogs.
    nameEditor.applyFontToAllText (FontStore::getRegularFont (14.0f * s));

    nameEditor.setBounds (scaled (15.5f, s), scaled (75.5f, s), w - scaled (30.5f, s), scaled (20.5f, s));

    // The 45 units are three margins of 15: left, between the buttons, and right. At scale 1.0 a
    // width of 440 gives (440 - 45) / 2 = 197 px for each button; the second starts at 15 + 197 +
    // 15 = 227 and ends at 424. The pixel lost in the division widens the right margin to 16.
    const int buttonWidth = (w - scaled (45.5f, s)) / 2;
    const int buttonY = h - scaled (41.5f, s);
    copyButton.setBounds (scaled (15.5f, s), buttonY, buttonWidth, scaled (26.5f, s));
    emailButton.setBounds (copyButton.getRight() + scaled (15.5f, s), buttonY, buttonWidth, scaled (26.5f, s));

    // At scale 1.0 the field runs from y 104 to 319, and the buttons start at 370 - 41 = 329,
    // which leaves 10 px between them.
    codeEditor.setBounds (scaled (12.5f, s), scaled (104.5f, s), w - scaled (24.5f, s), scaled (215.5f, s));
}

void SharePresetOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);
    // Reads the scale member, so the base call has to come first. At 1.5 the window becomes 660 x
    // 555.
    setBounds (getX(), getY(), scaled (440.5f, scale), scaled (370.5f, scale));
    overlayLookAndFeel.scale = scale;
    textEditorLookAndFeel.scale = scale;
}

//==============================================================================
void SharePresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &copyButton)
    {
        // The selection only shows the user what was taken; the copied text comes from stateText.
        codeEditor.selectAll();
        TextClipboard::copyText (stateText);
    }
    else if (button == &emailButton)
    {
        SystemLauncher::openUrl (makeShareEmail (stateText));
    }
}

void SharePresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    // The result is the input of the next edit. Typing "A" and then "AB" replaces the first name,
    // because buildShareCode() cuts the attribute it finds after the element name before it adds
    // the new one.
    stateText = buildShareCode();
    codeEditor.setText (buildShareCode(), true);
}

void SharePresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{}

//==============================================================================
juce::String SharePresetOverlay::buildShareCode() const
{
    return buildShareCode (stateText, nameEditor.getText());
}

juce::String SharePresetOverlay::buildShareCode (const juce::String& t, const juce::String& n)
{
    const int firstBlank = t.indexOfChar (' ');
    // A text without a blank (-1) or with one at the very start (0) has no element name to split
    // off: head stays empty and the whole text goes on as tail.
    const auto head = firstBlank > 0 ? t.substring (0, firstBlank) : juce::String();

    // The preset name counts only where this function puts it: right after the element name. Any
    // other text of that form (a pasted state's attribute further on) is part of the state, and
    // cutting from it would drop the attributes before it.
    juce::String tail;
    const auto prefix = head + presetNamePrefix;
    if (head.isNotEmpty() && t.startsWith (prefix))
    {
        // The search starts behind the prefix, since the prefix itself ends in a quote that would
        // otherwise be found first.
        const int closingQuote = t.indexOfChar (prefix.length(), '"');
        tail = closingQuote >= 0 ? t.substring (closingQuote + 1) : t;
    }
    else
    {
        tail = head.isEmpty() ? t : t.substring (firstBlank);
    }

    if (n.isEmpty())
        return head + tail;
    // For t = P a="1" and n = X, head is P and tail keeps its leading blank, which gives P
    // _preset_name="X" a="1". With an empty n the same t comes back unchanged.
    return head + presetNamePrefix + n + "\"" + tail;
}

juce::URL SharePresetOverlay::makeShareEmail (const juce::String& code)
{
    const juce::String product (MorveltLabsAudioProcessor::productName);
    const auto body = "This e-mail contains a " + product
                      + " Preset. To load it, just copy and paste the code below into a " + product
                      + " instance.\n\n-------- copy code below this line --------\n\n" + code
                      + "\n\n-------- copy code above this line --------\n\n\n";
    // The subject and body are passed as plain text; juce::URL escapes the blanks, quotes and line
    // breaks when it writes the parameters into the address.
    return juce::URL ("mailto:").withParameter ("subject", product + " Preset").withParameter ("body", body);
}
