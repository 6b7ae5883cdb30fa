#pragma once

// The one way the program reaches the mouse. Two backends implement it: the Linux hidraw nodes
// of the real mouse (hidraw_transport.cpp) and the simulated mouse (simulated_mouse.cpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/status.h"

namespace mdx {

constexpr std::uint16_t kMouseVendorId = 0x18F8;
constexpr std::uint16_t kMouseProductId = 0x1286;

enum class ReadResult {
    Report,  // one input report was read
    Woken,   // wake() was called: the reader should look at its stop flag
    Gone,    // the mouse is gone (or the input collection cannot be read)
};

class Transport {
  public:
    virtual ~Transport() = default;

    // Lengths in bytes including the report ID byte, as the mouse's report descriptor declares
    // them for the input collection (usage page 0xFF00) and the feature collection (0xFF01).
    virtual std::size_t inputReportLength() const = 0;
    virtual std::size_t featureReportLength() const = 0;

    // Sends one feature report of featureReportLength() bytes (byte 0 is the report ID).
    // Fails, saying why, when the mouse refused it or is gone.
    [[nodiscard]] virtual Status sendFeatureReport(std::span<const std::uint8_t> report) = 0;

    // Blocks until an input report arrives, wake() is called, or the mouse is gone. On Report,
    // report holds inputReportLength() bytes, byte 0 the report ID. One read at a time; the
    // calls may come from different threads.
    virtual ReadResult readInputReport(std::vector<std::uint8_t>& report) = 0;

    // Makes a blocked readInputReport (and the next one, if none is blocked) return Woken.
    // Safe from any thread.
    virtual void wake() = 0;

    // Called once, from a thread of the transport, when the mouse is removed.
    virtual void setRemovalCallback(std::function<void()> onRemoved) = 0;
};

}  // namespace mdx
