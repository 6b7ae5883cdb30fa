/*
 * Moves profiles between MouseProfile and the sections of the INI file by walking the field
 * table's key orders. Loading gets the number of each key from a reader the caller supplies, so a
 * file load and an import check share one path. Values are narrowed when they enter a profile and
 * again when a whole profile is written or range-checked; loading itself refuses no value.
 */
#include "profile/profile_io.h"
#include "profile/profile_fields.h"
#include "profile/ui_language.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mdx {

namespace {

const std::array<std::string, kWriteOrder.size()>& keyNames() {
    return namesOf<kWriteOrder, &iniKeyName>();
}

void store(MouseProfile& profile, const FieldKey& key, int value) {
    const ProfileField& field = key.info();
    field.member.write(profile, key.index, narrowed(field.narrowing, value));
}

// Narrows again on the way out, because the members can be set without store: a dpiEnabled of 7 is
// written as 1, as a load would give it.
int valueOf(const MouseProfile& profile, const FieldKey& key) {
    const ProfileField& field = key.info();
    return narrowed(field.narrowing, field.member.read(profile, key.index));
}

// Uses the key name without an element number, so it fits scalar fields only; the value is written
// as passed, without narrowing.
ini::Write oneWrite(int number, const ProfileField& field, int value) {
    return {configSection(number), std::string(field.iniKey), std::to_string(value)};
}

Status saveOne(const std::filesystem::path& file, int number, const ProfileField& field,
               int value) {
    // The span below refers to this local, which has to outlive the call.
    const ini::Write write = oneWrite(number, field, value);
    return ini::writeStrings(file, std::span(&write, 1));
}

}  // namespace

std::string configSection(int number) {
    return "Config" + std::to_string(number);
}

std::string factorySection(int number, UiLanguage uiLanguage) {
    // Only number 5 has a section of its own for English; the other numbers use one section for
    // both languages.
    if (number == 5 && uiLanguage.isEnglishAsStored()) {
        return "CfgReset_EN5";
    }
    return "CfgReset" + std::to_string(number);
}

MouseProfile loadProfileKeys(const ProfileKeyReader& readKey) {
    MouseProfile profile;
    for (std::size_t i = 0; i < kLoadOrder.size(); ++i) {
        store(profile, kLoadOrder[i],
              readKey(namesOf<kLoadOrder, &iniKeyName>()[i], kLoadOrder[i].info().readWidth));
    }
    return profile;
}

MouseProfile loadProfile(const std::filesystem::path& file, int number, bool fromDefaults,
                         UiLanguage uiLanguage) {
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
    writes.reserve(kWriteOrder.size());
    for (std::size_t i = 0; i < kWriteOrder.size(); ++i) {
        writes.push_back(
            {section, keyNames()[i], std::to_string(valueOf(profile, kWriteOrder[i]))});
    }
    return writes;
}

Status saveProfile(const std::filesystem::path& file, int number, const MouseProfile& profile) {
    return ini::writeStrings(file, profileWrites(number, profile));
}

Status saveDpiLevel(const std::filesystem::path& file, int number, std::int32_t dpiLevel) {
    return saveOne(file, number, fieldOf<&MouseProfile::dpiLevel>(), dpiLevel);
}

ini::Write dpiLevelWrite(int number, std::int32_t dpiLevel) {
    return oneWrite(number, fieldOf<&MouseProfile::dpiLevel>(), dpiLevel);
}

Status savePollingRate(const std::filesystem::path& file, int number, std::uint8_t pollingRate) {
    return saveOne(file, number, fieldOf<&MouseProfile::pollingRate>(), pollingRate);
}

// The views point into function-local statics, so the span stays valid after the return.
std::span<const std::string_view> profileKeyNames() {
    return nameViewsOf<kWriteOrder, &iniKeyName>();
}

// Both ends of a range are allowed, and the first hit in the written order is reported: a dpiLevel
// of 4 gives DPI_LEVEL, 4 and the range 0-3.
std::optional<KeyOutOfRange> firstKeyOutOfRange(const MouseProfile& profile) {
    for (std::size_t i = 0; i < kWriteOrder.size(); ++i) {
        const KeyRange range = kWriteOrder[i].info().range;
        const int value = valueOf(profile, kWriteOrder[i]);
        if (value < range.lowest || value > range.highest) {
            return KeyOutOfRange{profileKeyNames()[i], value, range};
        }
    }
    return std::nullopt;
}

bool hasProfileKeys(const std::filesystem::path& file, int number) {
    const std::string section = configSection(number);
    const ini::Snapshot snapshot = ini::snapshot(file);
    for (std::size_t i = 0; i < kWriteOrder.size(); ++i) {
        // The load width is enough here, since any text counts, even "0"; a section whose keys are
        // all empty counts as having none.
        if (!snapshot.readString(section, keyNames()[i], kWriteOrder[i].info().readWidth).empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace mdx
