#include "profile/profile_check.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ini.h"
#include "platform/ui_language.h"
#include "profile/profile_io.h"

namespace mdx {

namespace {

// Longer than any number, so that junk after the digits is seen.
constexpr std::size_t kWholeValue = 64;

bool isDecimal(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

Status noSection(const std::string& section, int uiLanguage) {
    if (UiLanguage(uiLanguage).isEnglish()) {
        return Status::error("profile section " + inQuotes(section) +
                             " does not exist in config.ini; choose another profile or restore "
                             "the defaults");
    }
    return Status::error("config.ini 中没有配置 " + inQuotes(section) +
                         "，请选择其他配置或恢复默认设置");
}

Status noPrimaryClick(const std::string& where, int uiLanguage) {
    if (UiLanguage(uiLanguage).isEnglish()) {
        return Status::error(where +
                             ": no button keeps the primary click (function 1), so the mouse "
                             "could not click; choose another profile or restore the defaults");
    }
    return Status::error(
        where + "：没有按键保留左键功能（功能 1），鼠标将无法点击，请选择其他配置或恢复默认设置");
}

Status badKey(const std::filesystem::path& file, const std::string& section, std::string_view key,
              const std::string& value, int uiLanguage) {
    const std::string where = file.string() + " [" + section + "] " + std::string(key);
    if (UiLanguage(uiLanguage).isEnglish()) {
        return Status::error(value.empty() ? where + ": the key is missing or empty"
                                           : where + ": " + inQuotes(value) + " is not a number");
    }
    return Status::error(value.empty() ? where + "：缺少该键或值为空"
                                       : where + "：" + inQuotes(value) + " 不是数字");
}

}  // namespace

bool keepsPrimaryClick(const MouseProfile& profile) {
    return std::ranges::find(profile.buttonFunction, 1) != profile.buttonFunction.end();
}

Status checkSendable(const std::filesystem::path& configFile, int number, bool fromDefaults,
                     const MouseProfile& profile, int uiLanguage) {
    const std::string section =
        fromDefaults ? factorySection(number, uiLanguage) : configSection(number);
    const ini::Snapshot snapshot = ini::snapshot(configFile);
    const bool exists = std::ranges::any_of(profileKeyNames(), [&](std::string_view key) {
        return !snapshot.readString(section, key, kWholeValue).empty();
    });
    if (!exists) {
        return noSection(section, uiLanguage);
    }
    if (!keepsPrimaryClick(profile)) {
        return noPrimaryClick("profile " + inQuotes(section), uiLanguage);
    }
    return {};
}

Status checkImportable(const std::filesystem::path& file, int uiLanguage) {
    const std::string section = configSection(kTransferConfig);
    const ini::Snapshot snapshot = ini::snapshot(file);
    for (std::string_view key : profileKeyNames()) {
        const std::string value = snapshot.readString(section, key, kWholeValue);
        if (!isDecimal(value)) {
            return badKey(file, section, key, value, uiLanguage);
        }
    }
    const MouseProfile profile = loadProfileKeys([&](std::string_view key, std::size_t buffer) {
        return snapshot.readInt(section, key, buffer);
    });
    if (!keepsPrimaryClick(profile)) {
        return noPrimaryClick(file.string() + " [" + section + "]", uiLanguage);
    }
    return {};
}

}  // namespace mdx
