#pragma once

// Helpers of the INI tests on top of the shared temporary folder and file helpers.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace mdx::test {

// Readable text of bytes for failure messages: CR and LF shown as \r and \n.
inline std::string shown(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        out += c == '\r'   ? std::string("\\r")
               : c == '\n' ? std::string("\\n\n")
                           : std::string(1, c);
    }
    return out;
}

}  // namespace mdx::test
