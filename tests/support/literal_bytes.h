#pragma once

// A string literal as bytes, with the NUL bytes inside it and without the one ending it.

#include <cstddef>
#include <string>

namespace mdx::test {

template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

}  // namespace mdx::test
