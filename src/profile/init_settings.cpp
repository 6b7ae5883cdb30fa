/*
 * Reads and writes single settings of config.ini. Nothing is cached: each read goes to the file
 * again, while currentConfigWrite only prepares an entry that the caller has to write.
 */
#include "profile/init_settings.h"

#include <cstdint>
#include <string>

#include "ini/ini.h"

namespace mdx {

namespace {
constexpr const char* kLanguageKey = "VER_SEL";
constexpr const char* kOptionsSection = "Options";
constexpr const char* kKeepRunningKey = "KeepRunning";
constexpr const char* kNotificationsKey = "Notifications";
}  // namespace

int readCurrentConfig(const std::filesystem::path& configPath) {
    return ini::readInt(configPath, kInitSection, kCurConfigKey, kInitReadWidth);
}

UiLanguage readUiLanguage(const std::filesystem::path& configPath) {
    // The cast keeps the low 8 bits: a stored 257 gives 1.
    return UiLanguage::fromSetting(static_cast<std::uint8_t>(
        ini::readInt(configPath, kInitSection, kLanguageKey, kInitReadWidth)));
}

bool readKeepRunning(const std::filesystem::path& configPath) {
    return ini::readInt(configPath, kOptionsSection, kKeepRunningKey, kInitReadWidth) != 0;
}

bool readNotifications(const std::filesystem::path& configPath) {
    const std::string value =
        ini::readString(configPath, kOptionsSection, kNotificationsKey, kInitReadWidth);
    // Read as text so that an empty value can be told from "0": empty means on, "0" means off.
    return value.empty() || ini::toInt(value) != 0;
}

ini::Write currentConfigWrite(int currentConfig) {
    return {kInitSection, kCurConfigKey, std::to_string(currentConfig)};
}

Status writeUiLanguage(const std::filesystem::path& configPath, UiLanguage uiLanguage) {
    // Only the low 8 bits are the language: whatever else a user's file keeps there stays.
    const int stored = ini::readInt(configPath, kInitSection, kLanguageKey, kInitReadWidth);
    // With 768 stored and a language setting of 1, the upper bits give 768 and the result is 769.
    const int value = (stored & ~0xFF) | (uiLanguage.setting() & 0xFF);
    return ini::writeString(configPath, kInitSection, kLanguageKey, std::to_string(value));
}

}  // namespace mdx
