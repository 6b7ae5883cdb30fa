#pragma once

// A HID report-descriptor parser that finds what the program needs: the top-level collections
// with their usages, the report IDs each one owns, and each report's length.
//
// Lengths are in bytes and always count the report ID byte, also when the descriptor declares
// no report IDs; that report then is "report 0" and its first byte is a 0. This is the length a
// feature report has in HIDIOCSFEATURE (byte 0 the report number, 0 when there are none), and
// the hidraw backend puts the 0 byte in front of input reports read from such a node, so that
// byte 0 of every report is its ID everywhere in the program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace mdx {

// The longest report the kernel takes or hands out (HID_MAX_BUFFER_SIZE): a descriptor declaring
// a longer one is refused, and a hidraw read of this many bytes takes any report whole.
inline constexpr std::size_t kMaxReportBytes = 16384;

// The lengths of one report ID in one collection; 0 when it has no report of that kind.
struct ReportLengths {
    std::uint8_t reportId = 0;
    std::size_t input = 0;
    std::size_t output = 0;
    std::size_t feature = 0;

    bool operator==(const ReportLengths&) const = default;
};

struct TopLevelCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::vector<ReportLengths> reports;  // in the order the descriptor first names them

    // The longest report of each kind, which is what a read or a send uses.
    std::size_t inputReportLength() const;
    std::size_t featureReportLength() const;
};

struct ReportDescriptor {
    std::vector<TopLevelCollection> collections;
    bool usesReportIds = false;
};

// Fails, saying why, when the descriptor is malformed (truncated item, unbalanced collection or
// push/pop, report ID 0, a report longer than a HID report can be).
Result<ReportDescriptor> parseReportDescriptor(std::span<const std::uint8_t> bytes);

// The mouse's vendor collections in one descriptor: input reports on usage page 0xFF00 usage 1,
// feature reports on 0xFF01 usage 1. A length of 0 means the collection is not there (or has no
// report of its kind).
struct MouseCollections {
    std::size_t inputReportLength = 0;
    std::size_t featureReportLength = 0;
    bool usesReportIds = false;

    bool hasInput() const { return inputReportLength > 0; }
    bool hasFeature() const { return featureReportLength > 0; }
};

constexpr std::uint16_t kInputUsagePage = 0xFF00;
constexpr std::uint16_t kFeatureUsagePage = 0xFF01;
constexpr std::uint16_t kVendorUsage = 1;

MouseCollections findMouseCollections(const ReportDescriptor& descriptor);

}  // namespace mdx
