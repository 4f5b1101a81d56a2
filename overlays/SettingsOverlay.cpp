#include "overlays/SettingsOverlay.h"

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/SettingsXml.h"
#include "framework/SystemLauncher.h"
#include "framework/UpdateCheck.h"
#include "overlays/SettingsArtwork.h"
#include "overlays/SettingsTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::String glyphText (juce::juce_wchar codePoint)
{
    return juce::String::charToString (codePoint);
}

juce::MessageBoxIconType toIconType (LocalDataReport::Icon icon)
{
    switch (icon)
    {
        // clang-format off
        case LocalDataReport::Icon::information: return juce::MessageBoxIconType::InfoIcon;
        case LocalDataReport::Icon::warning:     return juce::MessageBoxIconType::WarningIcon;
        case LocalDataReport::Icon::none:        break;
    }
    // clang-format on
    return juce::MessageBoxIconType::NoIcon;
}

/** The button of a box with that text, among the box's children. */
juce::TextButton* findBoxButton (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

const char* const localDataIntro =
    "User preferences and presets are saved on your machine in the form of configuration files. The local data "
    "manager allows browsing, exporting and importing this data.\n\nImportant: These operations affect *all* KZR "
    "plugins, not just ";
} // namespace

const juce::String SettingsOverlay::pageNames[SettingsOverlay::numPages] = { "Sliders",    "Graphics",   "Processing",
                                                                             "AAX Config", "Local Data", "Updates",
                                                                             "Help",       "About" };

int SettingsOverlay::lastPage = 0;

//==============================================================================
SystemPackageFileChooser::SystemPackageFileChooser() = default;
SystemPackageFileChooser::~SystemPackageFileChooser() = default;

bool SystemPackageFileChooser::choose (bool forSaving, std::function<void (const juce::File&)> onChosen)
{
    if (chooser != nullptr)
        return false;

    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    chooser = std::make_unique<juce::FileChooser> (forSaving ? LocalDataPackage::exportChooserTitle
                                                             : LocalDataPackage::importChooserTitle,
                                                   desktop, LocalDataPackage::packageFilePattern);

    const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    juce::WeakReference<SystemPackageFileChooser> self (this);
    chooser->launchAsync (flags, [self, onChosen = std::move (onChosen)] (const juce::FileChooser& finished) {
        if (self == nullptr)
            return;
        const auto chosen = finished.getResult();
        // The chooser is not deleted from inside its own callback.
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->chooser.reset();
        });
        if (onChosen)
            onChosen (chosen);
    });
    return true;
}

//==============================================================================
SettingsOverlay::SettingsOverlay (const juce::String& titleToUse, int wrapperTypeToUse, StateManager* stateManagerToUse,
                                  const juce::File& makerFolder,
                                  std::unique_ptr<AdministratorRunner> administratorRunner)
    : SettingsOverlay (titleToUse, wrapperTypeToUse, stateManagerToUse, makerFolder,
                       std::make_unique<SettingsFolderAccess> (makerFolder, MorveltLabsAudioProcessor::productName,
                                                               std::move (administratorRunner)))
{}

SettingsOverlay::SettingsOverlay (const juce::String& titleToUse, int wrapperTypeToUse, StateManager* stateManagerToUse,
                                  const juce::File& makerFolder,
                                  std::unique_ptr<SettingsFolderAccess> folderAccessToUse)
    : WindowOverlay (titleToUse),
      wrapperType (wrapperTypeToUse),
      stateManager (stateManagerToUse),
      localData (makerFolder),
      fileChooser (std::make_unique<SystemPackageFileChooser>()),
      folderAccess (folderAccessToUse != nullptr
                        ? std::move (folderAccessToUse)
                        : std::make_unique<SettingsFolderAccess> (makerFolder, MorveltLabsAudioProcessor::productName))
{
    auto& sliders = pages[slidersPage];
    setUpLabel (sliders, dragModeLabel, "Continuous Drag");
    setUpRadioToggle (sliders, linearButton, 1, "Linear: Control movement proportional to mouse movement.");
    setUpRadioToggle (sliders, velocityButton, 1, "Velocity: Control movement depends on mouse speed.");
    setUpLabel (sliders, sensitivityLabel, "Drag Sensitivity");
    setUpSlider (sliders, sensitivitySlider, 1.0, 200.0, "%");
    sensitivitySlider.setDoubleClickReturnValue (true, 100.0);
    sensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    setUpLabel (sliders, mouseLabel, "Mouse Configuration");
    mouseButton.setLookAndFeel (&overlayLookAndFeel);
    mouseButton.addListener (this);
    sliders.addAndMakeVisible (mouseButton);
    setUpCheckBox (sliders, invertButtonsToggle, "Invert Left/Right Buttons");

    auto& graphics = pages[graphicsPage];
    setUpLabel (graphics, scaleLabel, "User Interface Scale");
    setUpRadioToggle (graphics, scale100Button, 22, {});
    setUpRadioToggle (graphics, scale125Button, 22, {});
    setUpRadioToggle (graphics, scale150Button, 22, {});
    setUpLabel (graphics, frameRateLabel, "Framerate");
    setUpSlider (graphics, frameRateSlider, 1.0, 100.0, " FPS");
    frameRateSlider.setValue (100.0, juce::dontSendNotification);
    frameRateSlider.setEnabled (false);

    auto& processing = pages[processingPage];
    setUpLabel (processing, processingLabel, "Processing");
    setUpTextBlock (processing, processingText, {}, true);
    setUpCheckBox (processing, highestQualityToggle, "Highest quality rendering");

    auto& aax = pages[aaxConfigPage];
    setUpLabel (aax, aaxLabel, "AAX Configuration");
    setUpTextBlock (aax, aaxIntroText,
                    "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.",
                    true);
    setUpTextBlock (aax, aaxStepModeText,
                    "Enable compatibility with automations created by early AAX versions of this plugin.", true);
    setUpCheckBox (aax, aaxStepModeToggle, "Force old step mode");
    setUpTextBlock (aax, aaxPluginIdText, SettingsTexts::getAaxPluginIdText(), true);
    setUpCheckBox (aax, aaxLegacyIdToggle, "Force legacy plugin ID compatibility");

    auto& help = pages[helpPage];
    setUpLabel (help, helpLabel, "Documentation and Support");
    setUpLinkButton (help, manualButton, "User manual");
    setUpLinkButton (help, videoButton, "Official video tutorial");
    setUpLinkButton (help, bugReportButton, "Report a bug");
    setUpLinkButton (help, supportButton, "Support");

    auto& updates = pages[updatesPage];
    setUpLabel (updates, updatesLabel, "Product Updates");
    setUpTextBlock (updates, updateStatusText, {}, false);
    setUpLinkButton (updates, checkUpdateButton, "Check for updates");
    setUpLinkButton (updates, downloadButton, "Download latest version");
    setUpLabel (updates, autoLookupLabel, "Automatic Lookups");
    setUpCheckBox (updates, autoUpdateToggle, autoUpdateToggle.getName());

    auto& local = pages[localDataPage];
    setUpLabel (local, localDataLabel, "Local Data Management");
    setUpTextBlock (local, localDataText, juce::String (localDataIntro) + MorveltLabsAudioProcessor::productName,
                    false);
    setUpLabel (local, importLabel, "Local Data Import");
    setUpTextBlock (local, importText,
                    "Imports a zipped local data package. This operation overwrites any previously present local data.",
                    false);
    setUpLabel (local, exportLabel, "Local Data Export");
    setUpTextBlock (local, exportText,
                    "Creates a zip file containing your Morvelt Labs specific local data: Preferences and presets.",
                    false);
    setUpLinkButton (local, importButton, "Import Zip");
    setUpLinkButton (local, exportButton, "Export Zip");
    setUpIconButton (local, deleteDataButton, 0xf1f8,
                     "Delete local data for all Morvelt Labs plugins. This includes all preferences and user presets. "
                     "Everything!");
    setUpIconButton (local, revealFolderButton, 0xf07c, "View the local data directory in Finder/Explorer.");

    auto& about = pages[aboutPage];
    productLabel.setName ({});
    productLabel.setLookAndFeel (&bigLabelLookAndFeel);
    productLabel.setBorderSize (juce::BorderSize<int> (0));
    productLabel.setText (MorveltLabsAudioProcessor::productName, juce::dontSendNotification);
    about.addAndMakeVisible (productLabel);
    logoButton.setShape (SettingsArtwork::createLogo(), true, true, false);
    logoButton.addListener (this);
    about.addAndMakeVisible (logoButton);
    setUpTextBlock (about, aboutText, {}, true, true);
    setUpIconButton (about, websiteButton, 0xf0ac, "Morvelt Labs website");
    setUpIconButton (about, twitterButton, 0xf099, "Morvelt Labs @ Twitter");
    setUpIconButton (about, facebookButton, 0xf09a, "Morvelt Labs Facebook page");

    // The tab column.
    for (int k = 0; k < numPages; ++k)
    {
        auto& tab = tabButtons[k];
        tab.setLookAndFeel (&overlayButtonLookAndFeel);
        tab.setButtonText (pageNames[k]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }
    tabButtons[0].setToggleState (true, juce::dontSendNotification);

    addChildComponent (updateMarker);
    updateMarker.setInterceptsMouseClicks (false, false);
    refreshUpdateMarker();

    addAndMakeVisible (pageHolder);

    setSize (units (460.0f), units (360.0f));
    selectPage (lastPage);
}

SettingsOverlay::~SettingsOverlay() = default;

//==============================================================================
void SettingsOverlay::setUpLabel (juce::Component& page, juce::Label& label, const juce::String& text)
{
    label.setName ({});
    label.setLookAndFeel (&overlayButtonLookAndFeel);
    label.setBorderSize (juce::BorderSize<int> (0));
    label.setText (text, juce::dontSendNotification);
    page.addAndMakeVisible (label);
}

void SettingsOverlay::setUpTextBlock (juce::Component& page, juce::TextEditor& block, const juce::String& text,
                                      bool scrollBars, bool defaultIndents)
{
    block.setName ({});
    block.setPasswordCharacter (0);
    block.setLookAndFeel (&textLookAndFeel);
    block.setMultiLine (true, true);
    block.setReadOnly (true);
    block.setCaretVisible (false);
    block.setBorder (juce::BorderSize<int> (0));
    if (! defaultIndents)
        block.setIndents (0, 0);
    if (! scrollBars)
        block.setScrollbarsShown (false);
    block.setText (text, false);
    page.addAndMakeVisible (block);
}

void SettingsOverlay::setUpRadioToggle (juce::Component& page, juce::ToggleButton& toggle, int groupId,
                                        const juce::String& tooltip)
{
    toggle.setButtonText (toggle.getName());
    toggle.setLookAndFeel (&overlayLookAndFeel);
    toggle.setRadioGroupId (groupId);
    if (tooltip.isNotEmpty())
        toggle.setTooltip (tooltip);
    toggle.addListener (this);
    page.addAndMakeVisible (toggle);
}

void SettingsOverlay::setUpCheckBox (juce::Component& page, juce::ToggleButton& box, const juce::String& text)
{
    box.setButtonText (text);
    box.setLookAndFeel (&checkboxLookAndFeel);
    box.addListener (this);
    page.addAndMakeVisible (box);
}

void SettingsOverlay::setUpLinkButton (juce::Component& page, juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setLookAndFeel (&checkboxLookAndFeel);
    button.addListener (this);
    page.addAndMakeVisible (button);
}

void SettingsOverlay::setUpIconButton (juce::Component& page, juce::TextButton& button, juce::juce_wchar glyph,
                                       const juce::String& tooltip)
{
    button.setButtonText (glyphText (glyph));
    button.setLookAndFeel (&symbolLookAndFeel);
    button.setTooltip (tooltip);
    button.addListener (this);
    page.addAndMakeVisible (button);
}

void SettingsOverlay::setUpSlider (juce::Component& page, juce::Slider& slider, double minimum, double maximum,
                                   const juce::String& suffix)
{
    slider.setLookAndFeel (&overlayLookAndFeel);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Label::outlineColourId, juce::Colour (0xff444444u));
    slider.addListener (this);
    page.addAndMakeVisible (slider);
}

//==============================================================================
void SettingsOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);

    for (auto* lookAndFeel : std::initializer_list<juce::ScalableLookAndFeel*> {
             &checkboxLookAndFeel, &bigLabelLookAndFeel, &overlayLookAndFeel, &symbolLookAndFeel })
        lookAndFeel->scale = s;

    setBounds (getX(), getY(), units (460.0f), units (360.0f));
    repaint();
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, units (50.0f), units (18.0f));

    // The tab column; the AAX tab has no place in it.
    int row = 0;
    const int tabX = units (15.0f), tabTop = units (15.0f), tabStep = units (23.0f);
    int updatesTabY = 0;
    for (int k = 0; k < numPages; ++k)
    {
        if (k == aaxConfigPage)
        {
            tabButtons[k].setBounds ({});
            continue;
        }
        const int y = tabTop + row++ * tabStep;
        tabButtons[k].setBounds (tabX, y, units (100.0f), units (22.0f));
        if (k == updatesPage)
            updatesTabY = y;
    }

    updateMarker.setBounds (units (66.0f), updatesTabY + units (6.0f), units (10.0f), units (10.0f));

    pageHolder.setBounds (units (120.0f), units (15.0f), getWidth() - units (135.0f), getHeight() - units (20.0f));
    for (auto& page : pages)
        page.setBounds (pageHolder.getLocalBounds());

    layOutPages();

    const auto font = FontStore::getRegularFont (14.0f * scale);
    for (auto* block : { &processingText, &updateStatusText, &localDataText, &importText, &exportText, &aboutText })
    {
        block->setFont (font);
        block->applyFontToAllText (font);
    }
    if (wrapperType == juce::AudioProcessor::wrapperType_AAX)
        for (auto* block : { &aaxIntroText, &aaxStepModeText, &aaxPluginIdText })
        {
            block->setFont (font);
            block->applyFontToAllText (font);
        }

    overlayLookAndFeel.scale = scale;
    aboutText.setScrollBarThickness (units (8.0f));
}

void SettingsOverlay::layOutPages()
{
    const int pw = pageHolder.getWidth();
    const int ph = pageHolder.getHeight();
    const int r = units (34.0f);
    const int a = units (24.0f);
    const int line = units (22.0f);

    // Sliders
    dragModeLabel.setBounds (0, 0, pw, line);
    velocityButton.setBounds (0, r, units (110.0f), line);
    linearButton.setBounds (units (110.0f), r, units (64.0f), line);
    sensitivityLabel.setBounds (0, 2 * r, pw, line);
    sensitivitySlider.setBounds (0, 3 * r, units (60.0f), units (18.0f));
    mouseLabel.setBounds (0, 4 * r, pw, line);
    invertButtonsToggle.setBounds (0, 5 * r, pw, line);
    mouseButton.setBounds (0, 6 * r, pw / 2 + units (30.0f), units (56.0f));

    // Graphics
    const int scaleStep = units (28.0f);
    scaleLabel.setBounds (0, 0, pw, line);
    scale100Button.setBounds (0, r, pw, line);
    scale125Button.setBounds (0, r + scaleStep, pw, line);
    scale150Button.setBounds (0, r + 2 * scaleStep, pw, line);
    const int f = 2 * r + 2 * scaleStep + units (10.0f);
    frameRateLabel.setBounds (0, f, pw, line);
    frameRateSlider.setBounds (0, f + r, units (60.0f), line);

    // Processing
    processingLabel.setBounds (0, 0, pw, line);
    processingText.setBounds (0, r, pw, units (45.0f));
    highestQualityToggle.setBounds (0, r + units (55.0f), pw, line);

    // AAX Config: only inside an AAX host, and then only its heading and introduction.
    if (wrapperType == juce::AudioProcessor::wrapperType_AAX)
    {
        aaxLabel.setBounds (0, 0, pw, line);
        aaxIntroText.setBounds (0, r, pw, units (35.0f));
    }

    // Help
    helpLabel.setBounds (0, 0, pw, line);
    manualButton.setBounds (0, r, pw, line);
    videoButton.setBounds (0, r + a, pw, line);
    bugReportButton.setBounds (0, 2 * r + a, pw, line);
    supportButton.setBounds (0, 2 * r + 2 * a, pw, line);

    // Updates
    const int statusGap = units (45.0f);
    updatesLabel.setBounds (0, 0, pw, line);
    updateStatusText.setBounds (0, r, pw, units (35.0f));
    checkUpdateButton.setBounds (0, r + statusGap, pw, line);
    downloadButton.setBounds (0, r + a + statusGap, pw, line);
    autoLookupLabel.setBounds (0, 2 * r + a + statusGap, pw, line);
    autoUpdateToggle.setBounds (0, 2 * r + 2 * a + statusGap, pw, line);

    // Local Data
    const int iconWidth = units (26.0f);
    localDataLabel.setBounds (0, 0, pw, line);
    deleteDataButton.setBounds (pw - units (56.0f), 0, iconWidth, line);
    revealFolderButton.setBounds (pw - units (28.0f), 0, iconWidth, line);
    localDataText.setBounds (0, r, pw, units (85.0f));
    const int e = r + units (98.0f);
    exportLabel.setBounds (0, e, units (240.0f), line);
    exportText.setBounds (0, e + a, pw, units (30.0f));
    const int x = e + a + units (35.0f);
    exportButton.setBounds (0, x, pw - units (100.0f), line);
    importLabel.setBounds (0, x + r, pw, line);
    importText.setBounds (0, x + r + a, pw, units (30.0f));
    importButton.setBounds (0, x + r + a + units (35.0f), pw, line);

    // About
    logoButton.setBounds (0, 0, iconWidth, units (25.0f));
    productLabel.setBounds (units (32.0f), 1, pw - units (84.0f), line);
    websiteButton.setBounds (pw - units (84.0f), 0, iconWidth, line);
    facebookButton.setBounds (pw - units (56.0f), 0, iconWidth, line);
    twitterButton.setBounds (pw - units (28.0f), 0, iconWidth, line);
    const int t = a + units (10.0f);
    aboutText.setBorder (juce::BorderSize<int> (units (2.0f)));
    aboutText.setBounds (0, t, pw, ph - t + 5);
}

//==============================================================================
void SettingsOverlay::selectPage (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) numPages))
        index = 0;

    for (int k = 0; k < numPages; ++k)
        tabButtons[k].setToggleState (k == index, juce::dontSendNotification);

    for (int i = pageHolder.getNumChildComponents(); --i >= 0;)
        pageHolder.removeChildComponent (i);

    pageHolder.addAndMakeVisible (pages[index]);
    currentPage = index;
    lastPage = index;
}

void SettingsOverlay::buttonClicked (juce::Button* button)
{
    // 1: the tabs.
    for (int k = 0; k < numPages; ++k)
        if (button == &tabButtons[k])
            selectPage (k);

    // 2: settings the editor stores (it reads the control back on the message).
    if (button == &linearButton || button == &velocityButton)
    {
        // The group turns the other toggle off with a click message of its own; only the one
        // the user switched on speaks.
        if (button->getToggleState())
            sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (button == &mouseButton)
    {
        invertButtonsToggle.setToggleState (! mouseButton.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &invertButtonsToggle)
    {
        mouseButton.setToggleState (! invertButtonsToggle.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (button == &highestQualityToggle)
    {
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    }
    else if (button == &autoUpdateToggle)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }

    // 3: actions.
    if (button == &manualButton)
        openPage (SettingsTexts::getManualPage());
    else if (button == &websiteButton || button == &downloadButton)
        openPage (UpdateCheck::getProductPage());
    else if (button == &facebookButton)
        openPage (SettingsTexts::getFacebookPage());
    else if (button == &twitterButton)
        openPage (SettingsTexts::getTwitterPage());
    else if (button == &bugReportButton)
        openPage (SettingsTexts::getBugReportPage());
    else if (button == &videoButton)
        openPage (SettingsTexts::getVideoTutorialPage());
    else if (button == &supportButton)
        openPage (SettingsTexts::getSupportMail());
    else if (button == &checkUpdateButton)
    {
        updateStatusText.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (button == &importButton)
        importLocalData();
    else if (button == &exportButton)
        exportLocalData();
    else if (button == &deleteDataButton)
        deleteLocalData();
    else if (button == &revealFolderButton)
        revealLocalDataFolder();
    else if (button == &scale100Button || button == &scale125Button || button == &scale150Button)
    {
        if (button->getToggleState())
            sendActionMessage ("changeSettings_scale");
    }
    else if (button == &aaxStepModeToggle)
        storeAaxFlag (aaxStepModeToggle, SettingsTexts::aaxStepModeKey);
    else if (button == &aaxLegacyIdToggle)
        storeAaxFlag (aaxLegacyIdToggle, SettingsTexts::aaxLegacyIdKey);
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &sensitivitySlider)
        sendActionMessage ("changeSettings_mouseSensitivity");
}

void SettingsOverlay::comboBoxChanged (juce::ComboBox*)
{}
void SettingsOverlay::timerCallback()
{}

void SettingsOverlay::asyncUrlTextLoaded (AsyncUrl*, const juce::String&)
{
    refreshUpdateMarker();
}

void SettingsOverlay::asyncUrlFailed (AsyncUrl*, const juce::String&)
{
    refreshUpdateMarker();
}

//==============================================================================
void SettingsOverlay::setUpdateStatus (const juce::String& errorText)
{
    if (stateManager == nullptr)
        return;

    const auto status = UpdateCheck::describeStatus (errorText, *stateManager, UpdateCheck::getNowMs());
    updateStatusText.setText (status.text, false);

    switch (status.buttons)
    {
        case UpdateCheck::StatusButtons::both:
            checkUpdateButton.setEnabled (true);
            downloadButton.setEnabled (true);
            break;
        case UpdateCheck::StatusButtons::checkOnly:
            checkUpdateButton.setEnabled (true);
            downloadButton.setEnabled (false);
            break;
        case UpdateCheck::StatusButtons::keep: break;
    }

    refreshUpdateMarker();
}

void SettingsOverlay::refreshUpdateMarker()
{
    const bool available =
        stateManager != nullptr
        && UpdateCheck::compareWithRunningVersion (UpdateCheck::readStoredCheck (*stateManager).version)
               .updateAvailable;
    updateMarker.setVisible (available);
}

//==============================================================================
void SettingsOverlay::openPage (const juce::URL& page)
{
    if (page.toString (true).isNotEmpty())
        SystemLauncher::openUrl (page);
}

bool SettingsOverlay::storeSetting (const juce::String& section, const juce::String& key, const juce::String& value)
{
    if (stateManager != nullptr && stateManager->setSetting (section, key, value))
        return true;

    LocalDataReport failed;
    failed.title = SettingsTexts::settingNotSavedTitle;
    const auto path = stateManager != nullptr && stateManager->settingsFilePath.isNotEmpty()
                          ? stateManager->settingsFilePath
                          : getMakerFolderPath (stateManager != nullptr ? stateManager->settingsFileName
                                                                        : juce::String ("KZR Gravlow.conf"));
    failed.message = SettingsTexts::makeSettingNotSavedMessage (path);
    failed.icon = LocalDataReport::Icon::warning;
    failed.overSettingsWindow = false;
    showReport (failed, {});
    return false;
}

void SettingsOverlay::storeAaxFlag (juce::ToggleButton& toggle, const char* key)
{
    // Only an AAX host offers these; elsewhere the toggles have no place and change nothing.
    if (wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;

    const bool active = toggle.getToggleState();
    if (! storeSetting (SettingsTexts::aaxSection, key, active ? "1" : "0"))
    {
        toggle.setToggleState (! active, juce::dontSendNotification);
        return;
    }

    const bool legacyId = juce::String (key) == SettingsTexts::aaxLegacyIdKey;
    if (legacyId)
        SettingsTexts::deleteAaxPluginCache (SettingsTexts::getAaxPluginCacheFile());

    LocalDataReport notice;
    notice.succeeded = true;
    notice.title = "Flag updated";
    notice.message =
        legacyId ? SettingsTexts::makeLegacyIdMessage (active) : SettingsTexts::makeStepModeMessage (active);
    notice.overSettingsWindow = false;
    showReport (notice, {});
}

//==============================================================================
void SettingsOverlay::exportLocalData()
{
    const auto exportable = localData.checkExportable();
    if (! exportable.wasOk())
    {
        showReport (exportable, {});
        return;
    }

    juce::Component::SafePointer<SettingsOverlay> self (this);
    fileChooser->choose (true, [self] (const juce::File& target) {
        if (self != nullptr && target != juce::File())
            self->showReport (self->localData.exportTo (target), {});
    });
}

void SettingsOverlay::importLocalData()
{
    juce::Component::SafePointer<SettingsOverlay> self (this);
    fileChooser->choose (false, [self] (const juce::File& package) {
        if (self != nullptr && package != juce::File())
            self->showReport (self->localData.importFrom (package), {});
    });
}

void SettingsOverlay::deleteLocalData()
{
    juce::Component::SafePointer<SettingsOverlay> self (this);
    showConfirmation (
        LocalDataPackage::getFirstDeletionConfirmation (LocalDataPackage::getUserFullName()), [self] (bool first) {
            if (self == nullptr || ! first)
                return;
            self->showConfirmation (LocalDataPackage::getSecondDeletionConfirmation(), [self] (bool second) {
                if (self != nullptr && second)
                    self->showReport (self->localData.deleteLocalData(), {});
            });
        });
}

void SettingsOverlay::revealLocalDataFolder()
{
    // Without a folder there is nothing to show.
    localData.revealFolder();
}

//==============================================================================
void SettingsOverlay::setPackageFileChooser (std::unique_ptr<PackageFileChooser> chooser)
{
    if (chooser != nullptr)
        fileChooser = std::move (chooser);
}

void SettingsOverlay::showMessage (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed)
{
    showReport (report, std::move (onClosed));
}

void SettingsOverlay::showReport (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed)
{
    auto* associated = report.overSettingsWindow ? this : nullptr;
    auto* box = overlayLookAndFeel.createAlertWindow (report.title, report.message, {}, {}, {},
                                                      toIconType (report.icon), 0, associated);
    box->setLookAndFeel (&overlayLookAndFeel);
    box->addButton (report.buttonText.isEmpty() ? juce::String ("OK") : report.buttonText, 1,
                    juce::KeyPress (juce::KeyPress::returnKey));

    showBox (box, [onClosed = std::move (onClosed)] (int result) {
        if (onClosed)
            onClosed (result == 1);
    });
}

void SettingsOverlay::showConfirmation (const LocalDataConfirmation& confirmation,
                                        std::function<void (bool confirmed)> onAnswer)
{
    auto* box = overlayLookAndFeel.createAlertWindow (confirmation.title, confirmation.message, {}, {}, {},
                                                      juce::MessageBoxIconType::QuestionIcon, 0, this);
    box->setLookAndFeel (&overlayLookAndFeel);
    box->addButton (confirmation.confirmButton, 1);
    box->addButton (confirmation.cancelButton, 0, juce::KeyPress (juce::KeyPress::returnKey),
                    juce::KeyPress (juce::KeyPress::escapeKey));

    // Neither a key nor the focus may confirm: the confirm button takes no focus and has no
    // shortcut, so Return (and the space bar) reach Cancel.
    auto* confirm = findBoxButton (*box, confirmation.confirmButton);
    auto* cancel = findBoxButton (*box, confirmation.cancelButton);
    if (confirm != nullptr)
        confirm->setWantsKeyboardFocus (false);

    showBox (box, [onAnswer = std::move (onAnswer)] (int result) {
        if (onAnswer)
            onAnswer (result == 1);
    });

    if (cancel != nullptr)
        cancel->grabKeyboardFocus();
}

void SettingsOverlay::showBox (juce::AlertWindow* box, std::function<void (int result)> onResult)
{
    openBoxes.add (box);

    juce::Component::SafePointer<SettingsOverlay> self (this);
    box->enterModalState (
        true, juce::ModalCallbackFunction::create ([self, box, onResult = std::move (onResult)] (int result) {
            // A box closed with its window answers nobody.
            if (self == nullptr)
                return;
            self->openBoxes.removeObject (box);
            if (onResult)
                onResult (result);
        }),
        false);
}
