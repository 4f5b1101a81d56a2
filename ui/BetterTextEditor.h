#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The text field of the preset-name, rename and share overlays. It behaves as juce::TextEditor,
    except that gaining keyboard focus runs the framework's focus-lost handling (close the undo
    transaction, stop the caret, post the focus-lost notification), never its focus-gained handling
    (which would select all text and start the caret). Message thread.
*/
class BetterTextEditor : public juce::TextEditor
{
public:
    BetterTextEditor() = default;
    ~BetterTextEditor() override;

    void focusGained (juce::Component::FocusChangeType cause) override;
    void focusLost (juce::Component::FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterTextEditor)
};
