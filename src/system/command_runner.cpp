/*
 * Runs a program and collects its standard output through a pipe, under a deadline. The parent
 * gives up its write end after the spawn, reads until the pipe closes, then reaps the child and
 * checks its exit status. Output counts only if both the reading and the exit succeeded.
 */
#include "system/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"

extern char** environ;

namespace mdx {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the child's output until it closes the pipe or the deadline passes. False on timeout.
bool readUntilClosed(int fd, Clock::time_point deadline, std::string& output) {
    char buffer[4096];
    for (;;) {
        // Rounded up, so a remaining 0.4 ms waits 1 ms instead of counting as expired. Computed
        // anew on each pass, so signals and small reads do not extend the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the timeout; a poll error is treated the same way, and the caller kills the
        // child.
        if (ready <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means every writer has closed the pipe. A read error also ends the loop as
        // finished, leaving the verdict to the exit status.
        if (got <= 0) {
            return true;
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::optional<std::string> ProcessRunner::run(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return std::nullopt;
    }
    int pipeFds[2];
    // Close-on-exec keeps both original descriptors out of the child; the copy made by dup2 onto
    // standard output does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // The spawn call takes non-const pointers but does not write through them; argv keeps the
        // strings alive meanwhile.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // The argument array must end with a null pointer.
    args.push_back(nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();  // the child's copy is the only writer left: its exit ends the output
    if (spawned != 0) {
        return std::nullopt;
    }
    std::string output;
    const bool finished = readUntilClosed(readEnd.get(), Clock::now() + deadline_, output);
    readEnd.reset();
    if (!finished) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    // The child is reaped after a kill too, or it would stay behind as a zombie. A signal only
    // restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Output already read is dropped when the child was killed or exited with another status.
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace mdx
