#include "overlays/SettingsTexts.h"

// Apart from everything else, so that only this small file is compiled again for every build.

juce::String SettingsTexts::getBuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank.
    juce::StringArray parts;
    parts.addTokens (__DATE__, " ", {});
    parts.removeEmptyStrings();
    return parts.joinIntoString (" ") + ", " + __TIME__;
}
