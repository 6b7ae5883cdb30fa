#pragma once

#include <atomic>
#include <string_view>

namespace mdx {

// How the core reaches the user and the window without knowing either: the window implements
// it with message boxes and repaints, the command line with standard error.
class Notifier {
  public:
    virtual ~Notifier() = default;
    // A message the user must see ("找不到配置文件", the plug-in prompt, ...).
    virtual void showMessage(std::string_view text) = 0;
    // The shown state changed (called from any thread; must not block).
    virtual void requestRepaint() = 0;
    // Something fatal happened (a missing layout file, the mouse removed): run exitProgram.
    virtual void requestExit() = 0;
};

// The command line's notifier: messages go to standard error, repaints are ignored, and an exit
// request is remembered so the command can end with a failure.
class StderrNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override;
    void requestRepaint() override {}
    void requestExit() override { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }

  private:
    std::atomic<bool> exitRequested_ = false;
};

}  // namespace mdx
