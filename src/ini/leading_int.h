#pragma once

// The number at the start of a text as _wtoi reads it: leading blanks, one optional sign,
// decimal digits up to the first other character; no digits give 0; overflow clamps to INT_MAX
// or INT_MIN. INI values are read as UTF-8, macro records as UTF-16 units; both read this way.

#include <climits>
#include <string_view>

namespace mdx {

namespace leading_int_detail {

template <typename Char>
constexpr int parse(std::basic_string_view<Char> text) {
    const auto isBlank = [](Char c) {
        return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
    };
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == Char('-');
    if (i < text.size() && (text[i] == Char('-') || text[i] == Char('+'))) {
        ++i;
    }
    // Accumulated as a negative number: INT_MIN has no positive counterpart.
    long long value = 0;
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
        value = value * 10 - (text[i] - Char('0'));
        if (value < INT_MIN) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    return value < -INT_MAX ? INT_MAX : static_cast<int>(-value);
}

}  // namespace leading_int_detail

constexpr int parseLeadingInt(std::string_view text) {
    return leading_int_detail::parse(text);
}

constexpr int parseLeadingInt(std::u16string_view text) {
    return leading_int_detail::parse(text);
}

}  // namespace mdx
