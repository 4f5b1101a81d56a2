/*
 * Checks that tests get a temporary home folder and that getMakerFolderPath() points inside it.
 */
#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

#include "framework/SettingsXml.h"

TEST (TestEnvironment, HomeIsPrivateTemporaryFolder)
{
    const auto home = gravlow::test::getTestHome();
    EXPECT_TRUE (home.getFullPathName().startsWith ("/tmp/gravlow-test-home-"));
    EXPECT_EQ (juce::File (getMakerFolderPath()), home.getChildFile (".config/Morvelt Labs"));
}
