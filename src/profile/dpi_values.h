#pragma once

// The DPI each DPI code of the mouse stands for: what the window shows for a stage and what the
// bus service and the notices announce.

#include <array>

namespace mdx {

struct DpiOfCode {
    int code;
    int dpi;
};

inline constexpr std::array<DpiOfCode, 12> kDpiOfCode{{{1, 200},
                                                       {2, 400},
                                                       {3, 600},
                                                       {4, 800},
                                                       {5, 1000},
                                                       {6, 1200},
                                                       {7, 1600},
                                                       {9, 2000},
                                                       {11, 2400},
                                                       {13, 3200},
                                                       {14, 4000},
                                                       {15, 4800}}};

// Unknown codes count as the lowest, 200.
constexpr int dpiValueOfCode(int code) {
    for (const DpiOfCode& entry : kDpiOfCode) {
        if (entry.code == code) {
            return entry.dpi;
        }
    }
    return kDpiOfCode[0].dpi;
}

}  // namespace mdx
