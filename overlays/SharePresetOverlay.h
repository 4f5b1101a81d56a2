#pragma once

#include "overlays/WindowOverlay.h"
#include "skins/LfTextEditor.h"
#include "ui/BetterTextEditor.h"

/**
    "SHARE PRESET": shows the current state as a line of text, the share code, which the user can
    put on the clipboard or send in an e-mail, and takes an optional preset name that the code
    carries as its first attribute (an instance that is given the code stores it under that name).

    The window has no confirm or cancel button and sends no messages: it stays open until its
    window's close button, or Escape, is pressed. Nothing is stored.

    Every size is a design constant with a half added, times the scale, truncated toward zero; the
    design size is 440 x 370 units. Message thread only.
*/
class SharePresetOverlay : public WindowOverlay, public juce::TextEditor::Listener
{
public:
    static constexpr const char* defaultTitle = "SHARE PRESET";
    /** The attribute that carries the preset name, as it follows the element name. */
    static constexpr const char* presetNamePrefix = " _preset_name=\"";

    /** The window for a state text (one line of XML, as the state copy writes it). */
    explicit SharePresetOverlay (const juce::String& stateText, const juce::String& title = defaultTitle);
    ~SharePresetOverlay() override;

    /** The panel and the two captions. */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Copy to Clipboard" selects the code and puts it on the clipboard; "Share via e-mail" opens
        an e-mail draft with the code through the system launcher. The window stays open. */
    void buttonClicked (juce::Button* button) override;

    /** The window overlay's scale, then 440 x 370 units. */
    void setScale (float s) override;

    /** An edit of the name: the code is rebuilt with it and shown. */
    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** Does nothing. */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    /** The name field. */
    juce::Component* getFieldToFocus() override { return &nameEditor; }

    /** The share code for stateText and the name as typed. */
    juce::String buildShareCode() const;

    /** The share code of a text t and a name n: t with a preset-name attribute holding n right
        after its element name (an attribute already there is replaced), or without one when n is
        empty. Only an attribute directly after the element name counts as the preset name (it is
        where this function puts it); the rest of t stays byte for byte as it was. n is not
        escaped: the name field admits no quote or markup character. */
    static juce::String buildShareCode (const juce::String& t, const juce::String& n);

    /** The e-mail draft with the code: a mailto URL with no recipient, a subject and a body. */
    static juce::URL makeShareEmail (const juce::String& code);

    LfTextEditor textEditorLookAndFeel; ///< the code field's look-and-feel
    juce::TextButton copyButton { "Copy to Clipboard" };
    juce::TextButton emailButton { "Share via e-mail" };
    juce::TextEditor codeEditor; ///< the share code, read-only
    BetterTextEditor nameEditor; ///< the optional preset name
    juce::String stateText;      ///< the share code as last built

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharePresetOverlay)
};
