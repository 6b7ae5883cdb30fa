#include "profile/profile_io.h"
#include "platform/ui_language.h"
#include "profile/function_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mdx {

namespace {

enum class Field : std::uint8_t {
    Button,
    DpiLevel,
    WheelStatus,
    MacroMode,
    DpiSet,
    DpiEnabled,
    LedStatus,
    PointerSpeed,
    WheelSpeed,
    PollingRate,
    FireTime,
};

struct ProfileKey {
    std::string_view name;
    Field field;
    int index;  // button or stage
};

// The order in which saveProfile writes the keys.
constexpr std::array<ProfileKey, 24> kProfileKeys{{
    {"K0", Field::Button, 0},
    {"K1", Field::Button, 1},
    {"K2", Field::Button, 2},
    {"K3", Field::Button, 3},
    {"K4", Field::Button, 4},
    {"K5", Field::Button, 5},
    {"K6", Field::Button, 6},
    {"K7", Field::Button, 7},
    {"DPI_LEVEL", Field::DpiLevel, 0},
    {"WHEEL_STATUS", Field::WheelStatus, 0},
    {"MACRO_MODE2", Field::MacroMode, 0},
    {"DPI_SET0", Field::DpiSet, 0},
    {"DPI_SET_EN0", Field::DpiEnabled, 0},
    {"DPI_SET1", Field::DpiSet, 1},
    {"DPI_SET_EN1", Field::DpiEnabled, 1},
    {"DPI_SET2", Field::DpiSet, 2},
    {"DPI_SET_EN2", Field::DpiEnabled, 2},
    {"DPI_SET3", Field::DpiSet, 3},
    {"DPI_SET_EN3", Field::DpiEnabled, 3},
    {"LED_STATUS", Field::LedStatus, 0},
    {"DPI_SPEED", Field::PointerSpeed, 0},
    {"WHEEL_SPEED", Field::WheelSpeed, 0},
    {"USB_SPEED", Field::PollingRate, 0},
    {"FIRE_TIME", Field::FireTime, 0},
}};

// loadProfile reads WHEEL_STATUS and MACRO_MODE2 before DPI_LEVEL.
constexpr std::array<std::size_t, 24> kLoadOrder{0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 8,  11,
                                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

constexpr std::size_t kValueBuffer = 5;   // at most 4 characters
constexpr std::size_t kStageBuffer = 10;  // the stage keys keep up to 9

// The values the window keeps each field in, as loaded (after the 8-bit and enable-flag rules).
constexpr KeyRange rangeOf(Field field) {
    switch (field) {
        case Field::Button:
            return {0, kFunctionCodeCount - 1};
        case Field::DpiLevel:
            return {0, kDpiStageCount - 1};
        case Field::WheelStatus:
        case Field::MacroMode:
        case Field::DpiEnabled:
            return {0, 1};
        case Field::DpiSet:
            return {0, 11};
        case Field::LedStatus:
        case Field::PollingRate:
            return {0, 3};
        case Field::PointerSpeed:
        case Field::WheelSpeed:
            return {0, 9};
        case Field::FireTime:
            return {0, 300};
    }
    return {0, 0};
}

constexpr std::size_t bufferOf(Field field) {
    return field == Field::DpiSet || field == Field::DpiEnabled ? kStageBuffer : kValueBuffer;
}

void store(MouseProfile& profile, const ProfileKey& key, int value) {
    const auto low8 = static_cast<std::uint8_t>(value);
    switch (key.field) {
        case Field::Button:
            profile.buttonFunction[key.index] = value;
            break;
        case Field::DpiLevel:
            profile.dpiLevel = value;
            break;
        case Field::WheelStatus:
            profile.wheelStatus = value;
            break;
        case Field::MacroMode:
            profile.macroMode = value;
            break;
        case Field::DpiSet:
            profile.dpiSet[key.index] = low8;
            break;
        case Field::DpiEnabled:
            profile.dpiEnabled[key.index] = value != 0 ? 1 : 0;
            break;
        case Field::LedStatus:
            profile.ledStatus = low8;
            break;
        case Field::PointerSpeed:
            profile.pointerSpeed = low8;
            break;
        case Field::WheelSpeed:
            profile.wheelSpeed = low8;
            break;
        case Field::PollingRate:
            profile.pollingRate = low8;
            break;
        case Field::FireTime:
            profile.fireTime = value;
            break;
    }
}

int valueOf(const MouseProfile& profile, const ProfileKey& key) {
    switch (key.field) {
        case Field::Button:
            return profile.buttonFunction[key.index];
        case Field::DpiLevel:
            return profile.dpiLevel;
        case Field::WheelStatus:
            return profile.wheelStatus;
        case Field::MacroMode:
            return profile.macroMode;
        case Field::DpiSet:
            return profile.dpiSet[key.index];
        case Field::DpiEnabled:
            return profile.dpiEnabled[key.index] != 0 ? 1 : 0;
        case Field::LedStatus:
            return profile.ledStatus;
        case Field::PointerSpeed:
            return profile.pointerSpeed;
        case Field::WheelSpeed:
            return profile.wheelSpeed;
        case Field::PollingRate:
            return profile.pollingRate;
        case Field::FireTime:
            return profile.fireTime;
    }
    return 0;
}

const ProfileKey& keyFor(Field field) {
    for (const ProfileKey& key : kProfileKeys) {
        if (key.field == field) {
            return key;
        }
    }
    return kProfileKeys[0];
}

Status saveOne(const std::filesystem::path& file, int number, const MouseProfile& profile,
               Field field) {
    const ProfileKey& key = keyFor(field);
    return ini::writeString(file, configSection(number), key.name,
                            std::to_string(valueOf(profile, key)));
}

}  // namespace

std::string configSection(int number) {
    return "Config" + std::to_string(number);
}

std::string factorySection(int number, int uiLanguage) {
    if (number == 5 && UiLanguage(uiLanguage).isEnglishAsStored()) {
        return "CfgReset_EN5";
    }
    return "CfgReset" + std::to_string(number);
}

MouseProfile loadProfileKeys(const ProfileKeyReader& readKey) {
    MouseProfile profile;
    for (const std::size_t index : kLoadOrder) {
        const ProfileKey& key = kProfileKeys[index];
        store(profile, key, readKey(key.name, bufferOf(key.field)));
    }
    return profile;
}

MouseProfile loadProfile(const std::filesystem::path& file, int number, bool fromDefaults,
                         int uiLanguage) {
    const std::string section =
        fromDefaults ? factorySection(number, uiLanguage) : configSection(number);
    const ini::Snapshot snapshot = ini::snapshot(file);
    return loadProfileKeys([&](std::string_view key, std::size_t bufferSize) {
        return snapshot.readInt(section, key, bufferSize);
    });
}

std::vector<ini::Write> profileWrites(int number, const MouseProfile& profile) {
    const std::string section = configSection(number);
    std::vector<ini::Write> writes;
    writes.reserve(kProfileKeys.size());
    for (const ProfileKey& key : kProfileKeys) {
        writes.push_back({section, std::string(key.name), std::to_string(valueOf(profile, key))});
    }
    return writes;
}

Status saveProfile(const std::filesystem::path& file, int number, const MouseProfile& profile) {
    return ini::writeStrings(file, profileWrites(number, profile));
}

Status saveDpiLevel(const std::filesystem::path& file, int number, std::int32_t dpiLevel) {
    MouseProfile profile;
    profile.dpiLevel = dpiLevel;
    return saveOne(file, number, profile, Field::DpiLevel);
}

Status savePollingRate(const std::filesystem::path& file, int number, std::uint8_t pollingRate) {
    MouseProfile profile;
    profile.pollingRate = pollingRate;
    return saveOne(file, number, profile, Field::PollingRate);
}

std::span<const std::string_view> profileKeyNames() {
    static constexpr auto kNames = [] {
        std::array<std::string_view, kProfileKeys.size()> names{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            names[i] = kProfileKeys[i].name;
        }
        return names;
    }();
    return kNames;
}

std::optional<KeyOutOfRange> firstKeyOutOfRange(const MouseProfile& profile) {
    for (const ProfileKey& key : kProfileKeys) {
        const KeyRange range = rangeOf(key.field);
        const int value = valueOf(profile, key);
        if (value < range.lowest || value > range.highest) {
            return KeyOutOfRange{key.name, value, range};
        }
    }
    return std::nullopt;
}

bool hasProfileKeys(const std::filesystem::path& file, int number) {
    const std::string section = configSection(number);
    const ini::Snapshot snapshot = ini::snapshot(file);
    for (const ProfileKey& key : kProfileKeys) {
        if (!snapshot.readString(section, key.name, bufferOf(key.field)).empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace mdx
