#pragma once

// What the device event reader does with one input report: the mouse's report 6 carries a
// button event code in byte 1 (0xF0 + the button's reportIndex) and 0x80 in byte 2 on release.

#include <cstdint>
#include <span>

namespace mdx {

constexpr std::uint8_t kButtonEventReportId = 6;
constexpr std::uint8_t kLowestButtonEventCode = 0xF1;
constexpr std::uint8_t kReleaseValue = 0x80;

enum class ReaderEffect {
    None,
    RequestStop,  // the running action ends after its current pass
    StartAction,  // pressedCode = byte 1, then executorBusy = 1
};

// The first matching row of the reader's decision table.
constexpr ReaderEffect decideButtonEvent(std::uint8_t eventCode, std::uint8_t value,
                                         bool executorBusy, int macroMode) {
    if (eventCode < kLowestButtonEventCode) {
        return executorBusy ? ReaderEffect::RequestStop : ReaderEffect::None;
    }
    if (value == kReleaseValue) {
        return macroMode != 0 ? ReaderEffect::RequestStop : ReaderEffect::None;
    }
    if (!executorBusy) {
        return ReaderEffect::StartAction;
    }
    return macroMode == 0 ? ReaderEffect::RequestStop : ReaderEffect::None;
}

// Reports with another ID, and reports too short to carry bytes 1 and 2, are ignored.
constexpr bool isButtonEventReport(std::span<const std::uint8_t> report) {
    return report.size() >= 3 && report[0] == kButtonEventReportId;
}

}  // namespace mdx
