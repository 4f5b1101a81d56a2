#pragma once

#include <juce_core/juce_core.h>

/**
    The texts and addresses of the settings window that do not depend on its controls: the
    "About" and "Processing" texts the editor writes into it, the maker's pages its links open,
    and the AAX options' file and messages.

    Message thread in practice; nothing here keeps state.
*/
namespace SettingsTexts
{
//==============================================================================
// "About" and "Processing"

/** The plug-in format for a host wrapper type (a juce::AudioProcessor::WrapperType), chosen by
    the enum's names, not its numbers (they differ between framework versions): " VST2", " VST3",
    " AU" or " AAX"; empty for every other format (LV2 and Standalone among them). */
juce::String getFormatName (int wrapperType);

/** When this build was made: "Mmm d yyyy, hh:mm:ss". */
juce::String getBuildDate();

/** The text of the embedded "authors_txt" resource, or empty when there is none. */
juce::String getAuthorsText();

/** "Version: <running version>\nBuild date: <buildDate>\nFormat: <format name> 64bit (Intel)",
    then, when authors is not empty, "\n\n", authors and "\n\n". */
juce::String makeAboutText (int wrapperType, const juce::String& buildDate, const juce::String& authors);

/** makeAboutText with this build's date and the embedded authors. */
juce::String makeAboutText (int wrapperType);

/** "Plugin Latency: <n> samples (<ms, 3 decimals> ms)\n\nI/O Sample-Rate: <rate, no decimals> Hz".
    The milliseconds are 0 for a latency below 1 sample or a rate that is not a positive number. */
juce::String makeProcessingText (int latencySamples, double sampleRate);

//==============================================================================
// The maker's pages (the links of the "Help" and "About" pages). Every address is on the maker's
// site (UpdateCheck::getMakerUrl) except the two social pages.

juce::URL getManualPage();
juce::URL getVideoTutorialPage();
juce::URL getBugReportPage();
juce::URL getFacebookPage();
juce::URL getTwitterPage();

/** The support address: "support@" and the maker site's host. */
juce::String getSupportAddress();

/** A new e-mail to the support address with the subject "Technical support for <product name>"
    (the product name escaped as a URL parameter). */
juce::URL getSupportMail();

//==============================================================================
// The AAX options (offered only inside an AAX host)

constexpr const char* aaxSection = "on_load";
constexpr const char* aaxStepModeKey = "AAX_stepped_force_old_behavior";
constexpr const char* aaxLegacyIdKey = "AAX_useLegacyPluginID";

/** "Fix an AAX Plugin ID issue preventing Protools from identifying <product name> on recall." */
juce::String getAaxPluginIdText();

/** The AAX host's cache of installed plug-ins, which must be rebuilt after the plug-in ID
    changes: "Preferences/Avid/Pro Tools/InstalledAAXPlugIns" in the user's configuration folder
    (UserFolders::getConfigFolder); File() when there is none. */
juce::File getAaxPluginCacheFile();

/** Deletes the cache file when it is there and is not a folder; a missing file is no error.
    True when no cache file is left. */
bool deleteAaxPluginCache (const juce::File& cacheFile);

/** The confirmations after the flags were stored. */
juce::String makeStepModeMessage (bool active);
juce::String makeLegacyIdMessage (bool active);

/** The title and text shown instead when a flag could not be stored. */
constexpr const char* settingNotSavedTitle = "Setting not saved";
juce::String makeSettingNotSavedMessage (const juce::String& settingsFilePath);
} // namespace SettingsTexts
