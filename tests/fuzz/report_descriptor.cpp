// Report descriptors come from the device: any bytes must parse or be refused, never crash,
// and every length found must fit a HID report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto descriptor = mdx::parseReportDescriptor(std::span(data, size));
    if (!descriptor) {
        return 0;
    }
    for (const mdx::TopLevelCollection& collection : descriptor->collections) {
        for (const mdx::ReportLengths& report : collection.reports) {
            if (report.input > 16384 || report.output > 16384 || report.feature > 16384) {
                std::abort();
            }
        }
    }
    const mdx::MouseCollections found = mdx::findMouseCollections(*descriptor);
    if (found.inputReportLength > 16384 || found.featureReportLength > 16384) {
        std::abort();
    }
    return 0;
}
