#pragma once

// Moving a profile between memory and an INI file: section "Config" + number (or a factory
// section), one key of a decimal number per field element (profile_fields.h). Loading checks no
// ranges; missing keys read as 0.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "ini/ini.h"
#include "profile/mouse_profile.h"
#include "profile/profile_fields.h"
#include "profile/ui_language.h"

namespace mdx {

constexpr int kUserProfileCount = 5;  // "Config1" ... "Config5"
constexpr int kAppliedConfig = 6;     // the profile as last sent to the mouse
constexpr int kTransferConfig = 7;    // the one section of an exported profile file

// "Config" + number.
std::string configSection(int number);

// The factory section of profile number (2-5): "CfgReset" + number, or "CfgReset_EN5" for
// profile 5 when uiLanguage is exactly 1.
std::string factorySection(int number, UiLanguage uiLanguage);

// Reads "Config" + number, or the factory section when fromDefaults, from one version of the
// file (a write by another program in between never mixes two versions). Every field is
// replaced.
MouseProfile loadProfile(const std::filesystem::path& file, int number, bool fromDefaults,
                         UiLanguage uiLanguage);

// The key-by-key reading behind loadProfile: each key in loadProfile's order is read through
// readKey(key, bufferSize), and the number stored by the 8-bit and enable-flag rules.
using ProfileKeyReader = std::function<int(std::string_view key, std::size_t bufferSize)>;
MouseProfile loadProfileKeys(const ProfileKeyReader& readKey);

// Writes every key into "Config" + number as one replacement of the file.
Status saveProfile(const std::filesystem::path& file, int number, const MouseProfile& profile);

// Writes only "DPI_LEVEL" into "Config" + number.
Status saveDpiLevel(const std::filesystem::path& file, int number, std::int32_t dpiLevel);
// That write, for callers that store it with others in one replacement.
ini::Write dpiLevelWrite(int number, std::int32_t dpiLevel);

// Writes only "USB_SPEED" into "Config" + number.
Status savePollingRate(const std::filesystem::path& file, int number, std::uint8_t pollingRate);

// The writes of saveProfile, in their order, so callers can join several profiles into one
// replacement of the file.
std::vector<ini::Write> profileWrites(int number, const MouseProfile& profile);

// The profile keys in the order saveProfile writes them.
std::span<const std::string_view> profileKeyNames();

struct KeyOutOfRange {
    std::string_view key;
    int value;  // as loaded
    KeyRange range;
};

// The first key, in saveProfile's order, whose loaded value lies outside what the window keeps
// it in (button codes 0-54, DPI steps 0-11, fire time 0-300, ...), or nothing.
std::optional<KeyOutOfRange> firstKeyOutOfRange(const MouseProfile& profile);

// True when "Config" + number holds at least one profile key with a value.
bool hasProfileKeys(const std::filesystem::path& file, int number);

}  // namespace mdx
