/*
 * Runs one asynchronous file choice at a time. The chooser pointer both owns the open dialog and
 * marks the object as busy: choose sets it and refuses further calls while it is set, and a
 * message posted once the result is in clears it.
 */
#include "overlays/PackageFileChooser.h"

#include "framework/LocalDataPackage.h"
#include "framework/UserFolders.h"

SystemPackageFileChooser::SystemPackageFileChooser() = default;
SystemPackageFileChooser::~SystemPackageFileChooser() = default;

bool SystemPackageFileChooser::choose (bool forSaving, std::function<void (const juce::File&)> onChosen)
{
    if (chooser != nullptr)
        return false;

    // Not the framework's desktop look-up, which reads user-dirs.dirs below HOME whatever
    // XDG_CONFIG_HOME says.
    const auto desktop = UserFolders::getDesktopFolder();
    chooser = std::make_unique<juce::FileChooser> (forSaving ? LocalDataPackage::exportChooserTitle
                                                             : LocalDataPackage::importChooserTitle,
                                                   desktop, LocalDataPackage::packageFilePattern);

    const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The weak reference turns a late result, or a late posted reset, into a no-op once this
    // object is destroyed.
    juce::WeakReference<SystemPackageFileChooser> self (this);
    chooser->launchAsync (flags, [self, onChosen = std::move (onChosen)] (const juce::FileChooser& finished) {
        if (self == nullptr)
            return;
        const auto chosen = finished.getResult();
        // The chooser is not deleted from inside its own callback.
        juce::MessageManager::callAsync ([self] {
            // The reset is only posted, so a call to choose made from inside onChosen still finds
            // the old chooser and returns false.
            if (self != nullptr)
                self->chooser.reset();
        });
        if (onChosen)
            onChosen (chosen);
    });
    return true;
}
