#pragma once

// The few things the program's local sockets share: a descriptor closed with its owner, the
// address of a socket file, waiting with a deadline, and a client's one-line request and reply.

#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unique_fd.h"

namespace mdx {

using SocketClock = std::chrono::steady_clock;

// False when the path does not fit a socket address.
bool socketAddress(const std::filesystem::path& path, sockaddr_un& address);

// A connected stream socket, or -1 with errno set.
int connectTo(const sockaddr_un& address);

// Two stream sockets connected to each other; flags as socket() takes them beside the type
// (SOCK_CLOEXEC, SOCK_NONBLOCK). Nullopt with errno set when none can be made.
struct SocketPair {
    UniqueFd first;
    UniqueFd second;
};
std::optional<SocketPair> socketPair(int flags);

// Waits until fd is readable, stopFd (when not -1) fires, or the deadline passes. True when fd
// is readable.
bool waitReadable(int fd, int stopFd, SocketClock::time_point deadline);

// Reads until a newline, end of stream, maxLength bytes or the deadline; complete tells whether
// a newline came.
std::string readLine(int fd, int stopFd, std::size_t maxLength, SocketClock::time_point deadline,
                     bool& complete);

// Sends all of text unless the peer is gone (never raises SIGPIPE).
void sendAll(int fd, std::string_view text);

struct LineReply {
    enum class Outcome {
        Answered,    // line holds the reply without its newline
        NotRunning,  // nothing listens on the socket
        Failed,      // the socket could not be used, or no reply came in time; message says why
    };
    Outcome outcome;
    std::string line;
    std::string message;
};

// Sends one line (a newline is added) to the server at socketPath and waits up to patience for
// its reply line.
LineReply requestLine(const std::filesystem::path& socketPath, std::string_view line,
                      std::chrono::milliseconds patience);

}  // namespace mdx
