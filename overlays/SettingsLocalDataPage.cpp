/*
 * Connects the page's four buttons to the operations of LocalDataPackage and shows the report each
 * export, import or deletion returns. File choices and confirmations are answered through
 * callbacks, so these methods return before the work is done. Each callback therefore holds a
 * SafePointer to the page and tests it before touching a member.
 */
#include "overlays/SettingsLocalDataPage.h"

#include "framework/MorveltLabsAudioProcessor.h"

namespace
{
// Ends in a space because the constructor appends the product name to it.
const char* const localDataIntro =
    "User preferences and presets are saved on your machine in the form of configuration files. The local data "
    "manager allows browsing, exporting and importing this data.\n\nImportant: These operations affect *all* KZR "
    "plugins, not just ";
} // namespace

SettingsLocalDataPage::SettingsLocalDataPage (Window& windowToUse, const LookAndFeels& lookAndFeelsToUse,
                                              const juce::File& makerFolder)
    : SettingsPage (windowToUse, lookAndFeelsToUse),
      localData (makerFolder),
      fileChooser (std::make_unique<SystemPackageFileChooser>())
{
    setUpLabel (localDataLabel, "Local Data Management");
    setUpTextBlock (localDataText, juce::String (localDataIntro) + MorveltLabsAudioProcessor::productName, false);
    setUpLabel (importLabel, "Local Data Import");
    setUpTextBlock (importText,
                    "Imports a zipped local data package. This operation overwrites any previously present local data.",
                    false);
    setUpLabel (exportLabel, "Local Data Export");
    setUpTextBlock (exportText,
                    "Creates a zip file containing your Morvelt Labs specific local data: Preferences and presets.",
                    false);
    setUpLinkButton (importButton, "Import Zip");
    setUpLinkButton (exportButton, "Export Zip");
    setUpIconButton (deleteDataButton, 0xf1f8,
                     "Delete local data for all Morvelt Labs plugins. This includes all preferences and user presets. "
                     "Everything!");
    setUpIconButton (revealFolderButton, 0xf07c, "View the local data directory in Finder/Explorer.");
}

void SettingsLocalDataPage::resized()
{
    const auto [pw, r, a, line] = getLayoutSteps();
    const int iconWidth = units (26.0f);

    localDataLabel.setBounds (0, 0, pw, line);
    deleteDataButton.setBounds (pw - units (56.0f), 0, iconWidth, line);
    revealFolderButton.setBounds (pw - units (28.0f), 0, iconWidth, line);
    localDataText.setBounds (0, r, pw, units (85.0f));
    // The introduction is 85 units high from r on, so the export heading follows after a gap of 13
    // units.
    const int e = r + units (98.0f);
    exportLabel.setBounds (0, e, units (240.0f), line);
    exportText.setBounds (0, e + a, pw, units (30.0f));
    // The 30 units of the explanation and a gap of 5; the import block below uses the same
    // spacing.
    const int x = e + a + units (35.0f);
    exportButton.setBounds (0, x, pw - units (100.0f), line);
    importLabel.setBounds (0, x + r, pw, line);
    importText.setBounds (0, x + r + a, pw, units (30.0f));
    importButton.setBounds (0, x + r + a + units (35.0f), pw, line);

    applyTextBlockFont ({ &localDataText, &importText, &exportText });
}

void SettingsLocalDataPage::buttonClicked (juce::Button* button)
{
    if (button == &importButton)
        importLocalData();
    else if (button == &exportButton)
        exportLocalData();
    else if (button == &deleteDataButton)
        deleteLocalData();
    else if (button == &revealFolderButton)
        localData.revealFolder(); // without a folder there is nothing to show
}

// Export and import use fileChooser without a null test, so a null argument must not get through
// here. The assignment destroys the previous chooser.
void SettingsLocalDataPage::setPackageFileChooser (std::unique_ptr<PackageFileChooser> chooser)
{
    if (chooser != nullptr)
        fileChooser = std::move (chooser);
}

void SettingsLocalDataPage::exportLocalData()
{
    // Tested before the file dialog opens, so that the user is not asked for a target when the
    // export cannot start; the report then tells why.
    const auto exportable = localData.checkExportable();
    if (! exportable.wasOk())
    {
        window.showReport (exportable, {});
        return;
    }

    // The pointer turns null when the page is deleted, which can happen while the dialog is open.
    // An empty File counts as no choice and ends without a report.
    juce::Component::SafePointer<SettingsLocalDataPage> self (this);
    fileChooser->choose (true, [self] (const juce::File& target) {
        if (self != nullptr && target != juce::File())
            self->window.showReport (self->localData.exportTo (target), {});
    });
}

void SettingsLocalDataPage::importLocalData()
{
    // Importing starts as soon as a file is chosen, with no further question from this page;
    // importText is what tells the user that present data is overwritten.
    juce::Component::SafePointer<SettingsLocalDataPage> self (this);
    fileChooser->choose (false, [self] (const juce::File& package) {
        if (self != nullptr && package != juce::File())
            self->window.showReport (self->localData.importFrom (package), {});
    });
}

// The second question is asked from the callback of the first, and the deletion runs in the
// callback of the second, so both have to be answered with true.
void SettingsLocalDataPage::deleteLocalData()
{
    juce::Component::SafePointer<SettingsLocalDataPage> self (this);
    window.showConfirmation (
        LocalDataPackage::getFirstDeletionConfirmation (LocalDataPackage::getUserFullName()), [self] (bool first) {
            // A refusal ends the sequence silently, with no second box and no report.
            if (self == nullptr || ! first)
                return;
            // The inner callback takes its own copy of the SafePointer and tests it again, since
            // the page can also go away while the second box is open.
            self->window.showConfirmation (LocalDataPackage::getSecondDeletionConfirmation(), [self] (bool second) {
                if (self != nullptr && second)
                    self->window.showReport (self->localData.deleteLocalData(), {});
            });
        });
}
