/*
 * Checks the texts, links and cache file handling offered by SettingsTexts, calling its functions
 * without creating an object. Most checks compare whole strings, so a changed blank or line break
 * fails them. The version and the maker's address are asked of UpdateCheck instead of being
 * written out, so the expected texts follow them. Files are written and deleted in a fresh folder
 * of the test's own, while the real cache location is just compared.
 */
#include <gtest/gtest.h>

#include "framework/UpdateCheck.h"
#include "overlays/SettingsTexts.h"
#include "support/TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <regex>

using P = juce::AudioProcessor;

// A known format's name brings its own leading blank and an unlisted one gives an empty text, so a
// caller can join the result to other words without testing for emptiness.
TEST (SettingsTexts, TheFormatIsNamedByTheWrapperTypesNameNotItsNumber)
{
    // clang-format off
    struct Case { P::WrapperType type; const char* name; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { P::wrapperType_VST, " VST2" },       { P::wrapperType_VST3, " VST3" },
        { P::wrapperType_AudioUnit, " AU" },   { P::wrapperType_AAX, " AAX" },
        { P::wrapperType_LV2, "" },            { P::wrapperType_Standalone, "" },
        { P::wrapperType_Undefined, "" },      { P::wrapperType_AudioUnitv3, "" },
        { P::wrapperType_Unity, "" },
        // clang-format on
    };
    // The number is printed on failure because the expected text is empty for several types and
    // would not tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ (SettingsTexts::getFormatName (c.type), c.name) << (int) c.type;

    // The older framework's number of the AAX wrapper names nothing in this one.
    EXPECT_EQ (SettingsTexts::getFormatName (P::wrapperType_AAX + 1), "");
}

TEST (SettingsTexts, TheAboutTextNamesVersionBuildAndFormat)
{
    // Read once and put into the expected texts below, so raising the version needs no change
    // here.
    const auto version = UpdateCheck::getRunningVersion();
    EXPECT_EQ (SettingsTexts::makeAboutText (P::wrapperType_VST3, "Jan 5 2024, 10:11:12", {}),
               "Version: " + version + "\nBuild date: Jan 5 2024, 10:11:12\nFormat:  VST3 64bit (Intel)");
    // Two blanks follow the colon with or without a name. The text reads as "Format: ", then the
    // name, then " 64bit (Intel)": " VST3" fits between the two blanks, and an empty name leaves
    // them side by side.
    EXPECT_EQ (SettingsTexts::makeAboutText (P::wrapperType_LV2, "d", {}),
               "Version: " + version + "\nBuild date: d\nFormat:  64bit (Intel)");
    // A credits text that is not empty follows after a blank line and ends with two line breaks of
    // its own. With an empty one, as above, the text stops right after the format.
    EXPECT_EQ (SettingsTexts::makeAboutText (P::wrapperType_Standalone, "d", "Made by us."),
               "Version: " + version + "\nBuild date: d\nFormat:  64bit (Intel)\n\nMade by us.\n\n");

    // The value differs from build to build, so its shape is checked. The pattern wants a single
    // blank before the day: "Jan 5 2024" passes, while a day padded to two places, as __DATE__
    // writes the 1st to the 9th, would fail.
    const auto date = SettingsTexts::getBuildDate().toStdString();
    EXPECT_TRUE (std::regex_match (date, std::regex ("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << date;
    // Without a date argument the text holds a varying build date, hence a search for the format
    // line and no full comparison.
    EXPECT_TRUE (SettingsTexts::makeAboutText (P::wrapperType_VST3).contains ("Format:  VST3 64bit (Intel)"));
}

// The milliseconds are latency x 1000 / rate with three decimals: 512 samples at 48000 Hz give
// 10.667. The rate is rounded to a whole number for display, so 44099.6 reads 44100. The word
// "samples" stays plural, also for 1.
TEST (SettingsTexts, TheProcessingTextGivesLatencyInSamplesAndMillisecondsAndTheRate)
{
    // clang-format off
    struct Case { int latency; double rate; const char* text; };
    // clang-format on
    const Case cases[] = {
        { 0, 44100.0, "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 512, 48000.0, "Plugin Latency: 512 samples (10.667 ms)\n\nI/O Sample-Rate: 48000 Hz" },
        { 1, 44100.0, "Plugin Latency: 1 samples (0.023 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        { 4410, 88200.0, "Plugin Latency: 4410 samples (50.000 ms)\n\nI/O Sample-Rate: 88200 Hz" },
        { 256, 44099.6, "Plugin Latency: 256 samples (5.805 ms)\n\nI/O Sample-Rate: 44100 Hz" },
        // Before the host prepared the plug-in: no rate, and no milliseconds made up from it.
        { 64, 0.0, "Plugin Latency: 64 samples (0.000 ms)\n\nI/O Sample-Rate: 0 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsTexts::makeProcessingText (c.latency, c.rate), c.text) << c.latency << " at " << c.rate;
}

TEST (SettingsTexts, TheMakersPagesAndTheSupportMail)
{
    // The pages are matched against this address plus a slash, so it has to come without a slash
    // at its end.
    const auto site = UpdateCheck::getMakerUrl();
    for (const auto& page :
         { SettingsTexts::getManualPage(), SettingsTexts::getVideoTutorialPage(), SettingsTexts::getBugReportPage() })
    {
        EXPECT_TRUE (page.toString (true).startsWith (site + "/")) << page.toString (true);
        // The page must go on after the slash. A link to the bare site would pass the check above
        // and fail here.
        EXPECT_GT (page.toString (true).length(), site.length() + 1);
    }
    for (const auto& page : { SettingsTexts::getFacebookPage(), SettingsTexts::getTwitterPage() })
        EXPECT_TRUE (page.toString (true).startsWith ("https://")) << page.toString (true);

    // getDomain drops the scheme and any path, so the support address has to belong to the same
    // host as the maker's site.
    const auto host = juce::URL (site).getDomain();
    EXPECT_EQ (SettingsTexts::getSupportAddress(), "support@" + host);
    // The subject is percent-escaped, with each blank as %20, because it travels inside a link.
    EXPECT_EQ (SettingsTexts::getSupportMail().toString (true),
               "mailto:support@" + host + "?subject=Technical%20support%20for%20KZR%20Gravlow");
}

TEST (SettingsTexts, TheAaxPluginCacheIsDeletedOnlyAsAFile)
{
    // This location must resolve below the test home. Nothing is deleted there.
    const auto cache = SettingsTexts::getAaxPluginCacheFile();
    EXPECT_EQ (cache.getParentDirectory(),
               gravlow::test::getTestHome().getChildFile (".config/Preferences/Avid/Pro Tools"));
    EXPECT_EQ (cache.getFileName(), "InstalledAAXPlugIns");

    // The deletion is tried on a file of the same name in a separate folder, so the outcome does
    // not depend on what lies at the location above.
    const auto folder = gravlow::test::makeFreshFolder ("aax");
    const auto file = folder.getChildFile ("InstalledAAXPlugIns");

    // A missing file is no error.
    EXPECT_TRUE (SettingsTexts::deleteAaxPluginCache (file));

    ASSERT_TRUE (file.replaceWithText ("cache"));
    EXPECT_TRUE (SettingsTexts::deleteAaxPluginCache (file));
    EXPECT_FALSE (file.exists());

    // A folder of that name is not the cache: it stays with what it holds.
    ASSERT_TRUE (file.getChildFile ("inside").create());
    // False reports the refusal, whereas a missing file gave true above: the result tells whether
    // the name is free afterwards, not whether something was deleted.
    EXPECT_FALSE (SettingsTexts::deleteAaxPluginCache (file));
    EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
}

// The flag switches just the words active and inactive. The step mode asks for a reload of the
// session, while the plug-in ID also needs a restart of Pro Tools before it.
TEST (SettingsTexts, TheAaxFlagMessages)
{
    // clang-format off
    EXPECT_EQ (SettingsTexts::makeStepModeMessage (true), "Old step mode is now active. Please reload the affected session.");
    EXPECT_EQ (SettingsTexts::makeStepModeMessage (false), "Old step mode is now inactive. Please reload the affected session.");
    EXPECT_EQ (SettingsTexts::makeLegacyIdMessage (true),
               // clang-format on
               "Legacy Plugin ID support is now active. Please restart Pro Tools and reload the affected session.");
    EXPECT_EQ (SettingsTexts::makeLegacyIdMessage (false),
               "Legacy Plugin ID support is now inactive. Please restart Pro Tools and reload the affected session.");
    EXPECT_EQ (SettingsTexts::getAaxPluginIdText(),
               "Fix an AAX Plugin ID issue preventing Protools from identifying KZR Gravlow on recall.");
}
