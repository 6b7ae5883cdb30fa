#pragma once

// The user macros as the JSON of `macros --json`, and back.

#include <nlohmann/json.hpp>
#include <string>

#include "base/status.h"
#include "macro/macro_store.h"

namespace mdx::cli {

nlohmann::ordered_json macrosJson(const MacroStore& store);

// Fills the user table from the JSON of macrosJson. It takes only what the other commands can
// make and a macro file keeps; otherwise it fails, its message starting with the JSON path of
// the first bad value ("macros[2].events[5].code: ..."), and leaves the store as it was.
Status macrosFromJson(const nlohmann::json& json, MacroStore& store);

}  // namespace mdx::cli
