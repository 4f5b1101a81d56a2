#include <gtest/gtest.h>
#include "support/TestEnvironment.h"

TEST (TestEnvironment, HomeIsPrivateTemporaryFolder)
{
    const auto home = gravlow::test::getTestHome();
    EXPECT_TRUE (home.getFullPathName().startsWith ("/tmp/gravlow-test-home-"));
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                     .getFullPathName()
                     .startsWith (home.getFullPathName()));
}
