/*
 * Sorts function codes into kinds by the action the table gives them, and resolves typed text to a
 * code, trying it as a number before comparing it with the names.
 */
#include "cli/function_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mdx::cli {

namespace {

// ASCII letters fold; the Chinese names compare as they are.
bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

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
        // Codes without an action of their own, and the polling rate ones, count as plain mouse
        // functions.
        case ProgramAction::None:
        case ProgramAction::PollingRateFollowUp:
            break;
    }
    return "mouse";
}

std::optional<ButtonFunction> findFunction(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be digits with an optional minus; "5x" goes on to the names. The number
    // is not looked up in the table, so the caller must check that the code exists.
    if (error == std::errc() && end == text.data() + text.size()) {
        return number;
    }
    for (const FunctionInfo& function : kFunctionTable) {
        for (const std::string_view name : {function.english, function.chinese}) {
            // A missing name is skipped, or else an empty text would match it.
            if (!name.empty() && sameName(name, text)) {
                return function.code;
            }
        }
    }
    return std::nullopt;
}

}  // namespace mdx::cli
