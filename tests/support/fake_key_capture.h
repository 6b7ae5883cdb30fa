#pragma once

// A key capture driven by the test: type() delivers a key as a backend would, refuse() makes
// the next start fail as a refused grab does, lose() ends the capture by itself.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "macro/key_capture.h"

namespace mdx::test {

class FakeKeyCapture final : public KeyCapture {
  public:
    explicit FakeKeyCapture(CaptureScope scope = CaptureScope::Global) : scope_(scope) {}

    CaptureScope scope() const override { return scope_; }
    Status start(KeyHandler onKey, CaptureLostHandler onLost = {}) override {
        std::lock_guard lock(lock_);
        ++startCount;
        if (refusal_) {
            return Status::error(*std::exchange(refusal_, std::nullopt));
        }
        onKey_ = std::move(onKey);
        onLost_ = std::move(onLost);
        return {};
    }
    void stop() override {
        std::lock_guard lock(lock_);
        ++stopCount;
        onKey_ = nullptr;
        onLost_ = nullptr;
    }

    // True when a handler took the key.
    bool type(bool pressed, std::uint8_t usage, KeyTime time) {
        std::lock_guard lock(lock_);
        if (!onKey_) {
            return false;
        }
        onKey_(pressed, usage, time);
        return true;
    }
    void refuse(std::string reason) { refusal_ = std::move(reason); }
    void lose(const std::string& reason) {
        std::lock_guard lock(lock_);
        if (onLost_) {
            onLost_(reason);
        }
        onKey_ = nullptr;
    }
    bool running() const {
        std::lock_guard lock(lock_);
        return static_cast<bool>(onKey_);
    }

    int startCount = 0;
    int stopCount = 0;

  private:
    CaptureScope scope_;
    mutable std::mutex lock_;
    KeyHandler onKey_;
    CaptureLostHandler onLost_;
    std::optional<std::string> refusal_;
};

}  // namespace mdx::test
