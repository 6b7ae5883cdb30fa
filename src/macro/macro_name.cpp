/*
 * Tests a macro name for emptiness, length and control characters in that order and reports the
 * first fault, while printableName swaps the same control characters one for one.
 */
#include "macro/macro_name.h"

#include <algorithm>
#include <cstdio>

#include "macro/macro_slot.h"

namespace mdx {

namespace {

constexpr bool isControl(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

}  // namespace

Status checkMacroName(std::u16string_view name) {
    if (name.empty()) {
        return Status::error("a macro needs a name");
    }
    // Counts UTF-16 units, not visible characters: ten characters outside the BMP are 20 units and
    // are refused.
    if (name.size() > static_cast<std::size_t>(kMaxMacroNameLength)) {
        return Status::error("the name is longer than " + std::to_string(kMaxMacroNameLength) +
                             " characters");
    }
    if (const auto control = std::ranges::find_if(name, isControl); control != name.end()) {
        // A control unit is at most 0x9F, so the text is six characters plus its zero, as in
        // U+001B.
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*control));
        return Status::error("the name holds the control character " + std::string(code) +
                             "; a name is printable text");
    }
    return {};
}

std::u16string printableName(std::u16string_view name) {
    std::u16string shown(name);
    std::ranges::replace_if(shown, isControl, u'\uFFFD');
    return shown;
}

}  // namespace mdx
