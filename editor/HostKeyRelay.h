#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keys for an open value text while the keyboard focus is with the host.

    A host that embeds the editor's window in one of its own (an LV2 host's plug window) may take
    the window system's keyboard focus onto its own window right after the double-click that
    opened a value text for typing: the text loses the focus (ValueTextLabel keeps it open), and
    the keys the window system still brings to the editor's window, or the host hands on to it,
    reach only the window's top component, which drops them. The relay listens to keys on that
    top component and hands the ones nobody took to the value text open inside the editor.
    Message thread.
*/
class HostKeyRelay : private juce::KeyListener
{
public:
    explicit HostKeyRelay (juce::Component& editorIn) : editor (editorIn) {}
    ~HostKeyRelay() override { detach(); }

    /** Follows the editor to the top component it now sits in (none when it is on the desktop
        itself); call whenever the editor's parents change. */
    void follow();

    /** The value text being edited inside the component, if one is. */
    static juce::TextEditor* findOpenValueText (juce::Component& within);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void detach();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> top;

    JUCE_DECLARE_NON_COPYABLE (HostKeyRelay)
};
