#pragma once

// Running a helper program (gsettings, dbus-send) without a shell: the arguments go to the
// program as they are, so no value can change what runs.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mdx {

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    // Runs argv[0] (looked up in PATH) with the arguments argv[1...]; returns what it wrote to
    // standard output when it exits with status 0, nothing when it cannot be started, fails or
    // outlives the deadline.
    virtual std::optional<std::string> run(const std::vector<std::string>& argv) = 0;
};

// The real runner: posix_spawnp with standard input and error on /dev/null. A program still
// running at the deadline is killed.
class ProcessRunner final : public CommandRunner {
  public:
    explicit ProcessRunner(std::chrono::milliseconds deadline = std::chrono::seconds(3))
        : deadline_(deadline) {}
    std::optional<std::string> run(const std::vector<std::string>& argv) override;

  private:
    std::chrono::milliseconds deadline_;
};

}  // namespace mdx
