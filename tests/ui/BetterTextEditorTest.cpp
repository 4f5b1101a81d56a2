// BetterTextEditor runs the framework's focus-lost handling when it gains focus.

#include "ui/BetterTextEditor.h"

#include <gtest/gtest.h>

namespace juce
{
// The message loop's single step (declared by juce_events for its own dispatch loop); used to
// deliver the editor's posted focus notification without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {}
}

struct FocusLog : juce::TextEditor::Listener
{
    int lost = 0;
    void textEditorFocusLost (juce::TextEditor&) override { ++lost; }
};

template <typename Editor>
struct Observed
{
    Observed()
    {
        editor.setText ("User preset", juce::dontSendNotification);
        editor.setSelectAllWhenFocused (true);
        editor.setBounds (0, 0, 200, 24);
        editor.addListener (&log);
        deliverPendingMessages();
    }

    ~Observed() { editor.removeListener (&log); }

    Editor editor;
    FocusLog log;
};
} // namespace

TEST (BetterTextEditor, GainingFocusRunsTheFocusLostHandling)
{
    for (auto cause : { juce::Component::focusChangedByMouseClick, juce::Component::focusChangedByTabKey,
                        juce::Component::focusChangedDirectly })
    {
        // The framework editor selects all its text on focus and posts nothing.
        Observed<juce::TextEditor> plain;
        plain.editor.focusGained (cause);
        deliverPendingMessages();
        EXPECT_FALSE (plain.editor.getHighlightedRegion().isEmpty());
        EXPECT_EQ (plain.log.lost, 0);

        Observed<BetterTextEditor> better;
        better.editor.focusGained (cause);
        deliverPendingMessages();
        EXPECT_TRUE (better.editor.getHighlightedRegion().isEmpty()) << "focus-gained handling never runs";
        EXPECT_EQ (better.log.lost, 1) << "the focus-lost notification is posted";
    }
}

TEST (BetterTextEditor, LosingFocusBehavesAsTheFrameworkEditor)
{
    Observed<BetterTextEditor> better;
    better.editor.focusLost (juce::Component::focusChangedDirectly);
    deliverPendingMessages();
    EXPECT_EQ (better.log.lost, 1);
    EXPECT_EQ (better.editor.getText(), "User preset");
}
