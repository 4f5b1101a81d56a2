#pragma once

#include <juce_core/juce_core.h>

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
