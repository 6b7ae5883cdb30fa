/*
 * Hands the keys given to feedKey() to the handler stored by start(), until stop() clears it.
 */
#include "input/focus_key_capture.h"

#include <utility>

#include "input/physical_keys.h"

namespace mdx {

Status FocusKeyCapture::start(KeyHandler onKey, CaptureLostHandler) {
    std::lock_guard lock(lock_);
    onKey_ = std::move(onKey);
    return {};
}

void FocusKeyCapture::stop() {
    std::lock_guard lock(lock_);
    onKey_ = nullptr;
}

void FocusKeyCapture::feedKey(bool pressed, unsigned x11Keycode, KeyTime time) {
    // Held during the handler's call, so none is still running when stop() returns.
    std::lock_guard lock(lock_);
    const std::uint8_t usage = usageOfX11Keycode(x11Keycode);
    if (onKey_ && usage != 0) {
        onKey_(pressed, usage, time);
    }
}

}  // namespace mdx
