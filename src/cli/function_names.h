#pragma once

// The names of the button function codes in both interface languages (the captions the
// function menus show, read from the skins folder), each code's kind, and the lookup of a code
// by one of its names.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "profile/function_table.h"

namespace mdx::cli {

struct FunctionNames {
    std::array<std::string, kFunctionCodeCount> english;
    std::array<std::string, kFunctionCodeCount> chinese;
};

// Both languages' captions from the skins folder; a missing file leaves its names empty.
FunctionNames loadFunctionNames(const std::filesystem::path& skinsDir);

// "mouse", "media key", "program", "DPI" or "macro slot".
std::string_view functionKind(ButtonFunction code);

// The code named `text` in either language (letter case ignored), or given as its number.
// Names that several codes share ("Not Used") name the lowest of them.
std::optional<ButtonFunction> findFunction(const FunctionNames& names, std::string_view text);

}  // namespace mdx::cli
