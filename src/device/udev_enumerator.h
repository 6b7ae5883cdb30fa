#pragma once

// Finding the mouse's hidraw nodes. The transport sees only HidrawEnumerator, so tests can hand
// it nodes of their own; UdevEnumerator is the one that asks the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mdx {

// One hidraw node of the mouse and the report descriptor of its HID device.
struct HidrawNode {
    std::string devnode;  // "/dev/hidraw3"
    std::vector<std::uint8_t> reportDescriptor;
};

class HidrawEnumerator {
  public:
    virtual ~HidrawEnumerator() = default;
    // The hidraw nodes whose HID device has these IDs, sorted by devnode.
    virtual std::vector<HidrawNode> findNodes(std::uint16_t vendorId, std::uint16_t productId) = 0;
};

// The IDs in the HID_ID property of a HID device: "0003:000018F8:00001286".
struct HidId {
    std::uint16_t bus = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};
std::optional<HidId> parseHidId(std::string_view property);

// Lists the hidraw class with libudev and reads each descriptor from the HID device's
// report_descriptor file in sysfs, or with HIDIOCGRDESC on the node when that fails.
class UdevEnumerator : public HidrawEnumerator {
  public:
    std::vector<HidrawNode> findNodes(std::uint16_t vendorId, std::uint16_t productId) override;
};

}  // namespace mdx
