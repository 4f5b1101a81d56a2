#pragma once

namespace gravlow::test
{
/** The maker's global settings, in the order of their file and of the settings list. */
// clang-format off
inline constexpr const char* globalSettingIds[7] = {
    "sliderMode", "mouseSensitivity", "useOpenGL", "checkForUpdate", "showUpdateNotifications",
    "cacheAnalyzedAudioFiles", "id",
};
// clang-format on
} // namespace gravlow::test
