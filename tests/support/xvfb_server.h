#pragma once

// A private X server for a test: Xvfb on the first free display, which it reports itself when
// it is ready to take clients (-displayfd), so nothing waits on a timer. It does not reset when
// its last client leaves, which would refuse the next one for a moment. Killed with the test.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace mdx::test {

class XvfbServer {
  public:
    // screen: width x height x depth.
    explicit XvfbServer(const char* screen = "640x480x24") {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        const std::string fd = std::to_string(ready[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                              screen, "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                            const_cast<char* const*>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (spawned) {
            std::string number;
            char c;
            while (::read(ready[0], &c, 1) == 1 && c != '\n') {
                number += c;
            }
            if (!number.empty()) {
                display_ = ":" + number;
            }
        } else {
            pid_ = 0;
        }
        ::close(ready[0]);
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when Xvfb could not start.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace mdx::test
