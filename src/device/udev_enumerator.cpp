/*
 * Walks the devices of the hidraw class in udev, climbs from each to its HID parent and keeps
 * those whose HID_ID names the wanted vendor and product. A node with a missing or malformed
 * property is skipped, and the search goes on. The descriptor is read from sysfs first; the node
 * itself is opened only when that yields no bytes. No state is kept between calls, so each search
 * sees the devices present at that moment.
 */
#include "device/udev_enumerator.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "base/unique_fd.h"

namespace mdx {

namespace {

// One deleter serves three libudev types, as overload resolution picks the matching unref.
// unique_ptr doesn't call it for null, so a failed libudev call can be wrapped before it is
// checked.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// The whole field must be hex digits: "000018F8" gives 0x18F8, while "18G8" stops at the G and is
// refused, as is a value beyond 32 bits.
std::optional<std::uint32_t> parseHexField(std::string_view field) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (field.empty() || ec != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// Reads a whole file of at most HID_MAX_DESCRIPTOR_SIZE bytes; empty on failure.
std::vector<std::uint8_t> readSmallFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return bytes;
    }
    bytes.resize(HID_MAX_DESCRIPTOR_SIZE);
    std::size_t total = 0;
    // One read may return less than was asked for, so reading goes on until it yields nothing more
    // or the buffer is full.
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (n <= 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    bytes.resize(total);
    return bytes;
}

std::vector<std::uint8_t> descriptorFromNode(const std::string& devnode) {
    const UniqueFd fd(::open(devnode.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    if (::ioctl(fd.get(), HIDIOCGRDESCSIZE, &size) == 0 && size > 0 &&
        size <= HID_MAX_DESCRIPTOR_SIZE) {
        // HIDIOCGRDESC takes the number of bytes to copy from this field, so it must be set first.
        // The bound checked above keeps the copy within the fixed value array.
        descriptor.size = static_cast<std::uint32_t>(size);
        if (::ioctl(fd.get(), HIDIOCGRDESC, &descriptor) == 0) {
            bytes.assign(descriptor.value, descriptor.value + size);
        }
    }
    return bytes;
}

}  // namespace

// In "0003:000018F8:00001286" the colons are at 4 and 13, so the vendor is the 8 characters from
// 5. A third colon would fall into the product field and fail its parse.
std::optional<HidId> parseHidId(std::string_view property) {
    const std::size_t first = property.find(':');
    const std::size_t second = property.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bus = parseHexField(property.substr(0, first));
    const auto vendor = parseHexField(property.substr(first + 1, second - first - 1));
    const auto product = parseHexField(property.substr(second + 1));
    // The fields are parsed as 32 bits, so larger values must be refused here: the casts below
    // would cut 000118F8 down to 18F8, a false match.
    if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF) {
        return std::nullopt;
    }
    return HidId{static_cast<std::uint16_t>(*bus), static_cast<std::uint16_t>(*vendor),
                 static_cast<std::uint16_t>(*product)};
}

// An empty result means either that no node matched or that udev failed; the caller can't tell
// which.
std::vector<HidrawNode> UdevEnumerator::findNodes(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<HidrawNode> nodes;
    UdevPtr<udev> context(udev_new());
    if (!context) {
        return nodes;
    }
    UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return nodes;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        UdevPtr<udev_device> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) {
            continue;
        }
        // The parent is owned by the child; it is not unreferenced.
        udev_device* hid =
            udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
        const char* devnode = udev_device_get_devnode(device.get());
        const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        const auto id = hidId ? parseHidId(hidId) : std::nullopt;
        if (!devnode || !id || id->vendorId != vendorId || id->productId != productId) {
            continue;
        }
        // devnode points into device, which is released at the end of this pass, so the node keeps
        // its own copy.
        HidrawNode node{devnode, readSmallFile(std::string(udev_device_get_syspath(hid)) +
                                               "/report_descriptor")};
        if (node.reportDescriptor.empty()) {
            node.reportDescriptor = descriptorFromNode(node.devnode);
        }
        nodes.push_back(std::move(node));
    }
    // The order is by characters, not by number: "/dev/hidraw10" comes before "/dev/hidraw2".
    std::ranges::sort(nodes, {}, &HidrawNode::devnode);
    return nodes;
}

}  // namespace mdx
