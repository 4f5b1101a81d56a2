/*
 * Moves a single key listener from one top component to the next as the editor is reparented, and
 * passes keys to the first showing text editor found by a depth-first search of the labels.
 */
#include "editor/HostKeyRelay.h"

void HostKeyRelay::follow()
{
    auto* newTop = editor.getTopLevelComponent();
    if (newTop == &editor)
        newTop = nullptr;
    // Prevents removing and adding the listener again when the top component has not changed.
    if (newTop == top.getComponent())
        return;
    detach();
    top = newTop;
    if (newTop != nullptr)
        newTop->addKeyListener (this);
}

void HostKeyRelay::detach()
{
    // SafePointer yields null once the old top component is deleted, leaving nothing to unregister
    // from.
    if (auto* old = top.getComponent())
        old->removeKeyListener (this);
    top = nullptr;
}

juce::TextEditor* HostKeyRelay::findOpenValueText (juce::Component& within)
{
    for (auto* child : within.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (auto* text = label->getCurrentTextEditor(); text != nullptr && text->isShowing())
                return text;
        if (auto* text = findOpenValueText (*child))
            return text;
    }
    return nullptr;
}

bool HostKeyRelay::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key the focused text had, and left, is not handed to it a second time.
    auto* text = findOpenValueText (editor);
    if (text == nullptr || text->hasKeyboardFocus (false))
        return false;
    return text->keyPressed (key);
}
