/*
 * Composes the settings window's texts and link addresses from the running version, the embedded
 * resources and the maker's URL, and handles the AAX host's plug-in cache file. The functions
 * share no state and build on one another: the "About" text takes in the format name and the
 * authors, and the support mail takes in the support address. deleteAaxPluginCache works on
 * whatever path it is given, normally the one from getAaxPluginCacheFile, and reports the outcome
 * as a bool.
 */
#include "overlays/SettingsTexts.h"

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/UpdateCheck.h"
#include "framework/UserFolders.h"
#include "ui/EmbeddedResources.h"

#include <cmath>
#include <juce_audio_processors/juce_audio_processors.h>

namespace SettingsTexts
{
// The names carry their own leading space, which a caller joining them to other text must reckon
// with.
juce::String getFormatName (int wrapperType)
{
    using P = juce::AudioProcessor;
    switch (wrapperType)
    {
        // clang-format off
        case P::wrapperType_VST:       return " VST2";
        case P::wrapperType_VST3:      return " VST3";
        case P::wrapperType_AudioUnit: return " AU";
        case P::wrapperType_AAX:       return " AAX";
        default:                       return {};
    }
    // clang-format on
}

juce::String getAuthorsText()
{
    int size = 0;
    const auto* data = EmbeddedResources::getNamedResource ("authors_txt", size);
    // A missing or empty resource ends as an empty string, on which makeAboutText leaves out the
    // whole authors block.
    if (data == nullptr || size <= 0)
        return {};
    // The explicit size bounds the read, so the resource needs no terminating zero.
    return juce::String::fromUTF8 (data, size);
}

juce::String makeAboutText (int wrapperType, const juce::String& buildDate, const juce::String& authors)
{
    juce::String text;
    text << "Version: " << UpdateCheck::getRunningVersion() << "\n"
         << "Build date: " << buildDate << "\n"
         << "Format: " << getFormatName (wrapperType) << " 64bit (Intel)";
    if (authors.isNotEmpty())
        text << "\n\n" << authors << "\n\n";
    return text;
}

juce::String makeAboutText (int wrapperType)
{
    return makeAboutText (wrapperType, getBuildDate(), getAuthorsText());
}

// With 512 samples at 48000 Hz the latency is 512 x (1000 / 48000) = 10.667 ms. The sample count
// is printed as given, even when the milliseconds fall back to 0.
juce::String makeProcessingText (int latencySamples, double sampleRate)
{
    // The comparison alone rejects NaN, zero and negative rates; isfinite is needed for infinity.
    // An unknown rate prints as 0, a known one is rounded to whole hertz first, so 44099.6 becomes
    // 44100.
    const bool rateKnown = std::isfinite (sampleRate) && sampleRate > 0.0;
    const double milliseconds = latencySamples >= 1 && rateKnown ? latencySamples * (1000.0 / sampleRate) : 0.0;

    juce::String text;
    text << "Plugin Latency: " << latencySamples << " samples (" << juce::String (milliseconds, 3) << " ms)\n\n"
         << "I/O Sample-Rate: " << juce::String (rateKnown ? std::round (sampleRate) : 0.0, 0) << " Hz";
    return text;
}

//==============================================================================
juce::URL getManualPage()
{
    // The path brings its own leading slash, so it is appended to the maker URL directly.
    return juce::URL (UpdateCheck::getMakerUrl() + "/manuals/kzr-gravlow");
}

juce::URL getVideoTutorialPage()
{
    return juce::URL (UpdateCheck::getMakerUrl() + "/videos/kzr-gravlow");
}

juce::URL getBugReportPage()
{
    return juce::URL (UpdateCheck::getMakerUrl() + "/support/bug-report");
}

juce::URL getFacebookPage()
{
    return juce::URL ("https://www.facebook.com/MorveltLabs");
}

juce::URL getTwitterPage()
{
    return juce::URL ("https://twitter.com/MorveltLabs");
}

juce::String getSupportAddress()
{
    const auto host = UpdateCheck::getMakerUrl()
                          .fromFirstOccurrenceOf ("://", false, false)
                          .upToFirstOccurrenceOf ("/", false, false)
                          .upToFirstOccurrenceOf (":", false, false);
    return "support@" + host;
}

juce::URL getSupportMail()
{
    // The fixed words are written already escaped; only the product name is escaped here, as a
    // parameter, so that a character such as "&" in it cannot end the subject.
    return juce::URL ("mailto:" + getSupportAddress() + "?subject=Technical%20support%20for%20"
                      + juce::URL::addEscapeChars (MorveltLabsAudioProcessor::productName, true));
}

//==============================================================================
juce::String getAaxPluginIdText()
{
    return juce::String ("Fix an AAX Plugin ID issue preventing Protools from identifying ")
           + MorveltLabsAudioProcessor::productName + " on recall.";
}

juce::File getAaxPluginCacheFile()
{
    const auto config = UserFolders::getConfigFolder();
    // Without a configuration folder the empty File is handed on instead of being extended to a
    // path that has no base.
    if (config == juce::File())
        return {};
    return config.getChildFile ("Preferences")
        .getChildFile ("Avid")
        .getChildFile ("Pro Tools")
        .getChildFile ("InstalledAAXPlugIns");
}

// The result comes from looking at the disk again, not from deleteFile, so a file that was already
// missing counts as success and one that could not be removed as failure.
bool deleteAaxPluginCache (const juce::File& cacheFile)
{
    // Checked first because deleteFile can also remove an empty folder. A link that leads to a
    // folder is refused here too.
    if (cacheFile.isDirectory())
        return false;
    // existsAsFile follows links, so a link whose target is gone is found only by the second test.
    if (cacheFile.existsAsFile() || cacheFile.isSymbolicLink())
        cacheFile.deleteFile();
    return ! cacheFile.existsAsFile() && ! cacheFile.isSymbolicLink();
}

juce::String makeStepModeMessage (bool active)
{
    // Starting from a juce::String makes each + a string concatenation; two plain literals could
    // not be added.
    return juce::String ("Old step mode is now ") + (active ? "active" : "inactive")
           + ". Please reload the affected session.";
}

juce::String makeLegacyIdMessage (bool active)
{
    return juce::String ("Legacy Plugin ID support is now ") + (active ? "active" : "inactive")
           + ". Please restart Pro Tools and reload the affected session.";
}

juce::String makeSettingNotSavedMessage (const juce::String& settingsFilePath)
{
    return "The setting could not be written to \"" + settingsFilePath
           + "\". Nothing was changed. Please verify the access rights for your computer user.";
}
} // namespace SettingsTexts
