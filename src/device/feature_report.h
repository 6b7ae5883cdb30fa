#pragma once

// The single outgoing report: byte 0 the report ID 7, byte 1 the command, parameters from byte
// 2. A command writes only its own bytes; every other byte keeps what the previous command left
// there, and the mouse sees those stale bytes. An encoder therefore yields a ReportPatch (the
// bytes it writes) and FeatureReport applies it to the one shared buffer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace mdx {

constexpr std::uint8_t kFeatureReportId = 7;
constexpr std::size_t kFeatureReportBufferSize = 256;
// The largest command uses bytes 0 to 7; a feature report shorter than this cannot carry it.
constexpr std::size_t kCommandBytes = 8;

enum class Command : std::uint8_t {
    DpiStage = 0x09,
    ButtonFunction = 0x10,
    Wheel = 0x11,
    FireTime = 0x12,
    Led = 0x13,
    KeysHeld = 0x15,
    MouseButtonsHeld = 0x16,
    ConsumerKey = 0x17,
    Exit = 0x20,
};

// The bytes one command writes: value[i] is written when bit i of written is set.
struct ReportPatch {
    std::array<std::uint8_t, kCommandBytes> value{};
    std::uint8_t written = 0;

    constexpr ReportPatch& set(std::size_t index, std::uint8_t byte) {
        value[index] = byte;
        written = static_cast<std::uint8_t>(written | (1u << index));
        return *this;
    }
    constexpr bool writes(std::size_t index) const { return (written >> index) & 1u; }
    constexpr Command command() const { return static_cast<Command>(value[1]); }
};

// The mask of a set of byte positions, for checking which bytes a command writes.
constexpr std::uint8_t bytesMask(std::initializer_list<std::size_t> indexes) {
    std::uint8_t mask = 0;
    for (std::size_t i : indexes) {
        mask = static_cast<std::uint8_t>(mask | (1u << i));
    }
    return mask;
}

// The shared buffer, zero at start except the report ID (0x11 and 0x17 rely on the 7 already
// in byte 0, so a first report of either still goes out as report 7). It is sent whole with the
// feature report length of the mouse; a length above 256 bytes grows it, and since no command
// writes past byte 7 the bytes beyond stay zero.
class FeatureReport {
  public:
    explicit FeatureReport(std::size_t reportLength)
        : bytes_(std::max(reportLength, kFeatureReportBufferSize)), length_(reportLength) {
        bytes_[0] = kFeatureReportId;
    }

    void apply(const ReportPatch& patch) {
        for (std::size_t i = 0; i < kCommandBytes; ++i) {
            if (patch.writes(i)) {
                bytes_[i] = patch.value[i];
            }
        }
    }
    // The report as sent: the first reportLength bytes.
    std::span<const std::uint8_t> report() const { return std::span(bytes_).first(length_); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t length_;
};

}  // namespace mdx
