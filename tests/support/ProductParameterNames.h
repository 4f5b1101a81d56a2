#pragma once

namespace gravlow::test
{
/** The product's parameters as a host lists them, in their order. */
// clang-format off
inline constexpr const char* productParameterNames[15] = {
    "Frequency", "Bypass", "Bypass All", "Analyser In", "Analyser Out", "Slope", "Mix", "Dynamic", "Sub", "Even",
    "Odd", "Phase", "Fixed Latency", "Filtered Energy Factor", "Analyzer Smoothing",
};
// clang-format on
} // namespace gravlow::test
