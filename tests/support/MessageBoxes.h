#pragma once

// The message boxes (the framework's alert windows) a GUI test meets on the desktop: found by
// their title and words, waited for, counted, and their buttons and text.

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gravlow::test
{
/** The box's text: its one label holds the title, ". " and the message (its accessible text). */
inline juce::String boxText (juce::AlertWindow& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

/** The box's message, without its title. */
inline juce::String boxMessage (juce::AlertWindow& box)
{
    return boxText (box).fromFirstOccurrenceOf (box.getName() + ". ", false, false);
}

/** Whether the box's text has these words in it. */
inline bool boxSays (juce::AlertWindow& box, const juce::String& words)
{
    return boxText (box).contains (words);
}

/** The topmost box showing with this title (and, when given, these words in its text), or null. */
inline juce::AlertWindow* findBox (const juce::String& title, const juce::String& saying = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            box != nullptr && box->isShowing() && box->getName() == title
            && (saying.isEmpty() || boxSays (*box, saying)))
            return box;
    return nullptr;
}

/** The box findBox finds, once it shows: it waits up to timeoutMs (null when none has shown). */
inline juce::AlertWindow* waitForBox (const juce::String& title, const juce::String& saying = {},
                                      int timeoutMs = generousTimeoutMs)
{
    pumpMessages (timeoutMs, [&] { return findBox (title, saying) != nullptr; });
    return findBox (title, saying);
}

/** How many boxes there are on the desktop, shown or not. */
inline int countBoxes()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        n += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

/** The box's button with this text, or null. */
inline juce::TextButton* boxButton (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace gravlow::test
