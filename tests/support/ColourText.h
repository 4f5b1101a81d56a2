#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace gravlow::test
{
/** A colour as eight hex digits, AARRGGBB: what a failed comparison prints. */
inline std::string hex (juce::Colour c)
{
    return juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8).toStdString();
}
} // namespace gravlow::test
