#include "cli/profile_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "profile/profile_rules.h"

namespace mdx::cli {

namespace {

enum class Kind {
    Button,
    Dpi,
    DpiOn,
    DpiStage,
    Wheel,
    Led,
    PointerSpeed,
    ScrollLines,
    FireInterval,
    ReportRate,
    MacroMode
};

struct Setting {
    std::string_view name;
    Kind kind;
    int index;  // button 0-7 or DPI stage 0-3
};

constexpr std::array<Setting, 24> kSettings{{
    {"button1", Kind::Button, 0},
    {"button2", Kind::Button, 1},
    {"button3", Kind::Button, 2},
    {"button4", Kind::Button, 3},
    {"button5", Kind::Button, 4},
    {"button6", Kind::Button, 5},
    {"button7", Kind::Button, 6},
    {"button8", Kind::Button, 7},
    {"dpi1", Kind::Dpi, 0},
    {"dpi2", Kind::Dpi, 1},
    {"dpi3", Kind::Dpi, 2},
    {"dpi4", Kind::Dpi, 3},
    {"dpi-on1", Kind::DpiOn, 0},
    {"dpi-on2", Kind::DpiOn, 1},
    {"dpi-on3", Kind::DpiOn, 2},
    {"dpi-on4", Kind::DpiOn, 3},
    {"dpi-stage", Kind::DpiStage, 0},
    {"wheel", Kind::Wheel, 0},
    {"led", Kind::Led, 0},
    {"pointer-speed", Kind::PointerSpeed, 0},
    {"scroll-lines", Kind::ScrollLines, 0},
    {"fire-interval", Kind::FireInterval, 0},
    {"report-rate", Kind::ReportRate, 0},
    {"macro-mode", Kind::MacroMode, 0},
}};

constexpr auto kAllNames = [] {
    std::array<std::string_view, kSettings.size()> names{};
    std::ranges::transform(kSettings, names.begin(), &Setting::name);
    return names;
}();

// The DPI of each step of the mouse's grid.
constexpr std::array<int, 12> kDpiOfStep{200,  400,  600,  800,  1000, 1200,
                                         1600, 2000, 2400, 3200, 4000, 4800};

struct Word {
    std::string_view word;
    int value;
};

constexpr std::array<Word, 2> kOnOff{{{"on", 1}, {"off", 0}}};
constexpr std::array<Word, 2> kWheelWords{{{"standard", 0}, {"reversed", 1}}};
constexpr std::array<Word, 4> kLedWords{
    {{"breathing", 0}, {"flashing", 1}, {"steady", 2}, {"off", 3}}};
constexpr std::array<Word, 4> kReportRateWords{
    {{"125hz", 0}, {"250hz", 1}, {"500hz", 2}, {"1000hz", 3}}};
constexpr std::array<Word, 2> kMacroModeWords{{{"toggle", 0}, {"held", 1}}};

constexpr int kHighestFireInterval = 300;

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> numberIn(std::string_view text, int lowest, int highest) {
    const std::optional<int> value = number(text);
    return value && *value >= lowest && *value <= highest ? value : std::nullopt;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

template <std::size_t N>
std::optional<int> wordValue(const std::array<Word, N>& words, std::string_view text) {
    const std::string key = lowered(text);
    for (const Word& word : words) {
        if (word.word == key) {
            return word.value;
        }
    }
    return std::nullopt;
}

template <std::size_t N>
std::string wordList(const std::array<Word, N>& words) {
    std::string list;
    for (const Word& word : words) {
        list += (list.empty() ? "" : ", ") + std::string(word.word);
    }
    return list;
}

std::string dpiList() {
    std::string list;
    for (const int dpi : kDpiOfStep) {
        list += (list.empty() ? "" : ", ") + std::to_string(dpi);
    }
    return list + " (or the step 0-11)";
}

const Setting* findSetting(std::string_view name) {
    const std::string key = lowered(name);
    const auto* found = std::ranges::find(kSettings, key, &Setting::name);
    return found == kSettings.end() ? nullptr : found;
}

std::string valuesOf(Kind kind) {
    switch (kind) {
        case Kind::Button:
            return "a function name or code as `mdx-gmouse functions` lists it";
        case Kind::Dpi:
            return dpiList();
        case Kind::DpiOn:
            return wordList(kOnOff);
        case Kind::DpiStage:
            return "1-4 (a stage that is on)";
        case Kind::Wheel:
            return wordList(kWheelWords);
        case Kind::Led:
            return wordList(kLedWords);
        case Kind::PointerSpeed:
        case Kind::ScrollLines:
            return "1-10";
        case Kind::FireInterval:
            return "0-" + std::to_string(kHighestFireInterval) + " (ms)";
        case Kind::ReportRate:
            return wordList(kReportRateWords);
        case Kind::MacroMode:
            return wordList(kMacroModeWords);
    }
    return {};
}

std::optional<int> dpiStep(std::string_view text) {
    if (const std::optional<int> step = numberIn(text, 0, 11)) {
        return step;
    }
    const std::optional<int> dpi = number(text);
    const auto* found = std::ranges::find(kDpiOfStep, dpi.value_or(-1));
    if (found == kDpiOfStep.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - kDpiOfStep.begin());
}

// Sets the value into profile; an empty string when it was valid, else why not.
std::string assign(MouseProfile& profile, const Setting& setting, std::string_view text,
                   const FunctionNamesSource& functionNames) {
    const std::string bad = "'" + std::string(text) + "' is not valid for " +
                            std::string(setting.name) + "; valid: " + valuesOf(setting.kind);
    switch (setting.kind) {
        case Kind::Button: {
            const std::optional<ButtonFunction> code = findFunction(functionNames(), text);
            if (!code || !isAssignable(*code)) {
                return bad;
            }
            profile.buttonFunction[setting.index] = *code;
            return {};
        }
        case Kind::Dpi: {
            const std::optional<int> step = dpiStep(text);
            if (!step) {
                return bad;
            }
            profile.dpiSet[setting.index] = static_cast<std::uint8_t>(*step);
            return {};
        }
        case Kind::DpiOn: {
            const std::optional<int> on = wordValue(kOnOff, text);
            if (!on) {
                return bad;
            }
            if (!switchDpiStage(profile, setting.index, *on != 0)) {
                return "DPI stage " + std::to_string(setting.index + 1) +
                       " is the last one on and cannot be switched off";
            }
            return {};
        }
        case Kind::DpiStage: {
            const std::optional<int> stage = numberIn(text, 1, kDpiStageCount);
            if (!stage) {
                return bad;
            }
            if (!selectDpiStage(profile, *stage - 1)) {
                return "DPI stage " + std::to_string(*stage) +
                       " is off; switch it on first (dpi-on" + std::to_string(*stage) + "=on)";
            }
            return {};
        }
        case Kind::Wheel:
            if (const std::optional<int> value = wordValue(kWheelWords, text)) {
                profile.wheelStatus = *value;
                return {};
            }
            return bad;
        case Kind::Led:
            if (const std::optional<int> value = wordValue(kLedWords, text)) {
                profile.ledStatus = static_cast<std::uint8_t>(*value);
                return {};
            }
            return bad;
        case Kind::PointerSpeed:
            if (const std::optional<int> value = numberIn(text, 1, 10)) {
                profile.pointerSpeed = static_cast<std::uint8_t>(*value - 1);
                return {};
            }
            return bad;
        case Kind::ScrollLines:
            if (const std::optional<int> value = numberIn(text, 1, 10)) {
                profile.wheelSpeed = static_cast<std::uint8_t>(*value - 1);
                return {};
            }
            return bad;
        case Kind::FireInterval:
            if (const std::optional<int> value = numberIn(text, 0, kHighestFireInterval)) {
                profile.fireTime = *value;
                return {};
            }
            return bad;
        case Kind::ReportRate:
            if (const std::optional<int> value = wordValue(kReportRateWords, text)) {
                profile.pollingRate = static_cast<std::uint8_t>(*value);
                return {};
            }
            return bad;
        case Kind::MacroMode:
            if (const std::optional<int> value = wordValue(kMacroModeWords, text)) {
                profile.macroMode = *value;
                return {};
            }
            return bad;
    }
    return bad;
}

std::string nameList() {
    std::string list;
    for (const std::string_view name : kAllNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

}  // namespace

std::span<const std::string_view> settingNames() {
    return kAllNames;
}

std::string settingValues(std::string_view name) {
    const Setting* setting = findSetting(name);
    return setting ? valuesOf(setting->kind) : std::string();
}

std::string applySetting(MouseProfile& profile, std::string_view assignment,
                         const FunctionNamesSource& functionNames) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return "'" + std::string(assignment) + "' is not NAME=VALUE; names: " + nameList();
    }
    const std::string_view name = assignment.substr(0, equals);
    const Setting* setting = findSetting(name);
    if (setting == nullptr) {
        return "unknown setting '" + std::string(name) + "'; names: " + nameList();
    }
    MouseProfile changed = profile;
    std::string problem = assign(changed, *setting, assignment.substr(equals + 1), functionNames);
    if (problem.empty()) {
        profile = changed;
    }
    return problem;
}

}  // namespace mdx::cli
