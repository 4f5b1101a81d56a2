#pragma once

#include "framework/AsyncUrl.h"
#include "framework/LocalDataPackage.h"
#include "framework/SettingsFolderAccess.h"
#include "framework/StateManager.h"
#include "overlays/AfterShown.h"
#include "overlays/SettingsControls.h"
#include "overlays/WindowOverlay.h"
#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelOverlayCheckbox.h"

#include <functional>
#include <memory>

/** Asks the user for a local data package file: the export's target or the import's source. The
    settings window owns one; tests put in one that answers by itself. Message thread. */
class PackageFileChooser
{
public:
    virtual ~PackageFileChooser() = default;

    /** Opens the save chooser (forSaving: overwrite warning) or the open chooser, both starting on
        the desktop and offering "*.zip". onChosen comes later on the message thread with the file,
        or with juce::File() when the user cancelled; never from inside this call and never after
        this object is gone. False (and nothing opens) while an earlier choice is still open. */
    virtual bool choose (bool forSaving, std::function<void (const juce::File&)> onChosen) = 0;
};

/** The framework's file chooser, launched asynchronously. */
class SystemPackageFileChooser : public PackageFileChooser
{
public:
    SystemPackageFileChooser();
    ~SystemPackageFileChooser() override;

    bool choose (bool forSaving, std::function<void (const juce::File&)> onChosen) override;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SystemPackageFileChooser)
    JUCE_DECLARE_NON_COPYABLE (SystemPackageFileChooser)
};

//==============================================================================
/**
    The settings window: a column of page tabs and eight pages ("Sliders", "Graphics",
    "Processing", "AAX Config", "Local Data", "Updates", "Help", "About"), 460 x 360 units. The
    page last shown in the process opens again in the next window.

    The window holds no settings of its own. The editor sets the controls' states after building
    it and writes the "Processing" and "About" texts; when the user changes a setting the editor
    keeps, the window sends a "changeSettings_..." action message and the editor reads the control
    back (the controls are public for that). The window itself writes only the two AAX flags of
    the product settings, opens the maker's pages through SystemLauncher, and runs the local data
    operations (LocalDataPackage) behind its file choosers and confirmations. Each window checks
    that the settings folder can be written (SettingsFolderAccess) once it is first shown, on a
    message after the code that showed it: the check's boxes then come after the window's own
    modal state and take the input, and a window closed before that checks nothing.

    The update status is computed from the stored answer of the last update check
    (UpdateCheck::describeStatus), and so is the badge on the "Updates" tab: the window needs
    nothing of the editor for either. The editor runs the check and calls setUpdateStatus when it
    ends.

    Every size is n design units = int ((n + 0.5) x scale). Message boxes are asynchronous,
    drawn with the window's overlay look-and-feel and owned by the window: closing the window
    closes them, and their answers then do nothing.

    Message thread only.
*/
class SettingsOverlay : public WindowOverlay,
                        public juce::Slider::Listener,
                        public juce::TextEditor::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Timer,
                        public AsyncUrl::Listener,
                        public SettingsFolderAccess::Presenter
{
public:
    static constexpr const char* defaultTitle = "SETTINGS";

    enum Page
    {
        slidersPage = 0,
        graphicsPage,
        processingPage,
        aaxConfigPage,
        localDataPage,
        updatesPage,
        helpPage,
        aboutPage,
        numPages
    };

    /** The window for a processor: its wrapper type (a juce::AudioProcessor::WrapperType) and
        its state manager. makerFolder and administratorRunner are the local data's folder and the
        ownership repair's elevation tool (tests replace both). */
    SettingsOverlay (const juce::String& title, int wrapperType, StateManager* stateManager,
                     const juce::File& makerFolder = LocalDataPackage::getDefaultMakerFolder(),
                     std::unique_ptr<AdministratorRunner> administratorRunner = std::make_unique<PkexecRunner>());
    /** The same with a settings-folder check of the caller's, which examines makerFolder (tests
        put in a stand-in for a folder of another user). */
    SettingsOverlay (const juce::String& title, int wrapperType, StateManager* stateManager,
                     const juce::File& makerFolder, std::unique_ptr<SettingsFolderAccess> folderAccess);
    ~SettingsOverlay() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then every look-and-feel of the window but the text blocks',
        then 460 x 360 units. */
    void setScale (float s) override;

    /** sensitivitySlider sends "changeSettings_mouseSensitivity"; other sliders nothing. */
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;

    /** Both refresh the "Updates" badge from the stored answer. */
    void asyncUrlTextLoaded (AsyncUrl*, const juce::String& text) override;
    void asyncUrlFailed (AsyncUrl*, const juce::String& status) override;

    /** Shows page index (0 .. 7): its tab on, every other off; remembered for the next window. */
    void selectPage (int index);

    /** The "Updates" page's text and buttons: errorText after a failed check, else the stored
        answer's status (UpdateCheck::describeStatus); the badge follows the stored answer too. */
    void setUpdateStatus (const juce::String& errorText);

    /** Replaces the file chooser of the local data page. */
    void setPackageFileChooser (std::unique_ptr<PackageFileChooser> chooser);

    /** The settings-folder check's messages, as boxes of this window. */
    void showMessage (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed) override;

    /** n design units at the window's scale: int ((n + 0.5) x scale). */
    int units (float n) const noexcept { return (int) ((n + 0.5f) * scale); }

    /** The page components and tabs, for tests. */
    juce::Component& getPage (int index) { return pages[juce::jlimit (0, numPages - 1, index)]; }
    juce::ToggleButton& getTab (int index) { return tabButtons[juce::jlimit (0, numPages - 1, index)]; }
    int getCurrentPage() const noexcept { return currentPage; }

    static const juce::String pageNames[numPages];
    /** The page last selected by any settings window of the process (message thread). */
    static int lastPage;

    //==============================================================================
    // Look-and-feels beside the four of AbstractOverlay.
    LfTextEditor textLookAndFeel; ///< the text blocks; keeps scale 1.0
    LookAndFeelOverlayCheckbox checkboxLookAndFeel;
    LookAndFeelOverlaySymbol symbolLookAndFeel;

    // "Sliders"
    juce::Label dragModeLabel;
    juce::ToggleButton linearButton { "Linear" };
    juce::ToggleButton velocityButton { "Velocity" };
    juce::Label sensitivityLabel;
    juce::Slider sensitivitySlider;
    juce::Label mouseLabel;
    MouseToggleButton mouseButton;
    juce::ToggleButton invertButtonsToggle;

    // "Graphics"
    juce::Label scaleLabel;
    juce::ToggleButton scale100Button { "100%" };
    juce::ToggleButton scale125Button { "125%" };
    juce::ToggleButton scale150Button { "150%" };
    juce::Label frameRateLabel;
    juce::Slider frameRateSlider;

    // "Help"
    juce::Label helpLabel;
    juce::TextButton manualButton, videoButton, bugReportButton, supportButton;

    // "Updates"
    juce::Label updatesLabel;
    juce::TextEditor updateStatusText;
    juce::TextButton checkUpdateButton, downloadButton;
    juce::Label autoLookupLabel;
    juce::ToggleButton autoUpdateToggle { "Check for updates (once per day)" };

    // "Local Data"
    juce::Label localDataLabel;
    juce::TextEditor localDataText;
    juce::Label importLabel;
    juce::TextEditor importText;
    juce::Label exportLabel;
    juce::TextEditor exportText;
    juce::TextButton importButton, exportButton, deleteDataButton, revealFolderButton;

    // "AAX Config"
    juce::Label aaxLabel;
    juce::TextEditor aaxIntroText, aaxStepModeText;
    juce::ToggleButton aaxStepModeToggle;
    juce::TextEditor aaxPluginIdText;
    juce::ToggleButton aaxLegacyIdToggle;

    // "Processing"
    juce::Label processingLabel;
    juce::TextEditor processingText;
    juce::ToggleButton highestQualityToggle;

    // "About"
    juce::Label productLabel;
    juce::ShapeButton logoButton {
        {}, juce::Colour (0xff000000u), juce::Colour (0xff000000u), juce::Colour (0xff000000u)
    };
    juce::TextEditor aboutText;
    juce::TextButton websiteButton, twitterButton, facebookButton;

    int latencySamples = 0;  ///< written by the editor with the "Processing" text
    double sampleRate = 0.0; ///< likewise
    const int wrapperType;   ///< the processor's juce::AudioProcessor::WrapperType
    StateManager* const stateManager;

private:
    void setUpLabel (juce::Component& page, juce::Label& label, const juce::String& text);
    void setUpTextBlock (juce::Component& page, juce::TextEditor& block, const juce::String& text, bool scrollBars,
                         bool defaultIndents = false);
    // clang-format off
    void setUpRadioToggle (juce::Component& page, juce::ToggleButton& toggle, int groupId, const juce::String& tooltip);
    void setUpCheckBox (juce::Component& page, juce::ToggleButton& box, const juce::String& text);
    void setUpLinkButton (juce::Component& page, juce::TextButton& button, const juce::String& text);
    void setUpIconButton (juce::Component& page, juce::TextButton& button, juce::juce_wchar glyph, const juce::String& tooltip);
    void setUpSlider (juce::Component& page, juce::Slider& slider, double minimum, double maximum, const juce::String& suffix);
    // clang-format on

    void layOutPages();
    void refreshUpdateMarker();

    // Actions of the buttons.
    void openPage (const juce::URL& page);
    void storeAaxFlag (juce::ToggleButton& toggle, const char* key);
    void exportLocalData();
    void importLocalData();
    void deleteLocalData();
    void revealLocalDataFolder();

    /** Writes a product setting; when that fails, says so and returns false. */
    bool storeSetting (const juce::String& section, const juce::String& key, const juce::String& value);

    /** A message box owned by the window: one button (result 1, also Return), Escape closes it
        with 0. onClosed, when given, receives whether the button closed it. */
    void showReport (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed);

    /** A question box owned by the window whose Cancel is the default: Return, Escape and the
        keyboard focus are Cancel's, and no key confirms. onAnswer receives true only for a click
        on the confirm button. */
    void showConfirmation (const LocalDataConfirmation& confirmation, std::function<void (bool confirmed)> onAnswer);

    void showBox (juce::AlertWindow* box, std::function<void (int result)> onResult);

    juce::Component pageHolder;
    juce::Component pages[numPages];
    juce::ToggleButton tabButtons[numPages];
    int currentPage = 0;

public:
    MenuMarker updateMarker;

private:
    LocalDataPackage localData;
    std::unique_ptr<PackageFileChooser> fileChooser;
    std::unique_ptr<SettingsFolderAccess> folderAccess;
    AfterShown folderCheck { *this, [this] { folderAccess->run (*this); } };
    juce::OwnedArray<juce::AlertWindow> openBoxes; ///< last: closed before anything their answers use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
