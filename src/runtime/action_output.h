#pragma once

// The reports the action executor sends to the mouse. Backed by the device command set; tests
// record the calls.

#include <cstdint>

namespace mdx {

class ActionOutput {
  public:
    virtual ~ActionOutput() = default;
    // One macro step: 0x15 for a key, 0x16 for a mouse button (codes 240 and above).
    virtual void sendKeyEvent(std::uint8_t code, std::uint8_t action) = 0;
    // The two reports of releaseAll; the executor keeps their 10 ms waits on its own schedule.
    virtual void releaseMouseButtons() = 0;  // 0x16, buttons 0-2 released
    virtual void releaseKeys() = 0;          // 0x15, no key held
    // 0x17 with a consumer-page usage.
    virtual void sendConsumerKey(std::uint16_t usage) = 0;
};

}  // namespace mdx
