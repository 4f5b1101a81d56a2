#pragma once

#include "ui/FontStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings window's mouse-buttons switch: a mouse drawn from above between the two button
    captions. On (the buttons not inverted) the left side reads "Continuous" and the right side
    "Stepped"; off, the captions swap. A click toggles it. Message thread only. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    MouseToggleButton();
    ~MouseToggleButton() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The mouse, in its own coordinates (SettingsArtwork::createMouseDrawing). */
    juce::Path mousePath;

private:
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseToggleButton)
};

/** A round blue badge with a white exclamation mark: marks the settings window's "Updates" tab
    while an update is available. Message thread only. */
class MenuMarker : public juce::Component
{
public:
    static constexpr juce::uint32 badgeColour = 0xff0084f2;
    static constexpr juce::juce_wchar glyph = 0xf12a;

    MenuMarker() = default;
    ~MenuMarker() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuMarker)
};
