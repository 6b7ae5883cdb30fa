#pragma once

// A command's JSON output, parsed: null when it is no JSON.

#include <nlohmann/json.hpp>
#include <string>

namespace mdx::test {

inline nlohmann::json parsed(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace mdx::test
