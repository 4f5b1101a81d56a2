#pragma once

#include "framework/AsyncUrl.h"
#include "framework/LocalDataPackage.h"
#include "framework/SettingsFolderAccess.h"
#include "framework/StateManager.h"
#include "overlays/AfterShown.h"
#include "overlays/SettingsAaxConfigPage.h"
#include "overlays/SettingsAboutPage.h"
#include "overlays/SettingsControls.h"
#include "overlays/SettingsGraphicsPage.h"
#include "overlays/SettingsHelpPage.h"
#include "overlays/SettingsLocalDataPage.h"
#include "overlays/SettingsProcessingPage.h"
#include "overlays/SettingsSlidersPage.h"
#include "overlays/SettingsUpdatesPage.h"
#include "overlays/WindowOverlay.h"
#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelOverlayCheckbox.h"

#include <array>
#include <functional>
#include <memory>

//==============================================================================
/**
    The settings window: a column of page tabs and eight pages ("Sliders", "Graphics",
    "Processing", "AAX Config", "Local Data", "Updates", "Help", "About"), 460 x 360 units. The
    page last shown in the process opens again in the next window.

    Each page is a component of its own (a SettingsPage in a file of its own) that builds, lays
    out and handles its controls; the window holds the pages, the tab column that switches them
    and the look-and-feels they draw with, and lends them its message boxes and its action
    messages.

    The window holds no settings of its own. The editor sets the controls' states after building
    it and writes the "Processing" and "About" texts; when the user changes a setting the editor
    keeps, the window sends a "changeSettings_..." action message and the editor reads the control
    back (the pages and their controls are public for that). The pages themselves write only the
    two AAX flags of the product settings, open the maker's pages through SystemLauncher, and run
    the local data operations (LocalDataPackage) behind their file choosers and the window's
    confirmations. Each window checks that the settings folder can be written
    (SettingsFolderAccess) once it is first shown, on a message after the code that showed it: the
    check's boxes then come after the window's own modal state and take the input, and a window
    closed before that checks nothing.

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
                        public AsyncUrl::Listener,
                        public SettingsFolderAccess::Presenter,
                        private SettingsPage::Window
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

    /** The tab column beside the page area; each page lays itself out in it. */
    void resized() override;
    /** The tabs: a click selects its page. */
    void buttonClicked (juce::Button* button) override;
    /** The window overlay's scale, then every look-and-feel of the window but the text blocks',
        then 460 x 360 units. */
    void setScale (float s) override;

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
    int units (float n) const noexcept override { return (int) ((n + 0.5f) * scale); }

    /** The page components and tabs, for tests. */
    juce::Component& getPage (int index) { return *pages[(size_t) juce::jlimit (0, numPages - 1, index)]; }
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

    const int wrapperType; ///< the processor's juce::AudioProcessor::WrapperType
    StateManager* const stateManager;

private:
    const SettingsPage::LookAndFeels pageLookAndFeels { overlayLookAndFeel,  overlayButtonLookAndFeel,
                                                        bigLabelLookAndFeel, textLookAndFeel,
                                                        checkboxLookAndFeel, symbolLookAndFeel };

public:
    // The pages, in the order of pageNames; the editor and the tests reach the controls here.
    SettingsSlidersPage sliders { *this, pageLookAndFeels };
    SettingsGraphicsPage graphics { *this, pageLookAndFeels };
    SettingsProcessingPage processing { *this, pageLookAndFeels };
    SettingsAaxConfigPage aaxConfig { *this, pageLookAndFeels, wrapperType, stateManager };
    SettingsLocalDataPage localData; ///< made in the constructor, on its maker folder
    SettingsUpdatesPage updates { *this, pageLookAndFeels };
    SettingsHelpPage help { *this, pageLookAndFeels };
    SettingsAboutPage about { *this, pageLookAndFeels };

    MenuMarker updateMarker;

private:
    juce::Font getTextBlockFont() const override;
    void tellEditor (const juce::String& message) override;
    void showReport (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed) override;
    void showConfirmation (const LocalDataConfirmation& confirmation,
                           std::function<void (bool confirmed)> onAnswer) override;

    void showBox (juce::AlertWindow* box, std::function<void (int result)> onResult);
    void refreshUpdateMarker();

    const std::array<SettingsPage*, numPages> pages { &sliders,   &graphics, &processing, &aaxConfig,
                                                      &localData, &updates,  &help,       &about };
    juce::Component pageHolder;
    juce::ToggleButton tabButtons[numPages];
    int currentPage = 0;

    std::unique_ptr<SettingsFolderAccess> folderAccess;
    AfterShown folderCheck { *this, [this] { folderAccess->run (*this); } };
    juce::OwnedArray<juce::AlertWindow> openBoxes; ///< last: closed before anything their answers use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
