#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace gravlow::test
{
/** The private home folder this test process runs in (HOME and XDG_CONFIG_HOME point here). */
juce::File getTestHome();

/** A fresh, empty folder below the test home; every call returns a new one. */
juce::File makeFreshFolder (const juce::String& name);

/** Where GUI tests save screenshots for a person to look at. */
juce::File getArtefactFolder();

/** True when an X display is reachable (GUI tests skip otherwise). */
bool hasDisplay();
} // namespace gravlow::test

/** Skips the GUI test it opens when no display is reachable. */
// clang-format off
#define SKIP_WITHOUT_DISPLAY() if (! ::gravlow::test::hasDisplay()) GTEST_SKIP() << "no display"
// clang-format on

namespace gravlow::test
{
/** What the X server shows in an area of the screen, windows of every process and their OpenGL
    drawing included: one 0xffRRGGBB value per pixel, row by row. False (and nothing) without a
    display or for an area off the screen. */
bool captureScreenPixels (int x, int y, int width, int height, std::vector<juce::uint32>& pixels);
} // namespace gravlow::test
