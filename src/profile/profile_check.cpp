/*
 * Decides whether a profile may go to the mouse or be taken in from a file, and words a refusal in
 * the interface language. The send check gets a profile that is already loaded and consults the
 * file just to see that its section holds something. The import check works from one snapshot: it
 * tests the raw text of the keys, loads them by the usual load rules, then applies the window's
 * rules and the primary click test. The first rule that fails ends the check with its message; an
 * empty Status means success.
 */
#include "profile/profile_check.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ini/ini.h"
#include "profile/function_table.h"
#include "profile/profile_io.h"
#include "profile/ui_language.h"

namespace mdx {

namespace {

// Longer than any number, so that junk after the digits is seen.
constexpr std::size_t kWholeValue = 64;

// Accepts leading blanks, one sign and then digits up to the end of the text: " -5" and "+12"
// pass, while "-", "3x" and "12 " fail. The size of the number is left to the range check after
// loading.
bool isDecimal(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    // The empty test is needed because all_of is true for no characters, which would let a lone
    // sign through.
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

Status noSection(const std::string& section, UiLanguage uiLanguage) {
    if (uiLanguage.isEnglish()) {
        return Status::error("profile section " + inQuotes(section) +
                             " does not exist in config.ini; choose another profile or restore "
                             "the defaults");
    }
    return Status::error("config.ini 中没有配置 " + inQuotes(section) +
                         "，请选择其他配置或恢复默认设置");
}

Status noPrimaryClick(const std::string& where, UiLanguage uiLanguage) {
    if (uiLanguage.isEnglish()) {
        return Status::error(where +
                             ": no button keeps the primary click (function 1), so the mouse "
                             "could not click; choose another profile or restore the defaults");
    }
    return Status::error(
        where + "：没有按键保留左键功能（功能 1），鼠标将无法点击，请选择其他配置或恢复默认设置");
}

Status badKey(const std::filesystem::path& file, const std::string& section, std::string_view key,
              const std::string& value, UiLanguage uiLanguage) {
    const std::string where = file.string() + " [" + section + "] " + std::string(key);
    if (uiLanguage.isEnglish()) {
        return Status::error(value.empty() ? where + ": the key is missing or empty"
                                           : where + ": " + inQuotes(value) + " is not a number");
    }
    return Status::error(value.empty() ? where + "：缺少该键或值为空"
                                       : where + "：" + inQuotes(value) + " 不是数字");
}

std::string rangeText(KeyRange range) {
    return std::to_string(range.lowest) + "-" + std::to_string(range.highest);
}

// The key as the file holds it and, when the load rules change it (the low 8 bits, a text cut
// to the load buffer), as it reads.
Status outOfRange(const std::string& where, std::string_view text, const KeyOutOfRange& bad,
                  UiLanguage uiLanguage) {
    // For a blank text find_first_not_of gives npos; min turns that into the full length, since
    // removing more than the view holds is undefined.
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    const std::string read = std::to_string(bad.value);
    // LED_STATUS=260 keeps its low 8 bits, 4, so the message says that "260" reads as 4, outside
    // 0-3. Texts are compared, not numbers, so "04" also counts as altered.
    const bool altered = text != read;
    if (uiLanguage.isEnglish()) {
        return Status::error(where + ": " + inQuotes(text) +
                             (altered ? " reads as " + read + "," : " is") + " outside " +
                             rangeText(bad.range));
    }
    return Status::error(where + "：" + inQuotes(text) + (altered ? " 读作 " + read + "，" : " ") +
                         "超出范围 " + rangeText(bad.range));
}

Status ruleBroken(const std::string& where, const std::string& english, const std::string& chinese,
                  UiLanguage uiLanguage) {
    return Status::error(where + (uiLanguage.isEnglish() ? ": " + english : "：" + chinese));
}

// What the window could not have produced: values outside their range, a menu group on a
// button, no DPI stage on or the current one off.
Status checkWindowRules(const std::filesystem::path& file, const std::string& section,
                        const ini::Snapshot& snapshot, const MouseProfile& profile,
                        UiLanguage uiLanguage) {
    const auto where = [&](std::string_view key) {
        return file.string() + " [" + section + "] " + std::string(key);
    };
    // This has to come first: it proves that dpiLevel is 0-3 before it serves as an index below.
    // The text is fetched again at full width so that the message can show what the file holds.
    if (const std::optional<KeyOutOfRange> bad = firstKeyOutOfRange(profile)) {
        return outOfRange(where(bad->key), snapshot.readString(section, bad->key, kWholeValue),
                          *bad, uiLanguage);
    }
    for (int button = 0; button < kButtonCount; ++button) {
        const ButtonFunction code = profile.buttonFunction[static_cast<std::size_t>(button)];
        if (!isAssignable(code)) {
            const std::string value = std::to_string(code);
            return ruleBroken(where("K" + std::to_string(button)),
                              value + " is a menu group, not a button function",
                              value + " 是菜单组，不是按键功能", uiLanguage);
        }
    }
    // With all stages off the next check would fail as well; testing this first gives the message
    // that fits.
    if (std::ranges::none_of(profile.dpiEnabled, [](std::uint8_t on) { return on != 0; })) {
        return ruleBroken(where("DPI_SET_EN0"),
                          "no DPI stage is on (DPI_SET_EN0-DPI_SET_EN3 are all 0)",
                          "没有启用的 DPI 档位（DPI_SET_EN0-DPI_SET_EN3 均为 0）", uiLanguage);
    }
    if (profile.dpiEnabled[static_cast<std::size_t>(profile.dpiLevel)] == 0) {
        const std::string stage = std::to_string(profile.dpiLevel);
        return ruleBroken(where("DPI_LEVEL"),
                          "the current DPI stage " + stage + " is off (DPI_SET_EN" + stage + "=0)",
                          "当前 DPI 档位 " + stage + " 未启用（DPI_SET_EN" + stage + "=0）",
                          uiLanguage);
    }
    return {};
}

}  // namespace

bool keepsPrimaryClick(const MouseProfile& profile) {
    return std::ranges::find(profile.buttonFunction, 1) != profile.buttonFunction.end();
}

Status checkSendable(const std::filesystem::path& configFile, int number, bool fromDefaults,
                     const MouseProfile& profile, UiLanguage uiLanguage) {
    // Has to pick the section as loadProfile does, from the same number and language, or the check
    // would look at another section than the one the profile came from.
    const std::string section =
        fromDefaults ? factorySection(number, uiLanguage) : configSection(number);
    const ini::Snapshot snapshot = ini::snapshot(configFile);
    const bool exists = std::ranges::any_of(profileKeyNames(), [&](std::string_view key) {
        return !snapshot.readString(section, key, kWholeValue).empty();
    });
    // An absent section loads as zeros, which hold no function 1 either, so without this test the
    // user would be told about the primary click instead of the missing section.
    if (!exists) {
        return noSection(section, uiLanguage);
    }
    if (!keepsPrimaryClick(profile)) {
        return noPrimaryClick("profile " + inQuotes(section), uiLanguage);
    }
    return {};
}

Status checkImportable(const std::filesystem::path& file, UiLanguage uiLanguage) {
    const std::string section = configSection(kTransferConfig);
    const ini::Snapshot snapshot = ini::snapshot(file);
    // The raw text is tested before loading, because a missing key would load as 0, which lies in
    // its range and would pass unnoticed.
    for (std::string_view key : profileKeyNames()) {
        const std::string value = snapshot.readString(section, key, kWholeValue);
        if (!isDecimal(value)) {
            return badKey(file, section, key, value, uiLanguage);
        }
    }
    // Goes through the same function as loadProfile, so the values checked are the ones a load of
    // this text yields.
    const MouseProfile profile = loadProfileKeys([&](std::string_view key, std::size_t buffer) {
        return snapshot.readInt(section, key, buffer);
    });
    if (Status ruled = checkWindowRules(file, section, snapshot, profile, uiLanguage); !ruled) {
        return ruled;
    }
    if (!keepsPrimaryClick(profile)) {
        return noPrimaryClick(file.string() + " [" + section + "]", uiLanguage);
    }
    return {};
}

}  // namespace mdx
