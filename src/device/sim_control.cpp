/*
 * Serves a Unix stream socket whose clients each send one text command for a SimulatedMouse and
 * get one line back. start() claims the socket path and runs a poll thread; there prepare() times
 * out slow peers and lists what to wait for, and ready() accepts peers or reads from them. A
 * finished request goes through answer() and reply(), and if well formed through execute() to the
 * mouse, after which the peer is dropped. sendSimCommand() is the client side of the same
 * exchange.
 */
#include "device/sim_control.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "device/simulated_mouse.h"
#include "system/runtime_dir.h"
#include "system/unix_socket.h"

namespace mdx {

namespace {

using Clock = SocketClock;

constexpr auto kPeerDeadline = std::chrono::seconds(1);
constexpr std::size_t kMaxPeers = 64;
// Longer than kPeerDeadline, which leaves a client time to read the error for a line the server
// gave up on.
constexpr auto kReplyDeadline = std::chrono::seconds(3);

Status errnoError(std::string what) {
    return Status::error(std::move(what) + ": " + std::strerror(errno));
}

}  // namespace

std::optional<SimCommand> parseSimCommand(std::string_view line) {
    if (line == "unplug") {
        return SimCommand{SimCommand::Kind::Unplug};
    }
    if (line == "plug") {
        return SimCommand{SimCommand::Kind::Plug};
    }
    struct NumberCommand {
        std::string_view prefix;
        SimCommand::Kind kind;
        char lowest;
        char highest;
    };
    constexpr NumberCommand kNumberCommands[] = {
        {"press ", SimCommand::Kind::Press, '0', '7'},
        {"release ", SimCommand::Kind::Release, '0', '7'},
        {"dpi-stage ", SimCommand::Kind::DpiStage, '1', '4'},
    };
    for (const auto& [prefix, kind, lowest, highest] : kNumberCommands) {
        // The exact length admits one digit only: "press 7" is 6 + 1 characters, while "press 10"
        // has 8. "press 8" has the right length but is above the highest digit.
        if (line.size() == prefix.size() + 1 && line.starts_with(prefix) && line.back() >= lowest &&
            line.back() <= highest) {
            return SimCommand{kind, line.back() - '0'};
        }
    }
    return std::nullopt;
}

Result<std::filesystem::path> simSocketPath() {
    Result<std::filesystem::path> dir = runtimeDir();
    if (!dir) {
        return dir.status();
    }
    return *dir / "sim.sock";
}

Result<std::unique_ptr<SimControlServer>> SimControlServer::start(
    SimulatedMouse& mouse, const std::filesystem::path& socketPath) {
    sockaddr_un address;
    if (!socketAddress(socketPath, address)) {
        return Status::error("socket path too long: " + socketPath.string());
    }
    struct stat info {};
    // lstat() does not follow a symbolic link, so a link at this path counts as something other
    // than a socket and is left alone.
    if (::lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            return Status::error(socketPath.string() + " exists and is not a socket");
        }
        // A successful connection means another server is listening, so its file must stay;
        // otherwise the leftover file would make bind() fail.
        if (UniqueFd probe(connectTo(address)); probe.get() >= 0) {
            return Status::error("a simulated mouse is already running (" + socketPath.string() +
                                 ")");
        }
        ::unlink(socketPath.c_str());  // left behind by a process that ended
    }
    // Non-blocking because acceptPeers() calls accept4() until nothing is pending.
    UniqueFd listenFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listenFd.get() < 0) {
        return errnoError("socket");
    }
    // A failed bind() returns without unlink(), since a file at the path is then not this
    // server's.
    if (::bind(listenFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return errnoError("bind " + socketPath.string());
    }
    // The mode is set before listen(): until then connections are refused, so nobody gets in while
    // the file still has its default mode.
    if (::chmod(socketPath.c_str(), 0600) != 0 ||
        ::listen(listenFd.get(), static_cast<int>(kMaxPeers)) != 0) {
        // Made before unlink(), which may overwrite errno.
        const Status status = errnoError("listen " + socketPath.string());
        ::unlink(socketPath.c_str());
        return status;
    }
    std::unique_ptr<SimControlServer> server(
        new SimControlServer(mouse, socketPath, std::move(listenFd)));
    // The callbacks hold a raw pointer to the server, which works because it stays at one heap
    // address and its destructor stops the thread before anything else.
    const Status started = server->thread_.start(
        {}, [self = server.get()](const pollfd& ready) { return self->ready(ready); },
        [self = server.get()](PollThread::Wait& wait) { return self->prepare(wait); });
    if (!started) {
        return started;  // destroying the server removes the socket file
    }
    return server;
}

SimControlServer::SimControlServer(SimulatedMouse& mouse, std::filesystem::path path,
                                   UniqueFd listenFd)
    : mouse_(mouse), path_(std::move(path)), listenFd_(std::move(listenFd)) {}

SimControlServer::~SimControlServer() {
    // The thread uses peers_ and the mouse, so it has to end before the cleanup. Peers still
    // waiting are dropped without a reply.
    thread_.stop();
    peers_.clear();
    ::unlink(path_.c_str());
}

PollThread::Next SimControlServer::prepare(PollThread::Wait& wait) {
    const Clock::time_point now = Clock::now();
    std::vector<Peer> waiting;
    for (Peer& peer : peers_) {
        // A peer still here at its deadline has not sent a whole line, so reply() tells it the
        // command is incomplete and nothing is carried out.
        if (now >= peer.deadline) {
            answer(peer);
        } else {
            waiting.push_back(std::move(peer));
        }
    }
    peers_ = std::move(waiting);
    wait.fds.clear();
    auto nearest = Clock::time_point::max();
    for (const Peer& peer : peers_) {
        wait.fds.push_back({peer.fd.get(), POLLIN, 0});
        nearest = std::min(nearest, peer.deadline);
    }
    // Past the bound the listening socket is not watched: newcomers wait in the backlog until
    // a peer is done, which its deadline makes soon. It comes last, so the peers done in a
    // round make room for the newcomers of the same round.
    wait.fds.push_back(
        {listenFd_.get(), static_cast<short>(peers_.size() < kMaxPeers ? POLLIN : 0), 0});
    // Rounded up, or the last fraction of a millisecond would give 0 and the thread would spin
    // until the deadline. Without peers, -1 sets no time limit.
    wait.timeoutMs =
        peers_.empty()
            ? -1
            : static_cast<int>(std::max<std::int64_t>(
                  0, std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count()));
    return PollThread::Next::Continue;
}

PollThread::Next SimControlServer::ready(const pollfd& ready) {
    if (ready.fd == listenFd_.get()) {
        acceptPeers();
        return PollThread::Next::Continue;
    }
    // Looked up by descriptor because erasing a finished peer shifts the others, so their
    // positions from prepare() no longer hold.
    const auto peer =
        std::ranges::find(peers_, ready.fd, [](const Peer& peer) { return peer.fd.get(); });
    if (peer != peers_.end() && readFrom(*peer)) {
        answer(*peer);
        peers_.erase(peer);
    }
    return PollThread::Next::Continue;
}

void SimControlServer::answer(Peer& peer) {
    sendAll(peer.fd.get(), reply(peer) + "\n");
}

void SimControlServer::acceptPeers() {
    const Clock::time_point now = Clock::now();
    while (peers_.size() < kMaxPeers) {
        UniqueFd client(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client.valid()) {
            return;  // nothing more pending
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        // Only a peer with the server's own user ID passes; a failed lookup is refused too.
        if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::getuid()) {
            sendAll(client.get(), "error: permission denied\n");
            continue;
        }
        peers_.push_back({std::move(client), now + kPeerDeadline, {}, false});
    }
}

// A line may come in pieces, so received grows across calls. The size check after each read of up
// to 64 bytes bounds it at 32 + 64 = 96.
bool SimControlServer::readFrom(Peer& peer) {
    char buffer[64];
    for (;;) {
        const ssize_t got = ::recv(peer.fd.get(), buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;  // the rest of the line has not come yet
        }
        if (got <= 0) {
            return true;  // end of stream or error before a newline
        }
        peer.received.append(buffer, static_cast<std::size_t>(got));
        if (peer.received.find('\n') != std::string::npos) {
            peer.complete = true;
            return true;
        }
        if (peer.received.size() > kMaxSimCommandLength) {
            return true;
        }
    }
}

std::string SimControlServer::reply(Peer& peer) {
    std::string& line = peer.received;
    if (line.size() > kMaxSimCommandLength) {
        return "error: command too long";
    }
    if (!peer.complete) {
        return "error: incomplete command";
    }
    const auto newline = line.find('\n');
    // For "plug\nplug\n" the first newline is at 4, and 4 + 1 is not 10, so neither command runs:
    // execute() gets an empty line, which it does not know.
    if (newline + 1 != line.size()) {
        line.clear();  // more than one line: refuse the whole of it
    } else {
        line.pop_back();
    }
    return execute(line);
}

// The mouse does its own locking, and the callbacks of unplug() and plug() run on this thread
// before the reply is sent.
std::string SimControlServer::execute(std::string_view line) {
    const std::optional<SimCommand> command = parseSimCommand(line);
    if (!command) {
        return "error: unknown command (expected 'press N', 'release N' with N 0-7, 'unplug', "
               "'plug', or 'dpi-stage N' with N 1-4)";
    }
    switch (command->kind) {
        case SimCommand::Kind::Press:
        case SimCommand::Kind::Release: {
            const bool press = command->kind == SimCommand::Kind::Press;
            // parseSimCommand() admits only 0-7, so false here means unplugged and not a bad
            // button number.
            const bool done =
                press ? mouse_.press(command->number) : mouse_.release(command->number);
            return done ? "ok" : "error: the simulated mouse is unplugged";
        }
        case SimCommand::Kind::Unplug:
            mouse_.unplug();
            return "ok";
        case SimCommand::Kind::Plug:
            return mouse_.plug() ? "ok" : "error: the simulated mouse is plugged in already";
        case SimCommand::Kind::DpiStage: {
            // Clients count stages from 1, the mouse from 0: "dpi-stage 4" asks for stage 3.
            const Status switched = mouse_.switchToStage(command->number - 1);
            return switched ? "ok" : "error: " + switched.message();
        }
    }
    return "error: unknown command";
}

SimReply sendSimCommand(const std::filesystem::path& socketPath, std::string_view line) {
    using Outcome = SimReply::Outcome;
    const LineReply reply = requestLine(
        socketPath, line, std::chrono::duration_cast<std::chrono::milliseconds>(kReplyDeadline));
    switch (reply.outcome) {
        case LineReply::Outcome::NotRunning:
            return {Outcome::NotRunning,
                    "no simulated mouse is running (start one with 'mdx-gmouse run --simulate')"};
        case LineReply::Outcome::Failed:
            return {Outcome::Failed, reply.message};
        case LineReply::Outcome::Answered:
            break;
    }
    if (reply.line == "ok") {
        return {Outcome::Ok, ""};
    }
    // The prefix has 7 characters, which substr(7) drops so that message holds only the reason.
    if (reply.line.starts_with("error: ")) {
        return {Outcome::Refused, reply.line.substr(7)};
    }
    return {Outcome::Failed, "no answer from the simulated mouse"};
}

}  // namespace mdx
