#pragma once

#include "overlays/SettingsPage.h"

/** The settings window's "About" page: the product's mark and name, links to the maker's
    website and social pages, and the version, build and format text the editor writes.
    Message thread only. */
class SettingsAboutPage final : public SettingsPage
{
public:
    SettingsAboutPage (Window& window, const LookAndFeels& lookAndFeels);

    void resized() override;

    juce::Label productLabel;
    juce::ShapeButton logoButton {
        {}, juce::Colour (0xff000000u), juce::Colour (0xff000000u), juce::Colour (0xff000000u)
    };
    juce::TextEditor aboutText;
    juce::TextButton websiteButton, twitterButton, facebookButton;

private:
    void buttonClicked (juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsAboutPage)
};
