#pragma once

// Bytes written as text in tests: a string literal with the NUL bytes inside it, and bytes as
// hex digits for readable expectations and logs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mdx::test {

// The literal without the NUL ending it.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Two lower-case digits a byte, separator between bytes: {0x07, 0x1F} is "071f" or "07 1f".
inline std::string hex(std::span<const std::uint8_t> bytes, std::string_view separator = {}) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += separator;
        }
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace mdx::test
