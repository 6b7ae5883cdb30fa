#pragma once

// The settings of section "Init" of config.ini that start-up reads.

#include <cstddef>
#include <filesystem>

#include "base/status.h"
#include "ini/ini.h"
#include "profile/ui_language.h"

namespace mdx {

inline constexpr const char* kInitSection = "Init";
inline constexpr const char* kCurConfigKey = "CurConfig";
// Start-up reads these settings (and [Options] "KeepRunning") at most 4 digits wide; a check of
// the file reads up to 15 bytes, enough to show what a user typed there.
inline constexpr std::size_t kInitReadWidth = 5;
inline constexpr std::size_t kInitCheckWidth = 16;

// "CurConfig": the number of the current profile, 0 when the key is missing.
int readCurrentConfig(const std::filesystem::path& configPath);

// "VER_SEL": the language of the interface; only its low 8 bits count (0 Chinese, else English).
UiLanguage readUiLanguage(const std::filesystem::path& configPath);

// [Options] "KeepRunning": nonzero keeps the program running while the mouse is unplugged.
bool readKeepRunning(const std::filesystem::path& configPath);

// [Options] "Notifications": 0 keeps the DPI stage and profile notices off; they are on when
// the key is missing.
bool readNotifications(const std::filesystem::path& configPath);

// The write of "CurConfig", which an apply stores with the profile.
ini::Write currentConfigWrite(int currentConfig);

// Stores "VER_SEL" (the language switch): its low 8 bits become the language's setting, the
// others stay.
Status writeUiLanguage(const std::filesystem::path& configPath, UiLanguage uiLanguage);

}  // namespace mdx
