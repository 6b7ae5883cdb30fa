#include "cli/function_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/notifier.h"
#include "skin/layout.h"
#include "skin/layout_loaders.h"

namespace mdx::cli {

namespace {

// A notifier that keeps the loaders' complaints about missing files to itself: a missing
// caption only leaves a name empty.
class QuietNotifier final : public Notifier {
  public:
    void showMessage(std::string_view) override {}
    void requestRepaint() override {}
    void requestExit() override {}
};

std::array<std::string, kFunctionCodeCount> namesOf(const std::filesystem::path& skinsDir,
                                                    UiLanguage uiLanguage) {
    QuietNotifier quiet;
    skin::SkinLayouts layouts;
    skin::loadMainLayout(skinsDir, uiLanguage, layouts, quiet);
    std::array<std::string, kFunctionCodeCount> names;
    std::copy_n(layouts.functionNames.begin(), kFunctionCodeCount, names.begin());
    return names;
}

// ASCII letters fold; the Chinese names compare as they are.
bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

FunctionNames loadFunctionNames(const std::filesystem::path& skinsDir) {
    return {namesOf(skinsDir, UiLanguage::english()), namesOf(skinsDir, UiLanguage::chinese())};
}

std::string_view functionKind(ButtonFunction code) {
    switch (functionInfo(code).action) {
        case ProgramAction::DpiFollowUp:
            return "DPI";
        case ProgramAction::ConsumerKey:
            return "media key";
        case ProgramAction::StartCalculator:
        case ProgramAction::StartTerminal:
            return "program";
        case ProgramAction::ConstantMacro:
        case ProgramAction::UserMacro:
            return "macro slot";
        case ProgramAction::None:
        case ProgramAction::PollingRateFollowUp:
            break;
    }
    return "mouse";
}

std::optional<ButtonFunction> findFunction(const FunctionNames& names, std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) {
        return number;
    }
    for (ButtonFunction code = 0; code < kFunctionCodeCount; ++code) {
        for (const std::string& name : {names.english[code], names.chinese[code]}) {
            if (!name.empty() && sameName(name, text)) {
                return code;
            }
        }
    }
    return std::nullopt;
}

}  // namespace mdx::cli
