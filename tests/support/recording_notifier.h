#pragma once

// A notifier that keeps what the code under test showed the user and counts the repaints and
// exits it asked for. Workers may call it while the test thread waits; the test reads it after
// they stopped.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "macro/notifier.h"

namespace mdx::test {

class RecordingNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override {
        std::lock_guard guard(lock_);
        messages.emplace_back(text);
    }
    void requestRepaint() override { ++repaints; }
    void requestExit() override { ++exitRequests; }

    std::vector<std::string> messages;
    std::atomic<int> repaints = 0;
    std::atomic<int> exitRequests = 0;

  private:
    std::mutex lock_;
};

}  // namespace mdx::test
