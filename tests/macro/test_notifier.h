#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/notifier.h"

namespace mdx::test {

// Keeps what the code under test showed the user.
class RecordingNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void requestRepaint() override { ++repaints; }
    void requestExit() override { exitRequested = true; }

    std::vector<std::string> messages;
    int repaints = 0;
    bool exitRequested = false;
};

}  // namespace mdx::test
