#pragma once

// What the overlay tests share: a receiver that records an overlay's messages in the order they
// arrive, and key presses typed into a component as the keyboard would deliver them.

#include "overlays/AbstractOverlay.h"
#include "support/DesktopInput.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** Listens to one overlay's change and action messages and records them: "change" for a change
    message, the action string for an action message. */
class MessageRecorder : public juce::ChangeListener, public juce::ActionListener
{
public:
    explicit MessageRecorder (AbstractOverlay& overlayToWatch) : overlay (overlayToWatch)
    {
        overlay.addChangeListener (this);
        overlay.addActionListener (this);
    }

    ~MessageRecorder() override
    {
        overlay.removeChangeListener (this);
        overlay.removeActionListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { messages.add ("change"); }
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    /** Delivers what is queued (messages are never delivered from inside the call that sends them). */
    static void settle() { EXPECT_TRUE (deliverPostedMessages()); }

    AbstractOverlay& overlay;
    juce::StringArray messages;
};

/** Types text into target one key at a time, then delivers the notifications. */
inline void typeInto (juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        target.keyPressed (keyFor (c));
    EXPECT_TRUE (deliverPostedMessages());
}

/** Clears a text field with select-all and delete keys. */
inline void clearField (juce::TextEditor& field)
{
    field.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    field.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (deliverPostedMessages());
}

/** Return in target, then the notifications. */
inline void pressReturn (juce::Component& target)
{
    target.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (deliverPostedMessages());
}

/** A click on button as its own click handling delivers it (a disabled button does nothing). */
inline void clickButton (juce::Button& button)
{
    button.triggerClick();
    EXPECT_TRUE (deliverPostedMessages());
}
} // namespace gravlow::test
