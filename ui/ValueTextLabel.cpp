/*
 * Passes both editor callbacks on to juce::Label only while some component of this program has the
 * keyboard focus.
 */
#include "ui/ValueTextLabel.h"

void ValueTextLabel::textEditorTextChanged (juce::TextEditor& editor)
{
    if (! focusIsOutsideTheProgram())
        juce::Label::textEditorTextChanged (editor);
}

void ValueTextLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    if (! focusIsOutsideTheProgram())
        juce::Label::textEditorFocusLost (editor);
}
