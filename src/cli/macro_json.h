#pragma once

// The user macros as the JSON of `macros --json`, and back.

#include <nlohmann/json.hpp>
#include <string>

#include "macro/macro_store.h"

namespace mdx::cli {

nlohmann::ordered_json macrosJson(const MacroStore& store);

// Fills the user table from the JSON of macrosJson. On a value outside what a macro file can
// hold returns why and leaves the store as it was.
std::string macrosFromJson(const nlohmann::json& json, MacroStore& store);

}  // namespace mdx::cli
