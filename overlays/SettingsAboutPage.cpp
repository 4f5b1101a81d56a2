/*
 * Sets the page's parts up once in the constructor, places them anew at each resize and hands
 * clicks to openLinkOf() with a table of buttons and link functions. The text block starts empty,
 * as its content is written from outside, while the product name and the logo are filled in here.
 */
#include "overlays/SettingsAboutPage.h"

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/UpdateCheck.h"
#include "overlays/SettingsArtwork.h"
#include "overlays/SettingsTexts.h"

SettingsAboutPage::SettingsAboutPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse)
    : SettingsPage (windowToUse, lookAndFeelsToUse)
{
    productLabel.setName ({});
    // setLookAndFeel() takes no ownership, so the look-and-feel has to outlive the label.
    productLabel.setLookAndFeel (&lookAndFeels.bigLabel);
    productLabel.setBorderSize (juce::BorderSize<int> (0));
    productLabel.setText (MorveltLabsAudioProcessor::productName, juce::dontSendNotification);
    addAndMakeVisible (productLabel);
    logoButton.setShape (SettingsArtwork::createLogo(), true, true, false);
    logoButton.addListener (this);
    addAndMakeVisible (logoButton);
    setUpTextBlock (aboutText, {}, true, true);
    setUpIconButton (websiteButton, 0xf0ac, "Morvelt Labs website");
    setUpIconButton (twitterButton, 0xf099, "Morvelt Labs @ Twitter");
    setUpIconButton (facebookButton, 0xf09a, "Morvelt Labs Facebook page");
}

void SettingsAboutPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();
    const int ph = getHeight();
    const int iconWidth = units (26.0f);

    logoButton.setBounds (0, 0, iconWidth, units (25.0f));
    productLabel.setBounds (units (32.0f), 1, pw - units (84.0f), line);
    // The three icons are 26 units wide at steps of 28, which leaves gaps of 2 units; the last one
    // ends 2 units short of the right edge.
    websiteButton.setBounds (pw - units (84.0f), 0, iconWidth, line);
    facebookButton.setBounds (pw - units (56.0f), 0, iconWidth, line);
    twitterButton.setBounds (pw - units (28.0f), 0, iconWidth, line);
    const int t = a + units (10.0f);
    aboutText.setBorder (juce::BorderSize<int> (units (2.0f)));
    // The block ends at t + (ph - t + 5), 5 unscaled pixels below the page, where the page clips
    // it.
    aboutText.setBounds (0, t, pw, ph - t + 5);

    applyTextBlockFont ({ &aboutText });
    aboutText.setScrollBarThickness (units (8.0f));
}

void SettingsAboutPage::buttonClicked (juce::Button* button)
{
    // The logo is a button for its look only: a click on it opens nothing.
    openLinkOf (button, { { websiteButton, UpdateCheck::getProductPage },
                          { facebookButton, SettingsTexts::getFacebookPage },
                          { twitterButton, SettingsTexts::getTwitterPage } });
}
