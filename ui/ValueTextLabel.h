#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A slider's value text: the framework's label, except that while it is open for typing it stays
    open when the keyboard focus leaves the program's windows altogether. The framework's label
    takes its text and closes the moment its editor loses the focus or its text changes without
    the focus; a host that embeds the editor's window may take the window system's focus onto its
    own window right after the click that opened the text, and then hand on the keys typed over
    the editor: the text must still be there to take them, and Return or Escape ends it as ever.
    A focus that moves to another component of the program closes it as before.
*/
class ValueTextLabel : public juce::Label
{
public:
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

private:
    /** Whether no component of the program has the keyboard focus now. */
    static bool focusIsOutsideTheProgram() { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }
};
