#include "ui/BetterTextEditor.h"

BetterTextEditor::~BetterTextEditor() = default;

void BetterTextEditor::focusGained (juce::Component::FocusChangeType cause)
{
    // Deliberately the focus-lost handling: entering the field never selects its text or starts
    // the framework's focus-gained behaviour.
    juce::TextEditor::focusLost (cause);
}

void BetterTextEditor::focusLost (juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
}
