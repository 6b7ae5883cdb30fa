/*
 * Helpers for Unix stream sockets, and a client that sends one line and waits for a one-line
 * answer. requestLine() builds the address, connects, sends the line and reads the reply up to a
 * deadline. Reads wait in poll(), where an optional stop descriptor can end them early.
 * Descriptors are held in UniqueFd until they are handed to the caller.
 */
#include "system/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mdx {

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string& text = path.native();
    // The terminating zero must fit as well: with the 108 bytes of sun_path on Linux, the longest
    // path accepted is 107 bytes. On refusal address is left unchanged.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

int connectTo(const sockaddr_un& address) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return -1;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return -1;
    }
    return fd.release();
}

std::optional<SocketPair> socketPair(int flags) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | flags, 0, fds) != 0) {
        return std::nullopt;
    }
    return SocketPair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool waitReadable(int fd, int stopFd, SocketClock::time_point deadline) {
    for (;;) {
        // Rounded up so that a remaining 0.4 ms waits 1 ms instead of counting as expired.
        // Computing it anew each round keeps interrupted waits within the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop wins even when fd is readable at the same moment.
        if (ready <= 0 || (stopFd >= 0 && fds[1].revents != 0)) {
            return false;
        }
        // Hang-up and error count as readable too, so that the following recv() reports them.
        return fds[0].revents != 0;
    }
}

std::string readLine(int fd, int stopFd, std::size_t maxLength, SocketClock::time_point deadline,
                     bool& complete) {
    std::string text;
    complete = false;
    char buffer[64];
    // The length is checked before a read, not after it, so the text can pass maxLength by one
    // buffer: with 256 it may reach 320 bytes.
    while (text.size() <= maxLength && waitReadable(fd, stopFd, deadline)) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // end of stream or error before a newline
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos) {
            complete = true;
            break;
        }
    }
    // Without a newline this is the partial text; with one, bytes received after it are still
    // included.
    return text;
}

void sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that could end
        // the process.
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

LineReply requestLine(const std::filesystem::path& socketPath, std::string_view line,
                      std::chrono::milliseconds patience) {
    using Outcome = LineReply::Outcome;
    sockaddr_un address;
    if (!socketAddress(socketPath, address)) {
        return {Outcome::Failed, "", "socket path too long: " + socketPath.string()};
    }
    UniqueFd fd(connectTo(address));
    if (fd.get() < 0) {
        // Either no socket file exists, or one exists but nobody is listening on it.
        if (errno == ENOENT || errno == ECONNREFUSED) {
            return {Outcome::NotRunning, "", ""};
        }
        return {Outcome::Failed, "",
                "cannot reach " + socketPath.string() + ": " + std::strerror(errno)};
    }
    sendAll(fd.get(), std::string(line) + "\n");
    bool complete = false;
    // The patience starts after sending and covers only the wait for the reply.
    std::string reply = readLine(fd.get(), -1, 256, SocketClock::now() + patience, complete);
    if (!complete) {
        return {Outcome::Failed, "", "no answer on " + socketPath.string()};
    }
    // complete guarantees that find() succeeds; the newline and anything after it are cut off.
    reply.resize(reply.find('\n'));
    return {Outcome::Answered, std::move(reply), ""};
}

}  // namespace mdx
