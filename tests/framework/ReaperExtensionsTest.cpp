/*
 * Checks how the REAPER extension wrapper finds host functions and how the function table is
 * filled from them, with a fake host in place of REAPER. The wrapper is built from either a VST2
 * callback or a VST3 host interface, and both ways must give the same pointers. The table is then
 * loaded through a lookup function, directly or by performInit. The fake host's switches and
 * counters are shared by the tests, so a test that changes a switch has to put it back.
 */
#include <gtest/gtest.h>

#include "FakeReaperHost.h"
#include "framework/ReaperApi.h"

TEST (ReaperExtensions, InterfaceIdIsReapersInNonComByteOrder)
{
    // Compared as raw memory, so an identifier with its leading group reversed, as COM lays it
    // out, would start with 0x36 and fail.
    const unsigned char expected[16] = { 0x79, 0x65, 0x5E, 0x36, 0x77, 0xEE, 0x42, 0x67,
                                         0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };
    EXPECT_EQ (std::memcmp (juce::ReaperExtensions::reaperHostApplicationId, expected, 16), 0);
}

TEST (ReaperExtensions, BothHooksResolveFunctionsAndParents)
{
    juce::ReaperExtensions viaVst2 (fakereaper::vst2Callback);
    fakereaper::Vst3Host vst3Host (true);
    vst3Host.addRef(); // the reference that queryInterface would hand over
    {
        juce::ReaperExtensions viaVst3 (&vst3Host);

        for (const auto* ext : { &viaVst2, &viaVst3 })
        {
            EXPECT_EQ (ext->getFunction ("OnPlayButton"), (void*) &fakereaper::onPlayButton);
            EXPECT_EQ (ext->getFunction ("NoSuchFunction"), nullptr);
            EXPECT_EQ (ext->getParent (juce::ReaperExtensions::track), (void*) &fakereaper::trackObject);
            EXPECT_EQ (ext->getParent (juce::ReaperExtensions::take), (void*) &fakereaper::takeObject);
        }
        // The wrapper takes over the reference added above: the count is 2 while it lives and 1
        // once the inner block ends.
        EXPECT_EQ (vst3Host.references.load(), 2);
    }
    EXPECT_EQ (vst3Host.references.load(), 1) << "the destructor releases the interface it holds";
}

TEST (ReaperExtensions, TableLoadResolvesTheTenFunctionsByName)
{
    ReaperApi::FunctionTable table;
    EXPECT_EQ (table.load (&fakereaper::lookUp), 10);
    EXPECT_EQ ((void*) table.SetEditCurPos, (void*) &fakereaper::setEditCurPos);
    EXPECT_EQ (table.Audio_IsRunning(), fakereaper::host().audioRunning.load());

    // Loading into a table that is already filled must also clear what is no longer found: the
    // count falls from 10 to 9 and the old cursor pointer becomes null.
    fakereaper::host().offerCursorFunction = false;
    EXPECT_EQ (table.load (&fakereaper::lookUp), 9);
    EXPECT_EQ (table.GetCursorPosition, nullptr);
    fakereaper::host().offerCursorFunction = true;

    EXPECT_EQ (table.load (nullptr), 0);
    EXPECT_EQ (table.OnPlayButton, nullptr);
}

TEST (ReaperExtensions, ProcessTableIsLoadedOnce)
{
    juce::ReaperExtensions ext (fakereaper::vst2Callback);
    EXPECT_TRUE (juce::ReaperExtensions::Native::performInit (ext));
    EXPECT_TRUE (ReaperApi::reaperApiLoaded.load());

    // The count is compared with itself, not with a fixed number, because an earlier test in the
    // process may already have loaded the table.
    const int lookupsAfterFirst = fakereaper::host().lookups;
    juce::ReaperExtensions again (fakereaper::vst2Callback);
    EXPECT_TRUE (juce::ReaperExtensions::Native::performInit (again));
    EXPECT_EQ (fakereaper::host().lookups, lookupsAfterFirst);
}
