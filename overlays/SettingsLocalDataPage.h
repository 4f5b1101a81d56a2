#pragma once

#include "framework/LocalDataPackage.h"
#include "overlays/PackageFileChooser.h"
#include "overlays/SettingsPage.h"

#include <memory>

/**
    The settings window's "Local Data" page: the maker's local data (preferences and presets of
    every product of the maker) exported to or imported from a zip package, deleted, or shown in
    the desktop's file manager (LocalDataPackage on makerFolder).

    Export and import ask for the file through a PackageFileChooser; deletion takes two clicked
    confirmations. Every outcome is reported in a box of the window; an answer that comes after
    the page is gone does nothing. Message thread only.
*/
class SettingsLocalDataPage final : public SettingsPage
{
public:
    SettingsLocalDataPage (Window& window, const LookAndFeels& lookAndFeels, const juce::File& makerFolder);

    void resized() override;

    /** Replaces the file chooser (null keeps the current one). */
    void setPackageFileChooser (std::unique_ptr<PackageFileChooser> chooser);

    juce::Label localDataLabel;
    juce::TextEditor localDataText;
    juce::Label importLabel;
    juce::TextEditor importText;
    juce::Label exportLabel;
    juce::TextEditor exportText;
    juce::TextButton importButton, exportButton, deleteDataButton, revealFolderButton;

private:
    void buttonClicked (juce::Button* button) override;

    void exportLocalData();
    void importLocalData();
    void deleteLocalData();

    LocalDataPackage localData;
    std::unique_ptr<PackageFileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsLocalDataPage)
};
