#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
