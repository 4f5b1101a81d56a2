// The Standalone app: JUCE's own Standalone window around the plug-in, as JUCE's default app makes
// it, except that the app's settings file is checked before the framework reads it. A file that
// another program left in a state the framework cannot read safely (a FIFO, a link to a device,
// a file far too large, XML nested deeply enough to exhaust the stack, a value the window would
// decode into an allocation of gigabytes or a position off every screen) is left as it is: the app
// starts with settings that live in memory for this session, and says why on its error output.

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "framework/StandaloneSettingsFile.h"
#include "framework/UserFolders.h"

#include <iostream>

namespace
{
class GravlowStandaloneApp : public juce::JUCEApplication
{
public:
    GravlowStandaloneApp()
    {
        // Where JUCE's default Standalone app keeps its settings (~/.config), so that existing ones
        // still apply, but found as the maker folder is: below XDG_CONFIG_HOME when it is set, and
        // never below an empty or relative HOME.
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = configFolder.getFullPathName();
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        juce::PropertySet* settings = &sessionOnlySettings;
        if (configFolder == juce::File())
        {
            std::cerr << "No folder for the settings file was found (neither XDG_CONFIG_HOME nor HOME is an "
                      << "absolute path, and the user database names no home folder), so this session's "
                      << "settings are not saved." << std::endl;
        }
        else
        {
            const auto file = options.getDefaultFile();
            if (const auto checked = StandaloneSettingsFile::check (file); checked.wasOk())
                settings = appProperties.getUserSettings();
            else
                std::cerr << "The settings file \"" << file.getFullPathName()
                          << "\" cannot be read, so it is left as it is "
                          << "and this session's settings are not saved. " << checked.getErrorMessage() << std::endl;
        }

        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background, settings, false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A dialog still open is cancelled first; the quit comes back once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    const juce::File configFolder = UserFolders::getConfigFolder();
    juce::PropertiesFile::Options options;
    juce::ApplicationProperties appProperties;
    juce::PropertySet sessionOnlySettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new GravlowStandaloneApp();
}
