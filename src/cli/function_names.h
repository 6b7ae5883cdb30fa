#pragma once

// Each button function code's kind, and the lookup of a code by one of its names in the
// function table.

#include <optional>
#include <string_view>

#include "profile/function_table.h"

namespace mdx::cli {

// "mouse", "media key", "program", "DPI" or "macro slot".
std::string_view functionKind(ButtonFunction code);

// The code named `text` in either language (letter case ignored), or given as its number.
// Names that several codes share ("Not Used") name the lowest of them.
std::optional<ButtonFunction> findFunction(std::string_view text);

}  // namespace mdx::cli
