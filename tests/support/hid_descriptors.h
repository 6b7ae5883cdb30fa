#pragma once

// Report descriptors of the mouse: its two vendor collections (button reports on 0xFF00,
// settings on 0xFF01) and the ordinary mouse collection of its other interface.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mdx::test {

using Bytes = std::vector<std::uint8_t>;

// The parts one after the other: a device carrying several collections.
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline const Bytes kInput6 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
                              0x06, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02, 0xC0};
inline const Bytes kFeature7 = {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
                                0x07, 0x75, 0x08, 0x95, 0x40, 0xB1, 0x02, 0xC0};
inline const Bytes kMouse1 = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19,
                              0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};

}  // namespace mdx::test
